// Averages over a size distribution: log-normal water droplets (rg = 5 um, sigma = 1.5,
// wavelength 0.55 um, m = 1.333 - 1.96e-9 i) to a relative tolerance, with and without the
// 181 angles, beside one sphere of the mean size for scale. Counters: the sizes of the final
// rule, every single-sphere computation, and the error reached.

#include <cmath>
#include <vector>

#include "orvane/mie/distribution.h"

#include <benchmark/benchmark.h>

namespace {

using namespace orvane::mie;

constexpr double WaterM = 1.333, WaterK = 1.96e-9, Wavelength = 0.55;

// Arguments: the tolerance as a negative decade (6 -> 1e-6) and the angle count.
void waterLogNormal(benchmark::State& state)
{
    const SizeDistribution droplets = SizeDistribution::logNormal(5.0, 1.5);
    const std::vector<double> angles = evenAngleGrid(static_cast<int>(state.range(1)));
    DistributionInput input;
    input.wavelength = Wavelength;
    input.m = WaterM;
    input.k = WaterK;
    input.angles = angles;
    input.tolerance = std::pow(10.0, -static_cast<double>(state.range(0)));
    DistributionResult result;
    for (auto _ : state) {
        const DistributionStatus status = computeDistribution(droplets, input, result);
        if (!status.ok()) {
            state.SkipWithError(status.message.c_str());
            return;
        }
        benchmark::DoNotOptimize(result.cExt);
    }
    state.counters["sizes"] = result.sizeCount;
    state.counters["evaluations"] = result.evaluationCount;
    state.counters["error"] = result.relativeError;
    state.counters["converged"] = result.converged ? 1 : 0;
}
BENCHMARK(waterLogNormal)->ArgsProduct({{3, 4, 5, 6}, {0, 181}})->Unit(benchmark::kMillisecond);

// One droplet of the area-weighted mean size (x about 80), for the cost of one size.
void waterSphere(benchmark::State& state)
{
    const std::vector<double> angles = evenAngleGrid(static_cast<int>(state.range(0)));
    Input input;
    input.m = WaterM;
    input.k = WaterK;
    input.x = 80.0;
    input.angles = angles;
    Workspace workspace;
    Result result;
    for (auto _ : state) {
        compute(input, workspace, result);
        benchmark::DoNotOptimize(result.qExt);
    }
}
BENCHMARK(waterSphere)->Arg(0)->Arg(181)->Unit(benchmark::kMicrosecond);

} // namespace
