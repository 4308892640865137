/*
 * Times the engine on single spheres and on a range of 101 sizes, each with the best instruction
 * set path and with the baseline one. Every benchmark builds its angle grid and engine and selects
 * the path before the timed loop, so only the computation is measured, plus the normalisation in
 * the range runs. The angle count is an argument for single spheres and fixed by a wrapper for
 * ranges.
 */
#include <cstdint>

#include "engine/angle_grid.h"
#include "engine/mie_engine.h"
#include "engine/phase_function.h"

#include <benchmark/benchmark.h>

namespace {

using orvane::AngleArray;
using orvane::MieEngine;
using orvane::SimdPath;

struct Grid
{
    float angleStep = 0;
    AngleArray angleDegrees{};
    AngleArray angleCosine{};
    AngleArray phaseFunction{};

    explicit Grid(std::int16_t angles)
    {
        orvane::buildAngleGrid(angles, orvane::degToRad(), angleStep, angleDegrees, angleCosine,
                               phaseFunction);
    }
};

bool choosePath(benchmark::State& state, MieEngine& engine, SimdPath path)
{
    // On false the caller must return before its loop, so that no time is reported under the name
    // of a path that did not run.
    if (!engine.setSimdPath(path)) {
        state.SkipWithError("this processor lacks the instruction set");
        return false;
    }
    return true;
}

// One sphere, m = 1.33, k = 0.001: arguments x and the angle count.
void sphere(benchmark::State& state, SimdPath path)
{
    const float m = 1.33f;
    const float k = 0.001f;
    const auto x = static_cast<float>(state.range(0));
    const auto angles = static_cast<std::int16_t>(state.range(1));
    Grid grid(angles);
    MieEngine engine;
    if (!choosePath(state, engine, path))
        return;
    float qExt = 0, qSca = 0, qBak = 0, qAbs = 0;
    std::int16_t error = 0;
    for (auto _ : state) {
        engine.mieg8p(m, k, x, qExt, qSca, qBak, qAbs, grid.phaseFunction, grid.angleCosine, angles,
                      error);
        benchmark::DoNotOptimize(qBak);
        benchmark::DoNotOptimize(grid.phaseFunction);
    }
    // Each iteration has the same inputs, so the outcome of the last call is checked once, outside
    // the timed loop. The order count below is likewise that of the last call.
    if (error != 0)
        state.SkipWithError("engine failed");
    state.counters["orders"] = engine.lastOrder();
}

// The 101 sizes of a range run from x = 4 to 400 with the given angle count (181 for the
// range of the targets, 0 for the efficiencies alone), each normalised as the run driver does.
void sizes(benchmark::State& state, SimdPath path, std::int16_t angles)
{
    const float m = 1.33f;
    const float k = 0.001f;
    Grid grid(angles);
    MieEngine engine;
    if (!choosePath(state, engine, path))
        return;
    float qExt = 0, qSca = 0, qBak = 0, qAbs = 0;
    std::int16_t error = 0;
    const float xMin = 4.0f;
    const float xStep = 3.96f;
    for (auto _ : state) {
        for (int i = 0; i < 101; ++i) {
            // Each size is computed from its index in double and rounded once, so no error builds
            // up from step to step: i = 0 gives 4 and i = 100 gives 4 + 396 = 400.
            const auto x = static_cast<float>(xMin + static_cast<double>(i) * xStep);
            engine.mieg8p(m, k, x, qExt, qSca, qBak, qAbs, grid.phaseFunction, grid.angleCosine,
                          angles, error);
            orvane::normalisePhaseFunction(qSca, x, angles, grid.phaseFunction);
            benchmark::DoNotOptimize(grid.phaseFunction);
        }
    }
}

void sizeRange(benchmark::State& state, SimdPath path) { sizes(state, path, 181); }
void sizeRangeEfficiencies(benchmark::State& state, SimdPath path) { sizes(state, path, 0); }

void sphereArgs(benchmark::internal::Benchmark* b)
{
    // Two angle counts times four sizes make eight runs for each path. The order in Args must
    // match range(0) and range(1) in the sphere benchmark.
    for (const int angles : {0, 181})
        for (const int x : {1, 10, 100, 400})
            b->Args({x, angles});
    b->ArgNames({"x", "angles"})->Unit(benchmark::kMicrosecond);
}

// Where the best path is the baseline itself, both entries of a pair time the same code.
BENCHMARK_CAPTURE(sphere, best, orvane::bestSimdPath())->Apply(sphereArgs);
BENCHMARK_CAPTURE(sphere, baseline, SimdPath::Baseline)->Apply(sphereArgs);
BENCHMARK_CAPTURE(sizeRange, best, orvane::bestSimdPath())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(sizeRange, baseline, SimdPath::Baseline)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(sizeRangeEfficiencies, best, orvane::bestSimdPath())
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(sizeRangeEfficiencies, baseline, SimdPath::Baseline)
    ->Unit(benchmark::kMillisecond);

} // namespace
