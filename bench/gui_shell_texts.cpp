// Costs of the shell's controls that show a server's text: the update
// offer's link painted with an address of 100 characters and of 1,000,000.
// A paint should cost what the link shows, whatever the address's length.
#include "GuiBenchMain.h"
#include "terminal/shell/DisplayControls.h"

#include <string>

namespace {

void BM_LinkAddress(benchmark::State& state)
{
    CHyperLink link;
    link.resize(300, 20);
    link.SetAddress("http://127.0.0.1/" + std::string(static_cast<std::size_t>(state.range(0)), 'a'));
    for (auto _ : state)
        benchmark::DoNotOptimize(link.grab());
}
BENCHMARK(BM_LinkAddress)->Name("LinkAddress/Repaint")->Arg(100)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return kestra::bench::RunGuiBenchmarks(argc, argv); }
