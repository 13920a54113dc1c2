// A chart model in the running data store against both doubles: logged in to
// the trading-server double, its history downloaded by the real downloader
// from the archive-server double, today's bars built from the double's live
// trades; then a period change.
#include "platform/Cp1251.h"
#include "terminal/charts/model/ChartModelOpener.h"
#include "terminal/charts/model/ChartPeriods.h"
#include "terminal/charts/model/ChartTime.h"
#include "terminal/core/Config.h"
#include "terminal/core/NetNova.h"
#include "terminal/core/NetProfile.h"
#include "terminal/core/StrUtils.h"
#include "terminal/core/Time64.h"
#include "terminal/tables/CTableData.h"
#include "terminal/tables/EventJournal.h"
#include "terminal/tables/NetNovaStoreSession.h"
#include "testing/ArchiveFixture.h"
#include "testing/ArchiveServerDouble.h"
#include "testing/DemoArchive.h"
#include "testing/trading/TradingServer.h"
#include "tests/common/TestSupport.h"
#include "tests/terminal/charts/model/ChartTestSupport.h"
#include "tests/terminal/tables/DataStoreFakes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <numeric>
#include <optional>

namespace kestra::charts::test {
namespace {

using namespace std::chrono_literals;
using kestra::tables::NetNovaStoreSession;
using kestra::tables::test::FakeSettings;
using kestra::tables::test::Recorder;
using kestra::tables::test::WaitFor;
namespace fs = std::filesystem;
namespace fixture = kestra::testing;

constexpr int kOneMinuteNumber = 5;  // the downloader's period number of one-minute bars
// The finished chart holds these five archive days plus today, six in all, which is the count the
// test waits for.
constexpr int kArchiveDays = 5;
// The archive records of a day carry the numbers 1 to 60. The count has to divide by five, because
// after the period change the test expects exactly 60 / 5 = 12 bars a day.
constexpr int kBarsPerDay = 60;
const std::string kKey = "TQBRKDRE        ";  // board padded to 4, code to 12

using kestra::test::ScopedVariable;

// EXPECT and not ASSERT, since gtest's fatal assertions need a function returning void. After a
// failed load the test is marked failed but goes on with whatever the market then holds.
fixture::MarketData DemoMarket()
{
    fixture::MarketData market;
    std::string error;
    EXPECT_TRUE(fixture::LoadMarketData(kestra::test::SourceDir() / "testing/market/demo.market", &market, &error))
        << error;
    return market;
}

// One day of the chart as the test reads it.
struct DayView {
    std::time_t date = 0;
    std::size_t bars = 0;
    double volume = 0;
    // The highest trade number among the day's bars, or 0 for a day without bars.
    std::int64_t lastTrade = 0;
};

// Members are built in declaration order, and several depend on it: the folders come before the
// environment variables that point into them, the market before the archive written from it, and
// that archive before the server that serves it. The pointers stay null until SetUp fills them, so
// TearDown has to cope with a SetUp that stopped halfway.
struct ChartOnDoubles : ::testing::Test {
    // A zone set before any thread starts: every thread reads the same one.
    const bool zoneSet = (UseFixedZone(), true);
    kestra::test::TempDir temp, programFolder, archiveRoot;
    ScopedVariable runtimeDir{"XDG_RUNTIME_DIR", temp.path()};
    ScopedVariable tmpDir{"TMPDIR", temp.path()};
    // One market feeds both sides: the archive files are written from it, and the trading group
    // plays its live trades from it.
    const fixture::MarketData market = DemoMarket();
    // One-minute days of every demo instrument, the five before today.
    const std::vector<std::pair<std::string, std::string>> archived =
        fixture::WriteDemoArchive(archiveRoot.path(), market, kOneMinuteNumber, kArchiveDays, kBarsPerDay);
    fixture::ArchiveServerDouble archive{fixture::ArchiveServerOptions{archiveRoot.path(), true, 0, {}}};

    std::shared_ptr<fixture::TradingGroup> group;
    std::unique_ptr<fixture::TradingServer> server;
    FakeSettings settings;
    std::unique_ptr<CDataStorage> store;
    std::unique_ptr<CNetNova> session;
    std::unique_ptr<NetNovaStoreSession> bridge;
    // Shared, as the same recorder is the store's main window and the window handed to each opened
    // chart.
    std::shared_ptr<Recorder> window = std::make_shared<Recorder>();
    std::unique_ptr<StoreChartHistory> history;

    void SetUp() override
    {
        // The settings store writes the downloader's settings from the profile.
        const fs::path profile = programFolder.path() / "NetProfiles/e2e.netprof";
        fs::create_directories(profile.parent_path());
        // The archive address takes the port the double really listens on. The trading address
        // here does not matter to the session, which gets its own server list further down.
        kestra::test::WriteFile(
            profile, "[Network]\nServers=127.0.0.1:1\nServerArc=127.0.0.1:" + std::to_string(archive.Port()) + "\n");
        ConfigEnvironment env;
        env.programFolder = programFolder.path();
        env.loadRiskPlugin = false;
        CConfig config(env);
        SNetProfile loaded;
        // The loaded profile is not read again. The call is made for what it leaves in the program
        // folder, the same folder the store's archive setup is given below.
        ASSERT_TRUE(config.LoadNetProfile(profile, loaded));

        // An empty archive is caught here at once and not as a two-minute timeout while waiting
        // for the chart's days.
        ASSERT_FALSE(archived.empty());
        fixture::TradingGroupSettings users;
        // This name and password have to match those passed to SetUser below, or the login fails.
        users.users["trader"].password = "secret";
        users.parameters = fixture::DefaultSessionParameters();
        // Trading opens at midnight, so the live trades count whenever the test runs.
        users.parameters.emplace_back("TradeOpenTime", "0:00:00");
        group = std::make_shared<fixture::TradingGroup>(std::move(users), market);
        server = std::make_unique<fixture::TradingServer>(group);
        ASSERT_TRUE(server->Start());

        settings.refreshTime = 100;
        DataStoreSetup setup;
        setup.settings = &settings;
        setup.waitSlice = 5ms;
        setup.archive.programFolder = programFolder.path();
        // The downloader is run from the build tree, so its target has to be built before this
        // test runs.
        setup.archive.program = kestra::test::BinaryDir() / "zivozarivid/zivozarivid";
        store = std::make_unique<CDataStorage>(setup);
        store->SetMainWindow(window);
        // The store stands behind all three services: the session's commands and their journal
        // both end up in it, which is why Describe can read the journal from the store.
        SessionServices services;
        services.commands.store = store.get();
        services.commands.journal = store.get();
        services.store = store.get();
        SessionOptions options;
        // Every draw gives 0, so whatever the session picks at random is the same on each run.
        options.random = [] { return 0u; };
        options.timings.answer = 5000ms;
        // This id is static and outlives any one session. SetUp and TearDown both set it to the
        // same value, so a test neither inherits nor leaves behind another one.
        CNetNova::SetDbSessionId("");
        session = std::make_unique<CNetNova>(services, options);
        session->SetUser("trader", "secret");
        session->SetServerList({{"main", kServerGroupMain, {"127.0.0.1:" + std::to_string(server->Port())}}});
        // The session needed the store's address at construction, so the link back from store to
        // session is made afterwards, through this bridge.
        bridge = std::make_unique<NetNovaStoreSession>(*session);
        store->SetSession(bridge.get());
        history = std::make_unique<StoreChartHistory>(*store);

        session->SetCurrentPosition({0, 0});
        // The login has to succeed before polling is switched on and the worker starts. A failure
        // ends SetUp, gtest skips the test body and still runs TearDown.
        ASSERT_EQ(session->ConnectServer(-1, -1), kLoginOk);
        store->SetPollingActive(true);
        store->RequestFullReset();
        store->StartWorker();
        store->SetReadyNotice();
        store->WakeWorker();
        // The test opens its chart by instrument key and checks a title with the instrument's
        // name, so the reference data has to be in first.
        ASSERT_TRUE(WaitFor([&] { return store->IsReferenceLoaded(); }));
    }
    void TearDown() override
    {
        // Shutdown goes against the flow of data: no more trades, then no worker, and then the
        // store lets go of its session. The session is destroyed before the store, because its
        // services hold plain pointers into the store.
        if (group) group->StopTicking();
        if (store) {
            store->StopWorker();
            store->SetSession(nullptr);
        }
        if (session) session->Reset();
        session.reset();
        store.reset();
        CNetNova::SetDbSessionId("");
    }

    std::vector<DayView> Days(CChartData& chart)
    {
        // Plain numbers are copied out inside the callback, so the caller keeps no reference into
        // the chart's own days and can compare snapshots taken at different moments.
        return chart.WithDays([](CChartDays& days) {
            std::vector<DayView> out;
            for (const auto& d : days.Days()) {
                DayView v{d->date, d->display.Points().size(), 0, 0};
                for (const auto& bar : d->display.Points()) {
                    v.volume += bar.volume;
                    v.lastTrade = std::max(v.lastTrade, bar.lastTrade);
                }
                out.push_back(v);
            }
            return out;
        });
    }

    // The double's trades of the demo instrument: count, quantity and the last number.
    struct Trades {
        std::size_t count = 0;
        double quantity = 0;
        std::int64_t last = 0;
    };
    Trades DoubleTrades()
    {
        std::string lines;
        // Starting from 0 asks for the whole list of changes and not just the newest ones.
        group->WithMarket([&](fixture::Market& m) { return m.Charts().AppendChanges(kKey + "C", 0, &lines); });
        Trades t;
        std::size_t at = 0;
        while (at < lines.size()) {
            const std::size_t end = lines.find('\n', at);
            std::string line = lines.substr(at, end - at);
            at = end + 1;
            if (line.starts_with('#')) continue;         // a quote line
            // Fields are cut off the front one by one. A line such as 101.5^3^x^7 loses its price,
            // gives quantity 3, drops the third field and leaves 7 as the trade number.
            std::string quantity = CutToken(line, '^');  // the price first
            quantity = CutToken(line, '^');
            CutToken(line, '^');
            t.quantity += AtoF(quantity);
            t.last = std::max(t.last, AtoI64(CutToken(line, '^')));
            ++t.count;
        }
        return t;
    }
    // What the chart and the doubles hold, for a failure's message.
    std::string Describe(CChartData& chart)
    {
        // Each day prints as bars/last trade, so a complete one-minute archive day reads 60/60.
        // gtest evaluates the streamed message just on failure, so passing runs never pay for
        // this.
        std::string out = "chart days:";
        for (const DayView& d : Days(chart))
            out += " " + std::to_string(d.bars) + "/" + std::to_string(d.lastTrade);
        out += "; double's last trade " + std::to_string(DoubleTrades().last);
        out += "; archive jobs " + std::to_string(store->GetArchiveQueue().GetJobCount());
        out += "; archive requests " + std::to_string(archive.Requests().size());
        out += "; journal:";
        {
            CTRowSet& rows = store->GetJournal().GetRows();
            // The journal can still receive rows while the test reads it, so its lock is held for
            // the whole walk. The enclosing block releases it before the slower directory listing.
            std::lock_guard lock(rows.GetRowsLock());
            rows.ForEachRow([&](const CTRow& row) {
                for (int c = 0; c < rows.GetHeader().GetColumnCount(); ++c)
                    out += " " + row.GetText(c);
                out += " |";
            });
        }
        std::error_code ec;
        // With an error code the constructor does not throw when the folder is missing: it gives
        // the end iterator and the list stays empty.
        for (auto it = fs::recursive_directory_iterator(programFolder.path(), ec);
             it != fs::recursive_directory_iterator(); ++it)
            out += " " + it->path().string();
        out += "; commands:";
        for (const std::string& t : server->CommandTexts())
            if (!t.empty() && t[0] != 'x') out += " [" + t + "]";
        return out;
    }
    // The archive's lists of days asked for (one per downloader run).
    std::size_t DayListRequests() const
    {
        // One copy is taken and searched, so begin and end belong to the same list even if another
        // request arrives meanwhile.
        const auto seen = archive.Requests();
        return static_cast<std::size_t>(
            std::count_if(seen.begin(), seen.end(), [](const fixture::ArchiveRequestSeen& r) { return r.Kind == 3; }));
    }
    void WaitForArchiveJobs()
    {
        // A failed ASSERT here leaves this helper but not the calling test, which carries on with
        // its next line.
        ASSERT_TRUE(WaitFor([&] { return store->GetArchiveQueue().GetJobCount() == 0; }, 120s))
            << "the downloader did not end";
    }
};

TEST_F(ChartOnDoubles, ArchiveDaysAndLiveBarsWithoutDoublesThenAnotherPeriod)
{
    // These trades exist before the chart opens and the second fifty arrive while it is open.
    // Together they show that trades known at opening and trades coming later join without gaps or
    // repeats.
    for (int i = 0; i < 50; ++i)
        group->Tick();
    auto chart = OpenChartModel(*store, ChartServices{history.get(), nullptr, store.get()}, kKey, 1, window);
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(OpenChartModel(*store, ChartServices{history.get(), nullptr, store.get()}, kKey, 1, window), chart)
        << "one model per key";
    EXPECT_EQ(chart->GetChartTitle(), W("Кедр-Энерго - Акции (TQBR KDRE) - График (1 минута)"));

    const std::time_t today = *LocalMidnight(std::time(nullptr));
    // Before today's day exists this gives an empty view with last trade 0, so the waits below
    // keep polling.
    auto liveDay = [&](CChartData& c) {
        for (const DayView& d : Days(c))
            if (d.date == today) return d;
        return DayView{};
    };
    // Every archive day and every trade of the double so far.
    ASSERT_TRUE(WaitFor(
        [&] { return Days(*chart).size() == kArchiveDays + 1 && liveDay(*chart).lastTrade == DoubleTrades().last; },
        120s))
        << Describe(*chart);
    for (int i = 0; i < 50; ++i)
        group->Tick();
    ASSERT_TRUE(WaitFor([&] { return liveDay(*chart).lastTrade == DoubleTrades().last; }, 20s)) << Describe(*chart);
    // The requests are counted after the queue is empty, since a downloader still at work could
    // add another one later.
    WaitForArchiveJobs();
    // The opening ran the downloader once: the archive was asked for the
    // chart's days once.
    EXPECT_EQ(DayListRequests(), 1u) << Describe(*chart);

    const auto check = [&](std::size_t archiveBars) {
        const auto days = Days(*chart);
        ASSERT_EQ(days.size(), kArchiveDays + 1u);
        for (int i = 0; i < kArchiveDays; ++i) {
            EXPECT_EQ(days[i].bars, archiveBars) << "day " << i;
            EXPECT_EQ(days[i].lastTrade, kBarsPerDay) << "day " << i;  // records numbered 1..60, once each
        }
        // Today's volume is every trade of the double once: quantity times the lot of 10.
        const Trades trades = DoubleTrades();
        // Without this check a silent double would pass, as zero volume equals zero quantity times
        // ten.
        EXPECT_GT(trades.count, 0u);
        // Trades of 3 and 4 lots, for example, have to give a volume of 70. A trade lost or
        // counted twice changes the sum, which the last trade number alone would not reveal.
        EXPECT_DOUBLE_EQ(days.back().volume, trades.quantity * 10);
        EXPECT_EQ(days.back().date, today);
    };
    check(kBarsPerDay);
    std::vector<std::time_t> dates;
    // Kept from before the period change, to show that the rebuilt chart covers the same days.
    for (const DayView& d : Days(*chart))
        dates.push_back(d.date);

    chart->ChangePeriod(2);
    EXPECT_EQ(chart->GetChartTitle(), W("Кедр-Энерго - Акции (TQBR KDRE) - График (5 минут)"));
    WaitForArchiveJobs();
    EXPECT_EQ(DayListRequests(), 2u) << "the period change asks once";
    // The archive days now have 12 bars each, but their last trade is still 60, because a merged
    // bar keeps the highest number of its parts.
    check(kBarsPerDay / 5);
    std::vector<std::time_t> after;
    for (const DayView& d : Days(*chart))
        after.push_back(d.date);
    EXPECT_EQ(after, dates);
    // The five-minute bars start on the five-minute grid.
    chart->WithDays([](CChartDays& days) {
        // 300 seconds are five minutes. The remainder of the UTC time is enough here because the
        // fixed zone is a whole number of hours away from UTC.
        for (const auto& d : days.Days())
            for (const auto& bar : d->display.Points())
                EXPECT_EQ(bar.time % 300, 0);
    });
}

}  // namespace
}  // namespace kestra::charts::test
