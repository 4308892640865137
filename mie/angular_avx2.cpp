// The angular sums on AVX2 with FMA; this file is compiled with -mavx2 -mfma on x86-64 only.
#if ORVANE_MIE_X86_PATHS
#include "mie/angular_kernel.h"

#include <immintrin.h>

namespace orvane::mie::angular {
namespace {

struct Avx2Ops
{
    using V = __m256d;
    static constexpr int Width = 4;
    static V load(const double* p) { return _mm256_loadu_pd(p); }
    static void store(double* p, V v) { _mm256_storeu_pd(p, v); }
    static V set1(double v) { return _mm256_set1_pd(v); }
    static V mul(V a, V b) { return _mm256_mul_pd(a, b); }
    static V sub(V a, V b) { return _mm256_sub_pd(a, b); }
    static V neg(V a) { return _mm256_xor_pd(a, _mm256_set1_pd(-0.0)); }
    static V fma(V a, V b, V c) { return _mm256_fmadd_pd(a, b, c); }
};

} // namespace

void mirrorSumsAvx2(bool mirror, const WeightedCoefficients& c, const double* mu, int count,
                    const MirrorSums& s) noexcept
{
    AngularKernel<Avx2Ops, 2>::all(mirror, c, mu, count, s);
}

} // namespace orvane::mie::angular
#endif
