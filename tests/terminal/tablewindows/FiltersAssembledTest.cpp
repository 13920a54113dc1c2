// The account and instrument filters in the assembled terminal: the
// program's parts logged in to the trading-server double, the filter dialogs
// opened from their menu commands and answered as a user would, the tables
// then showing what the server sends under the new filters.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "platform/Cp1251.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Frames.h"
#include "platform/ui/GridModel.h"
#include "platform/ui/testing/DialogScript.h"
#include "platform/ui/testing/FakeServices.h"
#include "terminal/core/Config.h"
#include "terminal/shell/BrokerApp.h"
#include "terminal/shell/ConfigSettingsStore.h"
#include "terminal/shell/DefaultParts.h"
#include "terminal/shell/LoginFlow.h"
#include "terminal/shell/ShellDataStore.h"
#include "terminal/tables/CDataStorage.h"
#include "terminal/tables/CTRowSet.h"
#include "terminal/tablewindows/AccGroupDlg.h"
#include "terminal/tablewindows/BrokerDoc.h"
#include "terminal/tablewindows/BrokerView.h"
#include "terminal/tablewindows/FilterDialogs.h"
#include "terminal/tablewindows/SelectAccountDlg.h"
#include "terminal/tablewindows/TableWindows.h"
#include "testing/trading/TradingConfig.h"
#include "testing/trading/TradingServer.h"
#include "tests/common/TestSupport.h"
#include "tests/terminal/tablewindows/AssembledTerminal.h"

namespace kestra::tablewindows {
namespace {

using shell::CBrokerApp;

constexpr unsigned kFilterSecurities = 32797;
constexpr unsigned kFilterAccounts = 32798;
constexpr unsigned kAccountGroups = 33047;
constexpr unsigned kSelectAccount = 32882;

struct AssembledFilters : AssembledTerminal {
    void EditMarket(testing::MarketData& market) override
    {
        // Two more clients of the broker, each on an account of its own.
        for (testing::ReferenceBlock& block : market.references)
            if (block.name == "accounts") {
                block.rows.push_back(W("MC0000200000^Второй клиент^L01-00000F01^1^^Д-002^20240103"));
                block.rows.push_back(W("MC0000300000^Третий клиент^L01-00000F02^1^^Д-003^20240104"));
            }
    }

    // The texts of one column of a table window, by its caption.
    std::multiset<std::string> Column(std::string_view table, std::string_view caption)
    {
        std::multiset<std::string> out;
        ui::GridModel* model = Model(table);
        int column = -1;
        for (int c = 0; model && c < model->columnCount(); ++c)
            if (model->Header(c) == caption) column = c;
        for (int r = 0; model && column >= 0 && r < model->rowCount(); ++r)
            out.insert(model->Cell(r, column).text);
        return out;
    }
    // The same for the rows the window shows: rows outside the window's
    // client filter stay in the grid, hidden.
    std::multiset<std::string> Shown(std::string_view table, std::string_view caption)
    {
        std::multiset<std::string> out;
        CBrokerDoc* doc = Doc(table);
        ui::GridView* grid = doc && doc->GetView() ? doc->GetView()->GetGrid() : nullptr;
        ui::GridModel* model = grid ? grid->GetGridModel() : nullptr;
        int column = -1;
        for (int c = 0; model && c < model->columnCount(); ++c)
            if (model->Header(c) == caption) column = c;
        for (int r = 0; model && column >= 0 && r < model->rowCount(); ++r)
            if (!grid->isRowHidden(r)) out.insert(model->Cell(r, column).text);
        return out;
    }
    // An order of each of the other two clients beside the demo's own.
    bool BookOtherClientsOrders()
    {
        return group->WithMarket([](testing::Market& m) {
            return m.BookClientOrder("DEMO", "TQBR", "SVTL", "L01-00000F01", "MC0000200000") &&
                   m.BookClientOrder("DEMO", "TQBR", "GRAN", "L01-00000F02", "MC0000300000");
        });
    }
    // The account column of the orders table then.
    static std::multiset<std::string> AllAccounts()
    {
        return {"L01-00000F00", "L01-00000F00", "L01-00000F00", "L01-00000F01", "L01-00000F02"};
    }
    static int RowWith(ui::Dialog& d, int list, std::string_view prefix)
    {
        auto* view = d.Control<ui::ListView>(list);
        for (int r = 0; view && r < view->RowCount(); ++r)
            if (view->Text(r, 0).starts_with(prefix)) return r;
        return -1;
    }
};

TEST_F(AssembledFilters, TheAccountFilterLeavesOnlyTheChosenClientsRows)
{
    ASSERT_TRUE(BookOtherClientsOrders());
    ASSERT_NE(app->ShowTableWindow("SHORDERS"), nullptr);
    ASSERT_NE(app->ShowTableWindow("MEMBERSPOSITIONS"), nullptr);
    const std::string account = W("Счёт");
    const std::multiset<std::string> all = AllAccounts();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Column("SHORDERS", account) == all; }, kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Column("MEMBERSPOSITIONS", account) == all; }, kWaitMs));

    // A first start has every client chosen; the third client's account goes.
    ui::testing::DialogScript script;
    script.OnDialog(CDlgAccountsFilter::kDialogId, [](ui::Dialog& d) {
        EXPECT_EQ(d.Control<ui::ListView>(CDlgAccountsFilter::kAccountsChosen)->RowCount(), 3);
        EXPECT_EQ(d.Control<ui::ListView>(CDlgAccountsFilter::kClientsChosen)->RowCount(), 3);
        ui::testing::Choose(d, CDlgAccountsFilter::kAccountsChosen,
                            RowWith(d, CDlgAccountsFilter::kAccountsChosen, "L01-00000F02"));
        ui::testing::Click(d, CDlgAccountsFilter::kGiveUpAccounts);
        EXPECT_EQ(d.Control<ui::ListView>(CDlgAccountsFilter::kAccountsChosen)->RowCount(), 2);
        EXPECT_EQ(d.Control<ui::ListView>(CDlgAccountsFilter::kClientsChosen)->RowCount(), 2);
        ui::testing::Click(d, ui::IDOK);
    });
    EXPECT_TRUE(app->GetMainFrame()->ExecuteCommand(kFilterAccounts));
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});

    const std::multiset<std::string> two{"L01-00000F00", "L01-00000F00", "L01-00000F00", "L01-00000F01"};
    EXPECT_TRUE(QTest::qWaitFor([&] { return Column("SHORDERS", account) == two; }, kWaitMs))
        << Column("SHORDERS", account).size();
    const std::multiset<std::string> positions{"L01-00000F00", "L01-00000F00", "L01-00000F00", "L01-00000F01"};
    EXPECT_TRUE(QTest::qWaitFor([&] { return Column("MEMBERSPOSITIONS", account) == positions; }, kWaitMs))
        << Column("MEMBERSPOSITIONS", account).size();
    EXPECT_TRUE(Store().IsFilterAccepted(CDataStorage::kClientsFilter));
    // The choice is kept with the user's settings.
    const CTRowSet& accounts = *Store().GetReferenceSet("accounts");
    EXPECT_EQ(accounts.GetRow(0)->GetMark(), 1);
    EXPECT_EQ(accounts.GetRow(1)->GetMark(), 1);
    EXPECT_EQ(accounts.GetRow(2)->GetMark(), 0);
    EXPECT_TRUE(boxes.calls.empty());
}

TEST_F(AssembledFilters, TheInstrumentFilterLimitsSecuritiesAndClosesTheBooksThatLeftIt)
{
    const std::string vlzvBook = "BIDSTQBRVLZV        ";
    const std::string kdreBook = "BIDSTQBRKDRE        ";
    ASSERT_NE(app->ShowTableWindow("SECURITIES"), nullptr);
    ASSERT_NE(app->ShowTableWindow(vlzvBook), nullptr);
    ASSERT_NE(app->ShowTableWindow(kdreBook), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Column("SECURITIES", W("Бумага")).size() == 29; }, kWaitMs));

    const std::set<std::string> kept{W("Кедр-Энерго"), W("Алмазный край")};
    ui::testing::DialogScript script;
    script.OnDialog(CDlgSecuritiesFilter::kDialogId, [&](ui::Dialog& d) {
        auto* chosen = d.Control<ui::ListView>(CDlgSecuritiesFilter::kInstrumentsChosen);
        ASSERT_EQ(chosen->RowCount(), 29);
        std::vector<int> leave;
        for (int r = 0; r < chosen->RowCount(); ++r)
            if (!kept.contains(chosen->Text(r, 0))) leave.push_back(r);
        chosen->SelectRows(leave);
        ui::testing::Click(d, CDlgSecuritiesFilter::kGiveUpInstruments);
        EXPECT_EQ(chosen->RowCount(), 2);
        ui::testing::Click(d, ui::IDOK);
    });
    EXPECT_TRUE(app->GetMainFrame()->ExecuteCommand(kFilterSecurities));
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});

    // The book of an instrument that left the filter is closed, the other stays.
    EXPECT_EQ(Doc(vlzvBook), nullptr);
    EXPECT_NE(Doc(kdreBook), nullptr);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return Column("SECURITIES", W("Бумага")) == std::multiset<std::string>(kept.begin(), kept.end()); },
        kWaitMs))
        << Column("SECURITIES", W("Бумага")).size();
    EXPECT_TRUE(Store().IsFilterAccepted(CDataStorage::kSecuritiesFilter));
    EXPECT_TRUE(boxes.calls.empty());
}

TEST_F(AssembledFilters, AccountGroupsAreMadeRenamedAndMadeAgainUnderTheOldName)
{
    ui::testing::DialogScript script;
    script.OnDialog(CDlgAccGroup::kDialogId, [](ui::Dialog& d) {
        ui::testing::Type(d, CDlgAccGroup::kName, "G1");
        ui::testing::Choose(d, CDlgAccGroup::kAccount, 0);  // "-- все --"
        ui::testing::Click(d, CDlgAccGroup::kCreate);
        auto* available = d.Control<ui::ListView>(CDlgAccGroup::kAvailable);
        ASSERT_EQ(available->RowCount(), 3);
        available->SelectRows({0, 1, 2});
        ui::testing::Click(d, CDlgAccGroup::kAdd);
        EXPECT_EQ(d.Control<ui::ListView>(CDlgAccGroup::kChosen)->RowCount(), 3);
        ui::testing::Type(d, CDlgAccGroup::kName, "G2");
        ui::testing::Click(d, CDlgAccGroup::kChange);
        ui::testing::Type(d, CDlgAccGroup::kName, "G2");
        ui::testing::Click(d, CDlgAccGroup::kCreate);  // refused: the name is taken
        ui::testing::Type(d, CDlgAccGroup::kName, "G1");
        ui::testing::Click(d, CDlgAccGroup::kCreate);
        EXPECT_EQ(d.Control<ui::ListView>(CDlgAccGroup::kGroups)->RowCount(), 2);
        ui::testing::Click(d, ui::IDOK);
    });
    EXPECT_TRUE(app->GetMainFrame()->ExecuteCommand(kAccountGroups));
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_EQ(boxes.calls[0].text, W("Общий счет с именем 'G2' уже существует"));

    AccountGroupsTable groups(*Store().GetReferenceSet("AccountGroups"));
    ASSERT_EQ(groups.Count(), 2);
    const int g2 = groups.Find("G2");
    ASSERT_GE(g2, 0);
    EXPECT_EQ(groups.Clients(g2), "MC0000100000@L01-00000F00,MC0000200000@L01-00000F01,MC0000300000@L01-00000F02");
    EXPECT_EQ(groups.Clients(groups.Find("G1")), "");
}

TEST_F(AssembledFilters, TheExtraAccountWindowStoresAndClearsTheChosenClient)
{
    ASSERT_TRUE(BookOtherClientsOrders());
    ASSERT_NE(app->ShowTableWindow("SHORDERS"), nullptr);
    ASSERT_NE(app->ShowTableWindow("MEMBERSPOSITIONS"), nullptr);
    const std::string account = W("Счёт");
    const std::multiset<std::string> all = AllAccounts();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Column("SHORDERS", account) == all; }, kWaitMs));

    EXPECT_TRUE(app->GetMainFrame()->ExecuteCommand(kSelectAccount));
    auto* window = app->GetMainFrame()->findChild<CDlgSelectAccount*>();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(opener->IsExtraAccountWindowOpen());
    EXPECT_TRUE(window->isVisible());
    auto* clients = window->Control<QComboBox>(CDlgSelectAccount::kClients);
    ASSERT_EQ(clients->count(), 3);
    const int second = clients->findText(QString::fromUtf8("MC0000200000 - Второй клиент"));
    ASSERT_GE(second, 0);
    EXPECT_TRUE(window->Control<QRadioButton>(CDlgSelectAccount::kAllClients)->isChecked());

    // With "all clients" ticked a choice is only taken; "Клиент:" applies it.
    ui::testing::Choose(*window, CDlgSelectAccount::kClients, second);
    CConfig& config = dynamic_cast<shell::ConfigSettingsStore&>(*app->Settings()).Config();
    EXPECT_EQ(config.ReadMain(&SMainSettings::extraAccount), "");
    ui::testing::Click(*window, CDlgSelectAccount::kClient);
    EXPECT_EQ(config.ReadMain(&SMainSettings::extraAccount), "MC0000200000");
    // The open tables keep only that client's rows.
    const std::multiset<std::string> secondOnly{"L01-00000F01"};
    EXPECT_TRUE(QTest::qWaitFor([&] { return Shown("SHORDERS", account) == secondOnly; }, kWaitMs))
        << Shown("SHORDERS", account).size();
    EXPECT_EQ(Shown("SHORDERS", W("Код клиента")), std::multiset<std::string>{"MC0000200000"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return Shown("MEMBERSPOSITIONS", account) == secondOnly; }, kWaitMs))
        << Shown("MEMBERSPOSITIONS", account).size();
    // Closing the window clears the stock-market choice and brings every client back.
    ui::testing::Click(*window, ui::IDCANCEL);
    EXPECT_FALSE(opener->IsExtraAccountWindowOpen());
    EXPECT_EQ(config.ReadMain(&SMainSettings::extraAccount), "");
    EXPECT_TRUE(QTest::qWaitFor([&] { return Shown("SHORDERS", account) == all; }, kWaitMs))
        << Shown("SHORDERS", account).size();
    EXPECT_TRUE(boxes.calls.empty());
}

// A broker: the stock-market account filter is the dialog that searches and sorts.
struct BrokerFilters : AssembledFilters {
    void EditConfig(testing::TradingConfig& config) override
    {
        for (auto& [name, value] : config.group.parameters)
            if (name == "MemberType") value = "BROKR";
    }
};

TEST_F(BrokerFilters, TheBrokersFilterNarrowsTheTablesAndKeepsTheExtraAccountsClient)
{
    ASSERT_TRUE(BookOtherClientsOrders());
    ASSERT_NE(app->ShowTableWindow("SHORDERS"), nullptr);
    const std::string account = W("Счёт");
    const std::multiset<std::string> all = AllAccounts();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Column("SHORDERS", account) == all; }, kWaitMs));

    // The second client is the one the extra-account window narrows to.
    EXPECT_TRUE(app->GetMainFrame()->ExecuteCommand(kSelectAccount));
    auto* window = app->GetMainFrame()->findChild<CDlgSelectAccount*>();
    ASSERT_NE(window, nullptr);
    ui::testing::Choose(*window, CDlgSelectAccount::kClients,
                        window->Control<QComboBox>(CDlgSelectAccount::kClients)
                            ->findText(QString::fromUtf8("MC0000200000 - Второй клиент")));
    ui::testing::Click(*window, CDlgSelectAccount::kClient);
    CConfig& config = dynamic_cast<shell::ConfigSettingsStore&>(*app->Settings()).Config();
    ASSERT_EQ(config.ReadMain(&SMainSettings::extraAccount), "MC0000200000");

    ui::testing::DialogScript script;
    script.OnDialog(CDlgAccountsFilterBroker::kDialogId, [](ui::Dialog& d) {
        using D = CDlgAccountsFilterBroker;
        auto* chosen = d.Control<ui::ListView>(D::kClientsChosen);
        EXPECT_EQ(d.Control<ui::ListView>(D::kAccountsChosen)->RowCount(), 3);
        ASSERT_EQ(chosen->RowCount(), 3);
        EXPECT_EQ(chosen->Text(0, 3), W("Д-002"));
        EXPECT_EQ(chosen->Text(0, 4), "03.01.2024");
        // Both client lists start by name ascending: a click on the name turns it round.
        emit chosen->HeaderClicked(1);
        EXPECT_EQ(chosen->Text(0, 0), "MC0000300000");
        emit chosen->HeaderClicked(0);
        EXPECT_EQ(chosen->Text(0, 0), "MC0000100000");
        // A lower-case search finds the client by its name.
        ui::testing::Type(d, D::kClientsChosenSearch, W("третий"));
        ASSERT_EQ(chosen->RowCount(), 1);
        chosen->SelectRows({0});
        ui::testing::Click(d, D::kGiveUpClients);
        ui::testing::Type(d, D::kClientsChosenSearch, "");
        EXPECT_EQ(chosen->RowCount(), 2);
        EXPECT_EQ(d.Control<ui::ListView>(D::kClientsAvailable)->RowCount(), 1);
        EXPECT_TRUE(d.Control<QPushButton>(D::kApply)->isEnabled());
        ui::testing::Click(d, ui::IDOK);
    });
    EXPECT_TRUE(app->GetMainFrame()->ExecuteCommand(kFilterAccounts));
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});

    // The server sends the two clients' rows; the window shows the second's.
    const std::multiset<std::string> two{"L01-00000F00", "L01-00000F00", "L01-00000F00", "L01-00000F01"};
    EXPECT_TRUE(QTest::qWaitFor([&] { return Column("SHORDERS", account) == two; }, kWaitMs))
        << Column("SHORDERS", account).size();
    EXPECT_TRUE(Store().IsFilterAccepted(CDataStorage::kClientsFilter));
    const CTRowSet& accounts = *Store().GetReferenceSet("accounts");
    EXPECT_EQ(accounts.GetRow(2)->GetMark(), 0);
    // The extra-account window was opened afresh with its client kept.
    EXPECT_TRUE(opener->IsExtraAccountWindowOpen());
    EXPECT_EQ(config.ReadMain(&SMainSettings::extraAccount), "MC0000200000");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return Shown("SHORDERS", account) == std::multiset<std::string>{"L01-00000F01"}; }, kWaitMs))
        << Shown("SHORDERS", account).size();
    CDlgSelectAccount* reopened = nullptr;
    for (auto* shown : app->GetMainFrame()->findChildren<CDlgSelectAccount*>())
        if (shown->isVisible()) reopened = shown;
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->Control<QComboBox>(CDlgSelectAccount::kClients)->count(), 2);
    EXPECT_TRUE(boxes.calls.empty());
}

}  // namespace
}  // namespace kestra::tablewindows
