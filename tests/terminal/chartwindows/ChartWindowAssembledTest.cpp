// The chart window in the terminal as main puts it together, logged in to
// the trading-server double, its history downloaded by the real downloader
// from the archive-server double: opened from the build-chart dialog, bars
// shown, live trades of the double followed, and back after a log-out and
// log-in.
#include <gtest/gtest.h>

#include <QTest>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "platform/Cp1251.h"
#include "platform/ui/Controls.h"
#include "platform/ui/testing/DialogScript.h"
#include "platform/ui/testing/FakeServices.h"
#include "terminal/charts/ChartPlot.h"
#include "terminal/charts/model/ChartData.h"
#include "terminal/charts/model/ChartTime.h"
#include "terminal/chartwindows/BuildChartDlg.h"
#include "terminal/chartwindows/ChartDoc.h"
#include "terminal/chartwindows/ChartView.h"
#include "terminal/chartwindows/ChartWindows.h"
#include "terminal/core/StrUtils.h"
#include "terminal/shell/AppCommandRules.h"
#include "terminal/shell/BrokerApp.h"
#include "terminal/shell/DefaultParts.h"
#include "terminal/shell/LoginFlow.h"
#include "terminal/shell/TerminalOrders.h"
#include "terminal/tablewindows/FilterDialogs.h"
#include "terminal/tablewindows/TableWindows.h"
#include "testing/ArchiveServerDouble.h"
#include "testing/DemoArchive.h"
#include "testing/trading/TradingConfig.h"
#include "testing/trading/TradingServer.h"
#include "tests/common/TestSupport.h"
#include "tests/terminal/shell/LoginReady.h"

namespace kestra::chartwindows {
namespace {

namespace fs = std::filesystem;
using charts::CChartData;
using charts::CChartDays;

constexpr int kWaitMs = 60000;
constexpr int kFiveMinuteNumber = 10;  // the downloader's period number of five-minute bars
constexpr int kArchiveDays = 5;
constexpr int kBarsPerDay = 12;
const std::string kKey = "TQBRKDRE        ";  // board padded to 4, code to 12
constexpr unsigned kFilterSecurities = 32797;

using kestra::test::ScopedVariable;

struct ChartWindowAssembled : ::testing::Test {
    test::TempDir dir, temp, archiveRoot;
    ScopedVariable runtimeDir{"XDG_RUNTIME_DIR", temp.path()};
    ScopedVariable tmpDir{"TMPDIR", temp.path()};
    fs::path before;
    ui::testing::FakeMessageBoxService boxes;
    ui::testing::FakeFileDialogService files;
    // The session's trading opening; empty: the server sends none (10:30).
    std::string openTime = "0:00:00";
    // The hour of the double's trades (-1: the clock's); read by the double's threads.
    std::atomic<int> tradeHour{-1};
    std::unique_ptr<testing::ArchiveServerDouble> archive;
    std::shared_ptr<testing::TradingGroup> group;
    std::unique_ptr<testing::TradingServer> server;
    std::unique_ptr<shell::CBrokerApp> app;
    std::unique_ptr<shell::CLoginFlow> login;
    std::unique_ptr<tablewindows::TableWindowOpener> tables;
    std::unique_ptr<ChartWindowOpener> charts;
    std::unique_ptr<shell::TerminalOrders> orders;

    void SetUp() override
    {
        before = fs::current_path();
        testing::TradingConfig config;
        std::string error;
        ASSERT_TRUE(testing::LoadTradingConfig(test::SourceDir() / "testing/market/demo-server.ini", &config, &error))
            << error;
        testing::MarketData market;
        ASSERT_TRUE(testing::LoadMarketData(config.market, &market, &error)) << error;
        // Five-minute days of every demo instrument, the five before today.
        ASSERT_FALSE(testing::WriteDemoArchive(archiveRoot.path(), market, kFiveMinuteNumber, kArchiveDays, kBarsPerDay)
                         .empty());
        archive = std::make_unique<testing::ArchiveServerDouble>(
            testing::ArchiveServerOptions{archiveRoot.path(), true, 0, {}});
        // Trading opens at midnight, so the live trades count whenever the test runs.
        if (!openTime.empty()) config.group.parameters.emplace_back("TradeOpenTime", openTime);
        config.hello.advertised.clear();
        group = std::make_shared<testing::TradingGroup>(config.group, std::move(market));
        group->SetClock([this] {
            testing::MarketTime t = testing::LocalMarketTime();
            if (const int hour = tradeHour.load(); hour >= 0) {
                t.hour = hour;
                t.minute = 0;
            }
            return t;
        });
        server = std::make_unique<testing::TradingServer>(group, config.hello);
        ASSERT_TRUE(server->Start());
        fs::create_directories(dir / "NetProfiles");
        test::WriteFile(dir / "NetProfiles/demo.netprof",
                        "[Network]\nServers=127.0.0.1:" + std::to_string(server->Port()) +
                            "\nServerArc=127.0.0.1:" + std::to_string(archive->Port()) + "\n");
        // The installed layout: the downloader in the program folder's "Archive".
        fs::create_directories(dir / "Archive");
        fs::create_symlink(test::BinaryDir() / "zivozarivid/zivozarivid", dir / "Archive/zivozarivid");
        fs::current_path(dir.path());

        shell::BrokerAppParts parts = shell::DefaultParts();
        tablewindows::InstallTableWindows(parts);
        InstallChartWindows(parts);
        parts.installCrashHandler = false;
        parts.messageBoxes = &boxes;
        parts.fileDialogs = &files;
        app = std::make_unique<shell::CBrokerApp>(std::move(parts));
        login = std::make_unique<shell::CLoginFlow>(*app);
        tables = std::make_unique<tablewindows::TableWindowOpener>(*app);
        orders = std::make_unique<shell::TerminalOrders>(*app);
        tables->SetRowOrders({&orders->Services(), &orders->Sender(), &orders->Window()});
        charts = std::make_unique<ChartWindowOpener>(*app);
        charts->SetRowOrders(tables->RowOrders());
        shell::WindowOpeners openers;
        openers.tables = tables.get();
        openers.orders = &orders->Forms();
        openers.charts = charts.get();
        app->SetWindowOpeners(openers);
        test::CommandLine line{"ruzore", "/user", "DEMO", "/password", "DEMO", "/netprofile", "demo", "/login"};
        ASSERT_TRUE(app->InitInstance(line.Argc(), line.Argv()));
        ASSERT_TRUE(WaitForData(0));
    }
    void TearDown() override
    {
        if (group) group->StopTicking();
        if (app) {
            if (app->GetMainFrame()) app->GetMainFrame()->close();
            app->ExitInstance();
            charts.reset();
            orders.reset();
            login.reset();
            app.reset();
        }
        fs::current_path(before);
    }

    // The login begun after the main window had acted on `before` data-ready notices.
    bool WaitForData(unsigned before)
    {
        return QTest::qWaitFor([&] { return kestra::test::LoggedInAndReady(*app, before); }, kWaitMs);
    }
    CChartDoc* Doc() const { return dynamic_cast<CChartDoc*>(app->FindChartDocument(kKey)); }

    // The double's last trade number of the instrument.
    std::int64_t DoubleLastTrade()
    {
        std::string lines;
        group->WithMarket([&](testing::Market& m) { return m.Charts().AppendChanges(kKey + "C", 0, &lines); });
        std::int64_t last = 0;
        std::size_t at = 0;
        while (at < lines.size()) {
            const std::size_t end = lines.find('\n', at);
            std::string line = lines.substr(at, end - at);
            at = end == std::string::npos ? lines.size() : end + 1;
            if (line.starts_with('#')) continue;  // a quote line
            for (int i = 0; i < 3; ++i)
                CutToken(line, '^');
            last = std::max(last, AtoI64(CutToken(line, '^')));
        }
        return last;
    }
    struct Shown {
        int days = 0;
        std::int64_t lastTrade = 0;
        double lastClose = 0;
    };
    static Shown Held(CChartData& chart)
    {
        return chart.WithDays([](CChartDays& d) {
            Shown s;
            s.days = d.GetDayCount();
            if (s.days > 0)
                for (const auto& bar : d.Days().back()->display.Points())
                    s.lastTrade = std::max(s.lastTrade, bar.lastTrade);
            s.lastClose = d.GetLastClose();
            return s;
        });
    }
    std::string Describe()
    {
        CChartDoc* doc = Doc();
        if (!doc || !doc->GetChart()) return "no chart";
        const Shown s = Held(*doc->GetChart());
        std::string out = "days " + std::to_string(s.days) + " last trade " + std::to_string(s.lastTrade) +
                          " double's " + std::to_string(DoubleLastTrade()) + "; archive requests " +
                          std::to_string(archive->Requests().size()) + "; files:";
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(dir.path(), ec); it != fs::recursive_directory_iterator(); ++it)
            out += " " + it->path().string();
        for (const char* log : {"Archive/msg.log", "Archive/net.log"})
            out += "\n" + std::string(log) + ": " + test::ReadFile(dir / log);
        return out;
    }
    // Steps the double until it has made a trade of the instrument.
    void TradeOnce()
    {
        const std::int64_t before = DoubleLastTrade();
        for (int i = 0; i < 1000 && DoubleLastTrade() == before; ++i)
            group->Tick();
        ASSERT_GT(DoubleLastTrade(), before);
    }
    // The instrument's chart window, open with its history and today's trades.
    void OpenChart()
    {
        TradeOnce();
        ASSERT_NE(app->ShowChart(kKey), nullptr);
        ASSERT_TRUE(WaitForChart()) << Describe();
        Doc()->GetView()->resize(800, 500);
    }
    // Every archive day and today's trades of the double so far are in the chart.
    bool WaitForChart()
    {
        return QTest::qWaitFor(
            [this] {
                CChartDoc* doc = Doc();
                if (!doc || !doc->GetChart()) return false;
                const Shown s = Held(*doc->GetChart());
                return s.days == kArchiveDays + 1 && s.lastTrade == DoubleLastTrade();
            },
            kWaitMs);
    }
};

TEST_F(ChartWindowAssembled, BuildChartDialogOpensTheChartWhichFollowsTradesAndComesBackAfterLogin)
{
    for (int i = 0; i < 30; ++i)
        group->Tick();
    ui::testing::DialogScript script;
    int listed = 0;
    script.OnDialog(CBuildChartDlg::kDialogId, [&](ui::Dialog& d) {
        auto* list = d.Control<ui::ListView>(CBuildChartDlg::kList);
        listed = list->RowCount();
        ui::testing::Type(d, CBuildChartDlg::kSearch, W("кедр"));
        EXPECT_GE(list->RowCount(), 1);
        EXPECT_EQ(list->Text(0, 0).rfind(W("Кедр-Энерго"), 0), 0u) << list->Text(0, 0);
        ui::testing::Type(d, CBuildChartDlg::kSearch, "no such instrument");
        EXPECT_EQ(list->RowCount(), 0);
        EXPECT_FALSE(d.Control<QWidget>(ui::IDOK)->isEnabled());
        ui::testing::Type(d, CBuildChartDlg::kSearch, W("кедр"));
        ui::testing::Click(d, ui::IDOK);
    });
    ASSERT_TRUE(app->GetMainFrame()->ExecuteCommand(shell::cmd::kChartStock));
    ASSERT_TRUE(script.Problems().empty()) << script.Problems().front();
    EXPECT_GT(listed, 1);
    ASSERT_NE(Doc(), nullptr) << "no chart window";
    EXPECT_EQ(Doc()->GetTitle(), W("Кедр-Энерго - Акции (TQBR KDRE) - График (5 минут)"));

    // History and live bars arrive; the window draws them.
    ASSERT_TRUE(WaitForChart()) << Describe();
    CChartView* view = Doc()->GetView();
    ASSERT_NE(view, nullptr);
    view->resize(800, 500);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            view->UpperArea()->SetModified(true);
            view->UpperArea()->repaint();
            return view->UpperArea()->LastRender().tools.size() > 0;
        },
        kWaitMs));
    // A tooltip per bar shown: five-minute bars of the visible day.
    EXPECT_GE(view->UpperArea()->LastRender().tools.size(), 1u);
    const double shownLast = view->UpperPlot()->Pane().PriceAxe().markerValue;
    EXPECT_TRUE(view->UpperPlot()->Pane().PriceAxe().markerShown);

    // Live trades move the chart and its last-price marker.
    for (int i = 0; i < 30; ++i)
        group->Tick();
    ASSERT_TRUE(WaitForChart());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const Shown s = Held(*Doc()->GetChart());
            return view->UpperPlot()->Pane().PriceAxe().markerValue == s.lastClose;
        },
        kWaitMs));
    (void)shownLast;

    // The zoom commands act on the upper pane's bottom time axis; the lower pane follows.
    charts::CRAxe& bottom = view->UpperPlot()->Pane().axes[3];
    const charts::CRAxe& lowerBottom = view->LowerPlot()->Pane().axes[3];
    ASSERT_TRUE(view->OnCmdMsg(ID_CHART_WHOLE));
    EXPECT_EQ(bottom.GetMin(), bottom.GetTotalMin());
    EXPECT_EQ(bottom.GetMax(), bottom.GetTotalMax());
    view->UpperArea()->repaint();  // the time axis maps onto the area's pixels again
    ASSERT_TRUE(view->OnCmdMsg(ID_CHART_ZOOM_IN));
    EXPECT_EQ(bottom.GetMax(), bottom.GetTotalMax()) << "at the end the right half stays";
    EXPECT_GT(bottom.GetMin(), bottom.GetTotalMin());
    EXPECT_EQ(lowerBottom.GetMin(), bottom.GetMin());
    EXPECT_EQ(lowerBottom.GetMax(), bottom.GetMax());
    ASSERT_TRUE(view->OnCmdMsg(ID_CHART_ZOOM_OUT));
    EXPECT_EQ(bottom.GetMax(), bottom.GetTotalMax());
    ASSERT_TRUE(view->OnCmdMsg(ID_CHART_TODAY));
    const double todayBegin = Doc()->GetChart()->WithDays(
        [](CChartDays& d) { return static_cast<double>(d.Days().back()->display.GetBeginTime()); });
    EXPECT_EQ(bottom.GetMin(), std::max(todayBegin, bottom.GetTotalMin()));

    // The indicator pane comes and goes with its command; the splitter bar lies between.
    EXPECT_EQ(view->LowerPlot()->height(), 0);
    ASSERT_TRUE(view->OnCmdMsg(ID_CHART_INDICATOR_PANE));
    EXPECT_EQ(Doc()->GetChart()->view.splitPos, 0.6);
    const charts::SplitterGeometry split = view->Splitter();
    EXPECT_EQ(view->UpperPlot()->height(), split.barTop);
    EXPECT_EQ(view->LowerPlot()->y(), split.barTop + 3);
    EXPECT_EQ(view->LowerPlot()->y() + view->LowerPlot()->height(), view->height());
    ASSERT_TRUE(view->OnCmdMsg(ID_CHART_INDICATOR_PANE));
    EXPECT_EQ(Doc()->GetChart()->view.splitPos, 1.0);
    EXPECT_EQ(view->UpperPlot()->height(), view->height());

    // One minute: the title follows and the history keeps to the period's seven days.
    Doc()->GetChart()->splitDays = 31;
    ASSERT_TRUE(view->OnCmdMsg(kPeriodCommands[1]));
    EXPECT_EQ(Doc()->GetTitle(), W("Кедр-Энерго - Акции (TQBR KDRE) - График (1 минута)"));
    EXPECT_EQ(Doc()->GetChart()->splitDays, 7);
    ASSERT_TRUE(view->OnCmdMsg(kPeriodCommands[2]));
    EXPECT_EQ(Doc()->GetChart()->GetPeriod(), 2);

    // Log out and in again: the saved layout opens the chart once more.
    const unsigned ready = kestra::test::DataReadyNotices(*app);
    app->Logout();
    ASSERT_FALSE(app->IsLoggedIn());
    ASSERT_TRUE(QTest::qWaitFor([&] { return Doc() == nullptr; }, kWaitMs)) << "the chart stayed open";
    app->CommandLine().m_bLogin = true;
    app->GetMainFrame()->ExecuteCommand(shell::ID_APP_START);
    ASSERT_TRUE(WaitForData(ready));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Doc() != nullptr; }, kWaitMs)) << "the chart did not come back";
    ASSERT_TRUE(WaitForChart()) << Describe();
    // The chart that came back follows the double's next trade.
    const std::int64_t beforeNext = DoubleLastTrade();
    for (int i = 0; i < 1000 && DoubleLastTrade() == beforeNext; ++i)
        group->Tick();
    ASSERT_GT(DoubleLastTrade(), beforeNext);
    ASSERT_TRUE(WaitForChart()) << Describe();

    // "Закрыть" closes the chart of a chart that does not export without a question.
    const std::size_t asked = boxes.calls.size();
    ASSERT_TRUE(Doc()->GetView()->OnCmdMsg(ID_CHART_CLOSE));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Doc() == nullptr; }, kWaitMs));
    EXPECT_EQ(boxes.calls.size(), asked);
}

// The session opens at 10:30 (the server sends no opening) and the double's
// trades are made at 9:00 until the test moves its clock past the opening.
// The server's instruments reload while the build-chart dialog is open and
// the one chosen is gone from them: no chart opens, and the user is told.
TEST_F(ChartWindowAssembled, BuildChartDialogOpensNoChartOfAnInstrumentGoneFromTheList)
{
    testing::TradingConfig config;
    testing::MarketData market;
    std::string error;
    ASSERT_TRUE(testing::LoadTradingConfig(test::SourceDir() / "testing/market/demo-server.ini", &config, &error));
    ASSERT_TRUE(testing::LoadMarketData(config.market, &market, &error)) << error;
    std::vector<std::string> withoutKedr;
    for (const auto& r : market.references)
        if (r.name == "securities")
            for (const std::string& row : r.rows)
                if (row.find("^KDRE^") == std::string::npos) withoutKedr.push_back(row);
    ui::testing::DialogScript script;
    script.OnDialog(CBuildChartDlg::kDialogId, [&](ui::Dialog& d) {
        ui::testing::Type(d, CBuildChartDlg::kSearch, W("кедр"));
        ASSERT_GE(d.Control<ui::ListView>(CBuildChartDlg::kList)->RowCount(), 1);
        ASSERT_TRUE(
            group->WithMarket([&](testing::Market& m) { return m.ReplaceReferenceRows("securities", withoutKedr); }));
        app->GetMainFrame()->ExecuteCommand(shell::cmd::kReconnect);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return app->IsLoggedIn() &&
                       app->DataStore()->RowCount("securities") == static_cast<int>(withoutKedr.size());
            },
            kWaitMs));
        ui::testing::Click(d, ui::IDOK);
    });
    ASSERT_TRUE(app->GetMainFrame()->ExecuteCommand(shell::cmd::kChartStock));
    ASSERT_TRUE(script.Problems().empty()) << script.Problems().front();
    EXPECT_EQ(Doc(), nullptr) << "no chart of an instrument the server no longer lists";
    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_EQ(boxes.calls[0].text, ChartWindowOpener::InstrumentGoneText(W("Кедр-Энерго")));
}

struct ChartBeforeTheOpening : ChartWindowAssembled {
    void SetUp() override
    {
        openTime.clear();
        tradeHour = 9;
        ChartWindowAssembled::SetUp();
    }
    // Days holding bars, and every day.
    std::pair<int, int> DaysHeld()
    {
        return Doc()->GetChart()->WithDays([](CChartDays& d) {
            int withBars = 0;
            for (const auto& day : d.Days())
                withBars += day->display.Points().empty() ? 0 : 1;
            return std::pair{withBars, d.GetDayCount()};
        });
    }
    // Where the chart's last day ends, and where the window's time axis does.
    double LastEnd()
    {
        return Doc()->GetChart()->WithDays([](CChartDays& d) { return static_cast<double>(d.GetLastTime()); });
    }
    double TimeAxisEnd() { return Doc()->GetView()->UpperPlot()->Pane().axes[3].GetTotalMax(); }
    // The bars the window draws, repainted at its size now.
    std::size_t BarsDrawn()
    {
        CChartView* view = Doc()->GetView();
        view->UpperArea()->SetModified(true);
        view->UpperArea()->repaint();
        return view->UpperArea()->LastRender().tools.size();
    }
};

TEST_F(ChartBeforeTheOpening, TheHistoryShowsBeforeTheOpeningAndTodaysBarsOnceTradingStarts)
{
    TradeOnce();  // a trade before the opening, sent to the chart when it subscribes
    ASSERT_NE(app->ShowChart(kKey), nullptr);
    ASSERT_NE(Doc(), nullptr);
    Doc()->GetView()->resize(800, 500);
    ASSERT_TRUE(QTest::qWaitFor([&] { return DaysHeld().first == kArchiveDays; }, kWaitMs)) << Describe();
    // One more while the chart is open; its block reaches the chart.
    const std::string token = Doc()->GetChart()->GetUpdateToken();
    TradeOnce();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Doc()->GetChart()->GetUpdateToken() != token; }, kWaitMs));
    EXPECT_EQ(DaysHeld(), std::pair(kArchiveDays, kArchiveDays)) << "no day without bars";
    const double historyEnd = LastEnd();
    EXPECT_TRUE(QTest::qWaitFor([&] { return BarsDrawn() > 0 && TimeAxisEnd() == historyEnd; }, kWaitMs))
        << "the history is not drawn: " << BarsDrawn() << " bars, the time axis ends at " << TimeAxisEnd()
        << " rather than " << historyEnd;

    // Trading opens: today's bars follow the history.
    tradeHour = 11;
    TradeOnce();
    ASSERT_TRUE(QTest::qWaitFor([&] { return DaysHeld().second == kArchiveDays + 1; }, kWaitMs)) << Describe();
    EXPECT_EQ(DaysHeld().first, kArchiveDays + 1);
    EXPECT_EQ(Held(*Doc()->GetChart()).lastTrade, DoubleLastTrade());
    EXPECT_GT(LastEnd(), historyEnd);
    EXPECT_TRUE(QTest::qWaitFor([&] { return BarsDrawn() > 0 && TimeAxisEnd() == LastEnd(); }, kWaitMs));
}

// "Перезагрузить актиный график": the model starts over at its next update,
// the server is asked to send the live table whole again, and the chart ends
// with its history and every bar of today, the earliest trades included.
TEST_F(ChartWindowAssembled, ReloadingTheActiveChartKeepsTodaysBarsAndItsHistory)
{
    for (int i = 0; i < 30; ++i)
        group->Tick();
    ASSERT_NE(app->ShowChart(kKey), nullptr);
    ASSERT_TRUE(WaitForChart()) << Describe();
    const auto firstToday = [this] {
        return Doc()->GetChart()->WithDays([](CChartDays& d) {
            std::int64_t first = 0;
            if (d.GetDayCount() > 0)
                for (const auto& bar : d.Days().back()->display.Points())
                    if (bar.firstTrade > 0 && (first == 0 || bar.firstTrade < first)) first = bar.firstTrade;
            return first;
        });
    };
    const std::int64_t first = firstToday();
    ASSERT_GT(first, 0);
    const auto refreshes = [this] {
        std::size_t n = 0;
        for (const std::string& text : server->CommandTexts())
            if (text == "z" + kKey + "C") ++n;
        return n;
    };
    const std::size_t before = refreshes();

    ASSERT_TRUE(Doc()->OnCmdMsg(ID_CHART_RELOAD));
    ASSERT_TRUE(QTest::qWaitFor([&] { return refreshes() > before; }, kWaitMs)) << "the server was not asked again";
    for (int i = 0; i < 5; ++i)
        group->Tick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Doc()->GetChart()->IsResetOnNextUpdate(); }, kWaitMs));
    ASSERT_TRUE(WaitForChart()) << Describe();
    EXPECT_EQ(firstToday(), first) << "today's earlier bars were lost";
}

TEST_F(ChartWindowAssembled, TheInstrumentsNameIsWrittenBehindTheUpperPaneOnly)
{
    OpenChart();
    if (HasFatalFailure()) return;
    EXPECT_EQ(Doc()->Panes().upper.bkgrText, W("Кедр-Энерго"));
    EXPECT_EQ(Doc()->Panes().lower.bkgrText, "");
}

// Whether a label reads as a time of day ("10:35").
bool IsTimeOfDay(const std::string& label)
{
    return label.size() == 5 && std::isdigit(static_cast<unsigned char>(label[0])) && label[2] == ':';
}

TEST_F(ChartWindowAssembled, DailyBarsShowNoTimesOfDayOnTheTimeAxisAndTheirMonthsOnTheSeparators)
{
    OpenChart();
    if (HasFatalFailure()) return;
    CChartView* view = Doc()->GetView();
    charts::CRAxeWnd* timeAxis = view->UpperPlot()->GetAxeWnd(3);
    const auto paint = [&] {
        view->UpperArea()->SetModified(true);
        view->UpperArea()->grab();
        timeAxis->grab();
    };
    paint();
    const int divisions = view->UpperPlot()->Pane().axes[3].GetDivisions();
    ASSERT_GT(divisions, 0);
    const std::vector<std::string> intraday = timeAxis->LastLabels();
    EXPECT_TRUE(std::any_of(intraday.begin(), intraday.end(), IsTimeOfDay)) << "five-minute bars show times";

    // "1 день": the time axis has no marks and no labels; the separators name months.
    ASSERT_TRUE(view->OnCmdMsg(kPeriodCommands[6]));
    ASSERT_TRUE(view->OnCmdMsg(ID_CHART_WHOLE));
    paint();
    EXPECT_EQ(view->UpperPlot()->Pane().axes[3].GetDivisions(), 0);
    EXPECT_TRUE(timeAxis->LastLabels().empty()) << timeAxis->LastLabels().front();
    for (const std::string& label : view->UpperArea()->LastRender().separatorLabels)
        EXPECT_TRUE(label.size() == 7 && label[2] == '.') << label << " is not a month";
    // The bars' tooltips give dates only.
    ASSERT_FALSE(view->UpperArea()->LastRender().tools.empty());
    for (const charts::ChartTooltipTool& tool : view->UpperArea()->LastRender().tools)
        EXPECT_EQ(tool.text.find(".."), std::string::npos) << tool.text;

    // Back to five minutes: the axis has its divisions and times again.
    ASSERT_TRUE(view->OnCmdMsg(kPeriodCommands[2]));
    paint();
    EXPECT_EQ(view->UpperPlot()->Pane().axes[3].GetDivisions(), divisions);
    const std::vector<std::string> again = timeAxis->LastLabels();
    EXPECT_TRUE(std::any_of(again.begin(), again.end(), IsTimeOfDay));
}

TEST_F(ChartWindowAssembled, TheOneMinuteTimeAxisNamesEachMinuteOnce)
{
    OpenChart();
    if (HasFatalFailure()) return;
    CChartView* view = Doc()->GetView();
    charts::CRAxeWnd* timeAxis = view->UpperPlot()->GetAxeWnd(3);
    // "1 минута", then zoomed in as far as the chart goes: a few minutes
    // over the whole width, fewer minutes than the axis has marks.
    ASSERT_TRUE(view->OnCmdMsg(kPeriodCommands[1]));
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(view->OnCmdMsg(ID_CHART_ZOOM_IN));
    view->UpperArea()->SetModified(true);
    view->UpperArea()->grab();
    timeAxis->grab();
    const std::vector<std::string> labels = timeAxis->LastLabels();
    ASSERT_GE(std::count_if(labels.begin(), labels.end(), IsTimeOfDay), 1) << ::testing::PrintToString(labels);
    const std::set<std::string> distinct(labels.begin(), labels.end());
    EXPECT_EQ(distinct.size(), labels.size()) << ::testing::PrintToString(labels);
}

TEST_F(ChartWindowAssembled, TheLineToolsSwitchTheBarTooltipsOffAndThePointerBackOn)
{
    OpenChart();
    if (HasFatalFailure()) return;
    CChartView* view = Doc()->GetView();
    charts::CChartArea* area = view->UpperArea();
    area->SetModified(true);
    area->grab();
    ASSERT_FALSE(area->LastRender().tools.empty());
    const charts::ChartTooltipTool bar = area->LastRender().tools.back();
    const int x = (bar.left + bar.right) / 2;
    EXPECT_EQ(area->ShownToolTipAt(x), bar.text);
    ASSERT_TRUE(view->OnCmdMsg(ID_CHART_LINES));
    EXPECT_EQ(area->GetTool(), 3);
    EXPECT_EQ(area->ShownToolTipAt(x), "");
    ASSERT_TRUE(view->OnCmdMsg(ID_CHART_POINTER));
    EXPECT_EQ(area->ShownToolTipAt(x), bar.text);
}

TEST_F(ChartWindowAssembled, TheInstrumentFilterClosesTheChartsOfInstrumentsThatLeftIt)
{
    const std::string vlzv = "TQBRVLZV        ";
    ASSERT_NE(app->ShowChart(kKey), nullptr);
    ASSERT_NE(app->ShowChart(vlzv), nullptr);
    // The open chart is activated rather than opened twice.
    EXPECT_EQ(app->ShowChart(kKey), Doc());

    const std::set<std::string> kept{W("Кедр-Энерго"), W("Алмазный край")};
    ui::testing::DialogScript script;
    script.OnDialog(tablewindows::CDlgSecuritiesFilter::kDialogId, [&](ui::Dialog& d) {
        auto* chosen = d.Control<ui::ListView>(tablewindows::CDlgSecuritiesFilter::kInstrumentsChosen);
        std::vector<int> leave;
        for (int r = 0; r < chosen->RowCount(); ++r)
            if (!kept.contains(chosen->Text(r, 0))) leave.push_back(r);
        chosen->SelectRows(leave);
        ui::testing::Click(d, tablewindows::CDlgSecuritiesFilter::kGiveUpInstruments);
        ui::testing::Click(d, ui::IDOK);
    });
    EXPECT_TRUE(app->GetMainFrame()->ExecuteCommand(kFilterSecurities));
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
    EXPECT_TRUE(QTest::qWaitFor([&] { return app->FindChartDocument(vlzv) == nullptr; }, kWaitMs));
    EXPECT_NE(Doc(), nullptr);
}

}  // namespace
}  // namespace kestra::chartwindows
