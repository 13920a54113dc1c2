// The client end to end under a busy market: the trading-server double, on
// loopback, drives the session and the data store with 50 open tables whose
// rows change thousands of times a second. Reported: the rows the client
// merges per second, and the time from a change in the double's market to
// its row being merged (p50, p99, max), for the default refresh period and
// for polling as fast as answers come.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "terminal/core/NetNova.h"
#include "terminal/core/StrUtils.h"
#include "terminal/tables/CDataStorage.h"
#include "terminal/tables/CTableData.h"
#include "terminal/tables/NetNovaStoreSession.h"
#include "terminal/tables/TableUpdateHook.h"
#include "testing/trading/TradingServer.h"

using namespace std::chrono_literals;
using namespace kestra;
using namespace kestra::tables;
using namespace kestra::testing;

namespace {

// A run builds a market as text, starts the server double on it, logs a session in and waits until
// the store has fifty tables open before the market begins to tick. The store's worker then polls
// and merges in the background while the benchmark thread sleeps through a measuring window. Rows
// carry the time of their change in a stamp column; MergeProbe, handed to the store by Windows as
// its alert engine, subtracts that stamp from NowNs at merge time. The store, the session and the
// bridge between them hold plain pointers or references to one another, so every exit after their
// creation goes through one ordered cleanup.
constexpr int kTables = 50;
constexpr int kInstruments = 1000;
constexpr auto kWarmUp = 500ms;
constexpr auto kWindow = 3s;
const char* const kStamp = "ETC_STAMP";

using Clock = std::chrono::steady_clock;

// The steady clock does not jump when the system time is set, so the difference of two readings is
// an age. Its zero point is arbitrary: a reading means something only beside another one from the
// same clock.
std::int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// Instruments on one board, SECURITIES and 49 tables fed with every
// instrument row, each row stamped with the time of its change.
std::string MarketText()
{
    std::string m = "[reference boards]\ncolumns=etc_boardid^etc_boardname^etc_status^etc_marketid\nTQBR^B^N^1\n";
    m += "[reference securities]\ncolumns=etc_secboard^etc_boardname^etc_seccode^etc_shortname^etc_lotsize^"
         "etc_minstep^etc_decimals^opentime^closetime^facevalue^baseprice\n";
    // The four-digit codes run from I0000 to I0999, so no instrument repeats. The last field is a
    // base price taken from the index: 523 gives 50 + 23 = 73 before the point and 23 after it,
    // thus 73.23.
    for (int i = 0; i < kInstruments; ++i) {
        m += FormatStr("TQBR^B^I%04d^Instrument %d^10^0.01^2^100000^184000^1^%d.%02d\n", i, i, 50 + i % 500, i % 100);
    }
    // One column text serves SECURITIES and all the QUOTES tables. ETC_STAMP has to be part of it,
    // as MergeProbe looks the column up by name in whatever table was merged.
    const std::string columns =
        "column=ETC_SECBOARD^Board^4^120^1^T\ncolumn=ETC_SECCODE^Code^12^121^1^T\n"
        "column=ETC_BID^Bid^10^3^0^T\ncolumn=ETC_OFFER^Offer^10^3^0^T\ncolumn=ETC_LAST^Last^10^3^0^T\n"
        "column=ETC_VOLTODAY^Volume^12^1^0^T\ncolumn=ETC_NUMTRADES^Trades^8^1^0^T\n"
        "column=ETC_STAMP^Stamp^20^0^0^F\n";
    m += "[table SECURITIES]\ndescription=Securities\n" + columns;
    // Counting starts at 1 because SECURITIES is the first of the fifty. The names QUOTES01 to
    // QUOTES49 must match those BM_LoadSession opens.
    for (int t = 1; t < kTables; ++t) {
        m += FormatStr("[table QUOTES%02d]\ndescription=Quotes\nfeed=instruments\n", t) + columns;
    }
    return m;
}

// Sees every merge through the alert engine's hook, under the merged
// table's rows lock: counts the rows and how old each change is.
class MergeProbe final : public TableUpdateHook {
public:
    void OnTableUpdate(CTableProcess& table, const ChangedRows& rows) override
    {
        // The clock is read before the probe's own mutex is taken, so waiting for that mutex does
        // not make the changes look older.
        const std::int64_t now = NowNs();
        const CTRowSet& set = *table.GetRowSet();
        const int column = set.GetHeader().FindColumn(kStamp);
        std::lock_guard lock(m_mutex);
        if (!m_on) return;
        // Rows are counted before the stamp is looked for, so a table without the column still
        // adds to the merged total but gives no latency.
        m_rows += rows.size();
        if (column < 0) return;
        for (const ChangedRow& changed : rows) {
            const CTRow* row = set.GetRow(changed.index);
            const std::int64_t stamp = row ? kestra::AtoI64(row->GetText(column)) : 0;
            // A change made before the window opened is left out of the ages, though its row was
            // counted: with m_since 1000, a stamp of 900 adds a row and no latency. A row that is
            // not found gives 0 and drops out the same way.
            if (stamp >= m_since) m_latencies.push_back(now - stamp);
        }
    }
    bool HasEnabledRules(const CTableProcess&) const override { return false; }

    void Start()
    {
        // Merges arrive on another thread, so switching on, taking the start time and clearing the
        // old results happen as one step under the mutex.
        std::lock_guard lock(m_mutex);
        m_on = true;
        m_since = NowNs();
        m_rows = 0;
        m_latencies.clear();
    }
    // Rows merged and the ages of the stamped ones, since Start.
    std::pair<std::uint64_t, std::vector<std::int64_t>> Stop()
    {
        std::lock_guard lock(m_mutex);
        m_on = false;
        // The result is built while the lock is still held. The moved-from vector needs no care
        // here, since Start clears it before the next window.
        return {m_rows, std::move(m_latencies)};
    }

private:
    std::mutex m_mutex;
    bool m_on = false;
    std::int64_t m_since = 0;
    std::uint64_t m_rows = 0;
    std::vector<std::int64_t> m_latencies;
};

class Windows final : public StoreWindows {
public:
    explicit Windows(MergeProbe& probe) : m_probe(probe) {}
    void ShowNews(const std::string&, const std::string&) override {}
    void ShowExportError(const std::string&) override {}
    // The store gets a plain pointer to the probe, so the probe must outlive the store;
    // BM_LoadSession declares it earlier for that.
    TableUpdateHook* GetAlertEngine() const override { return &m_probe; }
    bool AlertsKeepWatchedTables() const override { return false; }

private:
    MergeProbe& m_probe;
};

class Settings final : public StoreSettings {
public:
    // The refresh period is the one setting that varies between runs; the other answers are fixed,
    // so they cannot account for a difference between two results.
    explicit Settings(unsigned refreshMs) : m_refresh(refreshMs) {}
    unsigned GetRefreshTime() const override { return m_refresh; }
    std::string GetClientFilterMode() const override { return {}; }
    bool HasRepoAccess() const override { return false; }
    void SetMarketsPresent(bool, bool) override {}
    std::vector<std::string> RestoreRowMarks(ISettingsRowSet&) override { return {}; }
    bool DecodeSecboard() const override { return false; }
    bool DecodeSeccode() const override { return false; }
    bool ShowAllUserMessages() const override { return false; }
    bool ReplaceCounterpartyBuySell() const override { return false; }
    bool AutoShowJournal() const override { return false; }
    SQuickFilterSettings GetQuickFilterSettings() const override { return {}; }
    bool RevertBids() const override { return false; }

private:
    unsigned m_refresh;
};

// Picks the value by rank and turns nanoseconds into milliseconds. With 200 values, p = 0.50 takes
// index 100, and p = 1.0 would give 200, which is capped to 199, the largest. An empty list gives
// 0. The vector is reordered in place, which does not disturb later calls on it.
double Percentile(std::vector<std::int64_t>& values, double p)
{
    if (values.empty()) return 0;
    const size_t k = std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())));
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(k), values.end());
    return static_cast<double>(values[k]) / 1e6;
}

// Args: instrument changes per tick, tick period (ms), continuous polling
// (0: "RefreshTime" 1000 ms in 100 ms slices; 1: a cycle every millisecond,
// each sending a poll while fewer than two are answered).
void BM_LoadSession(benchmark::State& state)
{
    const int changesPerTick = static_cast<int>(state.range(0));
    const auto tickPeriod = std::chrono::milliseconds(state.range(1));
    const bool continuous = state.range(2) != 0;

    MarketData market;
    std::string error;
    if (!ParseMarketData(MarketText(), &market, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    TradingGroupSettings group;
    group.users["trader"].password = "secret";
    group.parameters = DefaultSessionParameters();
    group.changesPerTick = changesPerTick;
    // The group and the market are moved into the shared object here, so from now on the market is
    // reached through WithMarket.
    auto trading = std::make_shared<TradingGroup>(std::move(group), std::move(market));
    trading->WithMarket([](Market& m) { m.SetStampColumn(kStamp); });
    TradingServer server(trading);
    if (!server.Start()) {
        state.SkipWithError("the double did not start");
        return;
    }

    MergeProbe probe;
    Windows windows(probe);
    Settings settings(continuous ? 100 : 1000);
    DataStoreSetup setup;
    setup.settings = &settings;
    setup.windows = &windows;
    setup.waitSlice = continuous ? 1ms : 100ms;
    auto store = std::make_unique<CDataStorage>(setup);
    SessionServices services;
    services.commands.store = store.get();
    services.commands.journal = store.get();
    services.store = store.get();
    SessionOptions options;
    options.startWorker = false;
    CNetNova::SetDbSessionId("");
    auto session = std::make_unique<CNetNova>(services, options);
    session->SetUser("trader", "secret");
    NetNovaStoreSession bridge(*session);
    store->SetSession(&bridge);

    // The order matters: changes stop first, then the worker that uses the session, then the store
    // lets go of the bridge, and the session is destroyed before the store because its services
    // point into the store.
    const auto cleanup = [&] {
        trading->StopTicking();
        store->StopWorker();
        store->SetSession(nullptr);
        session->Reset();
        session.reset();
        store.reset();
    };
    if (session->Login("127.0.0.1:" + std::to_string(server.Port())) != kLoginOk) {
        cleanup();
        state.SkipWithError("no login");
        return;
    }
    store->SetPollingActive(true);
    store->RequestFullReset();
    store->StartWorker();
    store->WakeWorker();
    // Both waits below share this one deadline: if the reference data takes 4 s, 6 s are left for
    // the tables. Running out in the first wait is not reported there; it shows in the table count
    // check.
    const auto until = Clock::now() + 10s;
    while (!store->IsReferenceLoaded() && Clock::now() < until)
        std::this_thread::sleep_for(1ms);
    // The windows open the other 49 tables.
    for (int t = 1; t < kTables; ++t) {
        auto table =
            store->AddTable(std::make_shared<CTableData>(FormatStr("QUOTES%02d", t), &store->GetTableServices()));
        table->SetRefreshFlag(1);
    }
    store->WakeWorker();
    while (store->GetServerList().size() < static_cast<size_t>(kTables) && Clock::now() < until) {
        std::this_thread::sleep_for(1ms);
    }
    if (store->GetServerList().size() < static_cast<size_t>(kTables)) {
        cleanup();
        state.SkipWithError("the tables did not open");
        return;
    }

    // Ticking starts once all tables are open, so the cost of opening them stays out of the
    // figures, and the warm-up lets the flow settle before the first window.
    trading->StartTicking(tickPeriod);
    std::this_thread::sleep_for(kWarmUp);
    for (auto _ : state) {
        // The server's command list covers the whole run, so polls are counted before and after
        // the window and subtracted. A poll is a command whose text is exactly "x".
        const auto textsBefore = server.CommandTexts();
        const auto pollsBefore = std::count(textsBefore.begin(), textsBefore.end(), "x");
        const std::uint64_t publishedBefore = trading->WithMarket([](Market& m) { return m.PublishedRows(); });
        const auto start = Clock::now();
        probe.Start();
        std::this_thread::sleep_for(kWindow);
        auto [rows, latencies] = probe.Stop();
        // Rates are divided by the time that really passed, since a sleep may last longer than
        // kWindow.
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const std::uint64_t published =
            trading->WithMarket([](Market& m) { return m.PublishedRows(); }) - publishedBefore;
        const auto texts = server.CommandTexts();
        const auto polls = std::count(texts.begin(), texts.end(), "x") - pollsBefore;
        state.SetIterationTime(seconds);
        state.counters["changed_rows_per_s"] = static_cast<double>(published) / seconds;
        state.counters["merged_rows_per_s"] = static_cast<double>(rows) / seconds;
        state.counters["polls_per_s"] = static_cast<double>(polls) / seconds;
        state.counters["p50_ms"] = Percentile(latencies, 0.50);
        state.counters["p99_ms"] = Percentile(latencies, 0.99);
        state.counters["max_ms"] = Percentile(latencies, 1.0);
    }
    cleanup();
}

}  // namespace

// One iteration is one window; a further one would overwrite the counters, which are assigned and
// not summed. Manual time makes the library report the seconds passed to SetIterationTime, without
// the bookkeeping around the window.
BENCHMARK(BM_LoadSession)
    ->ArgNames({"changes_per_tick", "tick_ms", "continuous"})
    ->Args({2, 1, 0})
    ->Args({2, 1, 1})
    ->Args({10, 1, 0})
    ->Args({10, 1, 1})
    ->Args({40, 1, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
