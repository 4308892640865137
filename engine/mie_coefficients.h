#pragma once

#include <array>

#include "engine/series_numbers.h"

namespace orvane::series {

// The Mie coefficients of order n from the log derivative A_n of the complex argument and
// the real-argument functions psi and xi = psi + i chi of orders n and n - 1:
//   a_n = (t psi_n - psi_(n-1)) / (t xi_n - xi_(n-1)),   t = A_n / m~ + n/x
//   b_n = (u psi_n - psi_(n-1)) / (u xi_n - xi_(n-1)),   u = m~ A_n + n/x
// with m~ = m - ik.

// What the coefficients need of the sphere, as singles: 1/m~ = (m + ik) / |m~|^2 and 1/x.
struct IndexTerms
{
    double md = 0;
    double kd = 0;
    float mInvRe = 0;
    float mInvIm = 0;
    float xInv = 0;

    IndexTerms(float m, float k, float x)
    {
        md = m;
        kd = k;
        const float modSq = static_cast<float>(md * md + kd * kd);
        mInvRe = static_cast<float>(md / modSq);
        mInvIm = static_cast<float>(kd / modSq);
        xInv = static_cast<float>(1.0 / static_cast<double>(x));
    }
};

// a_n and b_n of the run being summed (element i for order first + i). Each value is a
// single, held widened to double because every formula reads it in double.
struct OrderRun
{
    alignas(32) std::array<double, RunLength> aRe{};
    alignas(32) std::array<double, RunLength> aIm{};
    alignas(32) std::array<double, RunLength> bRe{};
    alignas(32) std::array<double, RunLength> bIm{};
};

// c_n = (v psi_n - psi_(n-1)) / (v xi_n - xi_(n-1)) for v = t (a_n) and v = u (b_n), formed
// as the numerator times the conjugate denominator over the denominator's |.|^2 and rounded
// to singles.
ORVANE_ALWAYS_INLINE void mieRatio(float vRe, float vIm, double psi, double psiP, double chi,
                                   double chiP, double& cRe, double& cIm)
{
    const double numRe = vRe * psi - psiP;
    const double numIm = vIm * psi;
    const double denRe = vRe * psi - vIm * chi - psiP;
    const double denIm = vIm * psi + vRe * chi - chiP;
    const double inv = 1.0 / (denRe * denRe + denIm * denIm);
    cRe = static_cast<float>((numRe * denRe + numIm * denIm) * inv);
    cIm = static_cast<float>((numIm * denRe - numRe * denIm) * inv);
}

// a_n and b_n of count consecutive orders from first, from A_n (storeRe, storeIm) and the
// real-argument functions of orders n and n-1 (psiAt and chiAt start at order first - 1). The
// orders are independent, so the compiler forms several at once without changing any order's
// operations.
ORVANE_ALWAYS_INLINE void formCoefficients(int count, int first, const IndexTerms& index,
                                           const float* __restrict storeRe,
                                           const float* __restrict storeIm,
                                           const double* __restrict psiAt,
                                           const double* __restrict chiAt, OrderRun& run)
{
    const float xInv = index.xInv;
    const float mInvRe = index.mInvRe;
    const float mInvIm = index.mInvIm;
    const double md = index.md;
    const double kd = index.kd;
    double* __restrict aReOut = run.aRe.data();
    double* __restrict aImOut = run.aIm.data();
    double* __restrict bReOut = run.bRe.data();
    double* __restrict bImOut = run.bIm.data();
    for (int i = 0; i < count; ++i) {
        const double nOverX = static_cast<double>(first + i) * xInv;
        const double aRe = storeRe[i];
        const double aIm = storeIm[i];
        const float tRe = static_cast<float>(aRe * mInvRe - aIm * mInvIm + nOverX);
        const float tIm = static_cast<float>(aRe * mInvIm + aIm * mInvRe);
        const float uRe = static_cast<float>(md * aRe + kd * aIm + nOverX);
        const float uIm = static_cast<float>(md * aIm - kd * aRe);
        const double psi = psiAt[i + 1];
        const double psiP = psiAt[i];
        const double chi = chiAt[i + 1];
        const double chiP = chiAt[i];
        mieRatio(tRe, tIm, psi, psiP, chi, chiP, aReOut[i], aImOut[i]);
        mieRatio(uRe, uIm, psi, psiP, chi, chiP, bReOut[i], bImOut[i]);
    }
}

} // namespace orvane::series
