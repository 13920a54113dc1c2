#include <gtest/gtest.h>

#include "terminal/core/AutoBuffer.h"
#include "terminal/tables/CTHeader.h"
#include "terminal/tables/ColumnDefinitions.h"
#include "terminal/tables/EnumData.h"
#include "terminal/tables/ValueKinds.h"

using namespace kestra::tables;

namespace {

class OneDictionary : public EnumerationSource {
public:
    CEnumData status;
    CEnumData* FindEnumeration(std::string_view name) const override
    {
        return name == "SecStatus" || name == "00" ? const_cast<CEnumData*>(&status) : nullptr;
    }
};

}  // namespace

TEST(ColumnDefinitionsTest, TypeCodesGiveKinds)
{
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
    ASSERT_EQ(header.GetColumnCount(), 4);
    const CTColumn& last = *header.GetColumn(0);
    EXPECT_EQ(header.GetColumnName(0), "ETC_LAST");
    EXPECT_EQ(last.GetCaption(), "Цена");
    EXPECT_EQ(last.GetWidth(), 12);
    EXPECT_EQ(last.GetDecimals(), 4);
    EXPECT_EQ(last.GetKeyOrder(), 0);
    EXPECT_TRUE(last.IsVisible());
    const CTColumn& hidden = *header.GetColumn(1);
    EXPECT_EQ(hidden.GetWidth(), 8);
    EXPECT_EQ(hidden.GetDecimals(), -1);  // only number columns take decimals
    EXPECT_EQ(hidden.GetKeyOrder(), -1);
    EXPECT_FALSE(hidden.IsVisible());
    const CTColumn& shortLine = *header.GetColumn(2);
    EXPECT_EQ(shortLine.GetKind(), kKindText);
    EXPECT_EQ(shortLine.GetKeyOrder(), -1);
    EXPECT_EQ(shortLine.GetText2(), "");
    EXPECT_EQ(header.GetColumn(3)->GetFlags(), 1);
    EXPECT_EQ(header.GetColumn(3)->GetKeyOrder(), 0);  // an empty key text is not "0"
    EXPECT_EQ(header.GetKeyColumnCount(), 2);
}
