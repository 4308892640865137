// The angular sums, the per-order coefficients and the Legendre moments' sweeps on AVX2 with FMA;
// this file is compiled with -mavx2 -mfma on x86-64 only.
#if ORVANE_MIE_X86_PATHS
#include "mie/angular_kernel.h"
#include "mie/layered_kernel.h"
#include "mie/moments_kernel.h"
#include "mie/series_kernel.h"

#include <immintrin.h>

namespace orvane::mie::angular {
namespace {

// The operations the kernel templates run on, four doubles at a time. SeriesKernel keeps each of
// its sums in two of these vectors: index i = 13 falls in lane 1 of the second one and so adds to
// partial sum 5, as on the other paths.
struct Avx2Ops
{
    using V = __m256d;
    static constexpr int Width = 4;
    // Unaligned, because the kernels read neighbours: chi + i and chi + i + 1 cannot both lie on a
    // 32-byte boundary.
    static V load(const double* p) { return _mm256_loadu_pd(p); }
    static void store(double* p, V v) { _mm256_storeu_pd(p, v); }
    static V set1(double v) { return _mm256_set1_pd(v); }
    static V add(V a, V b) { return _mm256_add_pd(a, b); }
    static V mul(V a, V b) { return _mm256_mul_pd(a, b); }
    static V sub(V a, V b) { return _mm256_sub_pd(a, b); }
    static V div(V a, V b) { return _mm256_div_pd(a, b); }
    // Flips the sign bit alone, so 0 gives -0, which 0 - a would not.
    static V neg(V a) { return _mm256_xor_pd(a, _mm256_set1_pd(-0.0)); }
    static V fma(V a, V b, V c) { return _mm256_fmadd_pd(a, b, c); }
    static V fms(V a, V b, V c) { return _mm256_fmsub_pd(a, b, c); }
    // A lane mask (all ones where a > b, NaN lanes clear) and a blend by it.
    static V greater(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_GT_OQ); }
    static V select(V mask, V ifSet, V otherwise)
    {
        // blendv takes its second operand where the mask is set, hence the swapped order.
        return _mm256_blendv_pd(otherwise, ifSet, mask);
    }
    static bool any(V mask) { return _mm256_movemask_pd(mask) != 0; }
    static bool all(V mask) { return _mm256_movemask_pd(mask) == 0xf; }
};

} // namespace

const PathFunctions& avx2Functions() noexcept { return PathEntries<Avx2Ops, 2, 4, 1>::functions; }

} // namespace orvane::mie::angular

namespace orvane::mie::series {

// Stores over sca, abs, backRe and backIm of sums, whatever they held, and leaves g and pr to
// weightsAvx2. With termCount = 10 the indices 0 to 7 run unmasked; then the vector at 8 has two
// valid lanes and the one at 12 none.
void coefficientsAvx2(const CoefficientInputs& in, const CoefficientOutputs& out, int termCount,
                      PartialSums& sums) noexcept
{
    SeriesKernel<angular::Avx2Ops>::coefficients(in, out, termCount, sums);
}

void weightsAvx2(const CoefficientOutputs& out, int termCount, PartialSums& sums) noexcept
{
    SeriesKernel<angular::Avx2Ops>::weightsOf(out, termCount, sums);
}

void layerRatiosAvx2(const LayerStep& step, double* qRe, double* qIm, int termCount) noexcept
{
    LayerKernel<angular::Avx2Ops>::ratios(step, qRe, qIm, termCount);
}

void layerStepAvx2(const LayerStep& step, int termCount) noexcept
{
    LayerKernel<angular::Avx2Ops>::run(step, termCount);
}

void layerCoefficientsAvx2(const LayerCoefficients& c, int termCount) noexcept
{
    LayerKernel<angular::Avx2Ops>::coefficients(c, termCount);
}

} // namespace orvane::mie::series

namespace orvane::mie::moments {

void startAvx2(const Start& s) noexcept { MomentKernel<angular::Avx2Ops>::start(s); }

void bandAvx2(const Band& b) noexcept { MomentKernel<angular::Avx2Ops>::run(b); }

} // namespace orvane::mie::moments
#endif
