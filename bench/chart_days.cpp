// Building a chart of 250 days of one-minute bars from their day files, the
// way the data store hands them over (each file read whole, then parsed into
// the chart's days), against only reading the same files; and rebuilding the
// chart at five minutes.
#include "terminal/charts/model/ChartData.h"
#include "terminal/core/AtomicFile.h"
#include "testing/ArchiveFixture.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace kestra;

constexpr int kDays = 250;
constexpr int kBarsPerDay = 540;  // 10:00 to 19:00
constexpr std::int32_t kFirstDay = 20230101;

// The day files on disk and their total size, shared by the benchmarks and removed when the
// program exits.
struct Fixture {
    Fixture()
    {
        // The process id in the name keeps two runs at the same time out of each other's files.
        root = fs::temp_directory_path() / ("kestra-bench-chart-" + std::to_string(::getpid()));
        folder = testing::DayFolder(root, "ALL_TRADES", "TQBR", "SBER", 5);
        ids = testing::WriteDays(folder, 5, kFirstDay, kDays, kBarsPerDay);
        for (const auto id : ids)
            bytes += static_cast<std::int64_t>(fs::file_size(folder / std::to_string(id)));
    }
    ~Fixture() { fs::remove_all(root); }

    fs::path root, folder;
    std::vector<std::int32_t> ids;
    std::int64_t bytes = 0;
};

// Writes the files at the first call, so a run whose filter picks none of these benchmarks writes
// nothing. Callers ask for it before their timed loop.
Fixture& Days()
{
    static Fixture fixture;
    return fixture;
}

// Each iteration counts as the full size of the files, also in the rebuild, which reads none; so
// the three rates can be compared directly.
void Report(benchmark::State& state, const Fixture& days)
{
    state.SetBytesProcessed(state.iterations() * days.bytes);
    state.counters["days"] = static_cast<double>(days.ids.size());
}

std::shared_ptr<charts::CChartData> OneMinuteChart()
{
    auto chart = std::make_shared<charts::CChartData>(charts::ChartServices{}, charts::ChartSessionRules{});
    chart->BindSecurity("SBER", nullptr, charts::ChartSource::Other);
    chart->SetPeriod(1, true);
    return chart;
}

// The baseline: what the chart build takes beyond this is parsing and building.
void BM_ReadDayFiles(benchmark::State& state)
{
    Fixture& days = Days();
    for (auto _ : state) {
        for (const auto id : days.ids) {
            const auto bytes = ReadWholeFile(days.folder / std::to_string(id));
            benchmark::DoNotOptimize(bytes->data());
        }
    }
    Report(state, days);
}
BENCHMARK(BM_ReadDayFiles)->Unit(benchmark::kMillisecond);

// The chart is made and destroyed inside the loop, so both are part of the measured time.
void BM_BuildOneMinuteChartFromDayFiles(benchmark::State& state)
{
    Fixture& days = Days();
    for (auto _ : state) {
        auto chart = OneMinuteChart();
        for (const auto id : days.ids) {
            const auto bytes = ReadWholeFile(days.folder / std::to_string(id));
            chart->AddArchiveData(*bytes, false);
        }
        // One notice after all 250 files, not one for each.
        chart->NotifyViews();  // as the data store does after a batch
        benchmark::DoNotOptimize(chart->WithDays([](charts::CChartDays& d) { return d.GetBarCount(); }));
    }
    Report(state, days);
}
BENCHMARK(BM_BuildOneMinuteChartFromDayFiles)->Unit(benchmark::kMillisecond);

// The chart is filled once, outside the measured time; the loop times SetPeriod alone.
void BM_RebuildAtFiveMinutes(benchmark::State& state)
{
    Fixture& days = Days();
    auto chart = OneMinuteChart();
    for (const auto id : days.ids)
        chart->AddArchiveData(*ReadWholeFile(days.folder / std::to_string(id)), false);
    int period = 1;
    for (auto _ : state) {
        // Alternates 2, 1, 2, 1 so that each call brings a different period from the one set; the
        // reported time is the mean of both directions.
        period = period == 1 ? 2 : 1;
        chart->SetPeriod(period, true);
    }
    Report(state, days);
}
BENCHMARK(BM_RebuildAtFiveMinutes)->Unit(benchmark::kMillisecond);

}  // namespace
