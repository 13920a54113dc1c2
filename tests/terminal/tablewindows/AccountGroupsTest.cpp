// Account groups: the "clients" text, the one-account-per-client rule and
// the group rows as the dialog creates, renames and deletes them.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QScreen>

#include "platform/Cp1251.h"
#include "platform/ui/testing/FakeServices.h"
#include "terminal/tables/CTRowSet.h"
#include "terminal/tablewindows/AccGroupDlg.h"
#include "terminal/tablewindows/AccountGroups.h"

namespace kestra::tablewindows {
namespace {

// Checks account groups from the bottom up: first the functions that turn client and account pairs
// into text and back, then the table of groups, then the dialog that fills it. The table and the
// dialog work on one shared row set, so a group made in the dialog is read back through the table.
// Rows are added, renamed and deleted in sequence, and each later check relies on the rows left by
// the steps before it.
TEST(AccountGroupClients, TextRoundTrip)
{
    const std::vector<GroupMember> members{{"MC01", "L01-00F0"}, {"MC02", "L01-00F1"}};
    EXPECT_EQ(FormatGroupClients(members), "MC01@L01-00F0,MC02@L01-00F1");
    EXPECT_EQ(ParseGroupClients("MC01@L01-00F0,MC02@L01-00F1"), members);
    EXPECT_TRUE(ParseGroupClients("").empty());
    EXPECT_EQ(FormatGroupClients({}), "");
    // A pair with nothing after the "@" is kept as a member with an empty account, not dropped.
    EXPECT_EQ(ParseGroupClients("MC01@"), (std::vector<GroupMember>{{"MC01", ""}}));
}

TEST(AccountGroupClients, SecondAccountOfAClientIsRefusedWithTheWarning)
{
    // The conflicts are positions in the input: MC01 is taken at 0, so 1 and 3 are refused. MC02
    // may still use A1, because the limit is per client and not per account.
    const auto collected = CollectGroupMembers({{"MC01", "A1"}, {"MC01", "A2"}, {"MC02", "A1"}, {"MC01", "A3"}});
    EXPECT_EQ(collected.clients, "MC01@A1,MC02@A1");
    EXPECT_EQ(collected.conflicts, (std::vector<int>{1, 3}));
    EXPECT_EQ(ConflictWarning({"MC01\t - A2\t - One", "MC01\t - A3\t - One"}),
              W("Не допускается добавление в общий счет более одного счета по каждому клиенту!\n\nСледующие пары "
                "клиент-счет не будут выбраны:\nMC01\t - A2\t - One\nMC01\t - A3\t - One\n"));
}

struct Groups : ::testing::Test {
    void SetUp() override
    {
        for (const char* c : {"group", "account", "clients"})
            set.GetHeader().AddColumn(c, 0, 0, -1);
    }
    // Declared before the table, which is built from it; members are initialised in declaration
    // order.
    CTRowSet set;
    AccountGroupsTable table{set};
};

TEST_F(Groups, DuplicateNamesAreRefused)
{
    ASSERT_GE(table.Create("G1", "A1").row, 0);
    // The account differs from the first group's, so the name alone decides the refusal.
    const auto again = table.Create("G1", "");
    EXPECT_EQ(again.row, -1);
    EXPECT_EQ(again.error, W("Общий счет с именем 'G1' уже существует"));
    EXPECT_EQ(table.Create("", "A1").row, -1);
    // Fifty characters is the longest name accepted; 51 is refused.
    EXPECT_EQ(table.Create(std::string(51, 'x'), "A1").row, -1);
    EXPECT_GE(table.Create(std::string(50, 'x'), "A1").row, 0);
}

TEST_F(Groups, RenameThenCreateUnderTheOldNameKeepsBoth)
{
    const int g1 = table.Create("G1", "A1").row;
    table.SetClients(g1, "MC01@A1");
    const int renamed = table.Change(g1, "G2", "A1").row;
    ASSERT_GE(renamed, 0);
    // The duplicate check has to pass over the row being changed, or an account could not be
    // edited without a rename.
    EXPECT_EQ(table.Change(renamed, "G2", "A2").row, renamed) << "its own name is allowed";
    ASSERT_GE(table.Create("G1", "").row, 0);
    ASSERT_EQ(table.Count(), 2);
    const int g2 = table.Find("G2");
    ASSERT_GE(g2, 0);
    EXPECT_EQ(table.Clients(g2), "MC01@A1");
    EXPECT_EQ(table.Account(g2), "A2");
    // The new G1 starts with no clients; the old list stayed with the renamed row.
    EXPECT_EQ(table.Clients(table.Find("G1")), "");
    EXPECT_EQ(table.Change(table.Find("G1"), "G2", "").error, W("Общий счет с именем 'G2' уже существует"));
    table.Delete(table.Find("G1"));
    EXPECT_EQ(table.Count(), 1);
}

// A trading account of any length from the server: the dialog's list shows
// what the screen shows of it, and a group made with it keeps it whole and
// finds it again.
TEST_F(Groups, AGroupKeepsTheWholeAccountOfWhichItsListShowsTheStart)
{
    CTRowSet accounts;
    for (const char* c : {"memberid", "firmaccount", "membername"})
        accounts.GetHeader().AddColumn(c, 0, 0, -1);
    // 1,000,004 characters, far more than a screen is pixels wide, so the list has to cut it.
    const std::string huge = "L01-" + std::string(1000000, 'F');
    for (const std::string& account : {std::string("L01-00000F00"), huge}) {
        const int r = accounts.AddRow(account);
        accounts.GetRow(r)->SetText(0, "MC01");
        accounts.GetRow(r)->SetText(1, account);
        accounts.GetRow(r)->SetText(2, "One");
    }
    ui::testing::FakeMessageBoxService boxes;
    CDlgAccGroup dlg(set, accounts, boxes);
    auto* combo = dlg.Control<QComboBox>(CDlgAccGroup::kAccount);
    ASSERT_NE(combo, nullptr);
    const int at = ui::FindComboText(combo, huge);
    ASSERT_GE(at, 0);
    const int screenWidth = combo->screen()->availableGeometry().width();
    // On a screen 1920 pixels wide the entry keeps 1921 characters.
    EXPECT_EQ(combo->itemText(at).size(), screenWidth + 1);
    EXPECT_EQ(combo->itemText(ui::FindComboText(combo, "L01-00000F00")).toStdString(), "L01-00000F00");
    dlg.Control<QLineEdit>(CDlgAccGroup::kName)->setText("G1");
    combo->setCurrentIndex(at);
    dlg.Create();
    ASSERT_EQ(table.Count(), 1);
    // Compared inside EXPECT_TRUE so that a failure prints the length and not a million
    // characters.
    EXPECT_TRUE(table.Account(0) == huge) << table.Account(0).size();
    combo->setCurrentIndex(0);
    // A second dialog has its own list, so its choice must come from the stored group.
    CDlgAccGroup again(set, accounts, boxes);
    EXPECT_EQ(again.Control<QComboBox>(CDlgAccGroup::kAccount)->currentIndex(), at) << "the group's account is chosen";
}

}  // namespace
}  // namespace kestra::tablewindows
