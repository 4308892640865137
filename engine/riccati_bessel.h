#pragma once

#include <cmath>

#include "engine/series_numbers.h"

namespace orvane::series {

// The Riccati-Bessel functions of the real argument x,
//   psi_n(x) = x j_n(x),   chi_n(x) = -x y_n(x),
// by the upward recurrence
//   f_n = ((2n - 1)/x) f_(n-1) - f_(n-2)
// from orders -1 and 0: psi_(-1) = cos x, psi_0 = sin x, chi_(-1) = -sin x, chi_0 = cos x.
// Order 1 is given in one step each, psi_1 = sin x / x - cos x and chi_1 = cos x / x + sin x:
// just above x = 0.01 psi_1 is the difference of two nearly equal terms, which the recurrence
// would form from singles. Upward is stable for chi, which grows with n; psi falls off only
// past n ~ x, where the series has ended, so the upward recurrence serves both. Holds orders
// order - 1 and order.
struct RealArgumentFunctions
{
    int order = 0;
    float psiPrev = 0;
    float psi = 0;
    float chiPrev = 0;
    float chi = 0;
    float psi1 = 0;
    float chi1 = 0;
    float xInv = 0;

    RealArgumentFunctions(double x, float xInverse)
    {
        const double sinX = std::sin(x);
        const double cosX = std::cos(x);
        psiPrev = static_cast<float>(cosX);
        psi = static_cast<float>(sinX);
        chiPrev = static_cast<float>(-sinX);
        chi = static_cast<float>(cosX);
        psi1 = static_cast<float>(sinX / x - cosX);
        chi1 = static_cast<float>(cosX / x + sinX);
        xInv = xInverse;
    }

    // To the next order.
    ORVANE_ALWAYS_INLINE void step()
    {
        const int n = order + 1;
        float psiNext;
        float chiNext;
        if (n == 1) {
            psiNext = psi1;
            chiNext = chi1;
        } else {
            const double ratio = (2.0 * n - 1.0) * xInv;
            psiNext = static_cast<float>(ratio * psi - psiPrev);
            chiNext = static_cast<float>(ratio * chi - chiPrev);
        }
        psiPrev = psi;
        psi = psiNext;
        chiPrev = chi;
        chi = chiNext;
        order = n;
    }
};

} // namespace orvane::series
