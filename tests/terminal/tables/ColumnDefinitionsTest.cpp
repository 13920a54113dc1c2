/*
 * Checks how a column description sent as text becomes a CTHeader. ReadColumnDefinitions takes
 * lines of fields split by ^ (name, caption, width, type, key, visible) out of a CAutoBuffer, up
 * to a line holding \x01 (result false) or \x02 (result true), and leaves what follows in the
 * buffer. The tests follow type codes to column kinds, the other fields to column properties, and
 * oversized widths and decimals to their limits.
 */
#include <gtest/gtest.h>

#include "terminal/core/AutoBuffer.h"
#include "terminal/tables/CTHeader.h"
#include "terminal/tables/CTRowSet.h"
#include "terminal/tables/ColumnDefinitions.h"
#include "terminal/tables/EnumData.h"
#include "terminal/tables/ValueKinds.h"

#include <climits>
#include <string>
#include <utility>
#include <vector>

using namespace kestra::tables;

namespace {

class OneDictionary : public EnumerationSource {
public:
    CEnumData status;
    CEnumData* FindEnumeration(std::string_view name) const override
    {
        // In a const method status is const too, so returning it needs the cast. A name not known
        // here gives nullptr, and the column then becomes plain text, as "Unknown" shows.
        return name == "SecStatus" || name == "00" ? const_cast<CEnumData*>(&status) : nullptr;
    }
};

}  // namespace

TEST(ColumnDefinitionsTest, TypeCodesGiveKinds)
{
    // "0" is the code for text while "00" is looked up as a dictionary name, so the type cannot
    // simply be read as a number.
    struct Case {
        const char* type;
        int kind;
        bool dictionary;
    } cases[] = {
        {"1", kKindInteger, false},
        {"2", kKindAmount, false},
        {"101", kKindAmount, false},
        {"3", kKindPrice, false},
        {"4", kKindDate, false},
        {"5", kKindTime, false},
        {"22", kKindDecimal, false},
        {"120", kKindBoard, false},
        {"121", kKindSecurity, false},
        {"201", kKindPayCondition, false},
        {"0", kKindText, false},
        {"", kKindText, false},
        {"SecStatus", kKindEnumeration, true},
        {"00", kKindEnumeration, true},
        {"Unknown", kKindText, false},
        {"3!IMG=UpDownArrow", kKindPrice, false},
    };
    OneDictionary enums;
    std::string text;
    for (size_t i = 0; i < std::size(cases); ++i) {
        text.append("C").append(std::to_string(i)).append("^cap^10^").append(cases[i].type).append("^0^T\n");
    }
    text += "\x01\nNEXT^x\n";
    CAutoBuffer buffer;
    buffer.Append(text);
    CTHeader header;
    EXPECT_FALSE(ReadColumnDefinitions(buffer, header, &enums));
    EXPECT_EQ(buffer.View(), "NEXT^x\n");
    ASSERT_EQ(header.GetColumnCount(), static_cast<int>(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const CTColumn& column = *header.GetColumn(static_cast<int>(i));
        EXPECT_EQ(column.GetKind(), cases[i].kind) << cases[i].type;
        EXPECT_EQ(column.GetEnumData() != nullptr, cases[i].dictionary) << cases[i].type;
        EXPECT_EQ(column.GetPosition(), static_cast<int>(i));
    }
    // Column 15 is "3!IMG=UpDownArrow": the part from the ! on turns into flag 1 and leaves "3" as
    // the type text.
    EXPECT_EQ(header.GetColumn(15)->GetText2(), "3");
    EXPECT_EQ(header.GetColumn(15)->GetFlags(), 1);
    EXPECT_EQ(header.GetColumn(2)->GetFlags(), 0);
    EXPECT_EQ(header.GetColumn(12)->GetText2(), "SecStatus");
}

TEST(ColumnDefinitionsTest, FieldsOfALine)
{
    CAutoBuffer buffer;
    buffer.Append(" ETC_LAST ^ Цена ^12.4^22^1^T\n"
                  "HIDDEN^h^8,2^1^0^F\n"
                  "   ^no name^1^1^1^T\n"
                  "SHORT^s\n"
                  "ARROW^a^5^3!img=updownarrow^^T\n"
                  "\x02\n"
                  "AFTER\n");
    CTHeader header;
    EXPECT_TRUE(ReadColumnDefinitions(buffer, header, nullptr));
    EXPECT_EQ(buffer.View(), "AFTER\n");
    // Five lines give four columns, as the one with a blank name is skipped.
    ASSERT_EQ(header.GetColumnCount(), 4);
    const CTColumn& last = *header.GetColumn(0);
    EXPECT_EQ(header.GetColumnName(0), "ETC_LAST");
    EXPECT_EQ(last.GetCaption(), "Цена");
    // "12.4" splits into width 12 and 4 decimals. Key field "1" becomes key order 0, while "0" in
    // the next line gives -1, which is no key column.
    EXPECT_EQ(last.GetWidth(), 12);
    EXPECT_EQ(last.GetDecimals(), 4);
    EXPECT_EQ(last.GetKeyOrder(), 0);
    EXPECT_TRUE(last.IsVisible());
    const CTColumn& hidden = *header.GetColumn(1);
    // "8,2" shows that a comma separates width and decimals as a point does.
    EXPECT_EQ(hidden.GetWidth(), 8);
    EXPECT_EQ(hidden.GetDecimals(), -1);  // only number columns take decimals
    EXPECT_EQ(hidden.GetKeyOrder(), -1);
    EXPECT_FALSE(hidden.IsVisible());
    const CTColumn& shortLine = *header.GetColumn(2);
    // Fields missing at the end of a line fall back to the text kind, no key and an empty type
    // text.
    EXPECT_EQ(shortLine.GetKind(), kKindText);
    EXPECT_EQ(shortLine.GetKeyOrder(), -1);
    EXPECT_EQ(shortLine.GetText2(), "");
    EXPECT_EQ(header.GetColumn(3)->GetFlags(), 1);
    EXPECT_EQ(header.GetColumn(3)->GetKeyOrder(), 0);  // an empty key text is not "0"
    EXPECT_EQ(header.GetKeyColumnCount(), 2);
}

// A description's width is any number a server writes; a value is padded to
// it, so a width past what a window column shows (32767 characters) is taken
// at that, and a row's decimals its type cannot hold are unknown: no value
// of the table then costs more than a screen shows.
TEST(ColumnDefinitionsTest, AWidthOrDecimalsPastTheirBoundsCostNoMoreThanAScreenShows)
{
    const struct {
        const char* width;
        // The last width does not fit an int and must still end at the bound, not at a wrapped
        // number.
        int taken;
    } widths[] = {{"10", 10}, {"32767", 32767}, {"32768", 32767}, {"2147483647", 32767}, {"99999999999999", 32767}};
    for (const auto& w : widths) {
        CAutoBuffer buffer;
        buffer.Append(std::string("QTY^Qty^") + w.width + "^1^0^T\nNAME^Name^" + w.width + "^0^0^T\n\x02\n");
        CTHeader header;
        ASSERT_TRUE(ReadColumnDefinitions(buffer, header, nullptr)) << w.width;
        ASSERT_EQ(header.GetColumnCount(), 2);
        for (int c = 0; c < 2; ++c) {
            EXPECT_EQ(header.GetColumns()[static_cast<std::size_t>(c)]->GetWidth(), w.taken) << w.width;
            // FormatValue pads in place, so each column needs a fresh "7"; at width 10 it comes
            // back 10 characters long.
            std::string value = "7";
            header.GetColumns()[static_cast<std::size_t>(c)]->FormatValue(value, false, 0);
            EXPECT_EQ(value.size(), static_cast<std::size_t>(w.taken)) << w.width;
        }
    }

    CTRowSet rows;
    rows.GetHeader().AddColumn("SECCODE", 12, 0, -1);
    rows.AddRow("SBER");
    CTRow* row = rows.GetRow(0);
    // The limits are those of a signed 16-bit number. Values past them become -1 instead of
    // wrapping: 70000 cut to 16 bits would be 4464.
    for (const auto& [sent, held] : std::vector<std::pair<int, int>>{
             {2, 2}, {32767, 32767}, {32768, -1}, {70000, -1}, {-32768, -32768}, {-32769, -1}, {INT_MAX, -1}}) {
        row->SetDecimals(sent);
        EXPECT_EQ(row->GetDecimals(), held) << sent;
    }
}
