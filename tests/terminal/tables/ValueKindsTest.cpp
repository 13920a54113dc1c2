/*
 * Pins down how the text of a value changes between typed input, stored form, display, fixed width
 * and sort key, depending on its kind. ParseValueByKind turns typed text into the stored form,
 * CleanStoredText tidies a text for storing, and FormatValueByKind makes what is displayed.
 * CTColumn adds its own width, decimals and dictionary to these steps. Board, security and pay
 * condition codes get their names from a shared lookup. One test installs it through LookupScope;
 * the others count on there being none.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "platform/Cp1251.h"
#include "terminal/tables/CTColumn.h"
#include "terminal/tables/EnumData.h"
#include "terminal/tables/ReferenceLookup.h"
#include "terminal/tables/ValueKinds.h"

using namespace kestra::tables;

namespace {

struct ParseCase {
    int kind, width, decimals;
    const char* text;
    const char* stored;
};

// Numbers lose blanks and the decimal point, and are padded with zeros to the width, which
// includes a minus: "-1 234.5" with 2 decimals becomes "-000123450", ten characters. Extra
// decimals are cut, not rounded: "12.34567" with 3 gives 12345. Kind 3 uses two decimals even when
// 0 is passed, so "1.5" is stored as 150. In "12345.678" at width 4 the decimals keep 67 and the
// integer part the last two digits, 45.
TEST(ValueKinds, ParseToStoredForm)
{
    // Dates are read as day, month, year, and a short year counts from 2000. A month of 13 becomes
    // 12, but a day of 32 becomes 1, as do a zero day and month. Times fill from the right:
    // "12:34" is 12 minutes 34 seconds, and "5" is 5 seconds.
    const ParseCase cases[] = {
        {5, 10, -1, "1 234,5", "0000012345"},  // decimals taken from the text
        {1, 6, 0, "-5", "-00005"},
        {1, 10, 0, "1 234'567", "0001234567"},
        {2, 4, 0, "12.7", "0012"},
        {4, 10, 2, "-1 234.5", "-000123450"},
        {3, 6, 0, "1.5", "000150"},
        {5, 6, 3, "12.34567", "012345"},
        {4, 4, 2, "12345.678", "4567"},  // integer part keeps its rightmost digits
        {6, 8, 0, "1.2.7", "20070201"},
        {6, 8, 0, "31.13.2010", "20101231"},
        {6, 8, 0, "0.0.0", "20000101"},
        {6, 8, 0, "5.3.14", "20140305"},
        {6, 8, 0, "32.1.2009", "20090101"},
        {7, 6, 0, "12:34", "001234"},
        {7, 6, 0, "5", "000005"},
        {7, 6, 0, "1:2:3", "010203"},
        {7, 6, 0, "10 : 20 : 30", "102030"},
        {0, 5, 0, "ab", "ab   "},
        {8, 4, 0, "TQ", "TQ  "},  // no decoding without a lookup
        {9, 12, 0, "SBER", "SBER        "},
        {1, 1, 0, "-5", "-5"},  // a full-width negative keeps its digit
    };
    for (const auto& c : cases) {
        // Parsing rewrites its argument in place, so each case works on a copy.
        std::string text = c.text;
        EXPECT_TRUE(ParseValueByKind(text, c.decimals, c.kind, c.width)) << c.text;
        EXPECT_EQ(text, c.stored) << "kind " << c.kind << " '" << c.text << "'";
    }
}

TEST(ValueKinds, ParseMessageTypeAndPayConditionWithoutLookup)
{
    // Blanks around a message type name and the case of its letters do not matter.
    std::string t = "  " + W("Заявки") + " ";
    EXPECT_TRUE(ParseValueByKind(t, 0, kKindMessageType, 0));
    EXPECT_EQ(t, "1");
    t = W("СИСТЕМНОЕ");
    EXPECT_TRUE(ParseValueByKind(t, 0, kKindMessageType, 0));
    EXPECT_EQ(t, "2");
    // An unknown message type is accepted and kept as typed, whereas a pay condition without a
    // lookup is refused, with its text left alone.
    t = "other";
    EXPECT_TRUE(ParseValueByKind(t, 0, kKindMessageType, 0));
    EXPECT_EQ(t, "other");
    t = "T0";
    EXPECT_FALSE(ParseValueByKind(t, 0, kKindPayCondition, 0));
    EXPECT_EQ(t, "T0");
}

struct DisplayCase {
    int kind, decimals;
    const char* stored;
    const char* display;
};

// For kind 4 the last digits are the decimals: "5" with 2 gives "0.05", while a text that already
// has a point, "0.50", is kept. Kind 2 rounds before grouping the thousands, so "999.995" becomes
// "1 000.00", but a whole number gets no decimals. Zero amounts, zero dates and times, and a date
// too short to split are shown as an empty text.
TEST(ValueKinds, DisplayForm)
{
    const DisplayCase cases[] = {
        {4, 2, "12340", "123.40"},
        {4, 2, "5", "0.05"},
        {4, 2, "-12345", "-123.45"},
        {4, 2, "1234567", "12 345.67"},
        {4, 2, "-", "-"},
        {4, 2, "", ""},
        {4, 2, "000", ""},
        {4, 2, "0.50", "0.50"},
        {4, 2, "-000123450", "-1 234.50"},
        {4, 0, "7", "7"},
        {3, 0, "150", "1.50"},
        {2, 0, "12.999", "13.00"},
        {2, 0, "0.00", ""},
        {2, 0, "", ""},
        {2, 0, "1234567", "1 234 567"},
        {2, 0, "999.995", "1 000.00"},
        {2, 0, "-0.5", "-0.50"},
        {1, 0, " 1234567 ", "1 234 567"},
        {1, 0, "-123456", "-123 456"},
        {5, 0, "1234.5", "1 234.5"},
        {6, 0, "20070201", "01.02.2007"},
        {6, 0, "00000000", ""},
        {6, 0, "2007", ""},
        {7, 0, "093005", "09:30:05"},
        {7, 0, "000000", ""},
        {0, 0, "  abc  ", "abc"},
        {8, 0, "TQBR", "TQBR"},
        {10, 0, "T0", ""},
    };
    for (const auto& c : cases) {
        // Starts with leftover text to prove that an empty display value really clears the output.
        std::string out = "junk";
        FormatValueByKind(c.kind, out, c.stored, c.decimals);
        EXPECT_EQ(out, c.display) << "kind " << c.kind << " '" << c.stored << "'";
    }
}

TEST(ValueKinds, MessageTypeNames)
{
    const std::pair<const char*, std::string> cases[] = {
        {"0", W("сетевое")}, {"1", W("заявки")}, {"2", W("системное")}, {"3", W("пользовательское")}, {"4", ""}};
    for (const auto& [stored, name] : cases) {
        std::string out;
        FormatValueByKind(kKindMessageType, out, stored, 0);
        EXPECT_EQ(out, name) << stored;
    }
}

TEST(ValueKinds, CleaningOnStore)
{
    // Leading zeros go, but one stays before a point, and a minus stops the stripping: "-0005" is
    // kept. A date of the wrong length turns into zeros, and so does a time that is too long. A
    // six-character time is kept even with blanks in it, while "12  " is trimmed and then padded
    // to "000012".
    const std::tuple<int, const char*, const char*> cases[] = {
        {4, "000.50", "0.50"},       {4, "0", ""},          {2, ".00", ""},
        {1, " 0012 ", "12"},         {1, "-0005", "-0005"}, {6, "2007", "00000000"},
        {6, "20070201", "20070201"}, {7, "1234", "001234"}, {7, "1234567", "000000"},
        {7, "12    ", "12    "},     {7, "12  ", "000012"}, {7, "", "000000"},
        {0, "ab  ", "ab"},           {12, " x ", " x "},
    };
    for (const auto& [kind, text, stored] : cases) {
        EXPECT_EQ(CleanStoredText(kind, text), stored) << "kind " << kind << " '" << text << "'";
    }
}

// The quick check a merge stores its tokens by: a text it lets through as
// stored as it is, the full cleaning leaves as it is too; and the usual
// tokens of each kind do go that way.
TEST(ValueKinds, TextsTheQuickCheckPassesNeedNoCleaning)
{
    const char* texts[] = {"",   "0",    "00",  "5",   "12",     "012",  " 12",  "12 ",      "12\t",
                           ".5", "0.5",  "-05", "-",   "abc",    " abc", "abc ", "20070201", "093005",
                           "1.", "1234", "\r",  "x\n", "12    ", "*",    "-0.5", "2007020",  "0930050"};
    // Walks the kinds by number, so it relies on their values running without gaps from kKindText
    // to kKindEnumeration.
    for (int kind = kKindText; kind <= kKindEnumeration; ++kind) {
        for (const char* text : texts) {
            // The check may refuse a text that needs no cleaning; that just costs time. Letting
            // through one that would change is the error looked for here.
            if (!IsStoredAsIs(kind, text)) continue;
            EXPECT_EQ(CleanStoredText(kind, text), text) << "kind " << kind << " '" << text << "'";
        }
    }
    // Without these, a check that refused everything would pass the loop above.
    const std::pair<int, const char*> usual[] = {
        {kKindText, "SBER"},     {kKindInteger, "12"},  {kKindPrice, "-1.5"}, {kKindAmount, "100"},
        {kKindDate, "20070201"}, {kKindTime, "093005"}, {kKindBoard, "TQBR"}, {kKindEnumeration, " x "},
    };
    for (const auto& [kind, text] : usual)
        EXPECT_TRUE(IsStoredAsIs(kind, text)) << "kind " << kind << " '" << text << "'";
}

struct NormalCase {
    int kind, width, columnDecimals, rowDecimals;
    const char* stored;
    bool normalize;
    const char* result;
};

// A column decimals value of -1 falls back to the row's: "3.25" keeps the digits 325 with the
// row's 2, while "3.26" in a column with 1 is rounded to 33. A normalized time is the count of
// seconds since midnight: 09:30:05 is 32400 + 1800 + 5 = 34205. A short date is filled with zeros
// on the right, and an integer on the left even before its minus, as in "0000-5".
TEST(ValueKinds, FixedWidthAndNormalizedForms)
{
    const NormalCase cases[] = {
        {1, 6, -1, 2, "-5", true, "0000-5"},          {2, 7, -1, 2, "12", true, "0000012"},
        {4, 6, -1, 2, "125", false, "000125"},        {3, 5, -1, 2, "12.5", true, "00001250000"},
        {4, 4, -1, 2, "-12345", true, "-01234500"},   {4, 4, -1, 2, "5", true, "000000500"},
        {5, 6, -1, 2, "3.25", true, "0000003250000"}, {5, 4, 1, 2, "3.26", true, "000033000"},
        {6, 8, -1, 2, "2007", true, "20070000"},      {6, 0, -1, 2, "20070201", true, "20070201"},
        {7, 6, -1, 2, "093005", true, "034205"},      {7, 6, -1, 2, "093005", false, "093005"},
        {0, 6, -1, 2, "ab", true, "ab    "},          {8, 4, -1, 2, "TQ", true, "TQ  "},
    };
    for (const auto& c : cases) {
        CTColumn column;
        column.SetKind(c.kind);
        column.SetWidth(c.width);
        column.SetDecimals(c.columnDecimals);
        std::string text = c.stored;
        column.FormatValue(text, c.normalize, c.rowDecimals);
        EXPECT_EQ(text, c.result) << "kind " << c.kind << " '" << c.stored << "'";
    }
}

TEST(ValueKinds, EnumerationColumns)
{
    CEnumData dictionary;
    dictionary.SetEntry("1", W("Да"));
    dictionary.SetEntry("2", W("Нет"));
    CTColumn column;
    column.SetKind(kKindEnumeration);
    column.SetWidth(1);
    column.SetEnumData(&dictionary);
    std::string out;
    column.DecodeValue(out, "2", 0);
    EXPECT_EQ(out, W("Нет"));
    // A code missing from the dictionary is shown as it is.
    column.DecodeValue(out, "9", 0);
    EXPECT_EQ(out, "9");
    std::string text = "1";
    column.FormatValue(text, true, 0);
    // The name is padded to three characters, the length of the longer name in the dictionary,
    // although the column width is 1.
    EXPECT_EQ(text, W("Да") + " ");
    // Names are matched without regard to case and turned back into their code. An unknown name is
    // refused and the text stays as typed.
    text = W("нет");
    EXPECT_TRUE(column.ParseValue(text, 0));
    EXPECT_EQ(text, "2");
    text = "maybe";
    EXPECT_FALSE(column.ParseValue(text, 0));
    EXPECT_EQ(text, "maybe");

    CTColumn bare;
    bare.SetKind(kKindEnumeration);
    // Filled beforehand to show that decoding without a dictionary leaves the output untouched.
    // Parsing without one accepts the text.
    out = std::string(4, 'k');
    bare.DecodeValue(out, "1", 0);
    EXPECT_EQ(out, "kkkk");
    text.assign(1, 'x');
    EXPECT_TRUE(bare.ParseValue(text, 0));
}

TEST(ValueKinds, KeyComparison)
{
    // Between two negative keys the larger digits sort first, since -123 is below -45. A negative
    // key sorts before a positive one, an empty key equals whatever it is compared with, and
    // letter case is ignored.
    EXPECT_LT(CompareValueKeys("-0000123", "-0000045"), 0);
    EXPECT_GT(CompareValueKeys("-0000045", "-0000123"), 0);
    EXPECT_EQ(CompareValueKeys("", "x"), 0);
    EXPECT_EQ(CompareValueKeys("-5", ""), 0);
    EXPECT_LT(CompareValueKeys("-9", "0001"), 0);
    EXPECT_GT(CompareValueKeys("0001", "-9"), 0);
    EXPECT_LT(CompareValueKeys("0002", "0010"), 0);
    EXPECT_EQ(CompareValueKeys("abc", "ABC"), 0);

    std::string digits = "-0123456789";
    // Each digit d becomes 9 - d, which turns the text order of the digits around; the minus is
    // not touched.
    InvertDigits(digits);
    EXPECT_EQ(digits, "-9876543210");
    std::string t = "-12";
    ReplaceLeadingMinus(t);
    EXPECT_EQ(t, "012");
}

class FakeLookup : public ReferenceLookup {
public:
    // Answers both DecodeSecboard and DecodeSeccode, so one switch turns the decoding of boards
    // and securities off together.
    bool decode = true;
    std::map<std::string, std::string> boards{{"TQBR", W("Т+ Акции")}};
    std::map<std::string, std::string> securities{{"SBER", W("Сбербанк")}};
    std::map<std::string, std::string> payConditions{{"T0", W("Сегодня")}};

    static std::optional<std::string> Get(const std::map<std::string, std::string>& m, std::string_view k)
    {
        auto it = m.find(std::string(k));
        return it == m.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    // Searches by value, so it goes through the map in key order and returns the first code whose
    // name matches without regard to case.
    static std::optional<std::string> ByName(const std::map<std::string, std::string>& m, std::string_view name)
    {
        for (const auto& [k, v] : m) {
            if (kestra::cp1251::EqualNoCase(v, name)) return k;
        }
        return std::nullopt;
    }
    bool DecodeSecboard() const override { return decode; }
    bool DecodeSeccode() const override { return decode; }
    std::optional<std::string> BoardName(std::string_view code) const override { return Get(boards, code); }
    std::optional<std::string> BoardCodeByName(std::string_view name) const override { return ByName(boards, name); }
    std::optional<std::string> SecurityShortName(std::string_view code) const override { return Get(securities, code); }
    std::optional<std::string> SecurityCodeByShortName(std::string_view name) const override
    {
        return ByName(securities, name);
    }
    std::optional<std::string> PayConditionName(std::string_view id) const override { return Get(payConditions, id); }
    std::optional<std::string> PayConditionIdByName(std::string_view name) const override
    {
        return ByName(payConditions, name);
    }
};

// Clears the lookup when the scope ends, also when a test returns early. Otherwise later tests
// would reach a lookup object that no longer exists.
struct LookupScope {
    explicit LookupScope(const ReferenceLookup* l) { SetReferenceLookup(l); }
    ~LookupScope() { SetReferenceLookup(nullptr); }
};

TEST(ValueKinds, ReferenceCodesThroughTheLookup)
{
    FakeLookup lookup;
    // Declared after the lookup so that it is destroyed first, while the object it points to is
    // still alive.
    LookupScope scope(&lookup);
    std::string out;
    FormatValueByKind(kKindBoard, out, "TQBR", 0);
    EXPECT_EQ(out, W("Т+ Акции"));
    FormatValueByKind(kKindBoard, out, "EQ", 0);
    EXPECT_EQ(out, "EQ  ");  // unknown: the aligned code
    FormatValueByKind(kKindSecurity, out, "SBER", 0);
    EXPECT_EQ(out, W("Сбербанк"));
    // An unknown security shows its bare code, without the padding an unknown board gets; an
    // unknown pay condition below shows nothing.
    FormatValueByKind(kKindSecurity, out, "GAZP", 0);
    EXPECT_EQ(out, "GAZP");
    FormatValueByKind(kKindPayCondition, out, "T0", 0);
    EXPECT_EQ(out, W("Сегодня"));
    FormatValueByKind(kKindPayCondition, out, "T9", 0);
    EXPECT_EQ(out, "");

    std::string text = W("т+ акции");
    EXPECT_TRUE(ParseValueByKind(text, 0, kKindBoard, 4));
    EXPECT_EQ(text, "TQBR");
    // While decoding is on, typed board text has to be a known name, so this is refused.
    text = "nowhere";
    EXPECT_FALSE(ParseValueByKind(text, 0, kKindBoard, 4));
    text = W("СБЕРБАНК");
    EXPECT_TRUE(ParseValueByKind(text, 0, kKindSecurity, 12));
    EXPECT_EQ(text, "SBER");
    text = W("сегодня");
    EXPECT_TRUE(ParseValueByKind(text, 0, kKindPayCondition, 0));
    EXPECT_EQ(text, "T0");

    // With decoding off, the known board shows its code again, and typed text is taken as a code:
    // "TQ" is accepted and padded to the width of 4.
    lookup.decode = false;
    FormatValueByKind(kKindBoard, out, "TQBR", 0);
    EXPECT_EQ(out, "TQBR");
    text = "TQ";
    EXPECT_TRUE(ParseValueByKind(text, 0, kKindBoard, 4));
    EXPECT_EQ(text, "TQ  ");
}

}  // namespace
