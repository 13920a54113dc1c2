// The instrument choice of a table window: the "FilterQSec" text it writes
// and reads, the values it offers, the 100-value limit and the table's
// filtering by the text.
#include <gtest/gtest.h>

#include "platform/Cp1251.h"
#include "terminal/tables/CTRowSet.h"
#include "terminal/tables/CTableData.h"
#include "terminal/tablewindows/FieldFilterModel.h"

namespace kestra::tablewindows {
namespace {

// Rows of text columns, each keyed by its row number.
void FillChoiceRows(CTRowSet& set, const std::vector<std::string>& columns,
                    const std::vector<std::vector<std::string>>& rows)
{
    for (const std::string& c : columns)
        set.GetHeader().AddColumn(c, 0, 0, -1);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        set.AddRow(std::to_string(r));
        CTRow* row = set.GetRow(static_cast<int>(r));
        for (std::size_t c = 0; c < columns.size(); ++c)
            row->SetText(static_cast<int>(c), rows[r][c]);
    }
}

TEST(FieldFilterColumnsTest, NameBoardNameAndTheBoardColumnOrElseTheCode)
{
    struct Case {
        std::vector<std::string> columns;
        std::vector<int> offered;
        std::vector<int> departed = {};  // columns the server no longer sends
    } cases[] = {
        {{"ETC_SECCODE", "ETC_SECBOARD", "BOARDNAME", "etc_secname"}, {3, 2, 1}},
        {{"ETC_SECCODE", "PRICE"}, {0}},
        {{"ETC_SECNAME", "ETC_SECCODE"}, {0, 1}},
        {{"PRICE"}, {}},
        // A column that left is none of them: it is empty in every row.
        {{"ETC_SECCODE", "ETC_SECBOARD", "BOARDNAME", "etc_secname"}, {2, 0}, {1, 3}},
    };
    for (const Case& c : cases) {
        CTRowSet set;
        FillChoiceRows(set, c.columns, {});
        for (int column : c.departed)
            set.GetHeader().GetColumn(column)->SetDeparted(true);
        EXPECT_EQ(FieldFilterColumns(set.GetHeader()), c.offered) << c.columns.front();
    }
}

TEST(QuickSecurityFilterTextTest, ExactBytesOfTheWrittenText)
{
    struct Case {
        std::vector<int> columns;
        std::set<std::string> chosen;
        std::string text;
    } cases[] = {
        {{3, 5, 0}, {}, ""},
        {{3, 5, 0},
         {"Beta\tBoard\tTQBR"},
         "(3=\x03"
         "Beta\x03&5=\x03"
         "Board\x03&0=\x03TQBR\x03)"},
        {{0},
         {"KDRE", "ALMZ"},
         "(0=\x03"
         "ALMZ\x03)|(0=\x03KDRE\x03)"},
        // An empty cell is an empty text between the quotes.
        {{1, 2}, {"Gamma\t"}, "(1=\x03Gamma\x03&2=\x03\x03)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuildQuickSecurityFilter(c.columns, c.chosen), c.text);
}

TEST(QuickSecurityFilterTextTest, ReadBackWithAQuotedBarAndAnEmptyCell)
{
    const std::set<std::string> values{"A|B\tTQBR", "Gamma\t", "Zeta\tTQOB"};
    const std::string text = BuildQuickSecurityFilter({4, 7}, values);
    EXPECT_EQ(text, "(4=\x03"
                    "A|B\x03&7=\x03TQBR\x03)|(4=\x03Gamma\x03&7=\x03\x03)|(4=\x03Zeta\x03&7=\x03TQOB\x03)");
    EXPECT_EQ(ParseQuickSecurityFilter(text), values);
    // Empty groups are skipped; the column numbers are not read.
    EXPECT_EQ(ParseQuickSecurityFilter("||(9=\x03X\x03)||"), std::set<std::string>{"X"});
    EXPECT_TRUE(ParseQuickSecurityFilter("").empty());
}

TEST(FieldFilterModelTest, ValuesOfTheRowsChosenWhenStoredAndStoredValuesWithoutRowsGo)
{
    CTRowSet set;
    FillChoiceRows(set, {"ETC_SECNAME", "ETC_SECBOARD"},
                   {{"Beta", "TQBR"}, {"Alpha", "TQBR"}, {"Beta", "TQBR"}, {"Gamma", ""}, {"Bad\x03", "TQBR"}});
    FieldFilterModel model;
    model.Load(set, FieldFilterColumns(set.GetHeader()), BuildQuickSecurityFilter({0, 1}, {"Gamma\t", "Gone\tTQBR"}));
    using Side = FieldFilterModel::Side;
    // Two rows with the same texts give one value; a value with the quote byte is not offered.
    EXPECT_EQ(model.Values(Side::Available), (std::set<std::string>{"Alpha\tTQBR", "Beta\tTQBR"}));
    EXPECT_EQ(model.Values(Side::Chosen), std::set<std::string>{"Gamma\t"});
    EXPECT_EQ(model.FilterText(), "(0=\x03Gamma\x03&1=\x03\x03)");

    model.SetSearch(Side::Available, "alp");
    EXPECT_TRUE(model.Shows(Side::Available, "Alpha\tTQBR"));
    EXPECT_FALSE(model.Shows(Side::Available, "Beta\tTQBR"));

    model.AddToAvailable("Gamma\t");
    EXPECT_EQ(model.FilterText(), "");
}

// "S1000", "S1001", ...
std::string Code(int i)
{
    std::string code = std::to_string(1000 + i);
    code.insert(code.begin(), 'S');
    return code;
}

TEST(FieldFilterModelTest, TheHundredAndFirstValueIsRefusedAndStaysAvailable)
{
    CTRowSet set;
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < 101; ++i)
        rows.push_back({Code(i)});
    FillChoiceRows(set, {"ETC_SECCODE"}, rows);
    FieldFilterModel model;
    model.Load(set, FieldFilterColumns(set.GetHeader()), "");
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(model.AddToChosen(Code(i)));
    EXPECT_TRUE(model.AddToChosen("S1000")) << "already chosen";
    EXPECT_FALSE(model.AddToChosen("S1100"));
    EXPECT_TRUE(model.Contains(FieldFilterModel::Side::Available, "S1100"));
    EXPECT_EQ(model.Values(FieldFilterModel::Side::Chosen).size(), kMaxChosenInstruments);
}

TEST(QuickSecurityFilterTableTest, TheTableShowsOnlyTheChosenRowsAndAllAgainWhenEmptied)
{
    CTableData table("SECURITIES");
    CTRowSet& set = *table.GetRowSet();
    FillChoiceRows(set, {"ETC_SECNAME", "ETC_SECBOARD"},
                   {{"A|B", "TQBR"}, {"Gamma", ""}, {"Zeta", "TQOB"}, {"Gamma", "TQBR"}});
    table.SetQuickSecurityFilter(BuildQuickSecurityFilter({0, 1}, {"A|B\tTQBR", "Gamma\t"}));
    std::vector<int> marks;
    for (int i = 0; i < set.GetCount(); ++i)
        marks.push_back(set.GetRow(i)->GetMark());
    EXPECT_EQ(marks, (std::vector<int>{1, 1, 0, 0}));
    table.SetQuickSecurityFilter("");
    marks.clear();
    for (int i = 0; i < set.GetCount(); ++i)
        marks.push_back(set.GetRow(i)->GetMark());
    EXPECT_EQ(marks, (std::vector<int>{1, 1, 1, 1}));

    // A stored choice naming a column the table no longer has hides nothing.
    table.SetQuickSecurityFilter("(7=\x03Zeta\x03)");
    marks.clear();
    for (int i = 0; i < set.GetCount(); ++i)
        marks.push_back(set.GetRow(i)->GetMark());
    EXPECT_EQ(marks, (std::vector<int>{1, 1, 1, 1}));
}

}  // namespace
}  // namespace kestra::tablewindows
