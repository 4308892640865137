/*
 * Picks the instruction set on which the angular sums run and supplies the plain scalar one.
 * mirrorSums() tests the requested path against the CPU, then hands its arguments unchanged to the
 * matching entry point. Where the build has no x86 paths, the AVX entry points are defined here as
 * calls of the baseline, so callers need no conditional code.
 */
#include "mie/angular.h"

#include <cmath>

#include "mie/angular_kernel.h"

namespace orvane::mie {

bool simdPathAvailable(SimdPath path) noexcept
{
    switch (path) {
    case SimdPath::Baseline:
        return true;
#if ORVANE_MIE_X86_PATHS
    case SimdPath::Avx2:
        // The AVX2 kernel also uses fused multiply-add, a separate CPU feature, so both must be
        // present.
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    case SimdPath::Avx512:
        return __builtin_cpu_supports("avx512f");
#else
    case SimdPath::Avx2:
    case SimdPath::Avx512:
        return false;
#endif
    }
    return false;
}

SimdPath bestSimdPath() noexcept
{
    // The CPU is asked once, on the first call; initialization of a local static is thread-safe.
    static const SimdPath best = simdPathAvailable(SimdPath::Avx512) ? SimdPath::Avx512
                                 : simdPathAvailable(SimdPath::Avx2) ? SimdPath::Avx2
                                                                     : SimdPath::Baseline;
    return best;
}

namespace angular {
namespace {

struct ScalarOps
{
    using V = double;
    static constexpr int Width = 1;
    static V load(const double* p) { return *p; }
    static void store(double* p, V v) { *p = v; }
    static V set1(double v) { return v; }
    static V mul(V a, V b) { return a * b; }
    static V sub(V a, V b) { return a - b; }
    static V neg(V a) { return -a; }
    // std::fma rounds once, like the vector instructions; a * b + c could round twice and give
    // other bits.
    static V fma(V a, V b, V c) { return std::fma(a, b, c); }
};

} // namespace

void mirrorSumsBaseline(bool mirror, const WeightedCoefficients& c, const double* mu, int count,
                        const MirrorSums& s) noexcept
{
    AngularKernel<ScalarOps, 4>::all(mirror, c, mu, count, s);
}

#if !ORVANE_MIE_X86_PATHS
void mirrorSumsAvx2(bool mirror, const WeightedCoefficients& c, const double* mu, int count,
                    const MirrorSums& s) noexcept
{
    mirrorSumsBaseline(mirror, c, mu, count, s);
}
void mirrorSumsAvx512(bool mirror, const WeightedCoefficients& c, const double* mu, int count,
                      const MirrorSums& s) noexcept
{
    mirrorSumsBaseline(mirror, c, mu, count, s);
}
#endif

void mirrorSums(SimdPath path, bool mirror, const WeightedCoefficients& coefficients,
                const double* mu, int count, const MirrorSums& sums) noexcept
{
    // An instruction the CPU lacks would end the process, so an unavailable path becomes the
    // baseline.
    if (!simdPathAvailable(path))
        path = SimdPath::Baseline;
    switch (path) {
    case SimdPath::Avx512:
        mirrorSumsAvx512(mirror, coefficients, mu, count, sums);
        return;
    case SimdPath::Avx2:
        mirrorSumsAvx2(mirror, coefficients, mu, count, sums);
        return;
    case SimdPath::Baseline:
        break;
    }
    mirrorSumsBaseline(mirror, coefficients, mu, count, sums);
}

} // namespace angular
} // namespace orvane::mie
