// The Legendre moments of one sphere beside the same sphere without them, one core: with a
// workspace kept from call to call (a run of spheres) and with a fresh one (a lone sphere).
// Arguments: the size parameter and the number of moments (0 for none).
#include <vector>

#include "orvane/mie/mie.h"

#include <benchmark/benchmark.h>

namespace {

using orvane::mie::Input;
using orvane::mie::Result;
using orvane::mie::Workspace;

Input water(const benchmark::State& state)
{
    Input input;
    input.m = 1.33;
    input.k = 1e-5;
    input.x = static_cast<double>(state.range(0));
    input.momentCount = static_cast<int>(state.range(1));
    return input;
}

void keptWorkspace(benchmark::State& state)
{
    const Input input = water(state);
    Workspace workspace;
    Result result;
    for (auto _ : state) {
        benchmark::DoNotOptimize(orvane::mie::compute(input, workspace, result));
        benchmark::DoNotOptimize(result.qExt);
    }
}

void freshWorkspace(benchmark::State& state)
{
    const Input input = water(state);
    Result result;
    for (auto _ : state) {
        Workspace workspace;
        benchmark::DoNotOptimize(orvane::mie::compute(input, workspace, result));
        benchmark::DoNotOptimize(result.qExt);
    }
}

BENCHMARK(keptWorkspace)
    ->ArgsProduct({{1, 100, 3000, 30000}, {0, 3, 16, 32, 256}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(freshWorkspace)
    ->ArgsProduct({{1, 100, 3000, 30000}, {0, 3, 16, 32, 256}})
    ->Unit(benchmark::kMicrosecond);

} // namespace
