// The chart's indicators over 100,000 bars: a full calculation of all nine
// kinds, and the incremental step a live trade causes when it opens a new bar
// (every indicator still recomputes over the whole input, but only the new
// bar and the one before receive values).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

#include "terminal/charts/IndicatorList.h"

namespace {

constexpr int kBars = 100000;

struct Walk {
    std::mt19937 rng{42};
    std::normal_distribution<double> move{0.0, 0.3};
    double price = 100.0;

    void AddBar(CIndicatorBarColumns& bars)
    {
        const double open = price;
        price += move(rng);
        bars.AddBar(open, std::max(open, price) + std::fabs(move(rng)), std::min(open, price) - std::fabs(move(rng)),
                    price);
    }
};

void AddAllKinds(CIndicatorList& list)
{
    list.Add(std::make_unique<CSimpleMovingAverageIndicator>(20, 0, 1));
    list.Add(std::make_unique<CExponentialMovingAverageIndicator>(20, 0, 1));
    list.Add(std::make_unique<CBollingerBandsIndicator>(20, 2.1, 2.1, 0, 1));
    list.Add(std::make_unique<CEnvelopesIndicator>(20, 5.5, 0, 1));
    list.Add(std::make_unique<CMacdIndicator>(12, 24, 9, 0, 1));
    list.Add(std::make_unique<CParabolicSarIndicator>(0.02, 0.2, 0, 1));
    list.Add(std::make_unique<CMomentumIndicator>(10, 0, 1));
    list.Add(std::make_unique<CAdxIndicator>(14, 0, 1));
    list.Add(std::make_unique<CRsiIndicator>(14, 0, 1));
}

void BM_FullCalculation(benchmark::State& state)
{
    Walk walk;
    CIndicatorBarColumns bars;
    for (int i = 0; i < kBars; ++i)
        walk.AddBar(bars);
    CIndicatorList list;
    AddAllKinds(list);
    for (auto _ : state) {
        list.Calculate(bars, true);
        benchmark::DoNotOptimize(bars.values.back().GetCount());
    }
    state.SetItemsProcessed(state.iterations() * kBars);
}
BENCHMARK(BM_FullCalculation)->Unit(benchmark::kMillisecond);

void BM_IncrementalAfterOneNewBar(benchmark::State& state)
{
    Walk walk;
    CIndicatorBarColumns bars;
    bars.values.reserve(kBars + 200000);
    for (int i = 0; i < kBars; ++i)
        walk.AddBar(bars);
    CIndicatorList list;
    AddAllKinds(list);
    list.Calculate(bars, true);
    for (auto _ : state) {
        state.PauseTiming();
        walk.AddBar(bars);
        state.ResumeTiming();
        list.Calculate(bars, false);
        benchmark::DoNotOptimize(bars.values.back().GetCount());
    }
}
BENCHMARK(BM_IncrementalAfterOneNewBar)->Unit(benchmark::kMillisecond);

}  // namespace
