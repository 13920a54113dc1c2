// The account and instrument filters in the assembled terminal: the
// program's parts logged in to the trading-server double, the filter dialogs
// opened from their menu commands and answered as a user would, the tables
// then showing what the server sends under the new filters.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <algorithm>
#include <optional>

#include "platform/Cp1251.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Frames.h"
#include "platform/ui/GridModel.h"
#include "platform/ui/testing/DialogScript.h"
#include "platform/ui/testing/FakeServices.h"
#include "terminal/core/Config.h"
#include "terminal/shell/AppCommandRules.h"
#include "terminal/shell/BrokerApp.h"
#include "terminal/shell/ConfigSettingsStore.h"
#include "terminal/shell/DefaultParts.h"
#include "terminal/shell/LoginFlow.h"
#include "terminal/shell/ShellDataStore.h"
#include "terminal/tables/CDataStorage.h"
#include "terminal/tables/CTRowSet.h"
#include "terminal/tables/EventJournal.h"
#include "terminal/tablewindows/AccGroupDlg.h"
#include "terminal/tablewindows/BrokerDoc.h"
#include "terminal/tablewindows/BrokerView.h"
#include "terminal/tablewindows/FilterDialogs.h"
#include "terminal/tablewindows/SelectAccountDlg.h"
#include "terminal/tablewindows/TableWindows.h"
#include "testing/trading/TradingConfig.h"
#include "testing/trading/TradingServer.h"
#include "tests/common/TestSupport.h"
#include "tests/platform/ui/Keyboard.h"
#include "tests/terminal/tablewindows/AssembledTerminal.h"
#include "tests/terminal/tablewindows/ReloadHeldPartWay.h"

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
    // The "accounts" rows of the double's demo client and the two others.
    static std::string Account(int client)
    {
        switch (client) {
        case 1: return W("MC0000100000^Демонстрационный клиент^L01-00000F00^1^^Д-001^20240102");
        case 2: return W("MC0000200000^Второй клиент^L01-00000F01^1^^Д-002^20240103");
        default: return W("MC0000300000^Третий клиент^L01-00000F02^1^^Д-003^20240104");
        }
    }
    static std::string Member(int client) { return "MC0000" + std::to_string(client) + "00000"; }
    // The server sends these clients' rows from the next reference request on.
    void ServeAccounts(const std::vector<int>& clients)
    {
        std::vector<std::string> rows;
        for (int c : clients)
            rows.push_back(Account(c));
        ASSERT_TRUE(group->WithMarket([&](testing::Market& m) { return m.ReplaceReferenceRows("accounts", rows); }));
    }
    // The client codes of the terminal's "accounts" table, in its order.
    std::vector<std::string> StoredMembers()
    {
        const CTRowSet& accounts = *Store().GetReferenceSet("accounts");
        std::lock_guard lock(accounts.GetRowsLock());
        const int column = accounts.GetHeader().FindColumn("memberid");
        std::vector<std::string> out;
        for (int r = 0; r < accounts.GetCount(); ++r)
            out.push_back(accounts.GetRow(r)->GetText(column));
        return out;
    }
    std::vector<std::string> Members(const std::vector<int>& clients)
    {
        std::vector<std::string> out;
        for (int c : clients)
            out.push_back(Member(c));
        return out;
    }
    // The client codes whose rows are marked (chosen in the account filter).
    std::set<std::string> MarkedMembers()
    {
        const CTRowSet& accounts = *Store().GetReferenceSet("accounts");
        std::lock_guard lock(accounts.GetRowsLock());
        const int column = accounts.GetHeader().FindColumn("memberid");
        std::set<std::string> out;
        for (int r = 0; r < accounts.GetCount(); ++r)
            if (accounts.GetRow(r)->GetMark() != 0) out.insert(accounts.GetRow(r)->GetText(column));
        return out;
    }
    // The user logs out and in again with the same switches.
    void LogOutAndIn()
    {
        app->Logout();
        app->CommandLine().m_bLogin = true;
        app->GetMainFrame()->ExecuteCommand(shell::ID_APP_START);
    }
    CDlgSelectAccount* ExtraAccountWindow()
    {
        for (auto* shown : app->GetMainFrame()->findChildren<CDlgSelectAccount*>())
            if (shown->isVisible()) return shown;
        return nullptr;
    }
    CConfig& Config() { return dynamic_cast<shell::ConfigSettingsStore&>(*app->Settings()).Config(); }
    static int ItemWith(QComboBox* combo, int client)
    {
        return combo->findText(QString::fromStdString(Member(client)), Qt::MatchStartsWith);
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

// A group whose name is longer than the 50 characters the name field takes
// shows it whole; "Изменить" names the limit and changes nothing: the group
// is never renamed to the cut name.
TEST_F(AssembledFilters, AGroupNameLongerThanItsFieldShowsWholeAndIsNeverCut)
{
    const std::string name = "G" + std::string(59, 'n');
    {
        CTRowSet* set = Store().GetReferenceSet("AccountGroups");
        std::lock_guard lock(set->GetRowsLock());
        CTRow* row = set->GetRow(set->AddRow(name));
        row->SetTextByName("group", name);
        row->SetTextByName("account", "");
        row->SetTextByName("clients", "");
    }
    ui::testing::DialogScript script;
    std::string shown;
    script.OnDialog(CDlgAccGroup::kDialogId, [&](ui::Dialog& d) {
        shown = d.Control<QLineEdit>(CDlgAccGroup::kName)->text().toStdString();
        ui::testing::Choose(d, CDlgAccGroup::kAccount, 0);  // "-- все --"
        ui::testing::Click(d, CDlgAccGroup::kChange);
        ui::testing::Click(d, ui::IDOK);
    });
    EXPECT_TRUE(app->GetMainFrame()->ExecuteCommand(kAccountGroups));
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
    EXPECT_EQ(shown, name);
    ASSERT_EQ(script.Boxes().size(), 1u);
    EXPECT_EQ(script.Boxes()[0].text, W("Введите не более 50 символов."));
    AccountGroupsTable groups(*Store().GetReferenceSet("AccountGroups"));
    ASSERT_EQ(groups.Count(), 1);
    EXPECT_GE(groups.Find(name), 0);
}

// Enter typed in the name field does what the dialog's closing button does:
// it closes the dialog and makes no group the trader did not ask for, though
// "Создать" stands enabled.
TEST_F(AssembledFilters, EnterInTheNameFieldClosesTheDialogAndMakesNoGroup)
{
    ui::testing::DialogScript script;
    std::optional<bool> createEnabled;
    script.OnDialog(CDlgAccGroup::kDialogId, [&](ui::Dialog& d) {
        ui::testing::Type(d, CDlgAccGroup::kName, "G1");
        ui::testing::Choose(d, CDlgAccGroup::kAccount, 0);  // "-- все --"
        createEnabled = d.Control<QPushButton>(CDlgAccGroup::kCreate)->isEnabled();
        QTest::keyClick(d.Control<QLineEdit>(CDlgAccGroup::kName), Qt::Key_Return);
    });
    EXPECT_TRUE(app->GetMainFrame()->ExecuteCommand(kAccountGroups));
    EXPECT_EQ(script.Problems(), std::vector<std::string>{}) << "Enter left the dialog open";
    EXPECT_EQ(createEnabled, std::optional<bool>(true));
    ASSERT_EQ(script.Dialogs().size(), 1u);
    EXPECT_EQ(script.Dialogs()[0].result, ui::IDOK);
    EXPECT_EQ(AccountGroupsTable(*Store().GetReferenceSet("AccountGroups")).Count(), 0) << "Enter made a group";
}

// A group whose trading account the server no longer sends shows no account
// in the dialog, never the list's first entry "-- все --": "Изменить" does
// nothing until the trader chooses one, and the group keeps its account.
TEST_F(AssembledFilters, AGroupWhoseAccountLeftShowsNoAccountAndKeepsIt)
{
    ui::testing::DialogScript script;
    const QString second = QString::fromStdString("L01-00000F01");
    script.OnDialog(CDlgAccGroup::kDialogId, [&](ui::Dialog& d) {
        ui::testing::Type(d, CDlgAccGroup::kName, "G");
        ui::testing::Choose(d, CDlgAccGroup::kAccount, d.Control<QComboBox>(CDlgAccGroup::kAccount)->findText(second));
        ui::testing::Click(d, CDlgAccGroup::kCreate);
        ui::testing::Click(d, ui::IDOK);
    });
    EXPECT_TRUE(app->GetMainFrame()->ExecuteCommand(kAccountGroups));
    AccountGroupsTable groups(*Store().GetReferenceSet("AccountGroups"));
    ASSERT_GE(groups.Find("G"), 0);
    ASSERT_EQ(groups.Account(groups.Find("G")), "L01-00000F01");

    ServeAccounts({1, 3});
    ReconnectAndRefill();
    if (HasFatalFailure()) return;
    std::optional<int> shown;
    script.OnDialog(CDlgAccGroup::kDialogId, [&](ui::Dialog& d) {
        auto* combo = d.Control<QComboBox>(CDlgAccGroup::kAccount);
        ASSERT_EQ(combo->findText(second), -1) << "the account left the list";
        ASSERT_EQ(d.Control<QLineEdit>(CDlgAccGroup::kName)->text(), QString("G")) << "the group is shown";
        shown = combo->currentIndex();
        ui::testing::Type(d, CDlgAccGroup::kName, "H");
        ui::testing::Click(d, CDlgAccGroup::kChange);
        ui::testing::Click(d, ui::IDOK);
    });
    EXPECT_TRUE(app->GetMainFrame()->ExecuteCommand(kAccountGroups));
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
    EXPECT_EQ(shown, -1) << "no account is chosen";
    ASSERT_EQ(groups.Count(), 1);
    EXPECT_EQ(groups.Group(0), "G");
    EXPECT_EQ(groups.Account(0), "L01-00000F01");
    EXPECT_TRUE(boxes.calls.empty());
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

// The client-choice window's place, where the trader moved it, is saved
// with the client at the log-out, which closes the window after its save:
// the next login opens it there.
TEST_F(AssembledFilters, TheExtraAccountWindowsPlaceIsSavedAtTheLogOut)
{
    ASSERT_TRUE(QTest::qWaitFor([&] { return ReadyNotices() > 0; }, kWaitMs));
    EXPECT_TRUE(app->GetMainFrame()->ExecuteCommand(kSelectAccount));
    CDlgSelectAccount* window = ExtraAccountWindow();
    ASSERT_NE(window, nullptr);
    auto* clients = window->Control<QComboBox>(CDlgSelectAccount::kClients);
    ui::testing::Choose(*window, CDlgSelectAccount::kClients, ItemWith(clients, 2));
    ui::testing::Click(*window, CDlgSelectAccount::kClient);
    ASSERT_EQ(Config().ReadMain(&SMainSettings::extraAccount), Member(2));
    const QPoint moved = window->pos() + QPoint(37, 23);
    window->move(moved);
    const QRect placed = window->geometry();

    const unsigned ready = ReadyNotices();
    LogOutAndIn();
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->IsLoggedIn() && ReadyNotices() > ready; }, kWaitMs));
    const std::string saved = test::ReadFile(dir / "Config/_DEMO_0.icf");
    const std::string section = saved.substr(saved.find("[ExtraAccount1]"));
    const std::string rect = std::to_string(placed.left()) + "\t" + std::to_string(placed.top()) + "\t" +
                             std::to_string(placed.left() + placed.width()) + "\t" +
                             std::to_string(placed.top() + placed.height());
    EXPECT_NE(section.substr(0, section.find("\n\n")).find("WndRect=" + rect), std::string::npos) << section;
    ASSERT_TRUE(QTest::qWaitFor([&] { return ExtraAccountWindow() != nullptr; }, kWaitMs));
    EXPECT_EQ(ExtraAccountWindow()->pos(), moved);
}

// The client-choice window's combo, left by the keyboard or for another
// window: typed text that chose nothing gives way to the client in use; a
// client chosen from the list stays for a click on "Клиент:" to apply.
TEST_F(AssembledFilters, TheExtraAccountComboLeftWithoutAChoiceShowsTheClientInUse)
{
    // The login's data-ready notice was handled: it reads the stored extra
    // account, so a client applied before it would be read over.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ReadyNotices() > 0; }, kWaitMs));
    EXPECT_TRUE(app->GetMainFrame()->ExecuteCommand(kSelectAccount));
    CDlgSelectAccount* window = ExtraAccountWindow();
    ASSERT_NE(window, nullptr);
    auto* clients = window->Control<QComboBox>(CDlgSelectAccount::kClients);
    const int second = ItemWith(clients, 2);
    ASSERT_GE(second, 0);
    ASSERT_EQ(ui::test::KeyboardFocus(*clients), clients);
    ui::testing::Choose(*window, CDlgSelectAccount::kClients, second);
    QTest::mouseClick(window->Control<QRadioButton>(CDlgSelectAccount::kClient), Qt::LeftButton);
    EXPECT_NE(QApplication::focusWidget(), clients);
    EXPECT_EQ(Config().ReadMain(&SMainSettings::extraAccount), Member(2));

    // The first client's code begun, then Tab, then another window.
    for (bool tab : {true, false}) {
        ASSERT_EQ(ui::test::KeyboardFocus(*clients), clients);
        clients->lineEdit()->selectAll();
        ui::test::TypeText(QString::fromStdString(Member(1).substr(0, 9)));
        ASSERT_NE(clients->currentText(), clients->itemText(second));
        if (tab) {
            ui::test::PressKey(Qt::Key_Tab);
            if (QApplication::focusWidget() == clients) ui::test::PressKey(Qt::Key_Tab);  // the first closed the list
            EXPECT_NE(QApplication::focusWidget(), clients);
        } else {
            // A click outside closes the list; the next makes the main window active.
            if (QWidget* list = QApplication::activePopupWidget()) list->close();
            ASSERT_NE(ui::test::KeyboardFocus(*app->GetMainFrame()), nullptr);
        }
        EXPECT_EQ(clients->currentText(), clients->itemText(second)) << tab;
        EXPECT_EQ(clients->currentIndex(), second);
        EXPECT_EQ(Config().ReadMain(&SMainSettings::extraAccount), Member(2));
    }
    ui::testing::Click(*window, ui::IDCANCEL);
    EXPECT_TRUE(boxes.calls.empty());
}

// The account filter stays open while the user logs out and in again and the
// server sends its clients in another order: OK marks the client the user
// chose, found again by its row's key.
TEST_F(AssembledFilters, TheAccountFilterAppliesTheChosenClientAfterALogInReloadedTheAccountsInAnotherOrder)
{
    ASSERT_TRUE(BookOtherClientsOrders());
    ui::testing::DialogScript script;
    script.OnDialog(CDlgAccountsFilter::kDialogId, [&](ui::Dialog& d) {
        auto* chosen = d.Control<ui::ListView>(CDlgAccountsFilter::kClientsChosen);
        chosen->SelectRows({RowWith(d, CDlgAccountsFilter::kClientsChosen, Member(1)),
                            RowWith(d, CDlgAccountsFilter::kClientsChosen, Member(3))});
        ui::testing::Click(d, CDlgAccountsFilter::kGiveUpClients);
        ASSERT_EQ(chosen->RowCount(), 1);
        ServeAccounts({3, 2, 1});
        // The new login's first poll: its reference tables and filters are
        // in, and its data-ready notice is posted, while the dialog is open;
        // what the main window does with the notice waits until it is closed.
        const int connections = server->Connections();
        LogOutAndIn();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                if (!app->IsLoggedIn()) return false;
                for (const testing::ReceivedCommand& c : server->Commands())
                    if (c.connection > connections && c.payload.starts_with('x')) return true;
                return false;
            },
            kWaitMs));
        ASSERT_EQ(StoredMembers(), Members({3, 2, 1}));
        ui::testing::Click(d, ui::IDOK);
    });
    EXPECT_TRUE(app->GetMainFrame()->ExecuteCommand(kFilterAccounts));
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
    EXPECT_EQ(MarkedMembers(), std::set<std::string>{Member(2)});
    EXPECT_TRUE(boxes.calls.empty());
    // The server now sends only that client's orders.
    ASSERT_NE(app->ShowTableWindow("SHORDERS"), nullptr);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return Column("SHORDERS", W("Счёт")) == std::multiset<std::string>{"L01-00000F01"}; }, kWaitMs))
        << Column("SHORDERS", W("Счёт")).size();
}

// A reconnect reloads the accounts without the client the user chose in the
// open filter: OK tells the user and changes nothing; the dialog stays.
TEST_F(AssembledFilters, TheAccountFilterChangesNothingWhenTheChosenClientLeftTheReloadedAccounts)
{
    DrainReferenceNotice();
    ui::testing::DialogScript script;
    bool stayed = false;
    script.OnDialog(CDlgAccountsFilter::kDialogId, [&](ui::Dialog& d) {
        auto* chosen = d.Control<ui::ListView>(CDlgAccountsFilter::kClientsChosen);
        chosen->SelectRows({RowWith(d, CDlgAccountsFilter::kClientsChosen, Member(1)),
                            RowWith(d, CDlgAccountsFilter::kClientsChosen, Member(3))});
        ui::testing::Click(d, CDlgAccountsFilter::kGiveUpClients);
        ServeAccounts({3, 1});
        ReconnectInAQuestion();
        ASSERT_EQ(StoredMembers(), Members({3, 1}));
        ui::testing::Click(d, ui::IDOK);
        stayed = d.isVisible();
        ui::testing::Click(d, ui::IDCANCEL);
    });
    EXPECT_TRUE(app->GetMainFrame()->ExecuteCommand(kFilterAccounts));
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
    EXPECT_TRUE(stayed);
    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_EQ(boxes.calls[0].text, FilterRowsGoneText({Member(2) + W(" - L01-00000F01 - Второй клиент")}));
    // The reloaded clients keep the marks they had.
    EXPECT_EQ(MarkedMembers(), (std::set<std::string>{Member(1), Member(3)}));
}

// The extra-account window closes at log-out and opens again by itself at the
// next login with its client; after the server sent the clients in another
// order and then fewer of them, a choice gives the right client or a message.
TEST_F(AssembledFilters, TheExtraAccountWindowFollowsLogInsAndReloadsByTheClientsKeys)
{
    ASSERT_TRUE(app->GetMainFrame()->ExecuteCommand(kSelectAccount));
    CDlgSelectAccount* window = ExtraAccountWindow();
    ASSERT_NE(window, nullptr);
    auto* clients = window->Control<QComboBox>(CDlgSelectAccount::kClients);
    ui::testing::Choose(*window, CDlgSelectAccount::kClients, ItemWith(clients, 2));
    ui::testing::Click(*window, CDlgSelectAccount::kClient);
    ASSERT_EQ(Config().ReadMain(&SMainSettings::extraAccount), Member(2));

    // Logging out closes it: it works on this login's settings.
    app->Logout();
    EXPECT_FALSE(opener->IsExtraAccountWindowOpen());
    EXPECT_EQ(ExtraAccountWindow(), nullptr);

    ServeAccounts({3, 2, 1});
    const unsigned ready = ReadyNotices();
    app->CommandLine().m_bLogin = true;
    app->GetMainFrame()->ExecuteCommand(shell::ID_APP_START);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return app->IsLoggedIn() && ReadyNotices() > ready && ExtraAccountWindow(); }, kWaitMs));
    window = ExtraAccountWindow();
    clients = window->Control<QComboBox>(CDlgSelectAccount::kClients);
    ASSERT_EQ(StoredMembers(), Members({3, 2, 1}));
    EXPECT_TRUE(clients->currentText().startsWith(QString::fromStdString(Member(2))));
    EXPECT_EQ(Config().ReadMain(&SMainSettings::extraAccount), Member(2));
    // The third client, wherever the reload put its row.
    ui::testing::Choose(*window, CDlgSelectAccount::kClients, ItemWith(clients, 3));
    EXPECT_EQ(Config().ReadMain(&SMainSettings::extraAccount), Member(3));

    // The second client leaves the server's list while the window lists it.
    ServeAccounts({1, 3});
    ReconnectAndRefill();
    ASSERT_EQ(StoredMembers(), Members({1, 3}));
    ASSERT_EQ(clients->count(), 3);
    ui::testing::Choose(*window, CDlgSelectAccount::kClients, ItemWith(clients, 2));
    EXPECT_EQ(Config().ReadMain(&SMainSettings::extraAccount), Member(3)) << "nothing is applied";
    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_EQ(boxes.calls[0].text, CDlgSelectAccount::ClientGoneText(Member(2) + W(" - Второй клиент")));
    EXPECT_EQ(clients->count(), 2) << "the list shows the clients the server sends now";
    ui::testing::Choose(*window, CDlgSelectAccount::kClients, ItemWith(clients, 1));
    EXPECT_EQ(Config().ReadMain(&SMainSettings::extraAccount), Member(1));
}

// The window opens where the user last closed it, also after logging in again.
TEST_F(AssembledFilters, TheExtraAccountWindowOpensWhereItWasClosed)
{
    ASSERT_TRUE(app->GetMainFrame()->ExecuteCommand(kSelectAccount));
    CDlgSelectAccount* window = ExtraAccountWindow();
    ASSERT_NE(window, nullptr);
    // The size it is made with, once shown and laid out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const QSize size = window->size();
    window->setGeometry(QRect(QPoint(131, 97), size));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->geometry().topLeft() == QPoint(131, 97); }, kWaitMs));
    ui::testing::Click(*window, ui::IDCANCEL);
    ASSERT_FALSE(opener->IsExtraAccountWindowOpen());

    Relogin();
    ASSERT_TRUE(app->GetMainFrame()->ExecuteCommand(kSelectAccount));
    window = ExtraAccountWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->geometry().topLeft(), QPoint(131, 97));
    EXPECT_EQ(window->size(), size) << "the window keeps the size it is made with";
}

// A profile switch leaves the window open on the new profile's client: for
// profile "A", the first client of the accounts table.
TEST_F(AssembledFilters, TheExtraAccountWindowFollowsAProfileSwitch)
{
    ASSERT_TRUE(app->GetMainFrame()->ExecuteCommand(kSelectAccount));
    CDlgSelectAccount* window = ExtraAccountWindow();
    ASSERT_NE(window, nullptr);
    auto* clients = window->Control<QComboBox>(CDlgSelectAccount::kClients);
    ui::testing::Choose(*window, CDlgSelectAccount::kClients, ItemWith(clients, 3));
    ui::testing::Click(*window, CDlgSelectAccount::kClient);
    ASSERT_EQ(Config().ReadMain(&SMainSettings::extraAccount), Member(3));

    ASSERT_TRUE(app->GetMainFrame()->ExecuteCommand(shell::cmd::kProfileA));
    ASSERT_EQ(ExtraAccountWindow(), window);
    EXPECT_EQ(Config().ReadMain(&SMainSettings::extraAccount), Member(1));
    EXPECT_TRUE(clients->currentText().startsWith(QString::fromStdString(Member(1))));
    EXPECT_TRUE(window->Control<QRadioButton>(CDlgSelectAccount::kClient)->isChecked());
}

// A filter dialog opened while a reconnect's reload has cleared the
// reference tables and not yet read them again waits for the reload, and
// lists what the reloaded answer holds, whole: never the cleared tables.
TEST_F(AssembledFilters, TheInstrumentFilterOpenedDuringAReloadListsTheReloadedInstruments)
{
    ReloadHeldPartWay reload(*this);
    ASSERT_TRUE(reload.Reconnect());
    int instruments = -1;
    ui::testing::DialogScript script;
    script.OnDialog(CDlgSecuritiesFilter::kDialogId, [&](ui::Dialog& d) {
        reload.LetGo();
        instruments = d.Control<ui::ListView>(CDlgSecuritiesFilter::kInstrumentsChosen)->RowCount();
        ui::testing::Click(d, ui::IDCANCEL);
    });
    EXPECT_TRUE(app->GetMainFrame()->ExecuteCommand(kFilterSecurities));
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
    EXPECT_TRUE(reload.ReaderWaited());
    // A first start has every instrument chosen.
    EXPECT_EQ(instruments, 29);
    EXPECT_TRUE(reload.Refilled());
}

TEST_F(AssembledFilters, TheAccountFilterOpenedDuringAReloadListsTheReloadedClients)
{
    ServeAccounts({3, 1});
    ReloadHeldPartWay reload(*this);
    ASSERT_TRUE(reload.Reconnect());
    std::vector<std::string> clients;
    ui::testing::DialogScript script;
    script.OnDialog(CDlgAccountsFilter::kDialogId, [&](ui::Dialog& d) {
        reload.LetGo();
        auto* chosen = d.Control<ui::ListView>(CDlgAccountsFilter::kClientsChosen);
        for (int r = 0; r < chosen->RowCount(); ++r)
            clients.push_back(chosen->Text(r, 0).substr(0, Member(1).size()));
        ui::testing::Click(d, ui::IDCANCEL);
    });
    EXPECT_TRUE(app->GetMainFrame()->ExecuteCommand(kFilterAccounts));
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
    EXPECT_TRUE(reload.ReaderWaited());
    std::sort(clients.begin(), clients.end());
    EXPECT_EQ(clients, Members({1, 3}));
    EXPECT_TRUE(reload.Refilled());
}

// OK pressed while a reconnect's reload has cleared the clients: the choice
// waits for the reload and marks the reloaded rows of the clients chosen,
// kept with the settings; nothing is told gone.
TEST_F(AssembledFilters, TheAccountFilterConfirmedDuringAReloadMarksTheReloadedClients)
{
    DrainReferenceNotice();
    ui::testing::DialogScript script;
    std::optional<ReloadHeldPartWay> reload;
    bool closed = false;
    script.OnDialog(CDlgAccountsFilter::kDialogId, [&](ui::Dialog& d) {
        auto* chosen = d.Control<ui::ListView>(CDlgAccountsFilter::kClientsChosen);
        chosen->SelectRows({RowWith(d, CDlgAccountsFilter::kClientsChosen, Member(2))});
        ui::testing::Click(d, CDlgAccountsFilter::kGiveUpClients);
        ASSERT_EQ(chosen->RowCount(), 2);
        reload.emplace(*this);
        ASSERT_TRUE(reload->Reconnect());
        ui::testing::Click(d, ui::IDOK);
        reload->LetGo();
        closed = !d.isVisible();
        if (!closed) ui::testing::Click(d, ui::IDCANCEL);
    });
    EXPECT_TRUE(app->GetMainFrame()->ExecuteCommand(kFilterAccounts));
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
    ASSERT_TRUE(reload);
    EXPECT_TRUE(reload->ReaderWaited());
    EXPECT_TRUE(closed);
    EXPECT_TRUE(boxes.calls.empty()) << boxes.calls.front().text;
    EXPECT_TRUE(reload->Refilled());
    EXPECT_EQ(MarkedMembers(), (std::set<std::string>{Member(1), Member(3)}));
    // The marks were kept: the next reload reads them back.
    ReconnectAndRefill();
    EXPECT_EQ(StoredMembers(), Members({1, 2, 3}));
    EXPECT_EQ(MarkedMembers(), (std::set<std::string>{Member(1), Member(3)}));
}

// A broker: the stock-market account filter is the dialog that searches and sorts.
struct BrokerFilters : AssembledFilters {
    void EditConfig(testing::TradingConfig& config) override { config.group.SetParameter("MemberType", "BROKR"); }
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
