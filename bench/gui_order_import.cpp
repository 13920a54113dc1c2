// An order file imported into the pocket through "Загрузить из файла..." of
// the terminal as main puts it together, logged in to the trading-server
// double: the same file (half of its lines refused) into the same pocket,
// once with the order window open (its form and its pocket list) and once
// with it closed (the import then opens it, as it does for the trader).
// Reported beside the time: the longest the program's event loop went
// without turning meanwhile (a price tick waits at most that long to be
// painted), how much more heap the program holds after the import, and the
// size of the pocket texts it added. A third benchmark reads a pocket of
// that size back from the settings, as the next login does; a fourth opens
// the order window (F2) on a large pocket, as the trader does after such a
// login, and reports the longest the event loop was held until the window
// has painted its pocket list.
#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "bench/BenchTerminal.h"
#include "bench/GuiBenchMain.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/WinIds.h"
#include "platform/ui/testing/DialogScript.h"
#include "platform/ui/testing/FakeServices.h"
#include "terminal/orderforms/ImportOrdersDlg.h"
#include "terminal/orderforms/OrderWindow.h"
#include "terminal/shell/AppCommandRules.h"
#include "terminal/shell/BrokerApp.h"
#include "terminal/shell/ConfigSettingsStore.h"
#include "terminal/shell/DefaultParts.h"
#include "terminal/shell/LoginFlow.h"
#include "terminal/shell/MainFrame.h"
#include "terminal/shell/ShellDataStore.h"
#include "terminal/shell/TerminalOrders.h"
#include "terminal/tables/CDataStorage.h"
#include "terminal/tablewindows/TableWindows.h"
#include "testing/trading/TradingConfig.h"
#include "testing/trading/TradingServer.h"

namespace {

using namespace kestra;
using Clock = std::chrono::steady_clock;

constexpr unsigned kNewOrderCommand = 32980;  // "&Новая заявка...\tF2"
constexpr auto kLongWait = std::chrono::minutes(30);

template <class Done>
bool WaitFor(Done done, Clock::duration wait = std::chrono::seconds(30))
{
    return bench::TurnUntil(done, wait);
}

// The heap the program holds (what it allocated and has not freed).
double HeldMb()
{
    const struct mallinfo2 heap = mallinfo2();
    return static_cast<double>(heap.uordblks + heap.hblkhd) / (1024.0 * 1024.0);
}

// The message boxes answered as a trader would, made before the terminal
// that shows them.
struct AnsweredBoxes {
    ui::testing::FakeMessageBoxService boxes_;
};

// The terminal logged in to the double of the demo market, in a program
// folder of its own.
class Terminal : private AnsweredBoxes, public bench::BenchTerminal {
public:
    Terminal() : BenchTerminal("/tmp/bench-order-import-XXXXXX", nullptr, boxes_) {}

    CDataStorage& Store() { return dynamic_cast<shell::ShellDataStore&>(*app->DataStore()).Store(); }
    std::string LastPrice(const std::string& code)
    {
        const std::int64_t last = Group().WithMarket([&](testing::Market& m) { return m.LastPrice("TQBR", code); });
        return std::to_string(last / 100) + "." + std::to_string(last % 100 / 10) + std::to_string(last % 10);
    }
};

// Made on the first benchmark's run, gone before the application object.
std::unique_ptr<Terminal> theTerminal;

Terminal& TheTerminal()
{
    if (!theTerminal) theTerminal = std::make_unique<Terminal>();
    return *theTerminal;
}

// An order file of `lines` lines: every other one a limit buy of KDRE, the
// ones between refused for an unknown instrument, a lot count too long for
// its field or a price with a third decimal.
std::filesystem::path OrderFile(Terminal& t, int lines)
{
    const std::filesystem::path file = t.Folder() / ("orders-" + std::to_string(lines) + ".txt");
    if (std::filesystem::exists(file)) return file;
    const std::string price = t.LastPrice("KDRE");
    const std::string head = "CLASSCODE=TQBR;SECCODE=KDRE;ACTION=NEW_ORDER;OPERATION=B;PRICE=";
    const std::string tail = ";ACCOUNT=L01-00000F00;CLIENT_CODE=MC0000100000;TYPE=L\r\n";
    std::ofstream out(file, std::ios::binary);
    for (int n = 0; n < lines; ++n) {
        if (n % 2 == 0) {
            out << head << price << ";QUANTITY=" << (n % 97 + 1) << ";COMMENT=L" << n << tail;
        } else if (n % 6 == 1) {
            out << "CLASSCODE=TQBR;SECCODE=NONE;ACTION=NEW_ORDER;OPERATION=B;PRICE=" << price << ";QUANTITY=1" << tail;
        } else if (n % 6 == 3) {
            out << head << price << ";QUANTITY=12345678901" << tail;
        } else {
            out << head << price << "5;QUANTITY=1" << tail;
        }
    }
    return file;
}

// The pocket holds `entries` orders, and an open order window lists them.
void FillPocket(Terminal& t, int entries)
{
    static std::string text;
    if (text.empty()) {
        orders::COrderData order(t.orders->Services());
        std::string error;
        const std::string line =
            "CLASSCODE=TQBR;SECCODE=KDRE;ACTION=NEW_ORDER;OPERATION=S;PRICE=" + t.LastPrice("KDRE") +
            ";QUANTITY=3;ACCOUNT=L01-00000F00;CLIENT_CODE=MC0000100000;TYPE=L";
        {
            const tables::ReferenceReading reading = t.orders->Services().HoldReferenceSets(true);
            if (!order.ImportLine(line, error)) std::fprintf(stderr, "the pocket's entry: %s\n", error.c_str());
        }
        order.SaveToString(text);
    }
    t.Store().ClearOrderQueue();
    for (int n = 0; n < entries; ++n)
        t.Store().AddPocketText(text);
    if (orderforms::COrderFrame* window = t.orders->Window().Window()) window->GetPocketView()->Reload();
}

void CloseOrderWindow(Terminal& t)
{
    if (orderforms::COrderFrame* window = t.orders->Window().Window()) window->CloseWindow();
    WaitFor([&] { return t.orders->Window().Window() == nullptr; });
}

// One import of the file through the command, the dialog answered once it
// is done; what it took, the longest turn of the event loop meanwhile, and
// the result line.
struct Run {
    double seconds = 0;
    double longestTurnMs = 0;
    std::string result;
};

// A timer that wants to run every 5 ms shows how long the event loop was
// held: the longest time between two of its turns, from its start on.
class LongestTurn {
public:
    LongestTurn()
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { longest_ = std::max(longest_, sinceTurn_.restart()); });
        sinceTurn_.start();
        timer_.start();
    }
    // The longest so far, the turn still running counted.
    qint64 Ms()
    {
        longest_ = std::max(longest_, sinceTurn_.elapsed());
        return longest_;
    }

private:
    QElapsedTimer sinceTurn_;
    qint64 longest_ = 0;
    QTimer timer_;
};

Run Import(Terminal& t, const std::filesystem::path& file)
{
    Run run;
    t.files.Script(file.string());
    ui::testing::DialogScript script;
    script.OnDialog(orderforms::IDD_IMPORT_ORDERS, [&](ui::Dialog& d) {
        auto* ok = d.Control<QAbstractButton>(ui::IDOK);
        WaitFor([&] { return ok->isEnabled(); }, kLongWait);
        run.result = d.Control<QLabel>(orderforms::IDC_IMPORT_RESULT)->text().toStdString();
        ok->click();
    });
    LongestTurn turns;
    const auto start = Clock::now();
    t.app->GetMainFrame()->ExecuteCommand(shell::cmd::kImportOrders);
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    run.longestTurnMs = static_cast<double>(turns.Ms());
    return run;
}

void ImportInto(benchmark::State& state, bool windowOpen)
{
    Terminal& t = TheTerminal();
    const int lines = static_cast<int>(state.range(0));
    const int pocket = static_cast<int>(state.range(1));
    const std::filesystem::path file = OrderFile(t, lines);
    Run last;
    double grownMb = 0;
    double textsMb = 0;
    for (auto _ : state) {
        CloseOrderWindow(t);
        if (windowOpen) t.app->GetMainFrame()->ExecuteCommand(kNewOrderCommand);
        FillPocket(t, pocket);
        // What opening and filling the window left queued is done before the clock starts.
        for (int turn = 0; turn < 50; ++turn)
            QCoreApplication::processEvents();
        const double before = HeldMb();
        last = Import(t, file);
        grownMb = HeldMb() - before;
        std::size_t bytes = 0;
        for (const PocketEntry& entry : t.Store().GetPocketEntriesFrom(static_cast<std::size_t>(pocket)))
            bytes += entry->size();
        textsMb = static_cast<double>(bytes) / (1024.0 * 1024.0);
        state.SetIterationTime(last.seconds);
        if (t.orders->Window().Window() == nullptr) state.SkipWithError("no order window after the import");
    }
    CloseOrderWindow(t);
    t.Store().ClearOrderQueue();
    state.counters["longest_turn_ms"] = last.longestTurnMs;
    state.counters["heap_growth_mb"] = grownMb;
    state.counters["new_texts_mb"] = textsMb;
    state.counters["lines_per_s"] = benchmark::Counter(lines / last.seconds);
    state.SetLabel(last.result);
}

void BM_ImportWindowOpen(benchmark::State& state) { ImportInto(state, true); }
void BM_ImportWindowClosed(benchmark::State& state) { ImportInto(state, false); }

// Lines of the file, entries already in the pocket.
void Sizes(benchmark::internal::Benchmark* b)
{
    b->Args({2000, 1000})
        ->Args({20000, 5000})
        ->Args({100000, 5000})
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kSecond);
}

// The pocket the import filled, saved with the settings and read back, as
// the next login does; the order window closed.
void BM_PocketReadBack(benchmark::State& state)
{
    Terminal& t = TheTerminal();
    CloseOrderWindow(t);
    FillPocket(t, static_cast<int>(state.range(0)));
    auto* settings = dynamic_cast<shell::ConfigSettingsStore*>(t.app->Settings());
    settings->Config().SaveMainSettings(false);
    for (auto _ : state) {
        const auto start = Clock::now();
        settings->Config().LoadMainSettings(false);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    state.counters["entries"] = static_cast<double>(t.Store().PocketSize());
    t.Store().ClearOrderQueue();
}

// Counts the paints of a widget.
class Paints final : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) ++count;
        return false;
    }
};

// F2 on a pocket of `entries` orders with the order window closed, each
// iteration once more (with "AutoCloseOrder" every order pays it): the
// longest turn of the event loop from the command until the pocket list has
// painted its rows, and the time to that paint.
void BM_OpenOrderWindow(benchmark::State& state)
{
    Terminal& t = TheTerminal();
    CloseOrderWindow(t);
    FillPocket(t, static_cast<int>(state.range(0)));
    // Room for the form and the pocket beside it.
    t.app->GetMainFrame()->resize(1600, 1000);
    double longestMs = 0;
    for (auto _ : state) {
        CloseOrderWindow(t);
        for (int turn = 0; turn < 50; ++turn)
            QCoreApplication::processEvents();
        LongestTurn turns;
        const auto start = Clock::now();
        t.app->GetMainFrame()->ExecuteCommand(kNewOrderCommand);
        turns.Ms();  // the command's own turn
        orderforms::COrderFrame* window = t.orders->Window().Window();
        if (!window) {
            state.SkipWithError("no order window");
            break;
        }
        QAbstractItemView& list = window->GetPocketView()->Grid();
        Paints paints;
        list.viewport()->installEventFilter(&paints);
        list.viewport()->update();
        if (!WaitFor([&] { return paints.count > 0; })) state.SkipWithError("the pocket list was never painted");
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        // What the paint left queued runs too.
        for (int turn = 0; turn < 20; ++turn)
            QCoreApplication::processEvents();
        const qint64 longest = turns.Ms();
        list.viewport()->removeEventFilter(&paints);
        state.SetIterationTime(seconds);
        longestMs = std::max(longestMs, static_cast<double>(longest));
    }
    CloseOrderWindow(t);
    t.Store().ClearOrderQueue();
    state.counters["longest_turn_ms"] = longestMs;
    state.counters["entries"] = static_cast<double>(state.range(0));
}

// The import's first order opens the window on the pocket already there.
void SizesOpening(benchmark::internal::Benchmark* b)
{
    Sizes(b);
    b->Args({2000, 55000});
}

BENCHMARK(BM_PocketReadBack)->Arg(10000)->Arg(55000)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_ImportWindowClosed)->Apply(SizesOpening);
BENCHMARK(BM_ImportWindowOpen)->Apply(Sizes);
BENCHMARK(BM_OpenOrderWindow)->Arg(0)->Arg(55000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return kestra::bench::RunGuiBenchmarks(argc, argv, [] { theTerminal.reset(); });
}
