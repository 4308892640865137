#pragma once

#include <array>
#include <cassert>
#include <cstddef>

#include "engine/angle_grid.h"
#include "engine/mie_coefficients.h"
#include "engine/series_numbers.h"

namespace orvane::series {

// The angular sums of the Mie series: the amplitudes
//   S1(mu) = sum_n (2n+1)/(n(n+1)) (a_n pi_n(mu) + b_n tau_n(mu))
//   S2(mu) = sum_n (2n+1)/(n(n+1)) (a_n tau_n(mu) + b_n pi_n(mu))
// at each cosine mu of the grid, with the angular functions by the upward recurrences
//   pi_n  = ((2n - 1) mu pi_(n-1) - n pi_(n-2)) / (n - 1)
//   tau_n = (pi_n - pi_(n-2)) mu - (2n - 1)(1 - mu^2) pi_(n-1) + tau_(n-2)
// from pi_0 = 0, pi_1 = 1, tau_0 = 0, tau_1 = mu, and the intensity (|S1|^2 + |S2|^2) / 2.
// The tau recurrence takes tau two orders back rather than the closed form
// n mu pi_n - (n + 1) pi_(n-1); both give the same values. No symmetry between theta and
// 180 - theta is used: every angle is summed on its own.

// Coefficients of one order n >= 2 of the angular sums, formed once per order so that the
// per-angle loop holds only multiplications and additions:
//   pi_n  = c1 * (mu * pi_(n-1)) - c2 * pi_(n-2)              c1 = (2n-1)/(n-1), c2 = n/(n-1)
//   tau_n = (pi_n - pi_(n-2)) * mu - (w * (1 - mu^2)) * pi_(n-1) + tau_(n-2)       w = 2n-1
//   S1   += fa * pi_n + fb * tau_n,   S2 += fa * tau_n + fb * pi_n
// with fa = f * a_n, fb = f * b_n and f = (2n+1)/(n(n+1)). For order 1 only fa and fb are used.
struct OrderTerms
{
    double c1 = 0;
    double c2 = 0;
    double w = 0;
    double faRe = 0;
    double faIm = 0;
    double fbRe = 0;
    double fbIm = 0;
};

// The per-angle state of the angular sums for one engine call, as contiguous arrays over the
// angles (element j - 1 for angle j). pi and tau hold two consecutive orders: the rows
// pi[older]/tau[older] and the other row swap roles after each order, the newest order being
// written over the oldest. pi, tau, S1 and S2 are singles, held widened to double because every
// formula reads them in double; mu and 1 - mu^2 are kept as doubles too: each is exactly the
// value the formulas would form from the single cosine, held once instead of converted every
// order.
struct AngularAccumulator
{
    int count = 0;
    alignas(32) std::array<double, MaxAngles> mu{};
    alignas(32) std::array<double, MaxAngles> oneMinusMuSq{};
    alignas(32) std::array<std::array<double, MaxAngles>, 2> pi{};
    alignas(32) std::array<std::array<double, MaxAngles>, 2> tau{};
    alignas(32) std::array<double, MaxAngles> s1Re{};
    alignas(32) std::array<double, MaxAngles> s1Im{};
    alignas(32) std::array<double, MaxAngles> s2Re{};
    alignas(32) std::array<double, MaxAngles> s2Im{};
    int older = 0; // row of pi_(n-2), tau_(n-2); the other row holds pi_(n-1), tau_(n-1)
};

// The terms of order n of the run (element i): f = (2n+1)/(n(n+1)) times a_n and b_n, and
// for n >= 2 the recurrence coefficients.
ORVANE_ALWAYS_INLINE OrderTerms orderTerms(double n, const OrderRun& run, int i)
{
    OrderTerms terms;
    const double f = (2.0 * n + 1.0) / (n * (n + 1.0));
    terms.faRe = f * run.aRe[static_cast<std::size_t>(i)];
    terms.faIm = f * run.aIm[static_cast<std::size_t>(i)];
    terms.fbRe = f * run.bRe[static_cast<std::size_t>(i)];
    terms.fbIm = f * run.bIm[static_cast<std::size_t>(i)];
    if (n != 1) {
        const double inv = 1.0 / (n - 1.0);
        terms.c1 = (2.0 * n - 1.0) * inv;
        terms.c2 = n * inv;
        terms.w = 2.0 * n - 1.0;
    }
    return terms;
}

// The angular accumulator: pi_0 = 0, pi_1 = 1, tau_0 = 0, tau_1 = mu, S1 = S2 = 0.
ORVANE_ALWAYS_INLINE void startAngles(AngularAccumulator& acc, int angleCount,
                                      const float* angleCosine)
{
    assert(angleCount >= 0 && angleCount <= MaxAngles);
    acc.count = angleCount;
    acc.older = 0;
    for (std::size_t j = 0; j < static_cast<std::size_t>(angleCount); ++j) {
        const double m = angleCosine[j];
        acc.mu[j] = m;
        acc.oneMinusMuSq[j] = 1.0 - m * m;
        acc.pi[0][j] = 0.0f;
        acc.pi[1][j] = 1.0f;
        acc.tau[0][j] = 0.0f;
        acc.tau[1][j] = angleCosine[j];
        acc.s1Re[j] = 0.0f;
        acc.s1Im[j] = 0.0f;
        acc.s2Re[j] = 0.0f;
        acc.s2Im[j] = 0.0f;
    }
}

// Order 1: pi_1 = 1 and tau_1 = mu, so S1 = f (a_1 + b_1 mu), S2 = f (a_1 mu + b_1), f = 3/2.
ORVANE_ALWAYS_INLINE void addFirstOrder(AngularAccumulator& acc, const OrderTerms& terms)
{
    const double* tau1 = acc.tau[1].data();
    for (std::size_t j = 0; j < static_cast<std::size_t>(acc.count); ++j) {
        const double t = tau1[j];
        acc.s1Re[j] = static_cast<float>(terms.faRe + terms.fbRe * t);
        acc.s1Im[j] = static_cast<float>(terms.faIm + terms.fbIm * t);
        acc.s2Re[j] = static_cast<float>(terms.faRe * t + terms.fbRe);
        acc.s2Im[j] = static_cast<float>(terms.faIm * t + terms.fbIm);
    }
}

// The per-angle work of one order n >= 2, over contiguous arrays with no branch, in two
// passes: the first advances pi and tau (piOlder and tauOlder hold order n-2 on entry and
// order n on return), the second adds the order to S1 and S2. The iterations of each pass are
// independent, so the compiler runs them over several angles at once without changing any
// angle's operations; two short passes keep more angles in flight than one long chain from
// the cosine to the sums would. Every value is a single held in a double.
ORVANE_ALWAYS_INLINE void
advanceAndAddLoop(int count, const OrderTerms& terms, const double* __restrict mu,
                  const double* __restrict oneMinusMuSq, double* __restrict piOlder,
                  const double* __restrict piOld, double* __restrict tauOlder,
                  double* __restrict s1Re, double* __restrict s1Im, double* __restrict s2Re,
                  double* __restrict s2Im)
{
    const double c1 = terms.c1;
    const double c2 = terms.c2;
    const double w = terms.w;
    for (int j = 0; j < count; ++j) {
        const double piPrev = piOld[j];
        const double piPrev2 = piOlder[j];
        const double piN = static_cast<float>(c1 * (mu[j] * piPrev) - c2 * piPrev2);
        tauOlder[j] = static_cast<float>((piN - piPrev2) * mu[j] - (w * oneMinusMuSq[j]) * piPrev +
                                         tauOlder[j]);
        piOlder[j] = piN;
    }
    const double faRe = terms.faRe;
    const double faIm = terms.faIm;
    const double fbRe = terms.fbRe;
    const double fbIm = terms.fbIm;
    for (int j = 0; j < count; ++j) {
        const double p = piOlder[j];
        const double t = tauOlder[j];
        s1Re[j] = static_cast<float>(s1Re[j] + (faRe * p + fbRe * t));
        s1Im[j] = static_cast<float>(s1Im[j] + (faIm * p + fbIm * t));
        s2Re[j] = static_cast<float>(s2Re[j] + (faRe * t + fbRe * p));
        s2Im[j] = static_cast<float>(s2Im[j] + (faIm * t + fbIm * p));
    }
}

// Advances pi and tau to order n >= 2 and adds the order to S1 and S2 with loop, which is
// advanceAndAddLoop or a build of it; afterwards the newest order is the "old" row, ready for
// the next order (the shift is a swap of the rows' roles).
template <typename Loop>
ORVANE_ALWAYS_INLINE void advanceAndAdd(AngularAccumulator& acc, const OrderTerms& terms, Loop loop)
{
    if (acc.count == 0)
        return;
    const int old = 1 - acc.older;
    const auto olderRow = static_cast<std::size_t>(acc.older);
    const auto oldRow = static_cast<std::size_t>(old);
    loop(acc.count, terms, acc.mu.data(), acc.oneMinusMuSq.data(), acc.pi[olderRow].data(),
         acc.pi[oldRow].data(), acc.tau[olderRow].data(), acc.s1Re.data(), acc.s1Im.data(),
         acc.s2Re.data(), acc.s2Im.data());
    acc.older = old;
}

// intensity[j] = (|S1|^2 + |S2|^2) / 2.
ORVANE_ALWAYS_INLINE void finishAngles(const AngularAccumulator& acc, float* intensity)
{
    for (std::size_t j = 0; j < static_cast<std::size_t>(acc.count); ++j) {
        const double a = acc.s1Re[j];
        const double b = acc.s1Im[j];
        const double c = acc.s2Re[j];
        const double d = acc.s2Im[j];
        intensity[j] = static_cast<float>(((a * a + b * b) + (c * c + d * d)) / 2.0);
    }
}

} // namespace orvane::series
