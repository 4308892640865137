/*
 * Chooses between the instruction-set paths at run time and supplies the path that needs no vector
 * instructions. The processor is asked what it supports, and the angular function table is picked
 * by that answer, with the baseline table as the fallback. The baseline entry points run the same
 * kernel templates as the vector ones, on one double at a time. In a build without the x86 paths,
 * the AVX2 and AVX-512 names are defined here as well and forward to the baseline.
 */
#include <cmath>

#include "mie/angular.h"
#include "mie/angular_kernel.h"
#include "mie/layered_kernel.h"
#include "mie/moments_kernel.h"
#include "mie/series_kernel.h"

namespace orvane::mie {

bool simdPathAvailable(SimdPath path) noexcept
{
    switch (path) {
    case SimdPath::Baseline:
        return true;
#if ORVANE_MIE_X86_PATHS
    case SimdPath::Avx2:
        // The AVX2 file is compiled with -mfma too, and the two are separate processor features,
        // so both must be there.
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    case SimdPath::Avx512:
        return __builtin_cpu_supports("avx512f");
#else
    case SimdPath::Avx2:
    case SimdPath::Avx512:
        return false;
#endif
    }
    // Reached by a value that matches no case; reporting it as unavailable makes functionsOf fall
    // back to the baseline.
    return false;
}

SimdPath bestSimdPath() noexcept
{
    // Tested from the widest down, and only on the first call; the initialisation of a local
    // static is thread-safe. A processor with AVX2 and FMA but no AVX-512F gives Avx2.
    static const SimdPath best = simdPathAvailable(SimdPath::Avx512) ? SimdPath::Avx512
                                 : simdPathAvailable(SimdPath::Avx2) ? SimdPath::Avx2
                                                                     : SimdPath::Baseline;
    return best;
}

namespace angular {
namespace {

// One double takes the place of a vector and a bool that of a lane mask. SeriesKernel then has
// eight groups of one lane, so index 9 adds to partial sum 1 as on the wider paths, and its
// signs() goes by the parity of the index.
struct ScalarOps
{
    using V = double;
    static constexpr int Width = 1;
    static V load(const double* p) { return *p; }
    static void store(double* p, V v) { *p = v; }
    static V set1(double v) { return v; }
    static V add(V a, V b) { return a + b; }
    static V mul(V a, V b) { return a * b; }
    static V sub(V a, V b) { return a - b; }
    static V div(V a, V b) { return a / b; }
    static V neg(V a) { return -a; }
    // Rounded once, as the vector instructions are; a product rounded before the addition could
    // differ in the last bits.
    static V fma(V a, V b, V c) { return std::fma(a, b, c); }
    // Negating c is exact, so this too rounds once.
    static V fms(V a, V b, V c) { return std::fma(a, b, -c); }
    static bool greater(V a, V b) { return a > b; }
    static V select(bool mask, V ifSet, V otherwise) { return mask ? ifSet : otherwise; }
    static bool any(bool mask) { return mask; }
    static bool all(bool mask) { return mask; }
};

} // namespace

const PathFunctions& baselineFunctions() noexcept
{
    return PathEntries<ScalarOps, 4, 4, 1>::functions;
}

#if !ORVANE_MIE_X86_PATHS
// Defined so that the names link; functionsOf does not reach them, since simdPathAvailable is
// false for both paths in this build.
const PathFunctions& avx2Functions() noexcept { return baselineFunctions(); }
const PathFunctions& avx512Functions() noexcept { return baselineFunctions(); }
#endif

const PathFunctions& functionsOf(SimdPath path) noexcept
{
    // Must come before the switch, which would otherwise hand out functions the processor cannot
    // run. The caller is not told of the replacement.
    if (!simdPathAvailable(path))
        path = SimdPath::Baseline;
    switch (path) {
    case SimdPath::Avx512:
        return avx512Functions();
    case SimdPath::Avx2:
        return avx2Functions();
    case SimdPath::Baseline:
        break;
    }
    return baselineFunctions();
}

} // namespace angular

namespace series {

// termCount must be at least 1: for 0, paddedCount gives 0 and the masked block would start at
// index -8, before the arrays.
void coefficientsBaseline(const CoefficientInputs& in, const CoefficientOutputs& out, int termCount,
                          PartialSums& sums) noexcept
{
    SeriesKernel<angular::ScalarOps>::coefficients(in, out, termCount, sums);
}

void weightsBaseline(const CoefficientOutputs& out, int termCount, PartialSums& sums) noexcept
{
    SeriesKernel<angular::ScalarOps>::weightsOf(out, termCount, sums);
}

void layerRatiosBaseline(const LayerStep& step, double* qRe, double* qIm, int termCount) noexcept
{
    LayerKernel<angular::ScalarOps>::ratios(step, qRe, qIm, termCount);
}

void layerStepBaseline(const LayerStep& step, int termCount) noexcept
{
    LayerKernel<angular::ScalarOps>::run(step, termCount);
}

void layerCoefficientsBaseline(const LayerCoefficients& c, int termCount) noexcept
{
    LayerKernel<angular::ScalarOps>::coefficients(c, termCount);
}

#if !ORVANE_MIE_X86_PATHS
void coefficientsAvx2(const CoefficientInputs& in, const CoefficientOutputs& out, int termCount,
                      PartialSums& sums) noexcept
{
    coefficientsBaseline(in, out, termCount, sums);
}
void coefficientsAvx512(const CoefficientInputs& in, const CoefficientOutputs& out, int termCount,
                        PartialSums& sums) noexcept
{
    coefficientsBaseline(in, out, termCount, sums);
}
void weightsAvx2(const CoefficientOutputs& out, int termCount, PartialSums& sums) noexcept
{
    weightsBaseline(out, termCount, sums);
}
void weightsAvx512(const CoefficientOutputs& out, int termCount, PartialSums& sums) noexcept
{
    weightsBaseline(out, termCount, sums);
}
void layerStepAvx2(const LayerStep& step, int termCount) noexcept
{
    layerStepBaseline(step, termCount);
}
void layerStepAvx512(const LayerStep& step, int termCount) noexcept
{
    layerStepBaseline(step, termCount);
}
void layerRatiosAvx2(const LayerStep& step, double* qRe, double* qIm, int termCount) noexcept
{
    layerRatiosBaseline(step, qRe, qIm, termCount);
}
void layerRatiosAvx512(const LayerStep& step, double* qRe, double* qIm, int termCount) noexcept
{
    layerRatiosBaseline(step, qRe, qIm, termCount);
}
void layerCoefficientsAvx2(const LayerCoefficients& c, int termCount) noexcept
{
    layerCoefficientsBaseline(c, termCount);
}
void layerCoefficientsAvx512(const LayerCoefficients& c, int termCount) noexcept
{
    layerCoefficientsBaseline(c, termCount);
}
#endif

} // namespace series
} // namespace orvane::mie

namespace orvane::mie::moments {

void startBaseline(const Start& s) noexcept { MomentKernel<angular::ScalarOps>::start(s); }

void bandBaseline(const Band& b) noexcept { MomentKernel<angular::ScalarOps>::run(b); }

#if !ORVANE_MIE_X86_PATHS
void startAvx2(const Start& s) noexcept { startBaseline(s); }
void startAvx512(const Start& s) noexcept { startBaseline(s); }
void bandAvx2(const Band& b) noexcept { bandBaseline(b); }
void bandAvx512(const Band& b) noexcept { bandBaseline(b); }
#endif

} // namespace orvane::mie::moments
