// The MetaStock export in the terminal as main puts it together, with a
// recording kit in place of the machine's, logged in to the trading-server
// double of the demo market in a private program folder: the menu commands,
// their dialogs and pages, the trades of the double reaching the kit, and the
// export list coming back at the next login.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>

#include <filesystem>
#include <functional>
#include <mutex>

#include "platform/Cp1251.h"
#include "platform/ui/testing/DialogScript.h"
#include "platform/ui/testing/FakeServices.h"
#include "terminal/charts/metastock/MetaStockKit.h"
#include "terminal/charts/metastockui/MetaStockContext.h"
#include "terminal/charts/metastockui/MetaStockDialogs.h"
#include "terminal/charts/metastockui/MetaStockInstall.h"
#include "terminal/charts/metastockui/MetaStockPages.h"
#include "terminal/chartwindows/ChartDoc.h"
#include "terminal/chartwindows/ChartWindows.h"
#include "terminal/core/Config.h"
#include "terminal/settings/ConfigWindow.h"
#include "terminal/settings/SettingsWindows.h"
#include "terminal/shell/AppCommandRules.h"
#include "terminal/shell/BrokerApp.h"
#include "terminal/shell/ConfigSettingsStore.h"
#include "terminal/shell/DefaultParts.h"
#include "terminal/shell/LoginDlg.h"
#include "terminal/shell/LoginFlow.h"
#include "terminal/shell/MainFrame.h"
#include "terminal/shell/ShellDataStore.h"
#include "terminal/tables/CDataStorage.h"
#include "terminal/tables/CTRow.h"
#include "terminal/tables/EventJournal.h"
#include "terminal/tablewindows/TableWindows.h"
#include "testing/trading/TradingConfig.h"
#include "testing/trading/TradingServer.h"
#include "tests/common/TestSupport.h"
#include "tests/terminal/shell/LoginReady.h"

namespace kestra::metastockui {
namespace {

namespace uit = ui::testing;
// An upper bound only: the waits return as soon as their condition holds.
constexpr int kWaitMs = 20000;
// Charts and export entries are looked up by this whole 16-character key, so the trailing blanks
// have to be there.
const std::string kKedr = "TQBRKDRE        ";  // board padded to 4, code to 12

// Despite its name the result is in code page 1251, the encoding of the terminal's own strings and
// of W(), so that texts read from controls can be compared with them.
std::string Utf(const QString& s) { return cp1251::FromUtf8(s.toStdString()); }

// Takes every trade and keeps it; the server starts.
class RecordingKit final : public metastock::IMetaStockKit {
public:
    std::uint32_t StartServer(int* status) override
    {
        // Each method locks, because trades may arrive from the feed's worker while the test reads
        // the lists on its own thread.
        std::lock_guard held(lock_);
        ++starts_;
        *status = 0;
        return 77;
    }
    void StopServer(int* status) override
    {
        std::lock_guard held(lock_);
        ++stops_;
        *status = 0;
    }
    int SendTrade(const char* symbol, const metastock::TradeValues& values, int* status) override
    {
        std::lock_guard held(lock_);
        trades_.push_back({symbol, values});
        *status = 0;
        return 1;
    }
    // Returns a copy, so the test can go through it while further trades arrive.
    std::vector<std::pair<std::string, metastock::TradeValues>> Trades() const
    {
        std::lock_guard held(lock_);
        return trades_;
    }
    int Starts() const
    {
        std::lock_guard held(lock_);
        return starts_;
    }
    int Stops() const
    {
        std::lock_guard held(lock_);
        return stops_;
    }
    // Lets a test ask for new trades: TradesReachTheKit() is content with an old one that is still
    // in the list.
    void ClearTrades()
    {
        std::lock_guard held(lock_);
        trades_.clear();
    }

private:
    mutable std::mutex lock_;
    std::vector<std::pair<std::string, metastock::TradeValues>> trades_;
    int starts_ = 0, stops_ = 0;
};

// Start() builds the double, the program folder and the terminal and waits for the login;
// TearDown() takes the terminal down again. What a test wants changed in the settings or the
// market has to be set before Start().
struct AssembledMetaStock : ::testing::Test {
    kestra::test::TempDir dir;
    std::filesystem::path before;
    std::shared_ptr<testing::TradingGroup> group;
    std::unique_ptr<testing::TradingServer> server;
    ui::testing::FakeMessageBoxService boxes;
    ui::testing::FakeFileDialogService files;
    std::shared_ptr<metastock::IMetaStockKit> kit;
    std::unique_ptr<shell::CBrokerApp> app;
    std::unique_ptr<settings::SettingsWindows> settingsWindows;
    std::unique_ptr<MetaStockWindows> metaStock;
    std::unique_ptr<shell::CLoginFlow> login;
    std::unique_ptr<tablewindows::TableWindowOpener> tables;
    std::unique_ptr<chartwindows::ChartWindowOpener> charts;
    // Changes the demo market before the double takes it.
    std::function<void(testing::MarketData&)> editMarket;

    // The cast is not checked, so it may be used only after Start() was given a RecordingKit, not
    // in the tests that pass the program's own kit.
    RecordingKit& Kit() { return static_cast<RecordingKit&>(*kit); }
    // The user's stored settings: the feed switched on ("MSDK"), as the
    // global page leaves it; empty: a user who never touched it.
    std::string userSettings = "[MainWindow]\r\nMSDK=1\r\n";

    void Start(std::shared_ptr<metastock::IMetaStockKit> useKit)
    {
        kit = std::move(useKit);
        // Kept for TearDown(), since the test process is about to change its current folder. An
        // empty path there means that there is nothing to restore.
        before = std::filesystem::current_path();
        testing::TradingConfig config;
        std::string error;
        ASSERT_TRUE(testing::LoadTradingConfig(test::SourceDir() / "testing/market/demo-server.ini", &config, &error))
            << error;
        testing::MarketData market;
        ASSERT_TRUE(testing::LoadMarketData(config.market, &market, &error)) << error;
        // The last moment for a change: the market is moved into the double's group just below.
        if (editMarket) editMarket(market);
        config.hello.advertised.clear();
        group = std::make_shared<testing::TradingGroup>(config.group, std::move(market));
        server = std::make_unique<testing::TradingServer>(group, config.hello);
        ASSERT_TRUE(server->Start());
        std::filesystem::create_directories(dir / "NetProfiles");
        // The profile names the port the double listens on, so the server has to be running before
        // this file can be written.
        test::WriteFile(dir / "NetProfiles/demo.netprof",
                        "[Network]\nServers=127.0.0.1:" + std::to_string(server->Port()) + "\n");
        std::filesystem::create_directories(dir / "Config");
        // With empty settings no file is written at all, which is how a user looks who has never
        // saved any.
        if (!userSettings.empty()) test::WriteFile(dir / "Config/_DEMO_0.icf", userSettings);
        // Not the user's first start, which would bring the default settings in.
        test::WriteFile(dir / "Config/main.icfm", "[Startup]\r\nFirstStart_DEMO=0\r\n");
        // The command line names no folder, so the program finds its profile and settings through
        // the current one. It has to be set before InitInstance().
        std::filesystem::current_path(dir.path());

        // As main does it, with the kit of the test.
        shell::BrokerAppParts parts = shell::DefaultParts();
        tablewindows::InstallTableWindows(parts);
        settings::InstallSettingsTemplate(parts);
        // The object returned ties the feed installed in the parts to the MetaStock windows made
        // further down, so it is kept until then.
        auto metaStockProgram = InstallMetaStock(parts, kit);
        chartwindows::InstallChartWindows(parts);
        // The test process keeps its own handling of crashes.
        parts.installCrashHandler = false;
        // Message boxes and file dialogs go to the fakes, so no question waits for a user; a test
        // scripts the answers and reads the calls.
        parts.messageBoxes = &boxes;
        parts.fileDialogs = &files;
        // The parts are moved into the program here, so each installer and replacement has to come
        // before this line.
        app = std::make_unique<shell::CBrokerApp>(std::move(parts));
        settingsWindows = std::make_unique<settings::SettingsWindows>(*app);
        metaStock = std::make_unique<MetaStockWindows>(*app, metaStockProgram);
        shell::LoginFlowServices loginServices;
        loginServices.netProfileEditor = settingsWindows.get();
        login = std::make_unique<shell::CLoginFlow>(*app, std::move(loginServices));
        tables = std::make_unique<tablewindows::TableWindowOpener>(*app);
        charts = std::make_unique<chartwindows::ChartWindowOpener>(*app);
        // Gives the chart windows their way to the MetaStock export: the commands and the page of
        // a chart depend on it.
        charts->SetChartExports(metaStock.get());
        shell::WindowOpeners openers;
        openers.settings = settingsWindows.get();
        openers.tables = tables.get();
        openers.charts = charts.get();
        // The openers are plain pointers to objects the fixture owns, set before InitInstance() so
        // that the first command already finds them.
        app->SetWindowOpeners(openers);
        // Logs in without a dialog, as user DEMO through the profile written above as
        // demo.netprof.
        test::CommandLine line{"ruzore", "/user", "DEMO", "/password", "DEMO", "/netprofile", "demo", "/login"};
        ASSERT_TRUE(app->InitInstance(line.Argc(), line.Argv()));
        // The program has just started, so the first data-ready notice is the one to wait for.
        WaitLoggedIn(0);
    }
    // The login begun after the main window had acted on `before` data-ready
    // notices: its own notice restores the export list.
    void WaitLoggedIn(unsigned before)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return kestra::test::LoggedInAndReady(*app, before); }, kWaitMs));
    }
    void TearDown() override
    {
        // Null when Start() failed before the program was built; then only the current folder is
        // put back.
        if (app) {
            if (app->GetMainFrame()) app->GetMainFrame()->close();
            // The window is closed and the program ended while the helpers made for it still
            // exist. The chart, login and MetaStock objects go next, before the application they
            // were built on.
            app->ExitInstance();
            charts.reset();
            login.reset();
            metaStock.reset();
            app.reset();
            settingsWindows.reset();
        }
        if (!before.empty()) std::filesystem::current_path(before);
    }

    // Casts to a reference: another kind of settings store would throw here instead of giving a
    // bad pointer. Store() works the same way.
    CConfig& Config() { return dynamic_cast<shell::ConfigSettingsStore&>(*app->Settings()).Config(); }
    CDataStorage& Store() { return dynamic_cast<shell::ShellDataStore&>(*app->DataStore()).Store(); }
    bool Run(unsigned id) { return app->GetMainFrame()->ExecuteCommand(id); }
    std::shared_ptr<charts::CChartData> Chart(const std::string& key)
    {
        // The open tables are of several kinds, so the cast picks out the charts before the key is
        // compared. The result is null when no chart of that key is open.
        for (const auto& table : Store().GetOpenTables())
            if (auto chart = std::dynamic_pointer_cast<charts::CChartData>(table); chart && chart->GetKey() == key)
                return chart;
        return nullptr;
    }
    // Ticks the double until the kit holds a trade of the symbol.
    bool TradesReachTheKit(const std::string& symbol)
    {
        return QTest::qWaitFor(
            [&] {
                // The double is ticked again at each poll, so trades go on being made until one of
                // the symbol arrives or the time runs out. Trades already recorded count too.
                group->Tick(5);
                for (const auto& t : Kit().Trades())
                    if (t.first == symbol) return true;
                return false;
            },
            kWaitMs);
    }
    void Relogin()
    {
        // Read before the logout, so that the wait at the end is for a notice of the new login and
        // is not met by one from the old.
        const unsigned ready = kestra::test::DataReadyNotices(*app);
        app->Logout();
        // Runs the event loop for a moment so that the logout can finish before it is checked.
        QTest::qWait(50);
        ASSERT_FALSE(app->IsLoggedIn());
        // The script has to be in place before OnLogin(), which opens the dialog it fills in. Here
        // the user logs in by hand, unlike at the start, where the command line does it.
        uit::DialogScript script;
        script.OnDialog(shell::IDD_LOGIN, [](ui::Dialog& d) {
            uit::Type(d, shell::IDC_LOGIN_USER, "DEMO");
            uit::Type(d, shell::IDC_LOGIN_PASSWORD, "DEMO");
            uit::Click(d, ui::IDOK);
        });
        login->OnLogin();
        WaitLoggedIn(ready);
    }
};

TEST_F(AssembledMetaStock, TheProgramsKitSaysMetaStockIsNotAvailable)
{
    // The stored settings still say MSDK=1, so the program does try to start the feed, and it is
    // this kit that fails.
    Start(metastock::MakeProgramKit());
    EXPECT_FALSE(Config().IsMetaStockFeedRunning());
    // The failed start is in the journal.
    bool found = false;
    CTRowSet& rows = Store().GetJournal().GetRows();
    {
        // The rows are read under their lock, as the terminal may be writing to the journal
        // meanwhile.
        std::lock_guard lock(rows.GetRowsLock());
        rows.ForEachRow([&](const CTRow& row) {
            // Each column is searched, so the test does not depend on where the journal puts its
            // text.
            for (int c = 0; c < row.GetColumnCount(); ++c)
                if (row.GetText(c).find(W("MetaStock на этом компьютере недоступен")) != std::string::npos)
                    found = true;
        });
    }
    EXPECT_TRUE(found);
}

// A user who never switched the feed on: the program's start neither starts
// it nor says that MetaStock is not available.
TEST_F(AssembledMetaStock, AUserWithoutTheFeedIsNotToldAtEveryStartThatItCannotStart)
{
    // Has to come before Start(), which then leaves the user's settings file out.
    userSettings.clear();
    Start(metastock::MakeProgramKit());
    EXPECT_FALSE(Config().IsMetaStockFeedRunning());
    CTRowSet& rows = Store().GetJournal().GetRows();
    std::lock_guard lock(rows.GetRowsLock());
    // Looks for the bare word, not the full sentence of the test above, so any mention of
    // MetaStock in the journal fails.
    rows.ForEachRow([&](const CTRow& row) {
        for (int c = 0; c < row.GetColumnCount(); ++c)
            EXPECT_EQ(row.GetText(c).find("MetaStock"), std::string::npos) << row.GetText(c);
    });
    EXPECT_TRUE(boxes.calls.empty());
}

TEST_F(AssembledMetaStock, AnInstrumentAddedThroughTheMenuSendsTheDoublesTradesToTheKit)
{
    Start(std::make_shared<RecordingKit>());
    EXPECT_EQ(Kit().Starts(), 1) << "the user's settings switch the feed on";
    ASSERT_TRUE(Config().IsMetaStockFeedRunning());

    uit::DialogScript script;
    // The handler runs when the menu command further down opens the dialog; the expectations in it
    // are met in the course of Run().
    script.OnDialog(IDD_METASTOCK_ADD_SECURITY, [](ui::Dialog& d) {
        auto& dlg = dynamic_cast<DlgMetaStockExportAddSecurity&>(d);
        // The search narrows the list to the instrument's name.
        std::string name;
        // The place among all the candidates. Each list row carries it as its user data, and it
        // stays the same when the search changes the row numbers.
        int entry = -1;
        for (std::size_t i = 0; i < dlg.Candidates().size(); ++i)
            if (dlg.Candidates()[i].chartKey == kKedr) {
                entry = static_cast<int>(i);
                // The text up to the first blank is enough to search for.
                name = dlg.Candidates()[i].display.substr(0, dlg.Candidates()[i].display.find(' '));
            }
        ASSERT_FALSE(name.empty());
        const std::size_t all = dlg.Candidates().size();
        uit::Type(d, IDC_MS_SEARCH, name);
        auto* list = d.Control<QListWidget>(IDC_MS_INSTRUMENTS);
        ASSERT_GE(list->count(), 1);
        // Strictly fewer than before, or the search would have left out nothing.
        EXPECT_LT(static_cast<std::size_t>(list->count()), all);
        // Finds the row by the candidate's index. It is needed again after each search, because
        // the rows are not the same any more.
        auto pick = [&] {
            for (int row = 0; row < list->count(); ++row)
                if (list->item(row)->data(Qt::UserRole).toInt() == entry) list->setCurrentRow(row);
        };
        pick();
        // The identifier offered is the code from the key without its padding.
        EXPECT_EQ(Utf(d.Control<QLineEdit>(IDC_MS_SYMBOL)->text()), "KDRE");
        // The list's separators cannot be typed into the identifier.
        uit::Type(d, IDC_MS_SYMBOL, "KD:R;E");
        EXPECT_EQ(Utf(d.Control<QLineEdit>(IDC_MS_SYMBOL)->text()), "KDRE");
        EXPECT_TRUE(d.Control<QCheckBox>(IDC_MS_START_NOW)->isChecked());
        // A search that matches nothing leaves OK disabled.
        uit::Type(d, IDC_MS_SEARCH, "#####");
        EXPECT_FALSE(d.Control(ui::IDOK)->isEnabled());
        // The search is restored and the row picked anew, and the identifier is typed again, so OK
        // acts on a complete choice.
        uit::Type(d, IDC_MS_SEARCH, name);
        pick();
        uit::Type(d, IDC_MS_SYMBOL, "KDRE");
        uit::Click(d, ui::IDOK);
    });
    EXPECT_TRUE(Run(shell::cmd::kExportAdd));
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});

    // The dialog's result is checked in two places: the entry in the settings and the state of the
    // chart itself.
    const MetaStockExportEntry* entry = Config().FindExportItem(kKedr);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->symbol, "KDRE");
    EXPECT_EQ(entry->exportOn, 1);
    auto chart = Chart(kKedr);
    ASSERT_NE(chart, nullptr);
    EXPECT_TRUE(metastock::MetaStockExportControl::IsMetaStockExportOn(*chart));

    ASSERT_TRUE(TradesReachTheKit("KDRE"));
    const auto trades = Kit().Trades();
    // The newest trade, laid out as nine values followed by the UTC fields, so index 9 is the
    // year.
    const auto& values = trades.back().second;
    EXPECT_GT(values[0], 0);          // the price x 1000
    EXPECT_EQ(values[0], values[4]);  // a single trade repeats its price
    EXPECT_EQ(values[6], 1000);
    EXPECT_GT(values[7], 0);  // the volume
    EXPECT_GE(values[9], 2024);

    // Stop all: nothing more is queued for the instrument.
    boxes.Script(ui::IDYES);
    EXPECT_TRUE(Run(shell::cmd::kExportStopAll));
    EXPECT_FALSE(metastock::MetaStockExportControl::IsMetaStockExportOn(*chart));
    // Stopping keeps the entry in the list and only clears its mark; the pointer is fetched again,
    // not reused from above.
    EXPECT_EQ(Config().FindExportItem(kKedr)->exportOn, 0);
}

TEST_F(AssembledMetaStock, TheExportListComesBackAtTheNextLoginAndStartsWhenAsked)
{
    Start(std::make_shared<RecordingKit>());
    ASSERT_TRUE(Config().IsMetaStockFeedRunning());
    // Only the settings get the entry, no chart is made for it, so the chart found after the login
    // must come from the restored list. "KEDR" differs from the "KDRE" the terminal would offer,
    // which shows that the stored symbol is used.
    Config().AddExportItem(kKedr, "KEDR", 1);
    Config().WriteMain(&SMainSettings::autoStartExportOnStartup, true);
    // Saved before the logout, so that the next login reads the new value from the settings.
    app->Settings()->SaveMainSettings();

    Relogin();
    const MetaStockExportEntry* entry = Config().FindExportItem(kKedr);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->exportOn, 1);
    auto chart = Chart(kKedr);
    ASSERT_NE(chart, nullptr) << "a window-less chart of the entry";
    EXPECT_TRUE(metastock::MetaStockExportControl::IsMetaStockExportOn(*chart));
    ASSERT_TRUE(TradesReachTheKit("KEDR"));

    // Without the start-up export the entry stays, not exported.
    Config().WriteMain(&SMainSettings::autoStartExportOnStartup, false);
    app->Settings()->SaveMainSettings();
    Relogin();
    entry = Config().FindExportItem(kKedr);
    ASSERT_NE(entry, nullptr);
    // It was 1 during the session before, so the mark follows the start-up setting and is not
    // merely carried over.
    EXPECT_EQ(entry->exportOn, 0);
    chart = Chart(kKedr);
    ASSERT_NE(chart, nullptr);
    // Enabled and active are two states: the chart keeps its symbol and its place in the export,
    // but sends nothing until it is started.
    EXPECT_TRUE(chart->IsMetaStockExportEnabled());
    EXPECT_FALSE(chart->IsMetaStockExportActive());
}

TEST_F(AssembledMetaStock, TheListDialogStartsAndStopsAndTheGlobalPageSwitchesTheServer)
{
    Start(std::make_shared<RecordingKit>());
    Config().AddExportItem(kKedr, "KEDR", 0);
    std::optional<MetaStockContext> context = metaStock->Context();
    ASSERT_TRUE(context);
    // With false as the third argument the export is set up but not started; the last test passes
    // true and finds the chart exporting.
    ASSERT_TRUE(context->Control().AddMetaStockExport(kKedr, "KEDR", false, false));

    uit::DialogScript script;
    // Each change of the box below raises a question and takes one of the three answers scripted
    // before Run(), in order: Cancel, No, No. One question more or fewer would shift the answers
    // of the rest.
    script.OnDialog(IDD_METASTOCK_EXPORT_LIST, [](ui::Dialog& d) {
        auto* list = d.Control<QTreeWidget>(IDC_MS_LIST);
        ASSERT_EQ(list->topLevelItemCount(), 1);
        QTreeWidgetItem* item = list->topLevelItem(0);
        EXPECT_EQ(Utf(item->text(1)), "KEDR");
        EXPECT_EQ(Utf(item->text(0)), W("Кедр-Энерго - Акции (TQBR KDRE)"));
        EXPECT_EQ(item->checkState(0), Qt::Unchecked);
        item->setCheckState(0, Qt::Checked);  // Cancel: stays clear
        EXPECT_EQ(item->checkState(0), Qt::Unchecked);
        item->setCheckState(0, Qt::Checked);  // No: starts without the loaded bars
        EXPECT_EQ(item->checkState(0), Qt::Checked);
        item->setCheckState(0, Qt::Unchecked);  // No: keeps it going
        EXPECT_EQ(item->checkState(0), Qt::Checked);
        uit::Click(d, ui::IDOK);
    });
    boxes.Script(ui::IDCANCEL);
    boxes.Script(ui::IDNO);
    boxes.Script(ui::IDNO);
    EXPECT_TRUE(Run(shell::cmd::kExportList));
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
    auto chart = Chart(kKedr);
    ASSERT_NE(chart, nullptr);
    // The box ended up ticked inside the dialog; here the chart shows that the export really runs.
    EXPECT_TRUE(metastock::MetaStockExportControl::IsMetaStockExportOn(*chart));

    // "Параметры...": the global page; its server box stops the feed at once.
    EXPECT_TRUE(Run(shell::cmd::kExportSettings));
    // The page opens in the settings window, which stays open after the command returns, so it is
    // found there and worked directly, without a dialog script.
    settings::CConfigFrame* frame = settings::CConfigSettings::FindSettingsFrame();
    ASSERT_NE(frame, nullptr);
    ui::SettingsPage* page = frame->Panes()->Page();
    // Control ids are looked up on whatever page is shown, so the form is checked first.
    ASSERT_TRUE(page && page->FormId() == settings::page::kMetaStockExport);
    EXPECT_TRUE(page->Control<QCheckBox>(IDC_MS_SERVER)->isChecked());
    EXPECT_TRUE(page->Control<QRadioButton>(IDC_MS_CLOSE_ASK)->isChecked());
    // A click turns the ticked box off, and the stop takes effect without an Apply, as the single
    // call to the kit shows.
    uit::Click(*page, IDC_MS_SERVER);
    EXPECT_FALSE(Config().IsMetaStockFeedRunning());
    EXPECT_EQ(Kit().Stops(), 1);
    uit::Click(*page, IDC_MS_CLOSE_STOP);
    // Choosing the stop option stores 1; the last test uses that value and sees a closing chart
    // end its export.
    EXPECT_EQ(Config().Main().chartCloseAction, 1);
    uit::Click(*page, IDC_MS_AUTOSTART);
    EXPECT_TRUE(Config().Main().autoStartExportOnStartup);
    // No trade is queued while the server is off.
    const std::size_t sent = Kit().Trades().size();
    group->Tick(20);
    QTest::qWait(300);
    EXPECT_EQ(Kit().Trades().size(), sent);
}

// The list opens wide enough to show both its columns whole, the
// instrument's and its MetaStock symbol, without scrolling.
TEST_F(AssembledMetaStock, TheListShowsBothColumnsWithoutScrolling)
{
    Start(std::make_shared<RecordingKit>());
    std::optional<MetaStockContext> context = metaStock->Context();
    ASSERT_TRUE(context);
    ASSERT_TRUE(context->Control().AddMetaStockExport(kKedr, "KEDR", false, false));

    uit::DialogScript script;
    script.OnDialog(IDD_METASTOCK_EXPORT_LIST, [](ui::Dialog& d) {
        // The column widths are final only once the window has been laid out and shown.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        auto* list = d.Control<QTreeWidget>(IDC_MS_LIST);
        QHeaderView* header = list->header();
        // Position 0 means that the list has not been scrolled sideways to make room for the
        // second column.
        EXPECT_EQ(header->sectionViewportPosition(0), 0);
        EXPECT_GE(header->sectionSize(0), 340);
        EXPECT_GE(header->sectionSize(1), 150);
        // The size hint is the width the header needs for its caption.
        EXPECT_GE(header->sectionSize(1), header->sectionSizeHint(1)) << "its caption is cut";
        // The left edge plus the width is the right edge of the symbol column, which must lie
        // inside the visible area. With the two minimum widths above, that area is at least 490
        // wide.
        EXPECT_LE(header->sectionViewportPosition(1) + header->sectionSize(1), list->viewport()->width())
            << "the symbol column is out of sight";
        EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
        uit::Click(d, ui::IDOK);
    });
    EXPECT_TRUE(Run(shell::cmd::kExportList));
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

// The entry removed takes its choice along: the one below it is not chosen
// in its place, so a second "Удалить" asks about nothing and removes nothing.
TEST_F(AssembledMetaStock, AnEntryRemovedFromTheListLeavesNoOtherChosen)
{
    Start(std::make_shared<RecordingKit>());
    const std::string volga = "TQBRVLZV        ";
    std::optional<MetaStockContext> context = metaStock->Context();
    ASSERT_TRUE(context);
    // Both the settings entry and the export of the chart are set up for each key, neither of them
    // started.
    for (const auto& [key, symbol] : {std::pair{kKedr, "KEDR"}, std::pair{volga, "VLZV"}}) {
        Config().AddExportItem(key, symbol, 0);
        ASSERT_TRUE(context->Control().AddMetaStockExport(key, symbol, false, false));
    }

    uit::DialogScript script;
    script.OnDialog(IDD_METASTOCK_EXPORT_LIST, [&](ui::Dialog& d) {
        auto* list = d.Control<QTreeWidget>(IDC_MS_LIST);
        ASSERT_EQ(list->topLevelItemCount(), 2);
        QTreeWidgetItem* first = list->topLevelItem(0);
        // Read before the removal, as the item is gone after it. The symbol tells which entry was
        // removed, so the test need not assume an order of the list.
        const std::string removed = Utf(first->text(1));
        // A real click makes the row both current and selected, as it is for a user; both states
        // are checked after the removal.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(first).center());
        ASSERT_EQ(list->currentItem(), first);
        boxes.Script(ui::IDYES);
        uit::Click(d, IDC_MS_DELETE);
        ASSERT_EQ(list->topLevelItemCount(), 1);
        EXPECT_NE(Utf(list->topLevelItem(0)->text(1)), removed);
        // Qt's views by themselves move the current row to a neighbour when it is removed, so the
        // dialog has to clear it.
        EXPECT_EQ(list->currentItem(), nullptr) << "the entry left became current by the removal";
        EXPECT_TRUE(list->selectedItems().isEmpty()) << "the entry left was highlighted by the removal";
        // No answer is scripted for a second question; the number of boxes shown must stay the
        // same.
        const std::size_t asked = boxes.calls.size();
        uit::Click(d, IDC_MS_DELETE);
        EXPECT_EQ(boxes.calls.size(), asked) << "a second \"Удалить\" asked to remove the entry left";
        EXPECT_EQ(list->topLevelItemCount(), 1);
        uit::Click(d, ui::IDOK);
    });
    EXPECT_TRUE(Run(shell::cmd::kExportList));
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
    // The removal reached the charts too: one of the two is left, not just one row in the dialog.
    EXPECT_EQ(context->Control().ExportCharts().size(), 1u);
}

TEST_F(AssembledMetaStock, AChartsExportPageSetsItsSymbolAndEnablesItsExport)
{
    Start(std::make_shared<RecordingKit>());
    // The chart window as the chart menu opens it; its "Экспорт..." command opens the page.
    auto* doc = dynamic_cast<chartwindows::CChartDoc*>(app->ShowChart(kKedr));
    // The cast gives null both for a window that did not open and for one of another type.
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->OnCmdMsg(chartwindows::ID_CHART_EXPORT));
    charts::CChartData& chart = *doc->GetChart();
    settings::CConfigFrame* frame = settings::CConfigSettings::FindSettingsFrame();
    ASSERT_NE(frame, nullptr);
    ui::SettingsPage* page = frame->Panes()->Page();
    ASSERT_TRUE(page && page->FormId() == settings::page::kChartExport);
    // The symbol a new chart offers: the last 12 characters of its name, trimmed.
    EXPECT_EQ(Utf(page->Control<QLineEdit>(IDC_CHEXP_SYMBOL)->text()), "KDRE");
    // The offered symbol is already in the chart, although nothing has been applied yet.
    EXPECT_EQ(chart.GetMetaStockSymbol(), "KDRE");
    EXPECT_FALSE(page->Control<QCheckBox>(IDC_CHEXP_ENABLED)->isChecked());
    // Apply is available while the box is clear; only a ticked box asks for a symbol.
    EXPECT_TRUE(page->Control(IDC_CHEXP_APPLY)->isEnabled());

    // Set with an empty symbol: nothing to apply.
    uit::Click(*page, IDC_CHEXP_ENABLED);
    // Blanks count as no symbol, since the text is trimmed before it is judged.
    uit::Type(*page, IDC_CHEXP_SYMBOL, "   ");
    EXPECT_FALSE(page->Control(IDC_CHEXP_APPLY)->isEnabled());
    // Twelve characters at most, and never the list's separators.
    uit::Type(*page, IDC_CHEXP_SYMBOL, "AB:;CDEFGHIJKLMNOP");
    // The separators are taken out before the length is counted: the 16 letters left are cut to
    // 12. Cutting first would have left only ten.
    EXPECT_EQ(Utf(page->Control<QLineEdit>(IDC_CHEXP_SYMBOL)->text()), "ABCDEFGHIJKL");
    EXPECT_TRUE(page->Control(IDC_CHEXP_APPLY)->isEnabled());
    uit::Click(*page, IDC_CHEXP_APPLY);

    EXPECT_EQ(chart.GetMetaStockSymbol(), "ABCDEFGHIJKL");
    EXPECT_TRUE(chart.IsMetaStockExportEnabled());
    EXPECT_FALSE(chart.IsMetaStockExportActive()) << "enabled, not started";
    // The window saves ("MSSec", "MSDyn") and offers in its menu what the page set.
    EXPECT_EQ(doc->GetMetaStockSymbol(), "ABCDEFGHIJKL");
    EXPECT_TRUE(doc->GetMetaStockExport());
    const MetaStockExportEntry* entry = Config().FindExportItem(kKedr);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->symbol, "ABCDEFGHIJKL");
    // Apply sets the export up but does not start it, so the entry is listed with its mark clear.
    EXPECT_EQ(entry->exportOn, 0);

    // Clearing the box removes the export and its entry.
    uit::Click(*page, IDC_CHEXP_ENABLED);
    // Unlike the server box of the global page, this box has no effect until Apply is clicked.
    uit::Click(*page, IDC_CHEXP_APPLY);
    EXPECT_FALSE(chart.IsMetaStockExportEnabled());
    EXPECT_FALSE(doc->GetMetaStockExport());
    EXPECT_EQ(Config().FindExportItem(kKedr), nullptr);
}

// A chart's symbol longer than the twelve characters the page lets the
// trader type shows whole; switching the export on keeps it whole, never
// the cut symbol.
TEST_F(AssembledMetaStock, AChartsSymbolLongerThanItsEditShowsWholeAndIsNeverCut)
{
    Start(std::make_shared<RecordingKit>());
    auto* doc = dynamic_cast<chartwindows::CChartDoc*>(app->ShowChart(kKedr));
    ASSERT_NE(doc, nullptr);
    charts::CChartData& chart = *doc->GetChart();
    {
        // The chart's lock is held for the setter and given up with this block, before the command
        // below opens the page and uses the chart itself.
        std::lock_guard lock(chart.ChartLock());
        // Fourteen characters: cut to the twelve of the edit it would become "KEDRENERGO20".
        chart.SetMetaStockSymbol("KEDRENERGO2026");
    }
    ASSERT_TRUE(doc->OnCmdMsg(chartwindows::ID_CHART_EXPORT));
    ui::SettingsPage* page = settings::CConfigSettings::FindSettingsFrame()->Panes()->Page();
    ASSERT_TRUE(page && page->FormId() == settings::page::kChartExport);
    EXPECT_EQ(Utf(page->Control<QLineEdit>(IDC_CHEXP_SYMBOL)->text()), "KEDRENERGO2026");
    // Only the box is changed and nothing is typed, so Apply has to leave the symbol as it was.
    uit::Click(*page, IDC_CHEXP_ENABLED);
    uit::Click(*page, IDC_CHEXP_APPLY);
    EXPECT_TRUE(chart.IsMetaStockExportEnabled());
    EXPECT_EQ(chart.GetMetaStockSymbol(), "KEDRENERGO2026");
}

TEST_F(AssembledMetaStock, AChartWindowsTradesThatMetaStockCannotTakeAreWrittenToTheJournal)
{
    // An instrument whose price times 1000 does not fit 32 bits.
    const std::string gold = "TQBRGOLD        ";
    // Set before Start(), which calls it before the double takes the market over.
    editMarket = [](testing::MarketData& market) {
        // Only the securities block gets the new row. A price of 3000000 times 1000 is 3000000000,
        // above 2147483647, the largest signed 32-bit number.
        for (testing::ReferenceBlock& block : market.references)
            if (block.name == "securities")
                block.rows.push_back(cp1251::FromUtf8("TQBR^Акции^GOLD^Слиток^1^1^0^36000^67200^1^3000000"));
    };
    Start(std::make_shared<RecordingKit>());
    // The refusal is to come from the price, not from a feed that is off, so the feed has to be
    // running.
    if (!Config().IsMetaStockFeedRunning()) Config().SetMetaStockFeed(true);
    ASSERT_TRUE(Config().IsMetaStockFeedRunning());

    // The chart window as the chart menu opens it, its export enabled on its page and started by its command.
    auto* doc = dynamic_cast<chartwindows::CChartDoc*>(app->ShowChart(gold));
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->OnCmdMsg(chartwindows::ID_CHART_EXPORT));
    ui::SettingsPage* page = settings::CConfigSettings::FindSettingsFrame()->Panes()->Page();
    ASSERT_TRUE(page && page->FormId() == settings::page::kChartExport);
    uit::Click(*page, IDC_CHEXP_ENABLED);
    uit::Type(*page, IDC_CHEXP_SYMBOL, "GOLD");
    uit::Click(*page, IDC_CHEXP_APPLY);
    boxes.Script(ui::IDNO);  // the trades from now on
    // The page has only enabled the export; this command starts it, after the question answered
    // above.
    ASSERT_TRUE(doc->OnCmdMsg(chartwindows::ID_CHART_METASTOCK));
    ASSERT_TRUE(doc->GetChart()->IsMetaStockExportActive());

    // The double trades the instrument; each trade is refused with a journal line.
    const std::string line = W("Сделка не передана в MetaStock: значение вне допустимого диапазона ");
    const auto journalled = [&] {
        bool found = false;
        CTRowSet& rows = Store().GetJournal().GetRows();
        // The lock is held for one search only, so that between the polls the journal can take new
        // lines.
        std::lock_guard lock(rows.GetRowsLock());
        rows.ForEachRow([&](const CTRow& row) {
            for (int c = 0; c < row.GetColumnCount(); ++c)
                found = found || row.GetText(c).starts_with(line);
        });
        return found;
    };
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // Each poll makes more trades, since the chart exports only those from its start on.
            group->Tick(5);
            return journalled();
        },
        kWaitMs));
    // An empty list passes as well; what counts is that no trade went out under this symbol, not
    // even with a cut price.
    for (const auto& trade : Kit().Trades())
        EXPECT_NE(trade.first, "GOLD") << "nothing of it reached the kit";
}

TEST(MetaStockRules, ExportSymbolsRefuseTheListSeparatorsAndControlBytes)
{
    // The empty symbol passes this rule, so a caller that needs one has to check that itself.
    // Letters above the ASCII range are accepted. The two literals with \x01 and \x7f are split
    // because the B after them is a hexadecimal digit and would be read as part of the escape.
    const std::pair<std::string, bool> cases[] = {
        {"KDRE", true},
        {"RIZ5^F", true},
        {"", true},
        {"A:B", false},
        {"A;B", false},
        {"A\tB", false},
        {"A\x01"
         "B",
         false},
        {"A\x7f"
         "B",
         false},
        {W("Кедр"), true},
    };
    for (const auto& [text, ok] : cases)
        EXPECT_EQ(metastock::IsValidExportSymbol(text), ok) << text;
}

// A chart window opened on an instrument that exports already shares the
// chart model's export: opening it stops nothing and rewrites no symbol, its
// 33040 mark shows the export, and its close rule acts on it and writes the
// main window's export-stop mark.
TEST_F(AssembledMetaStock, AChartWindowOnAnExportingInstrumentSharesItsExportAndItsCloseRuleActsOnIt)
{
    Start(std::make_shared<RecordingKit>());
    std::optional<MetaStockContext> context = metaStock->Context();
    ASSERT_TRUE(context);
    // The third argument starts the export at once, before any window of the chart exists.
    ASSERT_TRUE(context->Control().AddMetaStockExport(kKedr, "KEDR", true, false));
    auto chart = Chart(kKedr);
    ASSERT_NE(chart, nullptr);
    ASSERT_TRUE(chart->IsMetaStockExportActive());
    ASSERT_TRUE(TradesReachTheKit("KEDR"));

    // The order matters: 0 leaves the export running, so the second round again opens a window on
    // an exporting instrument. 1 stops it and therefore comes last.
    for (const int closeAction : {0, 1}) {
        Config().WriteMain(&SMainSettings::chartCloseAction, closeAction);
        auto* doc = dynamic_cast<chartwindows::CChartDoc*>(app->ShowChart(kKedr));
        ASSERT_NE(doc, nullptr);
        // The same object, not an equal one: whatever the window does to the export happens to the
        // list's chart.
        ASSERT_EQ(doc->GetChart(), chart.get()) << "one model for the list and the window";
        EXPECT_TRUE(chart->IsMetaStockExportEnabled());
        EXPECT_TRUE(chart->IsMetaStockExportActive());
        EXPECT_EQ(chart->GetMetaStockSymbol(), "KEDR");
        EXPECT_TRUE(doc->IsMetaStockExporting());
        ui::CmdUI mark;
        mark.id = chartwindows::ID_CHART_METASTOCK;
        // The menu state is asked for directly; the call returns true when the document knows the
        // command and has filled in the mark.
        ASSERT_TRUE(doc->OnUpdateCmdUI(mark));
        EXPECT_TRUE(mark.enabled);
        EXPECT_EQ(mark.checked, std::optional<bool>(true));
        // Without this the trades recorded before the window opened would satisfy the next check.
        Kit().ClearTrades();
        ASSERT_TRUE(TradesReachTheKit("KEDR")) << "the window's opening stopped the export";

        doc->OnCloseDocument();
        // Lets the event loop deal with the closing before the result is read. The chart is still
        // held by the test, so its state can be checked without the window.
        QTest::qWait(50);
        const bool stopped = closeAction == 1;
        EXPECT_EQ(chart->IsMetaStockExportActive(), !stopped) << closeAction;
        // The main window's mark is to be set only when closing the window stopped the export.
        EXPECT_EQ(app->GetMainFrame()->GetFeedDecision(), stopped) << "the export-stop mark, " << closeAction;
        if (stopped) break;
    }
}

}  // namespace
}  // namespace kestra::metastockui
