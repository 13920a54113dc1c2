// The sell-all filter: the marked clients and their accounts, and what the
// user's choice leaves for the order builder.
#include <gtest/gtest.h>

#include <QComboBox>

#include "platform/ui/WinIds.h"
#include "platform/ui/testing/DialogScript.h"
#include "terminal/tables/CTRowSet.h"
#include "terminal/tablewindows/SellAllFilterDlg.h"

namespace kestra::tablewindows {
namespace {

// Fills one row set that both tests read: four marked rows, with C1/A1 twice, and an unmarked C3
// row that must never be offered.
struct SellAll : ::testing::Test {
    void SetUp() override
    {
        // The order here fixes the indexes used below: SetText 0 writes memberid, 1 writes
        // firmaccount.
        for (const char* c : {"memberid", "firmaccount"})
            set.GetHeader().AddColumn(c, 0, 0, -1);
        const std::vector<std::vector<std::string>> rows{
            {"C2", "A1", "1"}, {"C1", "A2", "1"}, {"C1", "A1", "1"}, {"C1", "A1", "1"}, {"C3", "A3", "0"}};
        for (std::size_t r = 0; r < rows.size(); ++r) {
            // The key is the row's number, so the two C1/A1 rows stay separate rows and the
            // duplicate reaches the filter.
            set.AddRow(std::to_string(r));
            CTRow* row = set.GetRow(static_cast<int>(r));
            row->SetText(0, rows[r][0]);
            row->SetText(1, rows[r][1]);
            row->SetMark(rows[r][2] == "1" ? 1 : 0);
        }
    }
    static std::vector<std::string> Items(ui::Dialog& d, int id)
    {
        std::vector<std::string> out;
        // A missing combo gives an empty list, which fails the comparisons below because each
        // expects at least the blank entry.
        auto* combo = d.Control<QComboBox>(id);
        for (int i = 0; combo && i < combo->count(); ++i)
            out.push_back(combo->itemText(i).toStdString());
        return out;
    }
    CTRowSet set;
};

TEST_F(SellAll, ValuesAreTheMarkedRowsOnceEach)
{
    using M = CDlgSellAllFilter::Mode;
    // Values come in order of first appearance, C2 before C1; the dialog's combo lists them sorted
    // instead.
    EXPECT_EQ(CDlgSellAllFilter::CollectValues(set, M::Clients, {}), (std::vector<std::string>{"C2", "C1"}));
    EXPECT_EQ(CDlgSellAllFilter::CollectValues(set, M::Accounts, "C1"), (std::vector<std::string>{"A2", "A1"}));
    EXPECT_TRUE(CDlgSellAllFilter::CollectValues(set, M::Accounts, "C3").empty()) << "not in the filter";
}

TEST_F(SellAll, TheChoiceOfClientAndAccount)
{
    struct Case {
        // Order matters, as picking a client refills the accounts: after client 1 (C1) the
        // accounts are blank, A1, A2, so index 2 is A2.
        std::vector<std::pair<int, int>> picks;  // (combo, index) in order
        std::string client, account;
    };
    const std::vector<Case> cases{
        {{}, "", ""},
        {{{CDlgSellAllFilter::kClients, 1}, {CDlgSellAllFilter::kAccounts, 2}}, "C1", "A2"},
        // Another client empties the account until one of its own is chosen.
        {{{CDlgSellAllFilter::kClients, 1}, {CDlgSellAllFilter::kAccounts, 1}, {CDlgSellAllFilter::kClients, 2}},
         "C2",
         ""},
        {{{CDlgSellAllFilter::kClients, 0}}, "", ""},
    };
    for (const Case& c : cases) {
        ui::testing::DialogScript script;
        // Registered before DoModal, which returns only once the handler has clicked OK.
        script.OnDialog(CDlgSellAllFilter::kDialogId, [&](ui::Dialog& d) {
            EXPECT_EQ(Items(d, CDlgSellAllFilter::kClients), (std::vector<std::string>{"", "C1", "C2"}));
            for (const auto& [id, index] : c.picks)
                ui::testing::Choose(d, id, index);
            // Only the last case has a single pick, the blank client, and that leaves just the
            // blank account to choose.
            if (c.picks.size() == 1) {
                EXPECT_EQ(Items(d, CDlgSellAllFilter::kAccounts), std::vector<std::string>{""});
            }
            ui::testing::Click(d, ui::IDOK);
        });
        CDlgSellAllFilter dialog(set);
        EXPECT_EQ(dialog.DoModal(), ui::IDOK);
        EXPECT_EQ(dialog.Client(), c.client);
        EXPECT_EQ(dialog.Account(), c.account);
        EXPECT_EQ(script.Problems(), std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace kestra::tablewindows
