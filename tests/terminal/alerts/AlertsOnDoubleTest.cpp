// Alert rules in the assembled terminal: the default parts (settings store,
// data store, session, main frame) logged in to the trading-server double
// from a private program folder; the double moves an instrument's price
// across the rule's limit and back, and the notices reach the journal, the
// alerts panel, the sound service and the unread-notice viewer.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>

#include "platform/Cp1251.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Document.h"
#include "platform/ui/testing/FakeServices.h"
#include "terminal/alerts/UnreadNoticesForm.h"
#include "terminal/shell/BrokerApp.h"
#include "terminal/shell/ConfigSettingsStore.h"
#include "terminal/shell/DefaultParts.h"
#include "terminal/shell/LoginFlow.h"
#include "terminal/shell/MainFramePanels.h"
#include "terminal/shell/ShellDataStore.h"
#include "terminal/shell/ShellDialogs.h"
#include "terminal/shell/TerminalAlerts.h"
#include "terminal/tables/CDataStorage.h"
#include "terminal/tables/EventJournal.h"
#include "terminal/tables/ValueKinds.h"
#include "testing/trading/TradingConfig.h"
#include "testing/trading/TradingServer.h"
#include "tests/common/TestSupport.h"
#include "tests/platform/ui/UiTestSupport.h"
#include "tests/terminal/alerts/AlertsOnDouble.h"
#include "tests/terminal/shell/LoginReady.h"

namespace {

using namespace kestra::shell;
using namespace std::chrono_literals;
using namespace kestra::alerts::test;
namespace ui = kestra::ui;

// Table windows as far as the viewer reaches them: the tables it asks for.
class RecordingTableWindows : public ITableWindows {
public:
    ui::Document* OpenTableWindow(const TableWindowRequest& request) override
    {
        opened.push_back(request.tableName);
        return nullptr;
    }
    ui::Document* OpenTableCopyWindow(const TableCopyRequest&) override { return nullptr; }
    ui::Document* OpenEventLog() override { return nullptr; }
    std::optional<int> AskHistoryInterval() override { return std::nullopt; }
    void ShowOpenTables() override {}
    void ShowSearchResults(const std::vector<FoundInstrument>&) override {}
    bool OpenInstrumentWindow(std::string_view, std::string_view, int) override { return false; }
    void ShowAccountsFilter(int, bool) override {}
    void ShowSecuritiesFilter(int) override {}
    void ShowAccountGroups() override {}
    bool IsExtraAccountWindowOpen() const override { return false; }
    void ShowExtraAccountWindow() override {}
    void RefreshExtraAccountWindow() override {}
    void CloseExtraAccountWindow() override {}
    void SaveExtraAccountPlacement() override {}
    void LinkWindows(ui::Document&, ui::Document&) override {}
    std::vector<std::string> opened;
};

struct AlertsOnDouble : AlertsOnDoubleBase {
    void SetUp() override
    {
        // The user's stored settings: "SECURITIES, price above 150" for one
        // instrument's row (ETC_LAST is column 7 of the double's table, in
        // units of the instrument's last decimal), its value in the price
        // column's comparison form as the rule editors write it; notices
        // bring up the table's window.
        CTHeader header;
        std::string value = "15000";
        header.AddColumn("ETC_LAST", "", 10, kestra::tables::kKindPrice, true, -1)->FormatValue(value, true, 2);
        const std::string rule =
            "SECURITIES*7 > \x03" + value + "\x03*" + W(" [Цена] > \"150\" ") + "*1*0*" + kKey + "*1**1*0*";
        ASSERT_NO_FATAL_FAILURE(StartDouble("[SecSpectator]\r\nNotifications=" + rule + "\r\nShowTableWindow=1\r\n"));
        BrokerAppParts parts = Parts();
        ASSERT_NE(alerts, nullptr);
        app = std::make_unique<CBrokerApp>(std::move(parts));
        login = std::make_unique<CLoginFlow>(*app);
        dialogs = std::make_unique<SessionDialogs>(*app);
        WindowOpeners openers;
        openers.dialogs = dialogs.get();
        openers.tables = &tables;
        app->SetWindowOpeners(openers);
        kestra::test::CommandLine line{"ruzore", "/user", "DEMO", "/password", "DEMO", "/netprofile", "demo", "/login"};
        ASSERT_TRUE(app->InitInstance(line.Argc(), line.Argv()));
    }
    // Journal rows written by the rule.
    int AlertJournalLines() const { return JournalLines(W("[Цена] > \"150\"")); }
    SpectatorAlerts& Alerts() { return Panel(); }

    RecordingTableWindows tables;
    std::unique_ptr<SessionDialogs> dialogs;
};

TEST_F(AlertsOnDouble, PriceAboveRuleNotifiesOncePerCrossingAndTheViewerShowsIt)
{
    ASSERT_TRUE(ui::test::WaitFor([&] { return !Cell("ETC_LAST").empty(); }, kWait)) << "no instruments arrived";
    MovePrice(14530);

    // The stored rule came in when the main window acted on the data-ready
    // notice (the rules are read again then, with new ids).
    ASSERT_TRUE(ui::test::WaitFor(
        [&] { return kestra::test::LoggedInAndReady(*app) && alerts->Engine().GetAllRules().size() == 1; }, kWait));
    const int id = alerts->Engine().GetAllRules()[0].id;

    MovePrice(15100);  // across
    ASSERT_TRUE(ui::test::WaitFor([&] { return Alerts().Unread().size() == 1 && sounds.Played().size() == 1; }, kWait))
        << Alerts().Unread().size() << " notices, " << sounds.Played().size() << " sounds";
    EXPECT_EQ(AlertJournalLines(), 1);
    EXPECT_EQ(sounds.Played(), (std::vector<std::string>{"<memory>"}));
    EXPECT_EQ(app->GetMainFrame()->Panels().AlertsPanel().CountLabel()->text(), "1");
    const std::string title =
        kestra::cp1251::FromUtf8(app->GetMainFrame()->Panels().AlertsPanel().TitleLabel()->text().toStdString());
    EXPECT_EQ(title, W("Кедр-Энерго - Акции"));
    EXPECT_EQ(Alerts().Unread()[0].rfind("SECURITIES[", 0), 0u) << Alerts().Unread()[0];
    EXPECT_TRUE(alerts->HasMatchedRows(id));

    MovePrice(15200);  // still above: nothing new
    ui::test::WaitFor([] { return false; }, 300ms);
    EXPECT_EQ(Alerts().Unread().size(), 1u);
    EXPECT_EQ(AlertJournalLines(), 1);

    MovePrice(14900);  // back below: the match clears
    ASSERT_TRUE(ui::test::WaitFor([&] { return !alerts->HasMatchedRows(id); }, kWait));
    EXPECT_EQ(Alerts().Unread().size(), 1u);

    MovePrice(15300);  // across again
    ASSERT_TRUE(ui::test::WaitFor([&] { return Alerts().Unread().size() == 2 && sounds.Played().size() == 2; }, kWait));
    EXPECT_EQ(AlertJournalLines(), 2);

    // The viewer shows the first notice from its time on and brings up the
    // instrument table's window; closing it leaves the unseen second notice.
    ASSERT_TRUE(app->GetMainFrame()->ExecuteCommand(ID_SHOW_UNREAD_NOTICES));
    ui::DocTemplate* viewerTemplate = app->GetNotificationsTemplate();
    ASSERT_NE(viewerTemplate, nullptr);
    ASSERT_EQ(viewerTemplate->Documents().size(), 1u);
    auto* viewer = dynamic_cast<kestra::alerts::FormSpectatorNotifications*>(
        viewerTemplate->Documents().front()->GetViews().front());
    ASSERT_NE(viewer, nullptr);
    auto* text = qobject_cast<QPlainTextEdit*>(ui::FindControl(viewer, kestra::alerts::IDC_NOTICE_TEXT));
    ASSERT_NE(text, nullptr);
    const std::string shown = kestra::cp1251::FromUtf8(text->toPlainText().toStdString());
    EXPECT_EQ(shown.rfind("[", 0), 0u) << shown;
    EXPECT_NE(shown.find(W("Инструмент: Кедр-Энерго - Акции")), std::string::npos) << shown;
    EXPECT_NE(std::find(tables.opened.begin(), tables.opened.end(), "SECURITIES"), tables.opened.end());
    auto* next = qobject_cast<QPushButton*>(ui::FindControl(viewer, kestra::alerts::IDC_NOTICE_NEXT));
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(next->isEnabled());

    qobject_cast<QPushButton*>(ui::FindControl(viewer, kestra::alerts::IDC_NOTICE_CLOSE))->click();
    ASSERT_TRUE(ui::test::WaitFor([&] { return Alerts().Unread().size() == 1; }, kWait));
    EXPECT_EQ(app->GetMainFrame()->Panels().AlertsPanel().CountLabel()->text(), "1");

    // Leaving the program writes the rule back with the other main settings.
    const std::string stored = alerts->GetRulesText();
    EXPECT_EQ(stored.rfind("SECURITIES*7 > \x03", 0), 0u) << stored;
    app->GetMainFrame()->close();
    ui::test::WaitFor([] { return false; }, 200ms);
    login.reset();
    app->ExitInstance();
    app.reset();
    const std::string file = kestra::test::ReadFile(folder.path() / "Config/_DEMO_0.icf");
    EXPECT_NE(file.find("Notifications=" + stored), std::string::npos) << file;
}

// A rule every row of the instruments meets, stored with the user's
// settings: while the market trades, each row notifies once, at its first
// match after the login; the login's data-ready does not make the rows that
// have notified notify again.
struct EveryRowOnDouble : AlertsOnDoubleBase {
    void SetUp() override
    {
        CTHeader header;
        std::string value = "0";
        header.AddColumn("ETC_LAST", "", 10, kestra::tables::kKindPrice, true, -1)->FormatValue(value, true, 2);
        StartDouble("[SecSpectator]\r\nNotifications=SECURITIES*7 > \x03" + value + "\x03*" + W(" [Цена] > \"0\" ") +
                    "*1*0**1**1*0*\r\n");
        app = std::make_unique<CBrokerApp>(Parts());
        login = std::make_unique<CLoginFlow>(*app);
        kestra::test::CommandLine line{"ruzore", "/user", "DEMO", "/password", "DEMO", "/netprofile", "demo", "/login"};
        ASSERT_TRUE(app->InitInstance(line.Argc(), line.Argv()));
    }
};

TEST_F(EveryRowOnDouble, EachRowNotifiesOnceWhileItKeepsMatching)
{
    ASSERT_TRUE(ui::test::WaitFor(
        [&] { return kestra::test::LoggedInAndReady(*app) && alerts->Engine().GetAllRules().size() == 1; }, kWait));
    // Every instrument trades, in polls of their own, three times over.
    const auto count =
        static_cast<int>(group->WithMarket([](kestra::testing::Market& m) { return m.InstrumentCount(); }));
    for (int step = 0; step < 3; ++step) {
        group->Tick(count);
        MovePrice(14000 + step);  // arrives after the step's trades
    }
    const std::size_t rows = group->WithMarket([](kestra::testing::Market& m) { return m.InstrumentCount(); });
    // Each row's notice reaches the panel, and its line the journal. Every
    // merge of the steps came before the last price, so whatever they posted
    // is queued by now: a row that notified twice shows after the drain.
    ASSERT_TRUE(ui::test::WaitFor(
        [&] { return Panel().Unread().size() >= rows && JournalLines(W("[Цена] > \"0\"")) >= static_cast<int>(rows); },
        kWait))
        << Panel().Unread().size() << " notices of " << rows << " rows";
    ui::test::Drain();
    EXPECT_EQ(Panel().Unread().size(), rows);
    EXPECT_EQ(JournalLines(W("[Цена] > \"0\"")), static_cast<int>(rows));
}

}  // namespace
