// The extended-results library, one core: the figures users compare with other Mie codes.
#include <cstddef>
#include <random>
#include <vector>

#include "orvane/mie/mie.h"

#include <benchmark/benchmark.h>

namespace {

using orvane::mie::Input;
using orvane::mie::Result;
using orvane::mie::SimdPath;
using orvane::mie::Workspace;

void sphere(benchmark::State& state, double x, int angleCount, SimdPath path)
{
    if (!orvane::mie::simdPathAvailable(path)) {
        state.SkipWithError("this CPU lacks the path");
        return;
    }
    const std::vector<double> angles = orvane::mie::evenAngleGrid(angleCount);
    Workspace workspace;
    workspace.setSimdPath(path);
    Result result;
    Input input;
    input.m = 1.33;
    input.k = 0.0;
    input.x = x;
    input.angles = angles;
    for (auto _ : state) {
        benchmark::DoNotOptimize(orvane::mie::compute(input, workspace, result));
        benchmark::DoNotOptimize(result.qExt);
    }
}

// A sphere of nearly the medium's index, 181 angles: the recurrences of the differences of the
// ratios (within 1/8 of m = 1), and within 1e-10 of it the coefficients held scaled.
void sphereNearOne(benchmark::State& state, double m, double k, double x)
{
    const std::vector<double> angles = orvane::mie::evenAngleGrid(181);
    Workspace workspace;
    Result result;
    Input input;
    input.m = m;
    input.k = k;
    input.x = x;
    input.angles = angles;
    for (auto _ : state) {
        benchmark::DoNotOptimize(orvane::mie::compute(input, workspace, result));
        benchmark::DoNotOptimize(result.qExt);
    }
}

// One sphere whose angle list changes from call to call (two lists of 181 angles in turn), so
// that nothing the workspace keeps for a list serves the next call: the cost of a lone sphere.
// The second list is the even grid shifted by a quarter degree, symmetric about 90 degrees as
// the grid is (each angle below 90 shifted up, its mirror image down) or not (every angle but
// 180 shifted up, which leaves no angle its mirror image), or 181 angles drawn at random (seeded,
// unsorted, no mirror images).
enum class Other
{
    Symmetric,
    Shifted,
    Random,
};

std::vector<double> otherAngles(const std::vector<double>& grid, Other kind)
{
    std::vector<double> other = grid;
    std::mt19937_64 random(22);
    std::uniform_real_distribution<double> angle(0.0, 180.0);
    for (std::size_t i = 0; i < other.size(); ++i) {
        if (kind == Other::Random)
            other[i] = angle(random);
        else if (kind == Other::Shifted)
            other[i] = grid[i] < 180.0 ? grid[i] + 0.25 : grid[i];
        else if (i < 90)
            other[i] = grid[i] + 0.25;
        else if (i > 90)
            other[i] = 180.0 - other[180 - i];
    }
    return other;
}

void sphereNewAngles(benchmark::State& state, double x, Other kind,
                     SimdPath path = orvane::mie::bestSimdPath())
{
    if (!orvane::mie::simdPathAvailable(path)) {
        state.SkipWithError("this CPU lacks the path");
        return;
    }
    const std::vector<double> grid = orvane::mie::evenAngleGrid(181);
    const std::vector<double> other = otherAngles(grid, kind);
    Workspace workspace;
    workspace.setSimdPath(path);
    Result result;
    Input input;
    input.m = 1.33;
    input.x = x;
    bool first = true;
    for (auto _ : state) {
        input.angles = first ? grid : other;
        first = !first;
        benchmark::DoNotOptimize(orvane::mie::compute(input, workspace, result));
        benchmark::DoNotOptimize(result.qExt);
    }
}

// The same two lists in turn, each with a workspace of its own that keeps it: the fixed-list
// time of the same mix of lists, beside which sphereNewAngles shows the cost of a new list
// alone (a list without mirror images sums twice the cosines of one with them).
void sphereKeptAngles(benchmark::State& state, double x, Other kind,
                      SimdPath path = orvane::mie::bestSimdPath())
{
    if (!orvane::mie::simdPathAvailable(path)) {
        state.SkipWithError("this CPU lacks the path");
        return;
    }
    const std::vector<double> grid = orvane::mie::evenAngleGrid(181);
    const std::vector<double> other = otherAngles(grid, kind);
    Workspace workspaces[2];
    for (Workspace& workspace : workspaces)
        workspace.setSimdPath(path);
    Result result;
    Input input;
    input.m = 1.33;
    input.x = x;
    bool first = true;
    for (auto _ : state) {
        input.angles = first ? grid : other;
        benchmark::DoNotOptimize(orvane::mie::compute(input, workspaces[first ? 0 : 1], result));
        benchmark::DoNotOptimize(result.qExt);
        first = !first;
    }
}

// 101 sizes x = 4 ... 400 with 181 angles, per run of all 101.
void sizeRange(benchmark::State& state)
{
    const std::vector<double> angles = orvane::mie::evenAngleGrid(181);
    Workspace workspace;
    Result result;
    Input input;
    input.m = 1.33;
    input.angles = angles;
    for (auto _ : state) {
        for (int i = 0; i <= 100; ++i) {
            input.x = 4.0 + 396.0 * i / 100.0;
            benchmark::DoNotOptimize(orvane::mie::compute(input, workspace, result));
        }
    }
}

// A million spheres with x spread over 0.1 to 20, no angles, per million.
void millionSmall(benchmark::State& state)
{
    Workspace workspace;
    Result result;
    Input input;
    input.m = 1.5;
    input.k = 0.001;
    for (auto _ : state) {
        for (int i = 0; i < 1000000; ++i) {
            input.x = 0.1 + 19.9 * i / 999999.0;
            benchmark::DoNotOptimize(orvane::mie::compute(input, workspace, result));
        }
    }
}

// clang-format off
BENCHMARK_CAPTURE(sphere, x1_181_best,       1.0,     181, orvane::mie::bestSimdPath());
BENCHMARK_CAPTURE(sphere, x10_181_best,      10.0,    181, orvane::mie::bestSimdPath());
BENCHMARK_CAPTURE(sphere, x100_181_best,     100.0,   181, orvane::mie::bestSimdPath());
BENCHMARK_CAPTURE(sphere, x400_181_best,     400.0,   181, orvane::mie::bestSimdPath());
BENCHMARK_CAPTURE(sphere, x400_181_avx2,     400.0,   181, SimdPath::Avx2);
BENCHMARK_CAPTURE(sphere, x400_181_baseline, 400.0,   181, SimdPath::Baseline);
BENCHMARK_CAPTURE(sphere, x400_none,         400.0,   0,   orvane::mie::bestSimdPath());
BENCHMARK_CAPTURE(sphere, x1000_181_best,    1000.0,  181, orvane::mie::bestSimdPath());
BENCHMARK_CAPTURE(sphere, x10000_none,       10000.0, 0,   orvane::mie::bestSimdPath());
BENCHMARK_CAPTURE(sphere, x1_none,           1.0,     0,   orvane::mie::bestSimdPath());
BENCHMARK_CAPTURE(sphere, x10_none,          10.0,    0,   orvane::mie::bestSimdPath());
BENCHMARK_CAPTURE(sphere, x100000_none,      100000.0, 0,  orvane::mie::bestSimdPath());
BENCHMARK_CAPTURE(sphereNearOne, x100_181_m1_0001, 1.0001, 0.0, 100.0);
BENCHMARK_CAPTURE(sphereNearOne, x1000_181_m1_0001, 1.0001, 0.0, 1000.0);
BENCHMARK_CAPTURE(sphereNearOne, x100_181_k1e_60, 1.0, 1e-60, 100.0);
BENCHMARK_CAPTURE(sphereNearOne, x1000_181_k1e_60, 1.0, 1e-60, 1000.0);
BENCHMARK_CAPTURE(sphereNewAngles, x1_181_new_angles, 1.0, Other::Shifted);
BENCHMARK_CAPTURE(sphereNewAngles, x1_181_new_symmetric, 1.0, Other::Symmetric);
BENCHMARK_CAPTURE(sphereNewAngles, x10_181_new_angles, 10.0, Other::Shifted);
BENCHMARK_CAPTURE(sphereNewAngles, x10_181_new_symmetric, 10.0, Other::Symmetric);
BENCHMARK_CAPTURE(sphereNewAngles, x100_181_new_angles, 100.0, Other::Shifted);
BENCHMARK_CAPTURE(sphereNewAngles, x100_181_new_symmetric, 100.0, Other::Symmetric);
BENCHMARK_CAPTURE(sphereNewAngles, x400_181_new_angles, 400.0, Other::Shifted);
BENCHMARK_CAPTURE(sphereNewAngles, x400_181_new_symmetric, 400.0, Other::Symmetric);
BENCHMARK_CAPTURE(sphereNewAngles, x1000_181_new_angles, 1000.0, Other::Shifted);
BENCHMARK_CAPTURE(sphereNewAngles, x1000_181_new_symmetric, 1000.0, Other::Symmetric);
BENCHMARK_CAPTURE(sphereNewAngles, x10_181_new_random, 10.0, Other::Random);
BENCHMARK_CAPTURE(sphereNewAngles, x100_181_new_random, 100.0, Other::Random);
BENCHMARK_CAPTURE(sphereNewAngles, x10_181_new_angles_avx2, 10.0, Other::Shifted, SimdPath::Avx2);
BENCHMARK_CAPTURE(sphereNewAngles, x100_181_new_angles_avx2, 100.0, Other::Shifted, SimdPath::Avx2);
// clang-format on
BENCHMARK_CAPTURE(sphereKeptAngles, x10_181_kept_angles, 10.0, Other::Shifted);
BENCHMARK_CAPTURE(sphereKeptAngles, x10_181_kept_symmetric, 10.0, Other::Symmetric);
BENCHMARK_CAPTURE(sphereKeptAngles, x100_181_kept_angles, 100.0, Other::Shifted);
BENCHMARK_CAPTURE(sphereKeptAngles, x100_181_kept_symmetric, 100.0, Other::Symmetric);
BENCHMARK_CAPTURE(sphereKeptAngles, x400_181_kept_angles, 400.0, Other::Shifted);
BENCHMARK_CAPTURE(sphereKeptAngles, x400_181_kept_symmetric, 400.0, Other::Symmetric);
BENCHMARK_CAPTURE(sphereKeptAngles, x1000_181_kept_angles, 1000.0, Other::Shifted);
BENCHMARK_CAPTURE(sphereKeptAngles, x1000_181_kept_symmetric, 1000.0, Other::Symmetric);
BENCHMARK_CAPTURE(sphereKeptAngles, x10_181_kept_random, 10.0, Other::Random);
BENCHMARK_CAPTURE(sphereKeptAngles, x100_181_kept_random, 100.0, Other::Random);
BENCHMARK_CAPTURE(sphereKeptAngles, x10_181_kept_angles_avx2, 10.0, Other::Shifted, SimdPath::Avx2);
BENCHMARK_CAPTURE(sphereKeptAngles, x100_181_kept_angles_avx2, 100.0, Other::Shifted,
                  SimdPath::Avx2);
BENCHMARK(sizeRange)->Unit(benchmark::kMillisecond);
BENCHMARK(millionSmall)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
