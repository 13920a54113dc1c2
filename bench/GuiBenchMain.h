// The main of a benchmark program that measures the window layer: an
// offscreen application around the benchmarks of the program.
#pragma once
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>

namespace kestra::bench {

// `beforeTheApplicationEnds`: what the benchmarks kept alive between runs
// that must go while the application is still there (its windows).
inline int RunGuiBenchmarks(int argc, char** argv, void (*beforeTheApplicationEnds)() = nullptr)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (beforeTheApplicationEnds) beforeTheApplicationEnds();
    return 0;
}

}  // namespace kestra::bench
