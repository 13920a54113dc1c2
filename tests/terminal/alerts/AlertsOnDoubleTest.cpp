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

namespace {

using namespace kestra::shell;
using namespace std::chrono_literals;
namespace ui = kestra::ui;

constexpr auto kWait = 20000ms;
const std::string kKey = "TQBRKDRE        ";  // board and code padded, as the server keys the row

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
    void ShowAccountsFilter(int, bool) override {}
    void ShowSecuritiesFilter(int) override {}
    void ShowAccountGroups() override {}
    bool IsExtraAccountWindowOpen() const override { return false; }
    void ShowExtraAccountWindow() override {}
    void LinkWindows(ui::Document&, ui::Document&) override {}
    std::vector<std::string> opened;
};

struct AlertsOnDouble : ::testing::Test {
    void SetUp() override
    {
        kestra::testing::TradingConfig config;
        std::string error;
        ASSERT_TRUE(kestra::testing::LoadTradingConfig(kestra::test::SourceDir() / "testing/market/demo-server.ini",
                                                       &config, &error))
            << error;
        kestra::testing::MarketData market;
        ASSERT_TRUE(kestra::testing::LoadMarketData(config.market, &market, &error)) << error;
        config.hello.advertised.clear();
        // No ticking: only the test moves prices.
        group = std::make_shared<kestra::testing::TradingGroup>(config.group, std::move(market));
        server = std::make_unique<kestra::testing::TradingServer>(group, config.hello);
        ASSERT_TRUE(server->Start());
        std::filesystem::create_directories(folder / "NetProfiles");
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
        std::filesystem::create_directories(folder / "Config");
        kestra::test::WriteFile(folder / "Config/_DEMO_0.icf",
                                "[SecSpectator]\r\nNotifications=" + rule + "\r\nShowTableWindow=1\r\n");
        // Not the user's first start, which would bring the default settings in.
        kestra::test::WriteFile(folder / "Config/main.icfm", "[Startup]\r\nFirstStart_DEMO=0\r\n");
        kestra::test::WriteFile(folder / "NetProfiles/demo.netprof",
                                "[Network]\nServers=127.0.0.1:" + std::to_string(server->Port()) + "\n");
        before = std::filesystem::current_path();
        std::filesystem::current_path(folder.path());

        BrokerAppParts parts = DefaultParts();
        parts.installCrashHandler = false;
        parts.showMainWindow = false;
        parts.messageBoxes = &boxes;
        parts.frame.sounds = &sounds;
        alerts = dynamic_cast<TerminalAlerts*>(parts.frame.spectatorEngine);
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
    void TearDown() override
    {
        if (app) {
            if (CMainFrame* frame = app->GetMainFrame()) frame->close();
            ui::test::WaitFor([] { return false; }, 200ms);
            login.reset();
            app->ExitInstance();
            app.reset();
        }
        ui::test::FlushDeletes();
        std::filesystem::current_path(before);
    }

    CDataStorage* Store() const
    {
        auto* data = app ? dynamic_cast<ShellDataStore*>(app->DataStore()) : nullptr;
        return data ? &data->Store() : nullptr;
    }
    // The text of a cell of the instrument's row (under the rows lock), empty without one.
    std::string Cell(const char* column) const
    {
        CDataStorage* store = Store();
        auto table = store ? store->FindTable("SECURITIES") : nullptr;
        if (!table) return {};
        CTRowSet& rows = *table->GetRowSet();
        std::lock_guard lock(rows.GetRowsLock());
        const CTRow* row = rows.FindRow(kKey);
        const int index = rows.GetHeader().FindColumn(column);
        return row && index >= 0 ? row->GetText(index) : std::string();
    }
    void MovePrice(std::int64_t last)
    {
        ASSERT_TRUE(
            group->WithMarket([&](kestra::testing::Market& m) { return m.SetLastPrice("TQBR", "KDRE", last); }));
        ASSERT_TRUE(ui::test::WaitFor([&] { return Cell("ETC_LAST") == std::to_string(last); }, kWait))
            << "the price did not arrive: " << Cell("ETC_LAST");
    }
    bool JournalHas(const std::string& text) const
    {
        if (!Store()) return false;
        CTRowSet& rows = Store()->GetJournal().GetRows();
        std::lock_guard lock(rows.GetRowsLock());
        for (int i = 0; i < rows.GetCount(); ++i)
            if (rows.GetRow(i)->GetText(1).find(text) != std::string::npos) return true;
        return false;
    }
    // Journal rows written by the rule.
    int AlertJournalLines() const
    {
        CTRowSet& rows = Store()->GetJournal().GetRows();
        std::lock_guard lock(rows.GetRowsLock());
        int n = 0;
        for (int i = 0; i < rows.GetCount(); ++i)
            if (rows.GetRow(i)->GetText(1).find(W("[Цена] > \"150\"")) != std::string::npos) ++n;
        return n;
    }
    SpectatorAlerts& Alerts() { return app->GetMainFrame()->Panels().Alerts(); }

    kestra::test::TempDir folder;
    std::filesystem::path before;
    std::shared_ptr<kestra::testing::TradingGroup> group;
    std::unique_ptr<kestra::testing::TradingServer> server;
    ui::testing::FakeMessageBoxService boxes;
    ui::testing::FakeSoundService sounds;
    RecordingTableWindows tables;
    TerminalAlerts* alerts = nullptr;
    std::unique_ptr<CBrokerApp> app;
    std::unique_ptr<CLoginFlow> login;
    std::unique_ptr<SessionDialogs> dialogs;
};

TEST_F(AlertsOnDouble, PriceAboveRuleNotifiesOncePerCrossingAndTheViewerShowsIt)
{
    ASSERT_TRUE(ui::test::WaitFor([&] { return !Cell("ETC_LAST").empty(); }, kWait)) << "no instruments arrived";
    MovePrice(14530);

    // The stored rule came in when the data was ready (the store says so in
    // its journal; the rules are read again then, with new ids).
    ASSERT_TRUE(ui::test::WaitFor(
        [&] { return JournalHas(W("Соединение установлено.")) && alerts->Engine().GetAllRules().size() == 1; }, kWait));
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

}  // namespace
