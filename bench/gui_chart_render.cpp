// A full repaint of a chart's background: 250 days of one-minute bars with
// three indicators (two single lines and a three-line MACD), all visible, in
// candles on a 1200 x 800 area; reported in frames per second.
#include "GuiBenchMain.h"
#include "terminal/charts/ChartRender.h"
#include "terminal/charts/Indicator.h"
#include "terminal/charts/IndicatorList.h"
#include "terminal/charts/model/ChartDays.h"
#include "terminal/charts/model/ChartTime.h"

#include <QImage>
#include <QPainter>

#include <cmath>

namespace {

using namespace kestra::charts;

constexpr int kDays = 250;
constexpr int kBarsPerDay = 540;  // 10:00 to 19:00

// A filled chart model. The indicator values are made up from each bar's close or are constants,
// not calculated, which keeps the filling short; the repaint needs values to draw, not right ones.
struct Chart {
    CChartDays days;
    CIndicatorList indicators;
    std::time_t first = 0, last = 0;

    Chart()
    {
        days.SetPeriod(1);
        // The list takes the indicator over; the pointer it returns serves below to get the serial
        // under which each bar stores that indicator's value.
        CCustomIndicator* sma = indicators.Add(std::make_unique<CSimpleMovingAverageIndicator>(20, 0xFF0000, 1));
        CCustomIndicator* ema = indicators.Add(std::make_unique<CExponentialMovingAverageIndicator>(50, 0x00FF00, 2));
        CCustomIndicator* macd = indicators.Add(std::make_unique<CMacdIndicator>(12, 26, 9, 0x0000FF, 1));
        double price = 100;
        for (int d = 0; d < kDays; ++d) {
            // Days follow one another in steps of 86,400 seconds, weekends included. A day ends
            // 540 * 60 = 32,400 seconds after its start, nine hours later.
            const std::time_t start = *MakeLocalTime(2023, 1, 2, 10, 0, 0) + d * 86400LL;
            CChartDay* day = days.AddDay(*LocalMidnight(start), start, start + kBarsPerDay * 60);
            day->display.SetDropBeforeOpen(false, 0);
            for (int b = 0; b < kBarsPerDay; ++b) {
                // Each bar opens at the close before it and moves by at most 0.5; `d` shifts the
                // wave so that days differ. The first bar opens and closes at 100, with a low of
                // 99.8 and a high of 100.2.
                const double next = price + std::sin(b * 0.1 + d) * 0.5;
                day->display.AddBar(start + b * 60, std::min(price, next) - 0.2, std::max(price, next) + 0.2, price,
                                    next, 1000 + (b * 37) % 900, 0, 0);
                price = next;
            }
            for (auto& bar : day->display.Points()) {
                // A new value for each bar, so the flags set for the MACD do not carry over to the
                // next bar's averages.
                CIndicatorValue v;
                v.first = bar.close + 0.3;
                bar.indicatorValues.SetAt(sma->GetSerial(), v);
                v.first = bar.close - 0.3;
                bar.indicatorValues.SetAt(ema->GetSerial(), v);
                v.first = 0.1;
                v.second = 0.05;
                v.third = 0.05;
                v.hasSecond = v.hasThird = true;
                bar.indicatorValues.SetAt(macd->GetSerial(), v);
            }
            // `first` stays at the first day's start while `last` moves to each day's end;
            // together they span the whole chart for the repaint.
            if (d == 0) first = start;
            last = start + kBarsPerDay * 60;
        }
    }
};

void BM_FullRepaint250DaysOfMinutes(benchmark::State& state)
{
    // Static, because the library may call this function several times while it settles the number
    // of iterations; the 135,000 bars are built once.
    static Chart chart;
    QImage image(1200, 800, QImage::Format_RGB32);
    CRAxe price, volume;
    ChartRenderOptions options;
    options.chartType = 2;
    for (auto _ : state) {
        // The painter ends with each iteration, as an image takes one active painter at a time;
        // its setup is part of the frame's cost.
        QPainter painter(&image);
        const ChartRenderResult result =
            RenderChartBackground(painter, image.width(), image.height(), chart.days, &chart.indicators, price, volume,
                                  static_cast<double>(chart.first), static_cast<double>(chart.last), options);
        benchmark::DoNotOptimize(result.tools.size());
    }
    // kIsRate divides the count by the measured time: 100 repaints in 2 seconds give 50.
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["bars"] = kDays * kBarsPerDay;
}
BENCHMARK(BM_FullRepaint250DaysOfMinutes)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return kestra::bench::RunGuiBenchmarks(argc, argv); }
