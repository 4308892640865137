#include "engine/simd_path.h"

#include <cassert>

#include "engine/series_kernel.h"

// The one place that knows the instruction sets: the series kernel is built once for the
// x86-64 baseline and once for AVX2, and each call takes the path its engine chose. The AVX2
// build enables no FMA, so both builds perform the same additions, multiplications and
// divisions in the same order, four doubles at a time where the orders or angles are
// independent, and give the same bits.

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ORVANE_HAVE_AVX2_PATH 1
#else
#define ORVANE_HAVE_AVX2_PATH 0
#endif

namespace orvane {

bool simdPathAvailable(SimdPath path)
{
    switch (path) {
    case SimdPath::Baseline:
        return true;
    case SimdPath::Avx2:
#if ORVANE_HAVE_AVX2_PATH
        return __builtin_cpu_supports("avx2");
#else
        return false;
#endif
    }
    return false;
}

SimdPath bestSimdPath()
{
    static const SimdPath best =
        simdPathAvailable(SimdPath::Avx2) ? SimdPath::Avx2 : SimdPath::Baseline;
    return best;
}

namespace series {
namespace {

// The series kernel built for one instruction set (TARGET, an attribute or nothing): its two
// out-of-line steps and the loop that calls them. Name is a type name and TARGET an
// attribute, neither of which may stand in parentheses.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define ORVANE_SERIES_KERNEL(Name, TARGET)                                                         \
    struct Name                                                                                    \
    {                                                                                              \
        TARGET [[gnu::noinline]] static EfficiencySums::Step                                       \
        addRun(EfficiencySums& sums, int count, int first, float tolerance, const OrderRun& run,   \
               int& used, int& lastOrder)                                                          \
        {                                                                                          \
            return sums.addRun(count, first, tolerance, run, used, lastOrder);                     \
        }                                                                                          \
        TARGET [[gnu::noinline]] static void                                                       \
        advanceAndAddLoop(int count, const OrderTerms& terms, const double* mu,                    \
                          const double* oneMinusMuSq, double* piOlder, const double* piOld,        \
                          double* tauOlder, double* s1Re, double* s1Im, double* s2Re,              \
                          double* s2Im)                                                            \
        {                                                                                          \
            series::advanceAndAddLoop(count, terms, mu, oneMinusMuSq, piOlder, piOld, tauOlder,    \
                                      s1Re, s1Im, s2Re, s2Im);                                     \
        }                                                                                          \
        TARGET static Outcome evaluate(const Request& request, Workspace& work)                    \
        {                                                                                          \
            return sumSeries<Name>(request, work);                                                 \
        }                                                                                          \
    };
// NOLINTEND(bugprone-macro-parentheses)

ORVANE_SERIES_KERNEL(BaselineKernel, )
#if ORVANE_HAVE_AVX2_PATH
ORVANE_SERIES_KERNEL(Avx2Kernel, [[gnu::target("avx2")]])
#endif

#undef ORVANE_SERIES_KERNEL

} // namespace

Outcome evaluate(SimdPath path, const Request& request, Workspace& work)
{
    assert(simdPathAvailable(path));
#if ORVANE_HAVE_AVX2_PATH
    if (path == SimdPath::Avx2)
        return Avx2Kernel::evaluate(request, work);
#else
    (void)path;
#endif
    return BaselineKernel::evaluate(request, work);
}

} // namespace series
} // namespace orvane
