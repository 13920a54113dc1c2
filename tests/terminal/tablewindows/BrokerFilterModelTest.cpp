// The broker's account and client filter model over a small accounts table.
#include <gtest/gtest.h>

#include "platform/Cp1251.h"
#include "terminal/tables/CTRowSet.h"
#include "terminal/tablewindows/BrokerFilterModel.h"

namespace kestra::tablewindows {
namespace {

// The order is a contract: Fill writes cells by position, so the rows written out in each test
// must follow it, and the sort tests pass positions in this list as their sort column. The tests
// load a table filled this way into the model, change choices by index, and have ApplyMarks write
// them back to a table's rows.
const std::vector<std::string> kColumns{"memberid", "membername", "firmaccount", "contract_number", "contract_date"};

// One row per entry: the columns above, then "1" for a marked row.
void Fill(CTRowSet& set, const std::vector<std::vector<std::string>>& rows)
{
    for (const std::string& c : kColumns)
        set.GetHeader().AddColumn(c, 0, 0, -1);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // The row's key joins member and account, "C1" and "A1" giving "C1A1". A reloaded table
        // must build the same keys for its rows to be found again.
        set.AddRow(rows[r][0] + rows[r][2]);
        // Row r is the one just added only if the set was empty at the start, so Fill needs a
        // fresh set.
        CTRow* row = set.GetRow(static_cast<int>(r));
        for (std::size_t c = 0; c < kColumns.size(); ++c)
            row->SetText(static_cast<int>(c), rows[r][c]);
        // The mark is the sixth entry, past the end of kColumns, so the loop above never stores it
        // as a cell.
        row->SetMark(rows[r].back() == "1" ? 1 : 0);
    }
}

// Turns listed indexes into codes in the order given, so comparing the result checks the sorting
// as well as the choice of clients.
std::vector<std::string> Codes(const BrokerFilterModel& model, const std::vector<int>& clients)
{
    std::vector<std::string> out;
    for (int c : clients)
        out.push_back(model.Clients()[c].code);
    return out;
}

TEST(ContractDateText, EightDigitsReadAsDayMonthYearOthersAsStored)
{
    // "00000000" has eight digits too but must stay as stored, so length alone does not decide.
    const std::pair<const char*, const char*> cases[] = {
        {"20240103", "03.01.2024"}, {"00000000", "00000000"}, {"2024013", "2024013"}, {"", ""}};
    for (const auto& [stored, shown] : cases)
        EXPECT_EQ(ContractDateText(stored), shown) << stored;
}

struct BrokerFilter : ::testing::Test {
    void SetUp() override
    {
        // A1 becomes account 0 with C1 and C3, A2 account 1 with C2 and C4; clients 0 to 3 follow
        // the rows.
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
    // C3 is in the third row, but its account was first met in row 0.
    EXPECT_EQ(model.Clients()[2].parentIndex, 0);
    EXPECT_EQ(model.Clients()[1].contractDateText, "03.01.2024");
    EXPECT_EQ(model.ListAccounts(true, ""), std::vector<int>{0});
    EXPECT_EQ(model.ListAccounts(false, ""), std::vector<int>{1});
    // Only clients of chosen accounts are listed.
    EXPECT_EQ(Codes(model, model.ListClients(true, "", 1, false)), std::vector<std::string>{"C1"});
    // C3 shows that a chosen account does not choose all its clients.
    EXPECT_EQ(Codes(model, model.ListClients(false, "", 1, false)), std::vector<std::string>{"C3"});
}

TEST_F(BrokerFilter, SearchAndSortCompareUpperCaseForms)
{
    // With A2 chosen too, the clients not chosen are C2, C3 and C4.
    model.SetAccountsChosen({1}, true);
    // Lower-case Cyrillic finds the upper-case name, and the other way round.
    EXPECT_EQ(Codes(model, model.ListClients(false, W("бета"), 1, false)), (std::vector<std::string>{"C2", "C4"}));
    // Only the contract number "X-3" can match here; no name or code contains "x-".
    EXPECT_EQ(Codes(model, model.ListClients(false, "x-", 1, false)), std::vector<std::string>{"C3"});
    // By raw bytes the lower-case "бета" would come first in descending order; in upper case it is
    // a prefix of "БЕТА-ПЛЮС" and comes last.
    EXPECT_EQ(Codes(model, model.ListClients(false, "", 1, true)), (std::vector<std::string>{"C3", "C4", "C2"}));
    // Dates sort as stored: 00000000, 20230105, 20240103. Sorted by the text shown, 03.01.2024
    // would come before 05.01.2023 and put C2 ahead of C4.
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

    EXPECT_FALSE(model.ApplyMarks(set, "C1").extraKept);
    // Row 0 began marked, so applying must clear old marks as well as set new ones.
    const int marks[] = {0, 0, 0, 1};
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(set.GetRow(r)->GetMark(), marks[r]) << r;

    // Chosen again, the account brings back its client as it was.
    model.SetAccountsChosen({0}, true);
    EXPECT_EQ(Codes(model, model.ListClients(true, "", 1, false)), (std::vector<std::string>{"C1", "C4"}));
    EXPECT_TRUE(model.ApplyMarks(set, "C1").extraKept);
    EXPECT_EQ(set.GetRow(0)->GetMark(), 1);
}

// The server reloads the table while the dialog is open: the chosen clients
// are found again by their rows' keys, or nothing is marked.
TEST(BrokerFilterModel, AReloadedTableMarksTheChosenClientsByKeyOrNothing)
{
    const std::vector<std::string> c1{"C1", "Alpha", "A1", "", "", "0"}, c2{"C2", "Beta", "A1", "", "", "0"},
        c3{"C3", "Gamma", "A1", "", "", "0"};
    CTRowSet before;
    Fill(before, {{"C1", "Alpha", "A1", "", "", "1"}, c2, c3});
    BrokerFilterModel model;
    model.Load(before);
    model.SetClientsChosen({0}, false);
    model.SetClientsChosen({1}, true);  // the user chooses C2 of [C1, C2, C3]

    CTRowSet reordered;
    // C2 moves from row 1 to row 0; marking by the old position would pick C3.
    Fill(reordered, {c2, c3, c1});
    const FilterMarks marks = model.ApplyMarks(reordered, "C2");
    EXPECT_TRUE(marks.Applied());
    EXPECT_TRUE(marks.extraKept);
    const int expected[] = {1, 0, 0};  // C2 is the first row now
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(reordered.GetRow(r)->GetMark(), expected[r]) << r;

    CTRowSet fewer;
    // Both rows start marked, so even a partly applied choice would show as a cleared mark.
    Fill(fewer, {{"C1", "Alpha", "A1", "", "", "1"}, {"C3", "Gamma", "A1", "", "", "1"}});
    const FilterMarks refused = model.ApplyMarks(fewer, "");
    EXPECT_FALSE(refused.Applied());
    // The name can only come from the earlier load, as this table has no C2 row.
    EXPECT_EQ(refused.gone, std::vector<std::string>{"C2 - A1 - Beta"});
    EXPECT_EQ(fewer.GetRow(0)->GetMark(), 1) << "nothing is changed";
    EXPECT_EQ(fewer.GetRow(1)->GetMark(), 1);
}

TEST(BrokerFilterModel, ATableWithoutAccountsGivesNoItems)
{
    CTRowSet set;
    // There is a row but no account column, so not even a client without an account may appear.
    set.GetHeader().AddColumn("memberid", 0, 0, -1);
    set.AddRow("C1");
    BrokerFilterModel model;
    model.Load(set);
    EXPECT_TRUE(model.Accounts().empty());
    EXPECT_TRUE(model.Clients().empty());
}

}  // namespace
}  // namespace kestra::tablewindows
