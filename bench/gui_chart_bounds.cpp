// Costs of the terminal's chart that a price bound drives: a day of
// one-minute bars painted with its grid, and the price axis painted with its
// marks and labels, at the automatic bounds (the defaults), at the largest
// fixed bounds the format page takes, and at ranges no page or file gives
// but a feed's absurd price or a double's ends could (1e99, +-1e300, the
// double's largest). Each should cost what the defaults cost: the marks are
// as many as the divisions allow, however wide the range.
#include "GuiBenchMain.h"
#include "terminal/charts/ChartPlot.h"
#include "terminal/charts/ChartRender.h"
#include "terminal/charts/RAxe.h"
#include "terminal/charts/model/ChartDays.h"
#include "terminal/charts/model/ChartTime.h"

#include <QImage>
#include <QPainter>

#include <cmath>
#include <limits>

namespace {

using namespace kestra::charts;

struct Range {
    double min, max;
};
// 0: the bars' own range (automatic bounds); then the ranges below.
constexpr Range kRanges[] = {{0, 0},
                             {0, 9999999.99},
                             {0, 1e99},
                             {-1e300, 1e300},
                             {-std::numeric_limits<double>::max(), std::numeric_limits<double>::max()}};

struct Day {
    CChartDays days;
    std::time_t first = 0, last = 0;
    Day()
    {
        days.SetPeriod(1);
        first = *MakeLocalTime(2024, 3, 5, 10, 0, 0);
        last = first + 540 * 60;
        CChartDay* day = days.AddDay(*LocalMidnight(first), first, last);
        day->display.SetDropBeforeOpen(false, 0);
        double price = 250;
        for (int b = 0; b < 540; ++b) {
            const double next = price + std::sin(b * 0.1) * 0.5;
            day->display.AddBar(first + b * 60, std::min(price, next) - 0.2, std::max(price, next) + 0.2, price, next,
                                1000 + (b * 37) % 900, 0, 0);
            price = next;
        }
    }
};

// The area's background with its grid (the grid makes the price marks).
void BM_ChartPaintAtABound(benchmark::State& state)
{
    static Day day;
    const Range r = kRanges[state.range(0)];
    QImage image(800, 500, QImage::Format_RGB32);
    CRAxe price, volume;
    price.SetDivisions(5);
    ChartRenderOptions options;
    options.chartType = 2;
    options.decimals = 2;
    options.autoPrice = state.range(0) == 0;
    for (auto _ : state) {
        if (!options.autoPrice) price.SetRange(r.min, r.max);
        QPainter painter(&image);
        const ChartRenderResult result =
            RenderChartBackground(painter, image.width(), image.height(), day.days, nullptr, price, volume,
                                  static_cast<double>(day.first), static_cast<double>(day.last), options);
        benchmark::DoNotOptimize(result.tools.size());
    }
    state.counters["marks"] = static_cast<double>(price.Marks().size());
}
BENCHMARK(BM_ChartPaintAtABound)->Name("ChartPaint/Bounds")->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

// The price axis window of a 500-pixel pane: its marks, ticks and labels.
void BM_PriceAxisPaintAtABound(benchmark::State& state)
{
    const Range r = state.range(0) == 0 ? Range{249.3, 262.8} : kRanges[state.range(0)];
    ChartPaneState pane;
    pane.axeSize[1] = 60;
    CRChartPlot plot(pane, nullptr);
    if (!plot.Create(new CRChartArea)) return;
    plot.resize(400, 500);
    plot.RecalcLayout();
    plot.show();
    CRAxe& axe = pane.axes[1];
    axe.SetDivisions(5);
    axe.SetPrecision(2);
    axe.SetRange(r.min, r.max);
    CRAxeWnd* window = plot.GetAxeWnd(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(window->grab());
    state.counters["marks"] = static_cast<double>(axe.Marks().size());
    state.counters["labels"] = static_cast<double>(window->LastLabels().size());
}
BENCHMARK(BM_PriceAxisPaintAtABound)->Name("PriceAxis/Bounds")->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return kestra::bench::RunGuiBenchmarks(argc, argv); }
