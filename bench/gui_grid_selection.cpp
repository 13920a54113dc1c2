// What a selection costs the UI thread, on a 100,000-row table whose values
// change 500 times a second (50 rows every 100 ms, each change followed by
// the table's notice), with a whole column selected (a click on its
// heading) beside one cell selected (a click on a cell):
// - the bare grid over a table sorted on the changing column: the UI
//   thread's CPU share and the event loop's longest hold (the longest a 5 ms
//   probe timer waited past its time), each iteration a second of the loop;
// - the orders window of the terminal as main puts it together (its view,
//   CBrokerView), logged in to the trading-server double whose orders table
//   holds 100,000 orders, sorted on the price that changes, a filter hiding
//   20 of them: the same two figures, and how long the menu bar's "Файл"
//   menu, the window's context menu and the F8 question ("Снять выделенные
//   заявки") take from the trader's act until they are on the screen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "bench/BenchTerminal.h"
#include "bench/GuiBenchMain.h"
#include "platform/Cp1251.h"
#include "platform/ui/GridView.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/QtServices.h"
#include "platform/ui/testing/FakeServices.h"
#include "terminal/core/NetNova.h"
#include "terminal/shell/BrokerApp.h"
#include "terminal/shell/DefaultParts.h"
#include "terminal/shell/LoginFlow.h"
#include "terminal/shell/MainFrame.h"
#include "terminal/shell/TerminalOrders.h"
#include "terminal/tables/CTableData.h"
#include "terminal/tables/ValueKinds.h"
#include "terminal/tablewindows/BrokerDoc.h"
#include "terminal/tablewindows/BrokerView.h"
#include "terminal/tablewindows/TableGridBinding.h"
#include "terminal/tablewindows/TableWindows.h"
#include "testing/trading/TradingConfig.h"
#include "testing/trading/TradingServer.h"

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

// Changes a column of 50 rows every 100 ms, as merges of the server's
// changes do (which moves them where the table is sorted on it), and tells
// the table's windows: values from `first` on, `span` of them.
class Ticker {
public:
    Ticker(CTableData& table, int column, long first, long span)
        : thread_([this, &table, column, first, span] {
              long tick = 0;
              CTRowSet& rows = *table.GetRowSet();
              while (!stop_) {
                  {
                      std::lock_guard lock(table.GetRowsLock());
                      for (int i = 0; i < kChangesPerTick; ++i) {
                          const int index = static_cast<int>((tick * 7919 + i * 397) % rows.GetCount());
                          CTRow* row = rows.GetRow(index);
                          row->SetText(column, Cat("", first + (tick * 31 + i * 7919) % span));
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

// A second of the event loop: its wall and UI-thread CPU time added to
// `wallMs` and `cpuMs`, and the longest the loop was held (beyond the
// probe's period) kept in `longestMs`.
void AnEventLoopSecond(double& wallMs, double& cpuMs, double& longestMs)
{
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
    Ticker ticker(*table, kSorted, 0, 100000);

    double cpuMs = 0, wallMs = 0, longestMs = 0;
    for (auto _ : state) {
        AnEventLoopSecond(wallMs, cpuMs, longestMs);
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

// ---- the orders window of the assembled terminal

using Clock = std::chrono::steady_clock;
constexpr unsigned kWithdrawSelected = 33046;  // "&Снять выделенные заявки\tF8"
constexpr int kOrders = 100000;
constexpr int kHiddenOrders = 20;

double Ms(Clock::time_point since) { return std::chrono::duration<double, std::milli>(Clock::now() - since).count(); }

bool WaitFor(const std::function<bool()>& done) { return kestra::bench::TurnUntil(done, std::chrono::seconds(120)); }
using kestra::bench::Fail;

// The orders the double serves besides the demo's three: three in four
// active, every 5000th with a client code, which the window's filter hides.
void AddOrders(kestra::testing::MarketData& market)
{
    for (kestra::testing::TableDef& table : market.tables) {
        if (table.name != "SHORDERS") continue;
        const int added = kOrders - static_cast<int>(table.rows.size());
        for (int i = 0; i < added; ++i) {
            const bool coded = i % (kOrders / kHiddenOrders) == 17;
            const bool buy = i % 2 == 0;
            const std::string qty = std::to_string(1 + i % 9);
            table.rows.push_back(std::to_string(1000000 + i) + "^100000^" + (i % 4 == 3 ? "M" : "O") + "^" +
                                 (buy ? "B" : "S") + "^" + "TQBR^KDRE" + "^" +
                                 std::to_string(10000 + (i * 7919L) % 5000) + "^" + qty + "^" + qty + "^L01-00000F00^" +
                                 (coded ? "X" : "") + "^" + (buy ? qty : "") + "^" + (buy ? "" : qty) +
                                 "^MC0000100000");
        }
    }
}

// Turns the event loop until a window shown is on the screen (its window
// exposed; at once where the screen is not a real one).
void OnTheScreen(QWidget& window)
{
    const auto until = Clock::now() + std::chrono::seconds(5);
    do
        QCoreApplication::processEvents();
    while (window.windowHandle() && !window.windowHandle()->isExposed() && Clock::now() < until);
}

// Shows each pop-up menu and message box for real and notes how long it
// took from the trader's act (Start) until it was on the screen; then
// closes it unanswered ("Нет" for a question).
class ShownAndTimed : public kestra::ui::ModalRunner {
public:
    void Start() { since_ = Clock::now(); }
    // Until the box was asked for (what the command read before it), and
    // until it was on the screen.
    double menuMs = -1, askedMs = -1, boxMs = -1;

    int RunDialog(kestra::ui::Dialog&) override { return kestra::ui::IDCANCEL; }
    kestra::ui::MessageBoxResult RunMessageBox(const kestra::ui::MessageBoxRequest& request, QWidget* parent) override
    {
        askedMs = Ms(since_);
        std::unique_ptr<QMessageBox> box = kestra::ui::QtMessageBoxService::Make(request, parent);
        box->show();
        OnTheScreen(*box);
        boxMs = Ms(since_);
        box->close();
        kestra::ui::MessageBoxResult result;
        result.button = kestra::ui::IDNO;
        return result;
    }
    unsigned RunPopupMenu(QMenu& menu, const QPoint& at) override
    {
        menu.popup(at);
        OnTheScreen(menu);
        menuMs = Ms(since_);
        menu.hide();
        return 0;
    }

private:
    Clock::time_point since_ = Clock::now();
};

// The message boxes on the screen, made before the terminal that shows them.
struct OnScreenBoxes {
    kestra::ui::QtMessageBoxService boxes_;
};

// The terminal logged in to the double, its orders window open, sorted on
// the price and filtered.
class Terminal : private OnScreenBoxes, public kestra::bench::BenchTerminal {
public:
    Terminal() : BenchTerminal("/tmp/bench-grid-selection-XXXXXX", AddOrders, boxes_)
    {
        using namespace kestra;
        app->GetMainFrame()->resize(1600, 1000);
        app->GetMainFrame()->show();
        app->ShowTableWindow("SHORDERS");
        if (!WaitFor([&] { return Grid() && Grid()->GetGridModel()->rowCount() >= kOrders; }))
            Fail("the orders window never showed every order");
        CTableData& table = Table();
        {
            std::lock_guard lock(table.GetRowsLock());
            CTRowSet& rows = *table.GetRowSet();
            price_ = rows.GetHeader().FindColumn("ETC_PRICE");
            rows.RebuildSortIndex({{price_, 0}});
        }
        // The filter's value in the column's own form, as the filter page writes it.
        int client = -1;
        std::string coded = "X";
        {
            std::lock_guard lock(table.GetRowsLock());
            client = table.GetRowSet()->GetHeader().FindColumn("CLIENTID");
            table.GetRowSet()->GetHeader().GetColumn(client)->FormatValue(coded, true, 0);
        }
        table.SetFilter(std::to_string(client) + " <>\x03" + coded + "\x03");
        if (!WaitFor([&] { return View().VisibleRowCount() == kOrders - kHiddenOrders; }))
            Fail("the filter did not hide the orders with a client code: " + std::to_string(View().VisibleRowCount()));
        std::fprintf(stderr, "%s\n", cp1251::ToUtf8(Doc().GetTitle()).c_str());
    }

    kestra::tablewindows::CBrokerDoc& Doc()
    {
        return *dynamic_cast<kestra::tablewindows::CBrokerDoc*>(app->FindTableDocument("SHORDERS"));
    }
    kestra::tablewindows::CBrokerView& View() { return *Doc().GetView(); }
    kestra::ui::GridView* Grid()
    {
        auto* doc = dynamic_cast<kestra::tablewindows::CBrokerDoc*>(app->FindTableDocument("SHORDERS"));
        return doc && doc->GetView() ? doc->GetView()->GetGrid() : nullptr;
    }
    CTableData& Table() { return *Doc().GetTable(); }
    int PriceColumn() const { return price_; }
    // The display column of the price.
    int PriceShown()
    {
        for (int c = 0; c < Grid()->GetGridModel()->columnCount(); ++c)
            if (Grid()->GetGridModel()->ColumnId(c) == "ETC_PRICE") return c;
        return 0;
    }
    // A shown line of an active order.
    int ActiveLine()
    {
        CTableData& t = Table();
        std::lock_guard lock(t.GetRowsLock());
        for (int line = 0; line < t.GetView().GetCount(); ++line) {
            const CTRow* row = t.GetRowSet()->GetRow(t.GetView().GetRowIndex(line));
            const std::string* status = row->GetTextByName("ETC_STATUS");
            if (row->GetMark() != 0 && status && *status == "O") return line;
        }
        return 0;
    }

private:
    int price_ = -1;
};

std::unique_ptr<Terminal> theTerminal;

Terminal& TheTerminal()
{
    if (!theTerminal) theTerminal = std::make_unique<Terminal>();
    return *theTerminal;
}

void Choose(Terminal& t, bool column)
{
    kestra::ui::GridView& grid = *t.Grid();
    grid.setFocus();
    if (column)
        grid.selectColumn(t.PriceShown());
    else
        grid.setCurrentIndex(grid.GetGridModel()->index(t.ActiveLine(), t.PriceShown()));
    QCoreApplication::processEvents();
}

void InTheWindow(benchmark::State& state, bool column)
{
    Terminal& t = TheTerminal();
    Choose(t, column);
    ShownAndTimed runner;
    kestra::ui::ModalRunnerScope scope(runner);
    Ticker ticker(t.Table(), t.PriceColumn(), 10000, 5000);
    double cpuMs = 0, wallMs = 0, longestMs = 0, fileMs = 0, contextMs = 0, questionMs = 0, askedMs = 0;
    const std::uint64_t lookups = t.Grid()->GetGridModel()->KeyLookups();
    for (auto _ : state) {
        // A second of the event loop under the changes.
        AnEventLoopSecond(wallMs, cpuMs, longestMs);

        // The menu bar's first menu, as a click on "Файл" opens it.
        QMenu* file = t.app->GetMainFrame()->menuBar()->actions().front()->menu();
        const Clock::time_point opened = Clock::now();
        file->popup(t.app->GetMainFrame()->mapToGlobal(QPoint(10, 30)));
        OnTheScreen(*file);
        fileMs = std::max(fileMs, Ms(opened));
        file->hide();
        QCoreApplication::processEvents();

        // The window's context menu, by a right click on a line.
        kestra::ui::GridView& grid = *t.Grid();
        const QPoint at = grid.viewport()->mapToGlobal(QPoint(40, grid.rowHeight(0) * 3));
        QContextMenuEvent click(QContextMenuEvent::Mouse, t.View().mapFromGlobal(at), at);
        runner.Start();
        QCoreApplication::sendEvent(&t.View(), &click);
        contextMs = std::max(contextMs, runner.menuMs);
        QCoreApplication::processEvents();

        // F8: the question, answered "Нет"; the selection goes with it and
        // is made again.
        runner.Start();
        runner.boxMs = -1;
        t.app->GetMainFrame()->RunAccelerator(kWithdrawSelected);
        questionMs = std::max(questionMs, runner.boxMs);
        askedMs = std::max(askedMs, runner.askedMs);
        Choose(t, column);
        std::fprintf(stderr,
                     "%s: %.0f ms of the UI thread in %.0f ms, longest hold %.1f ms; \"Файл\" %.1f ms, context menu "
                     "%.1f ms, F8 question %.1f ms (asked for after %.1f ms)\n",
                     column ? "column" : "one cell", cpuMs, wallMs, longestMs, fileMs, contextMs, questionMs, askedMs);
    }
    state.counters["ui_cpu_pct"] = 100.0 * cpuMs / std::max(wallMs, 1.0);
    state.counters["longest_hold_ms"] = longestMs;
    state.counters["file_menu_ms"] = fileMs;
    state.counters["context_menu_ms"] = contextMs;
    state.counters["f8_question_ms"] = questionMs;
    state.counters["f8_asked_ms"] = askedMs;
    state.counters["key_lookups"] = double(t.Grid()->GetGridModel()->KeyLookups() - lookups);
}

// What each command that reads the selection costs when the trader
// chooses it: the rules that enable the row commands (asked when a menu or
// key brings them), Ctrl+C, and a read of every selected row in the order
// shown (what "Удалить инструменты" and the withdrawal do once chosen).
void CommandsInTheWindow(benchmark::State& state, bool column)
{
    Terminal& t = TheTerminal();
    Choose(t, column);
    ShownAndTimed runner;
    kestra::ui::ModalRunnerScope scope(runner);
    struct Rule {
        const char* name;
        unsigned id;
    };
    static const Rule kRules[] = {{"rule_withdraw_selected_f8", 33046},
                                  {"rule_change_f4", 32791},
                                  {"rule_confirm", 33194},
                                  {"rule_refuse", 33274},
                                  {"rule_close_position", 33171},
                                  {"rule_chart", 33073},
                                  {"rule_quotes", 33074},
                                  {"rule_add_alert", 33180}};
    std::map<std::string, double> worst;
    for (auto _ : state) {
        for (const Rule& rule : kRules) {
            const Clock::time_point start = Clock::now();
            t.app->GetMainFrame()->UpdateCommand(rule.id);
            worst[rule.name] = std::max(worst[rule.name], Ms(start));
        }
        Clock::time_point start = Clock::now();
        const std::string copied = t.Grid()->CopyText();
        worst["copy_ctrl_c"] = std::max(worst["copy_ctrl_c"], Ms(start));
        start = Clock::now();
        const std::size_t rows = t.Grid()->SelectedKeys().size();
        worst["read_selected_rows_in_order"] = std::max(worst["read_selected_rows_in_order"], Ms(start));
        std::fprintf(stderr, "%s: %zu rows, %zu bytes copied\n", column ? "column" : "one cell", rows, copied.size());
    }
    for (const auto& [name, ms] : worst)
        state.counters[name + "_ms"] = ms;
}

void BM_OrdersWindowOneCellSelectedFilteredUnderLoad(benchmark::State& state) { InTheWindow(state, false); }
void BM_OrdersWindowColumnSelectedFilteredUnderLoad(benchmark::State& state) { InTheWindow(state, true); }
BENCHMARK(BM_OrdersWindowOneCellSelectedFilteredUnderLoad)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OrdersWindowColumnSelectedFilteredUnderLoad)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_OrdersWindowCommandsOneCellSelected(benchmark::State& state) { CommandsInTheWindow(state, false); }
void BM_OrdersWindowCommandsColumnSelected(benchmark::State& state) { CommandsInTheWindow(state, true); }
BENCHMARK(BM_OrdersWindowCommandsOneCellSelected)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OrdersWindowCommandsColumnSelected)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    return kestra::bench::RunGuiBenchmarks(argc, argv, [] { theTerminal.reset(); });
}
