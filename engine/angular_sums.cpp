/*
 * Sums the Mie amplitudes S1 and S2 at each angle of a grid, one series order at a time, and turns
 * them into intensities. The caller runs start, then addFirstOrder once, then advanceAndAdd for
 * orders 2, 3 and so on without a gap, then finish. Between calls the accumulator keeps the last
 * two orders of pi and tau, which the next order is built from. One loop body is compiled for the
 * baseline and, where the compiler supports it, for AVX2, and the path stored by start selects the
 * build for each order.
 */
#include "engine/angular_sums.h"

#include <cassert>

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define ORVANE_HAVE_AVX2_PATH 1
// The shared loop has to be inlined into each wrapper, because only then is it compiled for that
// wrapper's instruction set.
#define ORVANE_ALWAYS_INLINE [[gnu::always_inline]] inline
#else
#define ORVANE_HAVE_AVX2_PATH 0
#define ORVANE_ALWAYS_INLINE inline
#endif

namespace orvane {
namespace {

// The per-angle loop of one order n >= 2. Each statement is one formula evaluated in double
// and rounded to single on assignment; iterations are independent, so the compiler runs
// the loop over several angles at once without changing any angle's operations.
// piOlder and tauOlder hold order n-2 on entry and order n on return.
ORVANE_ALWAYS_INLINE void
advanceAndAddLoop(int count, const OrderTerms &terms, const double *__restrict mu,
                  const double *__restrict oneMinusMuSq, float *__restrict piOlder,
                  const float *__restrict piOld, float *__restrict tauOlder, float *__restrict s1Re,
                  float *__restrict s1Im, float *__restrict s2Re, float *__restrict s2Im)
{
    const double c1 = terms.c1;
    const double c2 = terms.c2;
    const double w = terms.w;
    const double faRe = terms.faRe;
    const double faIm = terms.faIm;
    const double fbRe = terms.fbRe;
    const double fbIm = terms.fbIm;
    for (int j = 0; j < count; ++j) {
        const double piPrev = piOld[j];
        // Read before piOlder[j] is overwritten below, since the tau formula still needs order
        // n-2.
        const double piPrev2 = piOlder[j];
        const float piN = static_cast<float>(c1 * (mu[j] * piPrev) - c2 * piPrev2);
        const double p = piN;
        // For n = 2 and mu = 0.5, c1 = 3, c2 = 2 and w = 3: pi is 3 * 0.5 * 1 - 2 * 0 = 1.5, and
        // tau is 1.5 * 0.5 - 3 * 0.75 * 1 + 0 = -1.5.
        const float tauN =
            static_cast<float>((p - piPrev2) * mu[j] - (w * oneMinusMuSq[j]) * piPrev +
                               static_cast<double>(tauOlder[j]));
        const double t = tauN;
        s1Re[j] = static_cast<float>(static_cast<double>(s1Re[j]) + (faRe * p + fbRe * t));
        s1Im[j] = static_cast<float>(static_cast<double>(s1Im[j]) + (faIm * p + fbIm * t));
        s2Re[j] = static_cast<float>(static_cast<double>(s2Re[j]) + (faRe * t + fbRe * p));
        s2Im[j] = static_cast<float>(static_cast<double>(s2Im[j]) + (faIm * t + fbIm * p));
        piOlder[j] = piN;
        tauOlder[j] = tauN;
    }
}

void advanceAndAddBaseline(int count, const OrderTerms &terms, const double *mu,
                           const double *oneMinusMuSq, float *piOlder, const float *piOld,
                           float *tauOlder, float *s1Re, float *s1Im, float *s2Re, float *s2Im)
{
    advanceAndAddLoop(count, terms, mu, oneMinusMuSq, piOlder, piOld, tauOlder, s1Re, s1Im, s2Re,
                      s2Im);
}

#if ORVANE_HAVE_AVX2_PATH
// Built for AVX2 without FMA: the same additions and multiplications, four angles at a time.
[[gnu::target("avx2")]] void advanceAndAddAvx2(int count, const OrderTerms &terms, const double *mu,
                                               const double *oneMinusMuSq, float *piOlder,
                                               const float *piOld, float *tauOlder, float *s1Re,
                                               float *s1Im, float *s2Re, float *s2Im)
{
    advanceAndAddLoop(count, terms, mu, oneMinusMuSq, piOlder, piOld, tauOlder, s1Re, s1Im, s2Re,
                      s2Im);
}
#endif

using AdvanceAndAdd = void (*)(int, const OrderTerms &, const double *, const double *, float *,
                               const float *, float *, float *, float *, float *, float *);

// Does not ask the CPU: a caller choosing Avx2 must have checked simdPathAvailable first. Where
// the AVX2 build is not compiled in, every path gets the baseline.
AdvanceAndAdd kernelFor(SimdPath path)
{
#if ORVANE_HAVE_AVX2_PATH
    if (path == SimdPath::Avx2)
        return advanceAndAddAvx2;
#else
    (void)path;
#endif
    return advanceAndAddBaseline;
}

} // namespace

bool simdPathAvailable(SimdPath path)
{
    switch (path) {
    case SimdPath::Baseline:
        return true;
    case SimdPath::Avx2:
#if ORVANE_HAVE_AVX2_PATH
        // The build having the AVX2 loop is not enough; the processor running it must support the
        // instructions too.
        return __builtin_cpu_supports("avx2");
#else
        return false;
#endif
    }
    return false;
}

SimdPath bestSimdPath()
{
    // The processor is asked once, on the first call, and later calls reuse the answer.
    static const SimdPath best =
        simdPathAvailable(SimdPath::Avx2) ? SimdPath::Avx2 : SimdPath::Baseline;
    return best;
}

void AngularAccumulator::start(int angleCount, const float *angleCosine, SimdPath simdPath)
{
    assert(angleCount >= 0 && angleCount <= MaxAngles);
    count = angleCount;
    path = simdPath;
    // Row 0 is filled with order 0 and row 1 with order 1, so the first advanceAndAdd writes order
    // 2 over row 0.
    older = 0;
    for (int j = 0; j < count; ++j) {
        const double m = angleCosine[j];
        mu[j] = m;
        oneMinusMuSq[j] = 1.0 - m * m;
        pi[0][j] = 0.0f;
        pi[1][j] = 1.0f;
        tau[0][j] = 0.0f;
        tau[1][j] = angleCosine[j];
        s1Re[j] = 0.0f;
        s1Im[j] = 0.0f;
        s2Re[j] = 0.0f;
        s2Im[j] = 0.0f;
    }
}

void AngularAccumulator::addFirstOrder(const OrderTerms &terms)
{
    // pi_1 = 1 and tau_1 = mu, so the general sums reduce to f (a_1 + b_1 mu) and
    // f (a_1 mu + b_1).
    const float *tau1 = tau[1].data();
    for (int j = 0; j < count; ++j) {
        const double t = tau1[j];
        // These assign instead of adding, so a call after a later order would discard the sums.
        // The rows of pi and tau stay as start left them, already at order 1.
        s1Re[j] = static_cast<float>(terms.faRe + terms.fbRe * t);
        s1Im[j] = static_cast<float>(terms.faIm + terms.fbIm * t);
        s2Re[j] = static_cast<float>(terms.faRe * t + terms.fbRe);
        s2Im[j] = static_cast<float>(terms.faIm * t + terms.fbIm);
    }
}

void AngularAccumulator::advanceAndAdd(const OrderTerms &terms)
{
    if (count == 0)
        return;
    const int old = 1 - older;
    kernelFor(path)(count, terms, mu.data(), oneMinusMuSq.data(), pi[older].data(), pi[old].data(),
                    tau[older].data(), s1Re.data(), s1Im.data(), s2Re.data(), s2Im.data());
    // The row just written now holds the newest order, so the other becomes the one to overwrite:
    // order 2 goes to row 0, order 3 to row 1, order 4 to row 0 again.
    older = old;
}

// Changes nothing in the accumulator and writes count elements from index 0, so intensity needs
// room for that many. With S1 = 3 + 4i and S2 = 0 the result is 25 / 2 = 12.5.
void AngularAccumulator::finish(float *intensity) const
{
    for (int j = 0; j < count; ++j) {
        const double a = s1Re[j];
        const double b = s1Im[j];
        const double c = s2Re[j];
        const double d = s2Im[j];
        intensity[j] = static_cast<float>(((a * a + b * b) + (c * c + d * d)) / 2.0);
    }
}

} // namespace orvane
