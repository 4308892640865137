// The angular sums, the per-order coefficients and the Legendre moments' sweeps on AVX-512F; this
// file is compiled with -mavx512f on x86-64 only.
#if ORVANE_MIE_X86_PATHS
#include "mie/angular_kernel.h"
#include "mie/layered_kernel.h"
#include "mie/moments_kernel.h"
#include "mie/series_kernel.h"

#include <immintrin.h>

namespace orvane::mie::angular {
namespace {

// Eight doubles at a time, as many as there are partial sums, so SeriesKernel needs a single
// vector for each sum and lane k is partial sum k. Comparisons give a bit mask here instead of a
// vector, so kernel code cannot hold their result in a V.
struct Avx512Ops
{
    using V = __m512d;
    static constexpr int Width = 8;
    static V load(const double* p) { return _mm512_loadu_pd(p); }
    static void store(double* p, V v) { _mm512_storeu_pd(p, v); }
    static V set1(double v) { return _mm512_set1_pd(v); }
    static V add(V a, V b) { return _mm512_add_pd(a, b); }
    static V mul(V a, V b) { return _mm512_mul_pd(a, b); }
    static V sub(V a, V b) { return _mm512_sub_pd(a, b); }
    static V div(V a, V b) { return _mm512_div_pd(a, b); }
    static V neg(V a)
    {
        // The exclusive or goes through the integer type because the one on doubles,
        // _mm512_xor_pd, needs AVX-512DQ, while this file is compiled for AVX-512F and
        // simdPathAvailable tests for no more than that.
        return _mm512_castsi512_pd(
            _mm512_xor_si512(_mm512_castpd_si512(a), _mm512_castpd_si512(_mm512_set1_pd(-0.0))));
    }
    static V fma(V a, V b, V c) { return _mm512_fmadd_pd(a, b, c); }
    static V fms(V a, V b, V c) { return _mm512_fmsub_pd(a, b, c); }
    // A lane mask (set where a > b, not for NaN) and a blend by it.
    static __mmask8 greater(V a, V b) { return _mm512_cmp_pd_mask(a, b, _CMP_GT_OQ); }
    static V select(__mmask8 mask, V ifSet, V otherwise)
    {
        // The blend takes its last operand where a bit is set, hence ifSet at the end.
        return _mm512_mask_blend_pd(mask, otherwise, ifSet);
    }
    static bool any(__mmask8 mask) { return mask != 0; }
    static bool all(__mmask8 mask) { return mask == 0xff; }
};

} // namespace

// Does not ask what the processor can run: functionsOf does so before it calls this, since an
// AVX-512 instruction on a processor without it ends in an illegal-instruction fault.
const PathFunctions& avx512Functions() noexcept
{
    return PathEntries<Avx512Ops, 2, 3, 2>::functions;
}

} // namespace orvane::mie::angular

namespace orvane::mie::series {

void coefficientsAvx512(const CoefficientInputs& in, const CoefficientOutputs& out, int termCount,
                        PartialSums& sums) noexcept
{
    SeriesKernel<angular::Avx512Ops>::coefficients(in, out, termCount, sums);
}

// Needs coefficientsAvx512 to have finished for all orders: the load from i - 1 at i = 8 covers
// indices 7 to 14, across two of its vectors.
void weightsAvx512(const CoefficientOutputs& out, int termCount, PartialSums& sums) noexcept
{
    SeriesKernel<angular::Avx512Ops>::weightsOf(out, termCount, sums);
}

void layerRatiosAvx512(const LayerStep& step, double* qRe, double* qIm, int termCount) noexcept
{
    LayerKernel<angular::Avx512Ops>::ratios(step, qRe, qIm, termCount);
}

void layerStepAvx512(const LayerStep& step, int termCount) noexcept
{
    LayerKernel<angular::Avx512Ops>::run(step, termCount);
}

void layerCoefficientsAvx512(const LayerCoefficients& c, int termCount) noexcept
{
    LayerKernel<angular::Avx512Ops>::coefficients(c, termCount);
}

} // namespace orvane::mie::series

namespace orvane::mie::moments {

void startAvx512(const Start& s) noexcept { MomentKernel<angular::Avx512Ops>::start(s); }

void bandAvx512(const Band& b) noexcept { MomentKernel<angular::Avx512Ops>::run(b); }

} // namespace orvane::mie::moments
#endif
