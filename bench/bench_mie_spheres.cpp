// The library's own time for the spheres of the Python benchmark (bench/bench_python.py): a
// million spheres, m = 1.33, k = 0.001, x evenly spaced from 0.1 to 20, no angles, on one
// thread with one workspace. The script compares orvane.mie on the same spheres with it.

#include <cstddef>
#include <vector>

#include "orvane/mie/mie.h"

#include <benchmark/benchmark.h>

namespace {

constexpr std::size_t SphereCount = 1'000'000;

void millionSpheres(benchmark::State& state)
{
    std::vector<double> sizes(SphereCount);
    for (std::size_t i = 0; i < SphereCount; ++i)
        sizes[i] = 0.1 + (20.0 - 0.1) * static_cast<double>(i) / (SphereCount - 1);
    orvane::mie::Workspace workspace;
    orvane::mie::Result result;
    orvane::mie::Input input;
    input.m = 1.33;
    input.k = 0.001;
    for (auto _ : state) {
        double sum = 0;
        for (const double x : sizes) {
            input.x = x;
            if (!orvane::mie::compute(input, workspace, result).ok()) {
                state.SkipWithError("a sphere was refused");
                return;
            }
            sum += result.qExt;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(SphereCount));
}
BENCHMARK(millionSpheres)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
