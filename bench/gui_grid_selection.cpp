// What a selection costs the UI thread: a 100,000-row table sorted on a
// column whose values change 500 times a second (50 rows every 100 ms, each
// followed by the table's notice), shown in its grid with the whole sort
// column selected (a click on its heading), beside the same table with one
// cell selected (a click on a cell). Each iteration runs the event loop for a
// second and reports the UI thread's CPU share and the event loop's longest
// hold: the longest a 5 ms probe timer waited past its time.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <memory>
#include <thread>

#include "bench/GuiBenchMain.h"
#include "platform/Cp1251.h"
#include "platform/ui/GridView.h"
#include "terminal/tables/CTableData.h"
#include "terminal/tables/ValueKinds.h"
#include "terminal/tablewindows/TableGridBinding.h"

namespace {

using namespace kestra::tables;

constexpr int kRows = 100000;
constexpr int kColumns = 11;
constexpr int kSorted = 2;           // the sort column, changed by every merge
constexpr int kChangesPerTick = 50;  // 500 changes a second
constexpr int kTickMs = 100;
constexpr int kProbeMs = 5;

std::string Cat(std::string_view a, long n)
{
    std::string s(a);
    s += std::to_string(n);
    return s;
}

std::shared_ptr<CTableData> MakeTable()
{
    auto table = std::make_shared<CTableData>("SECURITIES");
    table->SetCaption(W("Финансовые инструменты"));
    CTRowSet& rows = *table->GetRowSet();
    CTHeader& h = rows.GetHeader();
    static const int kinds[] = {kKindSecurity, kKindText, kKindPrice, kKindInteger, kKindAmount, kKindTwoDecimals};
    for (int c = 0; c < kColumns; ++c) {
        CTColumn* column = h.AddColumn(Cat("C", c), Cat(W("Колонка "), c), 12, kinds[c % 6], true, c == 0 ? 0 : -1);
        column->SetPosition(c);
    }
    rows.SetKeyedMode(true);
    rows.RebuildSortIndex({{kSorted, 0}});
    std::vector<CTRowSet::NewRow> added;
    added.reserve(kRows);
    for (int r = 0; r < kRows; ++r) {
        auto row = std::make_unique<CTRow>(&rows);
        row->SetDecimals(2);
        for (int c = 0; c < kColumns; ++c)
            row->SetText(c, c == 0 ? Cat("SEC", r) : c == 1 ? Cat(W("Бумага "), r) : Cat("", (r * 7L + c) % 100000));
        added.push_back({{}, std::move(row)});
    }
    rows.AddRows(std::move(added));
    return table;
}

// Changes the sort column of 50 rows every 100 ms, which moves them in the
// sort order, and tells the table's windows.
class Ticker {
public:
    explicit Ticker(CTableData& table)
        : thread_([this, &table] {
              long tick = 0;
              CTRowSet& rows = *table.GetRowSet();
              while (!stop_) {
                  {
                      std::lock_guard lock(table.GetRowsLock());
                      for (int i = 0; i < kChangesPerTick; ++i) {
                          const int index = static_cast<int>((tick * 7919 + i * 397) % kRows);
                          CTRow* row = rows.GetRow(index);
                          row->SetText(kSorted, Cat("", (tick * 31 + i * 7919) % 100000));
                          row->SetForeHighlight(255);
                          rows.UpdateRowKeys(index);
                      }
                  }
                  table.NotifyViews(CTableProcess::kRowsChanged);
                  ++tick;
                  std::this_thread::sleep_for(std::chrono::milliseconds(kTickMs));
              }
          })
    {
    }
    ~Ticker()
    {
        stop_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

void Selected(benchmark::State& state, bool column)
{
    auto table = MakeTable();
    kestra::ui::GridView grid;
    kestra::tablewindows::TableGridBinding binding(*table, table->GetView(), grid);
    grid.resize(1600, 900);
    grid.show();
    QCoreApplication::processEvents();
    if (column)
        grid.selectColumn(kSorted);
    else
        grid.setCurrentIndex(binding.Model().index(10, kSorted));
    long notices = 0;
    binding.SetNoticeHandler([&notices](std::uintptr_t, std::intptr_t) { ++notices; });
    QCoreApplication::processEvents();
    Ticker ticker(*table);

    double cpuMs = 0, wallMs = 0, longestMs = 0;
    for (auto _ : state) {
        QEventLoop loop;
        QElapsedTimer clock;
        QTimer probe;
        probe.setTimerType(Qt::PreciseTimer);
        qint64 last = 0;
        double longest = 0;
        QObject::connect(&probe, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            longest = std::max(longest, double(now - last) / 1e6 - kProbeMs);
            last = now;
        });
        QTimer::singleShot(1000, &loop, &QEventLoop::quit);
        const double cpu0 = ThreadCpuMs();
        clock.start();
        probe.start(kProbeMs);
        loop.exec();
        probe.stop();
        wallMs += double(clock.nsecsElapsed()) / 1e6;
        cpuMs += ThreadCpuMs() - cpu0;
        longestMs = std::max(longestMs, longest);
        // A run that cannot keep up shows where it is.
        std::fprintf(stderr, "%s: %.0f ms of the UI thread in %.0f ms, longest hold %.1f ms, %ld notices\n",
                     column ? "column" : "one cell", cpuMs, wallMs, longestMs, notices);
    }
    state.counters["ui_cpu_pct"] = 100.0 * cpuMs / std::max(wallMs, 1.0);
    state.counters["longest_hold_ms"] = longestMs;
    state.counters["notices_per_s"] = 1000.0 * double(notices) / std::max(wallMs, 1.0);
}

void BM_GridOneCellSelectedSortedUnderLoad(benchmark::State& state) { Selected(state, false); }
void BM_GridColumnSelectedSortedUnderLoad(benchmark::State& state) { Selected(state, true); }
BENCHMARK(BM_GridOneCellSelectedSortedUnderLoad)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GridColumnSelectedSortedUnderLoad)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return kestra::bench::RunGuiBenchmarks(argc, argv); }
