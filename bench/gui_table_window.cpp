// A table window over a real 100,000-row SECURITIES-like table: full repaints
// of one screen of the window (document, view, grid, the view's refresh on
// every notice: row count, hidden rows, title) while another thread merges
// 250-line blocks into the table and tells its windows, in frames per
// second, beside the same repaints of the grid alone (source, model, widget).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollBar>
#include <atomic>
#include <memory>
#include <thread>

#include "bench/GuiBenchMain.h"
#include "platform/Cp1251.h"
#include "platform/ui/GridView.h"
#include "terminal/tables/CTableData.h"
#include "terminal/tables/ValueKinds.h"
#include "terminal/tablewindows/BrokerDoc.h"
#include "terminal/tablewindows/BrokerView.h"
#include "terminal/tablewindows/TableGridBinding.h"

namespace {

using namespace kestra::tables;
using Clock = std::chrono::steady_clock;

constexpr int kRows = 100000;
constexpr int kColumns = 20;
constexpr int kScreenRows = 45;
constexpr int kBlock = 250;
constexpr int kLast = 2;  // the sort column, changed by every merge

std::string Cat(std::string_view a, long n)
{
    std::string s(a);
    s += std::to_string(n);
    return s;
}

// Builds the table on the calling thread without taking the rows lock, which holds only because no
// Merger runs on it yet. Both benchmarks call it ahead of their timed loop, so the build is not in
// the frame rate.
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
        column->SetFlags(c == 5 ? 1 : 0);
    }
    rows.SetKeyedMode(true);
    // The sort order on kLast is set up while the table is still empty, so the rows added below
    // come in under it.
    rows.RebuildSortIndex({{kLast, 0}});
    std::vector<CTRowSet::NewRow> added;
    added.reserve(kRows);
    for (int r = 0; r < kRows; ++r) {
        auto row = std::make_unique<CTRow>(&rows);
        row->SetDecimals(2);
        // The number cells differ from row to row within a column, since 7 shares no factor with
        // 100000: row 3 shows 23 in column 2, and row 14286 wraps round to 4.
        for (int c = 0; c < kColumns; ++c)
            row->SetText(c, c == 0 ? Cat("SEC", r) : c == 1 ? Cat(W("Бумага "), r) : Cat("", (r * 7L + c) % 100000));
        added.push_back({{}, std::move(row)});
    }
    rows.AddRows(std::move(added));
    return table;
}

// Merges a block of 250 changed lines about every millisecond until stopped.
class Merger {
public:
    explicit Merger(CTableData& table)
        : thread_([this, &table] {
              long tick = 0;
              int base = 0;
              CTRowSet& rows = *table.GetRowSet();
              while (!stop_) {
                  {
                      std::lock_guard lock(table.GetRowsLock());
                      for (int i = 0; i < kBlock; ++i) {
                          // 397 shares no factor with kRows, so the 250 indices of a block are
                          // distinct and spread over the whole table: with base 0 they run 0, 397,
                          // 794 up to 98853.
                          const int index = (base + i * 397) % kRows;
                          CTRow* row = rows.GetRow(index);
                          row->SetText(kLast, Cat("", (tick * 31 + i * 7919) % 100000));
                          row->SetForeHighlight(255);
                          // Must follow the SetText on the sort column, under the same hold of the
                          // lock, or the sort order would still rest on the old text.
                          rows.UpdateRowKeys(index);
                      }
                  }
                  // Sent after the inner block has released the rows lock, so neither the notice
                  // nor the sleep below keeps a reader of the rows waiting.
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
        // The thread looks at the flag once per pass, so the join may wait for a running merge and
        // its sleep.
        stop_ = true;
        thread_.join();
    }
    std::atomic<long> blocks{0};

private:
    std::atomic<bool> stop_{false};
    // Declared last because the thread starts in the constructor's initializer and at once uses
    // stop_ and blocks, which must be initialized by then.
    std::thread thread_;
};

// Handles the notices that arrived, scrolls and repaints one screen per
// iteration.
void Repaint(benchmark::State& state, CTableData& table, kestra::ui::GridView& grid)
{
    // Lives only as long as this call: its destructor joins the thread, so callers may take down
    // the view, grid and table afterwards.
    Merger merger(table);
    int top = 0;
    for (auto _ : state) {
        QCoreApplication::sendPostedEvents();
        grid.verticalScrollBar()->setValue(top);
        // Paints before it returns, where update() would only queue a paint, so each iteration
        // pays for a full one.
        grid.viewport()->repaint();
        // Stays within 0 to 99954, leaving 45 rows from top on: after 99700 comes 742.
        top = (top + 997) % (kRows - kScreenRows);
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["merges"] = double(merger.blocks.load());
}

void BM_TableWindowRepaint(benchmark::State& state)
{
    auto table = MakeTable();
    kestra::tablewindows::CBrokerDoc doc;
    doc.SetTable(table);
    auto* view = new kestra::tablewindows::CBrokerView;
    doc.AddView(view);
    view->resize(1600, 900);
    view->show();
    view->OnInitialUpdate();
    // The grid may not exist yet when OnInitialUpdate returns, so events are run until it does;
    // Repaint needs a real one.
    while (!view->GetGrid())
        QCoreApplication::processEvents();
    Repaint(state, *table, *view->GetGrid());
    // The view leaves the table before it is deleted, and both happen while doc and table still
    // exist.
    view->DetachTable();
    delete view;
}
// With real time the fps rate also counts the time the painting thread spends waiting for the rows
// lock, which its CPU time would leave out.
BENCHMARK(BM_TableWindowRepaint)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TableGridAloneRepaint(benchmark::State& state)
{
    auto table = MakeTable();
    kestra::ui::GridView grid;
    // Declared after the table and the grid it refers to, so it is destroyed before either.
    kestra::tablewindows::TableGridBinding binding(*table, table->GetView(), grid);
    grid.resize(1600, 900);
    grid.show();
    QCoreApplication::processEvents();
    Repaint(state, *table, grid);
}
BENCHMARK(BM_TableGridAloneRepaint)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return kestra::bench::RunGuiBenchmarks(argc, argv); }
