// Layered spheres beside homogeneous ones of the same outer size, one core: the ratio of each
// pair (core_shell over homogeneous at one x and angle count), measured side by side in one
// run, is the figure to read; the absolute times move with the machine's load. Both spheres of
// each pair with angles back-scatter strongly enough for their angular sums to share one
// evaluation between a cosine and its negative, so that the pair compares the same angular work
// and the ratio is that of the series.
#include <string>
#include <vector>

#include "orvane/mie/layered.h"
#include "orvane/mie/mie.h"

#include <benchmark/benchmark.h>

namespace {

using orvane::mie::Layer;

// A homogeneous water sphere of size parameter x.
void homogeneous(benchmark::State& state, double x, int angleCount)
{
    const std::vector<double> angles = orvane::mie::evenAngleGrid(angleCount);
    orvane::mie::Workspace workspace;
    orvane::mie::Result result;
    orvane::mie::Input input;
    input.m = 1.33;
    input.x = x;
    input.angles = angles;
    for (auto _ : state) {
        benchmark::DoNotOptimize(orvane::mie::compute(input, workspace, result));
        benchmark::DoNotOptimize(result.qExt);
    }
}

// The same outer size with an absorbing core (x1 = coreFraction x) in a water shell, or with
// layers - 1 such cores nested inside one another.
void layered(benchmark::State& state, double x, int angleCount, double coreFraction, int layers)
{
    const std::vector<double> angles = orvane::mie::evenAngleGrid(angleCount);
    std::vector<Layer> sphere;
    for (int l = 1; l < layers; ++l)
        sphere.push_back({l % 2 == 1 ? 1.75 : 1.5, l % 2 == 1 ? 0.44 : 0.01,
                          coreFraction * x * l / (layers - 1)});
    sphere.push_back({1.33, 0.0, x});
    orvane::mie::Workspace workspace;
    orvane::mie::Result result;
    orvane::mie::LayeredInput input;
    input.layers = sphere;
    input.angles = angles;
    for (auto _ : state) {
        const orvane::mie::Status status = orvane::mie::computeLayered(input, workspace, result);
        if (!status.ok()) {
            state.SkipWithError(std::string(status.message()).c_str());
            return;
        }
        benchmark::DoNotOptimize(result.qExt);
    }
}

// clang-format off
BENCHMARK_CAPTURE(homogeneous, x100_181,             100.0,  181);
BENCHMARK_CAPTURE(layered,     x100_181_core_shell,  100.0,  181, 0.5,   2);
BENCHMARK_CAPTURE(layered,     x100_181_thin_shell,  100.0,  181, 0.999, 2);
BENCHMARK_CAPTURE(layered,     x100_181_five_layers, 100.0,  181, 0.8,   5);
BENCHMARK_CAPTURE(homogeneous, x400_181,             400.0,  181);
BENCHMARK_CAPTURE(layered,     x400_181_core_shell,  400.0,  181, 0.5,   2);
BENCHMARK_CAPTURE(homogeneous, x100_none,            100.0,  0);
BENCHMARK_CAPTURE(layered,     x100_none_core_shell, 100.0,  0,   0.5,   2);
BENCHMARK_CAPTURE(homogeneous, x10000_none,          10000.0, 0);
BENCHMARK_CAPTURE(layered,     x10000_none_core_shell, 10000.0, 0, 0.5,  2);
// clang-format on

} // namespace
