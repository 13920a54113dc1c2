// Digits grouped by thousands, as a table's number cell or a form's sum is
// shown: a text of any length in one pass, its cost its length.
#include <benchmark/benchmark.h>

#include <string>

#include "terminal/core/StrUtils.h"

namespace {

void BM_GroupThousands(benchmark::State& state)
{
    const std::string digits = std::string(static_cast<std::size_t>(state.range(0)), '7') + ".25";
    for (auto _ : state)
        benchmark::DoNotOptimize(GroupThousands(digits));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_GroupThousands)->Name("GroupThousands")->Arg(10)->Arg(1000)->Arg(100000)->Arg(1000000);

}  // namespace
