/*
 * Checks the typed values that can sit in a table cell, then the field, row and header item built
 * around them. The value types share one base class and convert to and from text; unreadable dates
 * and times become zero instead of raising an error. A field owns one value at a time, and a row
 * holds fields by index and creates them on demand up to its capacity. A row built as not owning
 * works only with fields lent to it.
 */
#include "zivozarivid/components/core/KestraTypes.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/Cp1251.h"
#include "zivozarivid/components/core/MoneyType.h"

namespace kestra::components {
namespace {

template <class T>
T Parsed(const char* text)
{
    // The value starts from its default, so a SetStr that rejects the text shows up as the type's
    // empty value.
    T v;
    v.SetStr(text);
    return v;
}

TEST(TKestraType, SizesAndReservedSlots)
{
    TKestraBool b;
    TKestraInt i;
    TKestraDate d;
    TKestraTime t;
    TKestraDateTime dt;
    TKestraFixed f;
    // Calling through the base pointer proves that the answers come from the concrete type. The
    // fixed-point number reports 9, one more than the 8 bytes of its raw integer, so this size
    // can't be swapped for that of the raw value.
    TKestraType* all[] = {&b, &i, &d, &t, &dt, &f};
    const int sizes[] = {1, 8, 4, 4, 8, 9};
    for (int k = 0; k < 6; ++k) {
        TKestraType* v = all[k];
        EXPECT_EQ(v->GetSize(), sizes[k]);
        EXPECT_EQ(v->GetTag(5), 0);
        EXPECT_TRUE(v->IsUsable(5));
        EXPECT_EQ(v->GetAux1(5) + v->GetAux2(5) + v->GetAux3(5) + v->GetAux4(5), 0);
        EXPECT_EQ(v->Self(5), v);
    }
    i.SetText("42");
    EXPECT_EQ(i.GetText(), "42");
}

TEST(TKestraBool, ParseAndPrint)
{
    // The whole text has to match one of the accepted words, in either case: "T", "10" and "+1"
    // are false although they begin like accepted ones.
    const struct {
        std::string text;
        bool value;
    } cases[] = {
        {"TRUE", true},  {"true", true},  {"Yes", true},       {"y", true},   {"+", true},     {"1", true},
        {W("да"), true}, {W("Да"), true}, {W("истина"), true}, {"T", false},  {"Nope", false}, {"no", false},
        {"0", false},    {"10", false},   {"", false},         {"ya", false}, {"+1", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Parsed<TKestraBool>(c.text.c_str()).Value, c.value) << c.text;
    EXPECT_FALSE(Parsed<TKestraBool>(nullptr).Value);
    // False prints as empty text, which parses back to false.
    EXPECT_EQ(TKestraBool(true).GetStr(), "+");
    EXPECT_EQ(TKestraBool(false).GetStr(), "");
    EXPECT_TRUE(TKestraBool(false) < TKestraBool(true));
    EXPECT_FALSE(TKestraBool(true) < TKestraBool(true));
}

TEST(TKestraInt, ParsePrintAndNull)
{
    // Reading skips blanks, takes a sign and stops at the first character that is no digit. Text
    // without digits, or no text at all, gives 0 and not kNull.
    EXPECT_EQ(Parsed<TKestraInt>("  -123abc").Value, -123);
    EXPECT_EQ(Parsed<TKestraInt>("+7").Value, 7);
    EXPECT_EQ(Parsed<TKestraInt>("x").Value, 0);
    EXPECT_EQ(Parsed<TKestraInt>(nullptr).Value, 0);
    EXPECT_EQ(TKestraInt(-5).GetStr(), "-5");
    EXPECT_EQ(TKestraInt(0).GetStr(), "0");
    EXPECT_EQ(TKestraInt(TKestraInt::kNull).GetStr(), "");
    // kNull orders below even the second lowest integer, so nulls come first in ascending order.
    EXPECT_TRUE(TKestraInt(TKestraInt::kNull) < TKestraInt(INT64_MIN + 1));
}

TEST(TKestraDate, LayoutsAndValidity)
{
    // The value is the date written as the number yyyymmdd. The separator picks the order of the
    // parts: dots mean day first, slashes month first, dashes year first, so "15-01-2024" fails. A
    // part ends at its first non-digit, which makes "1a" day 1. The leap rule is the full
    // Gregorian one: 29 February exists in 2000 but not in 1900 or 2100. Years before 1800 are
    // refused.
    const struct {
        const char* text;
        std::uint32_t value;
    } cases[] = {
        {"20240115", 20240115},
        {"15.01.2024", 20240115},
        {"01/15/2024", 20240115},
        {"2024-01-15", 20240115},
        {"  15.01.2024", 20240115},
        {"15.01.2024 10:00", 20240115},
        {"29.02.2024", 20240229},
        {"29.02.2000", 20000229},
        {"29.02.1900", 0},
        {"29.02.2100", 0},
        {"28.02.1900", 19000228},
        {"31.04.2024", 0},
        {"30.04.2024", 20240430},
        {"01.01.1799", 0},
        {"01.01.1800", 18000101},
        {"15-01-2024", 0},
        {"2024011", 0},
        {"", 0},
        {"1a.01.2024", 20240101},
        {"00000000", 0},
        {"2024-13-01", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Parsed<TKestraDate>(c.text).GetValue(), c.value) << c.text;
    const TKestraDate d = Parsed<TKestraDate>("2024-01-05");
    EXPECT_EQ(d.GetStr(), "05.01.2024");
    EXPECT_EQ(d.GetYear(), 2024u);
    EXPECT_EQ(d.GetMonth(), 1u);
    EXPECT_EQ(d.GetDay(), 5u);
    EXPECT_EQ(TKestraDate().GetStr(), "");
    EXPECT_TRUE(TKestraDate() < d);
    EXPECT_TRUE(d >= d);
    // All zeros is the empty date and counts as valid, so clearing a date is not an invalid
    // assignment.
    EXPECT_TRUE(TKestraDate::IsValid(0, 0, 0));
}

TEST(TKestraTime, LayoutsAndPrint)
{
    // The value counts milliseconds from midnight: 9:05:07 is 9 * 3600000 + 5 * 60000 + 7 * 1000 =
    // 32707000. In digit-only text the hour may lack its leading zero, so five and six digits are
    // both a time, and eight and nine digits add milliseconds. Ten digits fit no layout.
    const struct {
        const char* text;
        std::uint32_t ms;
    } cases[] = {
        {"90507", 32707000},
        {"090507", 32707000},
        {"9:05:07", 32707000},
        {"09:05:07", 32707000},
        {"90507123", 32707123},
        {"090507123", 32707123},
        {"9:05:07.123", 32707123},
        {"12:34:56.789", 45296789},
        {"  12:34:56", 45296000},
        {"24:00:00", 0},
        {"12:60:00", 0},
        {"1234567890", 0},
        {"", 0},
        {"23:59:59.999", 86399999},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Parsed<TKestraTime>(c.text).GetValue(), c.ms) << c.text;
    const TKestraTime t = Parsed<TKestraTime>("9:05:07.250");
    EXPECT_EQ(t.GetStr(), "09:05:07");
    EXPECT_EQ(t.GetMSec(), 250u);
    EXPECT_EQ(TKestraTime().GetStr(), "");
    TKestraTime u = t;
    // An hour out of range makes Set keep the old value, unlike SetStr, which falls back to zero.
    u.Set(25, 0, 0, 0);
    EXPECT_EQ(u.GetValue(), t.GetValue());
}

TEST(TKestraDateTime, ParseAndFormatCodes)
{
    TKestraDateTime v;
    v.SetStr("  15.01.2024   10:30:05.007 ignored");
    // The tens digit of the code picks the date layout and the units digit the detail of the time:
    // 0 for seconds, 1 for minutes, 2 for milliseconds. So 21 is a dashed date with hours and
    // minutes. The unknown code 7 prints like code 0.
    const struct {
        int code;
        const char* text;
    } cases[] = {
        {0, "15.01.2024 10:30:05"},  {1, "15.01.2024 10:30"},  {2, "15.01.2024 10:30:05.007"},
        {10, "01/15/2024 10:30:05"}, {11, "01/15/2024 10:30"}, {12, "01/15/2024 10:30:05.007"},
        {20, "2024-01-15 10:30:05"}, {21, "2024-01-15 10:30"}, {22, "2024-01-15 10:30:05.007"},
        {7, "15.01.2024 10:30:05"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(v.Format(c.code), c.text) << c.code;
    EXPECT_EQ(v.GetStr(), "15.01.2024 10:30:05");
    v.Clear();
    // Here an empty value prints its zeros, while an empty date or time on its own prints nothing.
    EXPECT_EQ(v.GetStr(), "00.00.0000 00:00:00");
    v.SetStr("15.01.2024");
    EXPECT_EQ(v.Time.GetValue(), 0u);
    TKestraDateTime a, b;
    a.SetStr("15.01.2024 10:30:00");
    b.SetStr("15.01.2024 10:30:01");
    EXPECT_TRUE(a < b);
    EXPECT_TRUE(b > a);
    EXPECT_TRUE(a <= b && a <= a && b >= a);
    // The date decides before the time: 23:00 on the 14th is still earlier than 10:30 on the 15th.
    b.SetStr("14.01.2024 23:00:00");
    EXPECT_TRUE(b < a);
    EXPECT_FALSE(a == b);
}

TEST(TKestraField, TextOnlyWhenSet)
{
    TKestraField f;
    EXPECT_EQ(f.GetStr(), "");
    auto v = std::make_unique<TKestraInt>(12);
    // Ownership passes to the field, so the pointer must not be used after the move.
    f.Attach(std::move(v));
    EXPECT_TRUE(f.IsSet());
    EXPECT_EQ(f.GetStr(), "12");
    f.ClearValue();
    EXPECT_FALSE(f.IsSet());
    EXPECT_EQ(f.Value(), nullptr);
    EXPECT_EQ(f.GetStr(), "");
}

TEST(TKestraRow, GrowsUpToItsCapacity)
{
    TKestraRow row(2, 10);
    EXPECT_EQ(row.GetField(1), nullptr);
    // Field creates what is missing: asking for index 5 grows the row from 2 slots to 6, of which
    // one holds a field. GetField never creates and answers null for an empty slot or an index
    // outside the row.
    row.Field(5).Attach(std::make_unique<TKestraInt>(3));
    EXPECT_EQ(row.Size(), 6);
    EXPECT_EQ(row.FieldCount(), 1);
    EXPECT_EQ(row.GetField(5)->GetStr(), "3");
    EXPECT_EQ(row.GetField(6), nullptr);
    EXPECT_EQ(row.GetField(-1), nullptr);
    // Shrinking discards the fields past the new end, here the one at index 5.
    EXPECT_TRUE(row.SetCount(3));
    EXPECT_EQ(row.FieldCount(), 0);
    // A count above the capacity is refused and leaves the size as it was.
    EXPECT_FALSE(row.SetCount(11));
    EXPECT_EQ(row.Size(), 3);
    EXPECT_TRUE(row.SetCount(0));
    EXPECT_EQ(row.Size(), 0);

    TKestraRow small(2, 4);
    try {
        small.Field(5);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "KESTRA Data Storage: Index out of bounds");
    }
    // The failed access must not have grown the row on its way to the exception.
    EXPECT_EQ(small.Size(), 2);
    EXPECT_THROW(small.Field(-1), std::runtime_error);
}

TEST(TKestraRow, NotOwningRowNeverCreatesFields)
{
    TKestraField outside;
    {
        TKestraRow row(3, 10, true);
        try {
            row.Field(1);
            FAIL();
        } catch (const char* text) {
            // This error is thrown as a plain character pointer, not as an exception object, so a
            // handler for std::exception would not catch it.
            EXPECT_STREQ(text, "KESTRA Data Storage: Unable to access NULL element in array");
        }
        // The row only borrows the address, so the field has to outlive its use through the row.
        row.PutField(1, &outside);
        EXPECT_EQ(&row.Field(1), &outside);
        EXPECT_EQ(row.FieldCount(), 1);
    }
    // The row is gone and the field it held is still ours.
    outside.Attach(std::make_unique<TKestraBool>(true));
    EXPECT_EQ(outside.GetStr(), "+");
}

TEST(TKestraHeaderItem, HoldsNameCaptionAndType)
{
    const TKestraHeaderItem h("PRICE", W("Цена"), 3);
    EXPECT_STREQ(h.GetName(), "PRICE");
    EXPECT_EQ(h.GetCaption(), W("Цена"));
    EXPECT_EQ(h.GetType(), 3);
}

}  // namespace
}  // namespace kestra::components
