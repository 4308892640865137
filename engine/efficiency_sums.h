#pragma once

#include <cassert>
#include <cmath>

#include "engine/mie_coefficients.h"
#include "engine/series_numbers.h"

namespace orvane::series {

// The efficiency sums of the Mie series, order by order, with w = 2n + 1 and
// T = |a_n|^2 + |b_n|^2:
//   extSum += w Re(a_n + b_n),  scaSum += w T,  absSum += w (Re(a_n + b_n) - T),
//   backSum += s w (a_n - b_n),  s = (-1)^(n+1),
// and after the last order
//   Qext = 2 extSum / x^2,  Qsca = 2 scaSum / x^2,  Qabs = 2 absSum / x^2,
//   Qbak = |backSum|^2 / x^2.
// absSum is accumulated on its own, not formed as extSum - scaSum at the end: for a sphere
// that hardly absorbs the difference would be rounding noise.

// The running sums over the orders added so far, with the termination test.
struct EfficiencySums
{
    enum class Step
    {
        Continue, // every order of the run added, the series goes on
        Ended,    // the termination test passed
        Failed,   // a sum is not finite, or the orders reached MaxOrders
    };

    float ext = 0.0f;
    float sca = 0.0f;
    float abs = 0.0f;
    Complex back;
    float backSq = 0.0f;     // |back|^2 after the last order added
    float backSqPrev = 0.0f; // and after the one before

    // Adds the count orders from first, whose a_n and b_n are given, until the series ends:
    // after order n >= 3 when both |a_n|^2 + |b_n|^2 and the relative change of |back|^2 are
    // below the tolerance. used is the number of orders added, lastOrder the last of them.
    ORVANE_ALWAYS_INLINE Step addRun(int count, int first, float tolerance, const OrderRun& run,
                                     int& used, int& lastOrder)
    {
        const double* __restrict anRe = run.aRe.data();
        const double* __restrict anIm = run.aIm.data();
        const double* __restrict bnRe = run.bRe.data();
        const double* __restrict bnIm = run.bIm.data();
        // What each order adds, formed first: the orders are independent here, so the
        // compiler forms several at once.
        alignas(32) double addExt[RunLength];
        alignas(32) double addSca[RunLength];
        alignas(32) double addAbs[RunLength];
        alignas(32) double addBackRe[RunLength];
        alignas(32) double addBackIm[RunLength];
        alignas(32) double terms[RunLength];
        assert(count >= 1 && count <= RunLength);
        for (int j = 0; j < count; ++j) {
            const double w = 2.0 * (first + j) + 1.0;
            // The sign s of the backscatter sum is +1 for order 1 and flips with every order
            // after it: +1 for odd orders, -1 for even ones, so s w is exactly w or -w.
            const double signedW = ((first + j) & 1) != 0 ? w : -w;
            const double aRe = anRe[j];
            const double aIm = anIm[j];
            const double bRe = bnRe[j];
            const double bIm = bnIm[j];
            const double reSum = aRe + bRe;
            const double term = sq(aRe) + sq(aIm) + (sq(bRe) + sq(bIm));
            terms[j] = term;
            addExt[j] = w * reSum;
            addSca[j] = w * term;
            addAbs[j] = w * (reSum - term);
            addBackRe[j] = signedW * (aRe - bRe);
            addBackIm[j] = signedW * (aIm - bIm);
        }

        float extSum = ext;
        float scaSum = sca;
        float absSum = abs;
        float backRe = back.re;
        float backIm = back.im;
        float sq1 = backSq;
        float sq0 = backSqPrev;
        Step result = Step::Continue;
        int i = 0;
        for (; i < count; ++i) {
            const int n = first + i;
            const double term = terms[i];
            extSum = static_cast<float>(extSum + addExt[i]);
            scaSum = static_cast<float>(scaSum + addSca[i]);
            absSum = static_cast<float>(absSum + addAbs[i]);
            backRe = static_cast<float>(backRe + addBackRe[i]);
            backIm = static_cast<float>(backIm + addBackIm[i]);
            sq0 = sq1;
            sq1 = static_cast<float>(sq(backRe) + sq(backIm));

            // Once a sum has overflowed or is not a number it stays so: the series cannot end.
            if (!std::isfinite(extSum) || !std::isfinite(scaSum) || !std::isfinite(absSum) ||
                !std::isfinite(sq1)) {
                result = Step::Failed;
                break;
            }
            if (n >= 3 && term < tolerance) {
                // A backscatter sum that is exactly 0 has no relative change: it counts as
                // settled when it was 0 after the previous order too (a sphere that scatters
                // nothing backwards, such as m = 1, k = 0), and as still moving otherwise.
                bool settled;
                if (sq1 != 0.0f)
                    settled = std::fabs((static_cast<double>(sq1) - sq0) / sq1) < tolerance;
                else
                    settled = sq0 == 0.0f;
                if (settled) {
                    result = Step::Ended;
                    break;
                }
            }
        }
        // A series that has not ended by the last order allowed fails there.
        if (result == Step::Continue && first + count - 1 == MaxOrders) {
            result = Step::Failed;
            i = count - 1;
        }
        used = result == Step::Continue ? count : i + 1;
        lastOrder = first + used - 1;
        ext = extSum;
        sca = scaSum;
        abs = absSum;
        back = Complex{backRe, backIm};
        backSq = sq1;
        backSqPrev = sq0;
        return result;
    }
};

// What the sums give after the last order.
struct Efficiencies
{
    float qExt = 0;
    float qSca = 0;
    float qAbs = 0;
    float qBak = 0;
};

ORVANE_ALWAYS_INLINE Efficiencies efficiencies(const EfficiencySums& sums, double x)
{
    const double xSq = x * x;
    Efficiencies q;
    q.qExt = static_cast<float>(2.0 * sums.ext / xSq);
    q.qSca = static_cast<float>(2.0 * sums.sca / xSq);
    q.qAbs = static_cast<float>(2.0 * sums.abs / xSq);
    q.qBak = static_cast<float>((sq(sums.back.re) + sq(sums.back.im)) / xSq);
    return q;
}

} // namespace orvane::series
