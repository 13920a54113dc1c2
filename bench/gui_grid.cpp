// The table grid's model over a 100,000-row table: the cells of one full
// screen read through the model, and a full repaint of the grid widget
// (offscreen), each while another thread merges 250-line blocks into the
// table under its rows lock.
#include <benchmark/benchmark.h>

#include "bench/GuiBenchMain.h"
#include "platform/ui/GridModel.h"
#include "platform/ui/GridView.h"
#include "platform/ui/testing/FakeGridSource.h"
#include <QAbstractItemModel>
#include <QApplication>
#include <QScrollBar>
#include <atomic>
#include <cstdlib>
#include <thread>

namespace {

using kestra::ui::GridColumnInfo;
using kestra::ui::GridModel;
using kestra::ui::testing::FakeGridSource;

constexpr int kRows = 100000;
constexpr int kColumns = 20;
constexpr int kScreenRows = 45;
constexpr int kBlock = 250;

// Joins prefix, number and suffix: Cat("", 19, ".25") gives "19.25". The suffix is empty unless
// given.
std::string Cat(std::string_view a, int n, std::string_view b = {})
{
    std::string s(a);
    s += std::to_string(n);
    s += b;
    return s;
}

std::unique_ptr<FakeGridSource> MakeSource()
{
    std::vector<GridColumnInfo> columns;
    for (int c = 0; c < kColumns; ++c)
        columns.push_back({Cat("C", c), Cat("Column ", c), c % 6, c == 3, c == 0 ? 1 : 0});
    std::vector<std::vector<std::string>> rows(kRows);
    // Column 0 holds a distinct key per row, the others a number made from both indexes: row 2,
    // column 5 is 2 * 7 + 5, so "19.25".
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c)
            rows[static_cast<std::size_t>(r)].push_back(c == 0 ? Cat("SEC", r) : Cat("", r * 7 + c, ".25"));
    return std::make_unique<FakeGridSource>(std::move(columns), std::move(rows));
}

// Merges a block of 250 lines about every millisecond until stopped.
class Merger {
public:
    // The thread starts while the members are being initialised, so stop_ must stay declared
    // before thread_. The source is held by reference and must outlive this object.
    explicit Merger(FakeGridSource& source)
        : thread_([this, &source] {
              const std::string up = "2", down = "-1";
              int base = 0, tick = 0;
              while (!stop_) {
                  source.Mutate([&](auto& rows) {
                      for (int i = 0; i < kBlock; ++i) {
                          auto& row = rows[static_cast<std::size_t>((base + i) % kRows)];
                          row[1] = Cat("", tick + i, ".50");
                          row[3] = (tick + i) % 2 ? down : up;
                      }
                  });
                  // Steps seven blocks (1,750 rows) on, so successive merges land far apart. As 7
                  // shares no factor with the table's 400 blocks, all of them are visited before
                  // one repeats.
                  base = (base + kBlock * 7) % kRows;
                  ++tick;
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
          })
    {
    }
    ~Merger()
    {
        // The flag must be set before the join, or the loop would never end. The join can wait out
        // a merge and its sleep.
        stop_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

void BM_GridDataFullScreen(benchmark::State& state)
{
    auto source = MakeSource();
    GridModel model(*source);
    // Declared after the source and the model, so it is destroyed first and its thread has ended
    // before they go.
    Merger merger(*source);
    // One array serves every cell, each multiData call getting all five roles at once and
    // overwriting the previous cell's values.
    QModelRoleData roles[] = {QModelRoleData(Qt::DisplayRole), QModelRoleData(Qt::TextAlignmentRole),
                              QModelRoleData(Qt::ForegroundRole), QModelRoleData(Qt::BackgroundRole),
                              QModelRoleData(Qt::DecorationRole)};
    int top = 0;
    source->ResetLockStats();
    for (auto _ : state) {
        for (int r = top; r < top + kScreenRows; ++r)
            for (int c = 0; c < kColumns; ++c)
                model.multiData(model.index(r, c), roles);
        benchmark::DoNotOptimize(roles[0].data());
        // The modulus, 99,955, keeps top + 45 within the table. From 99,700 the next top is
        // 100,697 - 99,955 = 742, so later passes start on different rows.
        top = (top + 997) % (kRows - kScreenRows);
    }
    state.counters["cells_per_s"] =
        benchmark::Counter(double(state.iterations()) * kScreenRows * kColumns, benchmark::Counter::kIsRate);
    state.counters["screens_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["lock_us_per_screen"] =
        double(source->HeldFor().count()) / 1000.0 / double(std::max<std::int64_t>(1, state.iterations()));
}
// Wall time is what counts here: a wait for the rows lock uses no CPU time and would otherwise be
// missed.
BENCHMARK(BM_GridDataFullScreen)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_GridFullRepaint(benchmark::State& state)
{
    auto source = MakeSource();
    GridModel model(*source);
    kestra::ui::GridView view;
    view.SetGridModel(&model);
    view.resize(1600, 900);
    view.show();
    // Handles the events of the first show before the merges and the timing begin.
    QApplication::processEvents();
    Merger merger(*source);
    int top = 0;
    source->ResetLockStats();
    for (auto _ : state) {
        view.verticalScrollBar()->setValue(top);
        // repaint() paints before it returns, whereas update() would only queue a paint that falls
        // outside the iteration.
        view.viewport()->repaint();
        top = (top + 997) % (kRows - kScreenRows);
    }
    // At least 1, so the divisions below hold even if no iteration ran.
    double paints = double(std::max<std::int64_t>(1, state.iterations()));
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["lock_us_per_paint"] = double(source->HeldFor().count()) / 1000.0 / paints;
    state.counters["locks_per_paint"] = double(source->Locks()) / paints;
}
BENCHMARK(BM_GridFullRepaint)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return kestra::bench::RunGuiBenchmarks(argc, argv); }
