// The table grid over a real 100,000-row table: the cells of one full screen
// read through the model, and full repaints of the grid widget (offscreen)
// while scrolling, each while another thread merges 250-line blocks into the
// table under its rows lock and tells the grid. Reports the time the grid
// held the rows lock per screen and per paint.
#include <benchmark/benchmark.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QScrollBar>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>

#include "bench/GuiBenchMain.h"
#include "platform/Cp1251.h"
#include "platform/ui/GridModel.h"
#include "platform/ui/GridView.h"
#include "platform/ui/MessageSink.h"
#include "terminal/tables/CTRowSet.h"
#include "terminal/tables/CTRowSetView.h"
#include "terminal/tables/CTableProcess.h"
#include "terminal/tables/ValueKinds.h"
#include "terminal/tablewindows/TableGridSource.h"

namespace {

using namespace kestra::tables;
using kestra::tablewindows::TableGridSource;
using kestra::ui::GridModel;
using Clock = std::chrono::steady_clock;

constexpr int kRows = 100000;
constexpr int kColumns = 20;
constexpr int kScreenRows = 45;
constexpr int kBlock = 250;
constexpr int kLast = 2;  // the sort column, changed by every merge

std::string Cat(std::string_view a, long n, std::string_view b = {})
{
    std::string s(a);
    s += std::to_string(n);
    s += b;
    return s;
}

class Table : public CTableProcess {
public:
    Table()
    {
        SetTableName("SECURITIES");
        CTHeader& h = rows.GetHeader();
        static const int kinds[] = {kKindSecurity, kKindText, kKindPrice, kKindInteger, kKindAmount, kKindTwoDecimals};
        for (int c = 0; c < kColumns; ++c) {
            CTColumn* column = h.AddColumn(Cat("C", c), Cat(W("Колонка "), c), 12, kinds[c % 6], true, c == 0 ? 0 : -1);
            column->SetPosition(c);
            column->SetFlags(c == 5 ? 1 : 0);
        }
        rows.SetKeyedMode(true);
        rows.RebuildSortIndex({{kLast, 0}});
        std::vector<CTRowSet::NewRow> added;
        added.reserve(kRows);
        for (int r = 0; r < kRows; ++r) {
            auto row = std::make_unique<CTRow>(&rows);
            row->SetDecimals(2);
            for (int c = 0; c < kColumns; ++c)
                row->SetText(c, c == 0   ? Cat("SEC", r)
                                : c == 1 ? Cat(W("Бумага "), r)
                                         : Cat("", (r * 7L + c) % 100000));
            added.push_back({{}, std::move(row)});
        }
        rows.AddRows(std::move(added));
    }
    CTRowSet* GetRowSet() const override { return &rows; }
    mutable CTRowSet rows;
};

// The table's source with the grid's holds of the rows lock timed.
class TimedSource : public TableGridSource {
public:
    using TableGridSource::TableGridSource;
    void LockRows() override
    {
        const auto asked = Clock::now();
        TableGridSource::LockRows();
        lockedAt_ = Clock::now();
        waitNs += std::chrono::duration_cast<std::chrono::nanoseconds>(lockedAt_ - asked).count();
    }
    void UnlockRows() override
    {
        const long long held = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - lockedAt_).count();
        heldNs += held;
        maxNs = std::max(maxNs, held);
        ++locks;
        TableGridSource::UnlockRows();
    }
    void Reset() { heldNs = maxNs = locks = waitNs = 0; }
    long long heldNs = 0, maxNs = 0, locks = 0, waitNs = 0;

private:
    Clock::time_point lockedAt_;
};

// Merges a block of 250 changed lines about every millisecond until stopped:
// takes the lock, changes the rows (which moves them in the sort order and
// highlights them), releases it and tells the table's windows.
class Merger {
public:
    explicit Merger(Table& table)
        : thread_([this, &table] {
              long tick = 0;
              int base = 0;
              while (!stop_) {
                  {
                      std::lock_guard lock(table.GetRowsLock());
                      const auto start = Clock::now();
                      for (int i = 0; i < kBlock; ++i) {
                          const int index = (base + i * 397) % kRows;
                          CTRow* row = table.rows.GetRow(index);
                          row->SetText(kLast, Cat("", (tick * 31 + i * 7919) % 100000));
                          row->SetText(5, (tick + i) % 2 ? "-12" : "7");
                          row->SetForeHighlight(255);
                          table.rows.UpdateRowKeys(index);
                      }
                      heldNs += std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
                  }
                  table.NotifyViews(CTableProcess::kRowsChanged);
                  base = (base + kBlock) % kRows;
                  ++tick;
                  ++blocks;
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
          })
    {
    }
    ~Merger()
    {
        stop_ = true;
        thread_.join();
    }
    std::atomic<long> blocks{0};
    std::atomic<long long> heldNs{0};
    double HoldUs() const { return double(heldNs.load()) / 1000.0 / double(std::max(1L, blocks.load())); }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The grid of a table window as the window builds it: source, model, widget,
// and a refresh on every notice of the table.
struct Grid {
    Table table;
    CTRowSetView view{&table.rows};
    TimedSource source{table, view};
    GridModel model{source};
    kestra::ui::GridView widget;
    kestra::ui::MessageSink sink;
    long refreshes = 0;
    std::shared_ptr<kestra::platform::MessageTarget> target = sink.Target();

    Grid()
    {
        widget.SetGridModel(&model);
        sink.On(table.GetMessage(), [this](auto&) {
            ++refreshes;
            model.Refresh();
        });
        table.Subscribe(target);
    }
    ~Grid() { table.Unsubscribe(target); }
};

// Reads a full screen cell by cell (one lock per cell, as data() outside a
// paint does), or as one frame (one lock per screen, as a paint does).
void DataFullScreen(benchmark::State& state, bool frame)
{
    Grid grid;
    GridModel& model = grid.model;
    Merger merger(grid.table);
    QModelRoleData roles[] = {QModelRoleData(Qt::DisplayRole), QModelRoleData(Qt::TextAlignmentRole),
                              QModelRoleData(Qt::ForegroundRole), QModelRoleData(Qt::BackgroundRole),
                              QModelRoleData(Qt::DecorationRole)};
    int top = 0;
    grid.source.Reset();
    for (auto _ : state) {
        if (frame) model.BeginFrame(top, top + kScreenRows - 1, 0, kColumns - 1);
        for (int r = top; r < top + kScreenRows; ++r)
            for (int c = 0; c < kColumns; ++c)
                model.multiData(model.index(r, c), roles);
        model.EndFrame();
        benchmark::DoNotOptimize(roles[0].data());
        top = (top + 997) % (kRows - kScreenRows);
    }
    const double screens = double(std::max<std::int64_t>(1, state.iterations()));
    state.counters["screens_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["lock_us_per_screen"] = double(grid.source.heldNs) / 1000.0 / screens;
    state.counters["max_hold_us"] = double(grid.source.maxNs) / 1000.0;
    state.counters["merges"] = double(merger.blocks.load());
    state.counters["merge_hold_us"] = merger.HoldUs();
    state.counters["wait_us_per_screen"] = double(grid.source.waitNs) / 1000.0 / screens;
}
void BM_TableGridDataFullScreen(benchmark::State& state) { DataFullScreen(state, false); }
void BM_TableGridFrameFullScreen(benchmark::State& state) { DataFullScreen(state, true); }
BENCHMARK(BM_TableGridDataFullScreen)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_TableGridFrameFullScreen)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_TableGridScrollRepaint(benchmark::State& state)
{
    Grid grid;
    grid.widget.resize(1600, 900);
    grid.widget.show();
    QApplication::processEvents();
    Merger merger(grid.table);
    int top = 0;
    grid.source.Reset();
    grid.refreshes = 0;
    for (auto _ : state) {
        // Handle the notices that arrived, then scroll and paint the screen.
        QCoreApplication::sendPostedEvents(&grid.sink);
        grid.widget.verticalScrollBar()->setValue(top);
        grid.widget.viewport()->repaint();
        top = (top + 997) % (kRows - kScreenRows);
    }
    const double paints = double(std::max<std::int64_t>(1, state.iterations()));
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["fps_limit"] = 60;  // the least a full repaint under merges may run at
    state.counters["lock_us_per_paint"] = double(grid.source.heldNs) / 1000.0 / paints;
    state.counters["locks_per_paint"] = double(grid.source.locks) / paints;
    state.counters["refreshes_per_paint"] = double(grid.refreshes) / paints;
    state.counters["max_hold_us"] = double(grid.source.maxNs) / 1000.0;
    state.counters["wait_us_per_paint"] = double(grid.source.waitNs) / 1000.0 / paints;
    state.counters["merges"] = double(merger.blocks.load());
    state.counters["merge_hold_us"] = merger.HoldUs();
}
BENCHMARK(BM_TableGridScrollRepaint)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return kestra::bench::RunGuiBenchmarks(argc, argv); }
