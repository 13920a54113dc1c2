// The broker's account and client filter model over a small accounts table.
#include <gtest/gtest.h>

#include "platform/Cp1251.h"
#include "terminal/tables/CTRowSet.h"
#include "terminal/tablewindows/BrokerFilterModel.h"

namespace kestra::tablewindows {
namespace {

const std::vector<std::string> kColumns{"memberid", "membername", "firmaccount", "contract_number", "contract_date"};

// One row per entry: the columns above, then "1" for a marked row.
void Fill(CTRowSet& set, const std::vector<std::vector<std::string>>& rows)
{
    for (const std::string& c : kColumns)
        set.GetHeader().AddColumn(c, 0, 0, -1);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        set.AddRow(rows[r][0] + rows[r][2]);
        CTRow* row = set.GetRow(static_cast<int>(r));
        for (std::size_t c = 0; c < kColumns.size(); ++c)
            row->SetText(static_cast<int>(c), rows[r][c]);
        row->SetMark(rows[r].back() == "1" ? 1 : 0);
    }
}

std::vector<std::string> Codes(const BrokerFilterModel& model, const std::vector<int>& clients)
{
    std::vector<std::string> out;
    for (int c : clients)
        out.push_back(model.Clients()[c].code);
    return out;
}

TEST(ContractDateText, EightDigitsReadAsDayMonthYearOthersAsStored)
{
    const std::pair<const char*, const char*> cases[] = {
        {"20240103", "03.01.2024"}, {"00000000", "00000000"}, {"2024013", "2024013"}, {"", ""}};
    for (const auto& [stored, shown] : cases)
        EXPECT_EQ(ContractDateText(stored), shown) << stored;
}

struct BrokerFilter : ::testing::Test {
    void SetUp() override
    {
        Fill(set, {{"C1", W("Альфа"), "A1", "D-1", "20240102", "1"},
                   {"C2", W("бета"), "A2", "D-2", "20240103", "0"},
                   {"C3", W("Гамма"), "A1", "X-3", "00000000", "0"},
                   {"C4", W("Бета-плюс"), "A2", "D-4", "20230105", "0"}});
        model.Load(set);
    }
    CTRowSet set;
    BrokerFilterModel model;
};

TEST_F(BrokerFilter, AccountsInFirstOrderChosenWhenOneOfTheirRowsIsMarked)
{
    ASSERT_EQ(model.Accounts().size(), 2u);
    EXPECT_EQ(model.Accounts()[0].code, "A1");
    EXPECT_TRUE(model.Accounts()[0].selected);
    EXPECT_FALSE(model.Accounts()[1].selected);
    ASSERT_EQ(model.Clients().size(), 4u);
    EXPECT_EQ(model.Clients()[2].parentIndex, 0);
    EXPECT_EQ(model.Clients()[1].contractDateText, "03.01.2024");
    EXPECT_EQ(model.ListAccounts(true, ""), std::vector<int>{0});
    EXPECT_EQ(model.ListAccounts(false, ""), std::vector<int>{1});
    // Only clients of chosen accounts are listed.
    EXPECT_EQ(Codes(model, model.ListClients(true, "", 1, false)), std::vector<std::string>{"C1"});
    EXPECT_EQ(Codes(model, model.ListClients(false, "", 1, false)), std::vector<std::string>{"C3"});
}

TEST_F(BrokerFilter, SearchAndSortCompareUpperCaseForms)
{
    model.SetAccountsChosen({1}, true);
    // Lower-case Cyrillic finds the upper-case name, and the other way round.
    EXPECT_EQ(Codes(model, model.ListClients(false, W("бета"), 1, false)), (std::vector<std::string>{"C2", "C4"}));
    EXPECT_EQ(Codes(model, model.ListClients(false, "x-", 1, false)), std::vector<std::string>{"C3"});
    EXPECT_EQ(Codes(model, model.ListClients(false, "", 1, true)), (std::vector<std::string>{"C3", "C4", "C2"}));
    EXPECT_EQ(Codes(model, model.ListClients(false, "", 4, false)), (std::vector<std::string>{"C3", "C4", "C2"}));
    EXPECT_EQ(Codes(model, model.ListClients(false, "", 0, true)), (std::vector<std::string>{"C4", "C3", "C2"}));
}

TEST_F(BrokerFilter, GivingUpAnAccountKeepsItsClientsChoicesAndLeavesThemUnmarked)
{
    model.SetAccountsChosen({1}, true);
    model.SetClientsChosen({3}, true);
    model.SetAccountsChosen({0}, false);
    EXPECT_TRUE(model.IsChanged());
    EXPECT_EQ(Codes(model, model.ListClients(true, "", 1, false)), std::vector<std::string>{"C4"});

    EXPECT_FALSE(model.ApplyMarks(set, "C1"));
    const int marks[] = {0, 0, 0, 1};
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(set.GetRow(r)->GetMark(), marks[r]) << r;

    // Chosen again, the account brings back its client as it was.
    model.SetAccountsChosen({0}, true);
    EXPECT_EQ(Codes(model, model.ListClients(true, "", 1, false)), (std::vector<std::string>{"C1", "C4"}));
    EXPECT_TRUE(model.ApplyMarks(set, "C1"));
    EXPECT_EQ(set.GetRow(0)->GetMark(), 1);
}

TEST(BrokerFilterModel, ATableWithoutAccountsGivesNoItems)
{
    CTRowSet set;
    set.GetHeader().AddColumn("memberid", 0, 0, -1);
    set.AddRow("C1");
    BrokerFilterModel model;
    model.Load(set);
    EXPECT_TRUE(model.Accounts().empty());
    EXPECT_TRUE(model.Clients().empty());
}

}  // namespace
}  // namespace kestra::tablewindows
