// The component package's chart with the sizes a host or a layout file may
// give it. "Paint/<road>/<series>/<ticks>/<width>": one redraw of a 500 x 300
// chart with one pane of SBER, fed that many one-second ticks and shown
// whole, its pen of that width given by the road: the series' drawing set
// from the host ("DrawSet"), a layout file's "Draw_Width" ("Layout"), or the
// chart's own pens, the grid's, with a series of width 1 ("Pens"). A paint
// with any width should cost no more than twice that with width 1, or 20 ms
// more. "Load/<file>": loading a layout section whose counts are the largest
// a file can hold, or larger than a chart holds, into a new chart.
// "Gap/<series>/<ticks>": one redraw of the same chart shown whole, fed ticks
// with gaps in time between them; every one should cost no more than twice
// "Gap/<series>/DaySession". "Caption/<letters>": one redraw of a chart whose
// series is named by that many letters; "Caption/<letters>/New": a new
// chart's first two redraws, which fit the name to its caption once. A
// name of any length should cost no more than one of 100 letters, plus its
// fitting once.
#include "GuiBenchMain.h"
#include "platform/Calendar.h"
#include "zivozarivid/components/trend/TrendView.h"
#include "zivozarivid/vcl/IniFile.h"

#include <QPen>
#include <QWidget>
#include <chrono>
#include <climits>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace kestra::components;
using kestra::zivozarivid::TIniFile;

Time64 SessionOpen()
{
    return Time64::FromValue(kestra::platform::DaysFrom2000(2024, 3, 5) * kestra::platform::kMsPerDay +
                             std::int64_t{10} * 3600000);
}

TTrendSettings Sber(std::int8_t lineType)
{
    TTrendSettings s;
    s.Code = "SBER";
    s.CodeView = "SBER";
    s.Interval = si1Minute;
    s.LineType = lineType;
    return s;
}

enum class Road { DrawSet, Layout, Pens };

struct FedChart {
    QWidget parent;
    TTrendView* view = new TTrendView(&parent);

    FedChart(Road road, std::int8_t lineType, int ticks, int width)
    {
        view->resize(500, 300);
        TDrawSet draw;
        draw.OutlineColor = clBlue;
        if (road == Road::DrawSet) draw.Width = width;
        if (road == Road::Layout) {
            TIniFile file("no-such-file.ini");
            file.WriteInteger("GRAPH_1", "WindowsCount", 1);
            file.WriteInteger("GRAPH_1", "Window0_ItemsCount", 1);
            file.WriteString("GRAPH_1", "Window0_Item0_Settings_Code", "SBER");
            file.WriteString("GRAPH_1", "Window0_Item0_Settings_CodeView", "SBER");
            file.WriteInteger("GRAPH_1", "Window0_Item0_Settings_Interval", si1Minute);
            file.WriteInteger("GRAPH_1", "Window0_Item0_Settings_LineType", lineType);
            file.WriteString("GRAPH_1", "Window0_Item0_Draw_OutlineColor", "clBlue");
            file.WriteInteger("GRAPH_1", "Window0_Item0_Draw_Width", width);
            view->Load(1, &file);
        } else {
            int number = -1;
            const TTrendSettings s = Sber(lineType);
            view->AddGraph(&number, 0, &s, nullptr, nullptr, &draw);
        }
        if (road == Road::Pens) {
            view->setMainLinesPen(QPen(QBrush(Qt::black), width));
            view->setAuxLinesPen(QPen(QBrush(Qt::gray), width, Qt::DotLine));
        }
        // A random walk of ticks one second apart, delivered at once.
        auto request = std::make_shared<TDataRequest>();
        std::mt19937 random(7);
        std::int64_t price = 28000;
        Time64 last;
        for (int i = 1; i <= ticks; ++i) {
            price = std::max<std::int64_t>(100, price + static_cast<std::int64_t>(random() % 121) - 60);
            last = SessionOpen() + Time64::FromValue(std::int64_t{i} * 1000);
            request->Push({last, TKestraFixed::MakeRaw(2, price),
                           TKestraFixed::MakeRaw(0, 1 + static_cast<std::int64_t>(random() % 50))});
        }
        request->SetComplete();
        const TTrendSettings sber = Sber(lineType);
        view->FindData(&sber)->SetRequest(request);
        // The paint thread lays the day out on the scale.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (bool placed = false; !placed;) {
            {
                const std::lock_guard guard(view->Scale().Lock());
                placed = request->IsServed() && view->Scale().HasDays() && view->Scale().FirstDay()->End > last;
            }
            if (placed) break;
            if (std::chrono::steady_clock::now() > deadline)
                throw std::runtime_error("the ticks were not laid on the scale within 30 seconds");
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        view->ShowAll();
    }
};

// A 500 x 300 chart of one SBER series fed the given ticks at once, every
// day they make laid on the scale, and shown whole.
struct TickChart {
    QWidget parent;
    TTrendView* view = new TTrendView(&parent);

    TickChart(const TTrendSettings& settings, const std::vector<TTick>& ticks)
    {
        view->resize(500, 300);
        int number = -1;
        view->AddGraph(&number, 0, &settings, nullptr, nullptr, nullptr);
        auto request = std::make_shared<TDataRequest>();
        for (const TTick& t : ticks)
            request->Push(t);
        request->SetComplete();
        view->FindData(&settings)->SetRequest(request);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (;;) {
            if (request->IsServed()) {
                const std::lock_guard guard(view->Scale().Lock());
                if (view->Data().DaysPlaced() == view->Data().DaysPosted()) break;
            }
            if (std::chrono::steady_clock::now() > deadline)
                throw std::runtime_error("the ticks were not laid on the scale within 30 seconds");
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        view->ShowAll();
    }
};

TTick TickAt(Time64 t, std::int64_t price)
{
    return {t, TKestraFixed::MakeRaw(2, price), TKestraFixed::MakeRaw(0, 1 + price % 7)};
}

// A session of one-second ticks from 10:00, a random walk.
std::vector<TTick> Session(int ticks)
{
    std::vector<TTick> out;
    std::mt19937 random(11);
    std::int64_t price = 28000;
    for (int i = 1; i <= ticks; ++i) {
        price = std::max<std::int64_t>(100, price + static_cast<std::int64_t>(random() % 121) - 60);
        out.push_back(TickAt(SessionOpen() + Time64::FromValue(std::int64_t{i} * 1000), price));
    }
    return out;
}

constexpr std::int64_t kYearMs = std::int64_t{365} * 86400000;

std::vector<TTick> TwoTicks(std::int64_t apart)
{
    return {TickAt(SessionOpen(), 28000), TickAt(SessionOpen() + Time64::FromValue(apart), 28100)};
}

void RegisterGaps()
{
    struct Case {
        const char* name;
        std::vector<TTick> (*ticks)();
    };
    static const Case cases[] = {
        {"DaySession", [] { return Session(28800); }},
        {"TwoTicks1YearApart", [] { return TwoTicks(kYearMs); }},
        {"TwoTicks100YearsApart", [] { return TwoTicks(100 * kYearMs); }},
        {"TicksAtTheTimeTypesEnds",
         [] {
             return std::vector<TTick>{TickAt(Time64::FromValue(INT64_MIN), 28000), TickAt(Time64(), 28300),
                                       TickAt(Time64::FromValue(INT64_MAX), 28100)};
         }},
        {"DaySessionThenATick10YearsLater",
         [] {
             std::vector<TTick> ticks = Session(28800);
             ticks.push_back(TickAt(ticks.back().Time + Time64::FromValue(10 * kYearMs), 28000));
             return ticks;
         }},
    };
    const std::pair<std::int8_t, const char*> kinds[] = {{0, "line"}, {2, "candles"}};
    for (const auto& [kind, kindName] : kinds)
        for (const Case& c : cases) {
            const std::string name = std::string("Gap/") + kindName + "/" + c.name;
            benchmark::RegisterBenchmark(name.c_str(), [kind = kind, &c](benchmark::State& state) {
                const TickChart chart(Sber(kind), c.ticks());
                for (auto _ : state)
                    chart.view->CalcPaint();
            })->Unit(benchmark::kMillisecond);
        }
}

// "FontName/<letters>": one redraw of a chart whose pens' fonts are named by
// that many letters, as a host may name them.
void RegisterFontNames()
{
    for (const int letters : {6, 100000, 1000000}) {
        const std::string name = "FontName/" + std::to_string(letters);
        benchmark::RegisterBenchmark(name.c_str(), [letters](benchmark::State& state) {
            const TickChart chart(Sber(2), Session(300));
            const std::string face(static_cast<std::size_t>(letters), 'W');
            chart.view->SetMainLinesFont({face, 8, clBlack});
            chart.view->SetAuxLinesFont({face, 8, clBlack});
            for (auto _ : state)
                chart.view->CalcPaint();
        })->Unit(benchmark::kMillisecond);
    }
}

void RegisterCaptions()
{
    for (const int letters : {100, 100000, 1000000}) {
        TTrendSettings named = Sber(2);
        named.CodeView = std::string(static_cast<std::size_t>(letters), 'W');
        const std::string name = "Caption/" + std::to_string(letters);
        benchmark::RegisterBenchmark(name.c_str(), [named](benchmark::State& state) {
            const TickChart chart(named, Session(300));
            chart.view->CalcPaint();
            chart.view->CalcPaint();
            for (auto _ : state)
                chart.view->CalcPaint();
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((name + "/New").c_str(), [named](benchmark::State& state) {
            for (auto _ : state) {
                state.PauseTiming();
                auto chart = std::make_unique<TickChart>(named, Session(300));
                state.ResumeTiming();
                chart->view->CalcPaint();
                chart->view->CalcPaint();
                state.PauseTiming();
                chart.reset();
                state.ResumeTiming();
            }
        })->Unit(benchmark::kMillisecond);
    }
}

// A chart with nothing in it yet.
struct EmptyChart {
    QWidget parent;
    TTrendView* view = new TTrendView(&parent);
    EmptyChart() { view->resize(500, 300); }
};

// Charts are fed once per case and kept for its runs.
std::map<std::string, std::unique_ptr<FedChart>>& Charts()
{
    static std::map<std::string, std::unique_ptr<FedChart>> charts;
    return charts;
}

void RegisterPaints()
{
    const std::pair<Road, const char*> roads[] = {
        {Road::DrawSet, "DrawSet"}, {Road::Layout, "Layout"}, {Road::Pens, "Pens"}};
    const std::pair<std::int8_t, const char*> kinds[] = {{0, "line"}, {2, "candles"}};
    const std::pair<int, const char*> widths[] = {{1, "1"}, {100, "100"}, {1000, "1000"}, {INT_MAX, "INT_MAX"}};
    for (const auto& [road, roadName] : roads)
        for (const auto& [kind, kindName] : kinds)
            for (const int ticks : {300, 28800})
                for (const auto& [width, widthName] : widths) {
                    const std::string name = std::string("Paint/") + roadName + "/" + kindName + "/" +
                                             std::to_string(ticks) + "/" + widthName;
                    benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
                        std::unique_ptr<FedChart>& chart = Charts()[name];
                        if (!chart) chart = std::make_unique<FedChart>(road, kind, ticks, width);
                        for (auto _ : state)
                            chart->view->CalcPaint();
                    })->Unit(benchmark::kMillisecond);
                }
}

// Layout sections with the largest counts; each run loads one into a new
// chart (made and destroyed outside the measured time).
void RegisterLoads()
{
    struct File {
        const char* name;
        void (*write)(TIniFile& file);
    };
    static const File files[] = {
        {"LargestCounts",
         [](TIniFile& f) {
             f.WriteInteger("GRAPH_1", "WindowsCount", INT_MAX);
             for (int i = 0; i < 100; ++i)
                 f.WriteInteger("GRAPH_1", "Window" + std::to_string(i) + "_ItemsCount", INT_MAX);
         }},
        {"HundredPanesOfHundredSecurities",
         [](TIniFile& f) {
             f.WriteInteger("GRAPH_1", "WindowsCount", 100);
             for (int i = 0; i < 100; ++i) {
                 const std::string p = "Window" + std::to_string(i) + "_";
                 f.WriteInteger("GRAPH_1", p + "ItemsCount", 100);
                 for (int j = 0; j < 100; ++j)
                     f.WriteString("GRAPH_1", p + "Item" + std::to_string(j) + "_Settings_Code",
                                   std::to_string(i * 100 + j));
             }
         }},
    };
    for (const File& file : files) {
        const std::string name = std::string("Load/") + file.name;
        benchmark::RegisterBenchmark(name.c_str(), [&file](benchmark::State& state) {
            TIniFile ini("no-such-file.ini");
            file.write(ini);
            for (auto _ : state) {
                state.PauseTiming();
                auto chart = std::make_unique<EmptyChart>();
                state.ResumeTiming();
                chart->view->Load(1, &ini);
                state.PauseTiming();
                state.counters["panes"] = chart->view->WindowCount();
                state.counters["series"] = chart->view->SeriesCount();
                chart.reset();
                state.ResumeTiming();
            }
        })->Unit(benchmark::kMillisecond);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    RegisterPaints();
    RegisterLoads();
    RegisterGaps();
    RegisterCaptions();
    RegisterFontNames();
    return kestra::bench::RunGuiBenchmarks(argc, argv, [] { Charts().clear(); });
}
