/*
 * Computes Mie scattering by a sphere in long double: the efficiencies and the intensity at the
 * given cosines. logDerivatives runs downwards to get the ratios for index * x and for x, then
 * referenceMie sums the series upwards, one order per pass. Both x and the index are divisors, so
 * neither may be zero, and x must be positive.
 */
#include "reference_mie.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace orvane::test {
namespace {

using Real = long double;
using Complex = std::complex<Real>;

// D_n(z) = psi_n'(z)/psi_n(z) for n = 0..orders by D_(n-1) = n/z - 1/(D_n + n/z), started
// at D = 0 far enough above both the last order and |z| for the start to be forgotten.
std::vector<Complex> logDerivatives(Complex z, int orders)
{
    const int start = std::max(orders, static_cast<int>(std::abs(z))) + 60;
    std::vector<Complex> d(static_cast<std::size_t>(orders) + 1);
    Complex value = 0;
    for (int n = start; n >= 1; --n) {
        const Complex nz = static_cast<Real>(n) / z;
        value = nz - Real(1) / (value + nz);
        // The pass for n leaves D_(n-1) in value, so d fills from its last element down to d[0].
        if (n - 1 <= orders)
            d[static_cast<std::size_t>(n - 1)] = value;
    }
    return d;
}

} // namespace

ReferenceResult referenceMie(Real m, Real k, Real x, std::span<const Real> cosines)
{
    // Truncated to a whole number: x = 10 gives 10 + 8.6 + 20, so 38 orders.
    const int orders = static_cast<int>(x + 4 * std::cbrt(x) + 20);
    const Complex index(m, k);
    const std::vector<Complex> dMx = logDerivatives(index * x, orders);
    const std::vector<Complex> dX = logDerivatives(Complex(x, 0), orders);

    ReferenceResult result;
    result.orders = orders;
    result.intensity.assign(cosines.size(), 0);
    std::vector<Complex> s1(cosines.size()), s2(cosines.size());
    // These are the values for n = 0 and n = 1. The first pass uses them as they are, since the
    // recurrence would divide by n - 1 = 0.
    std::vector<Real> piPrev(cosines.size(), 0), piN(cosines.size(), 1);

    Real psiPrev = std::sin(x);
    Real chiPrev = std::cos(x);
    Real chiN = std::cos(x) / x + std::sin(x);
    Real ext = 0, sca = 0;
    Complex back = 0;
    for (int n = 1; n <= orders; ++n) {
        const Real nd = n;
        // Taken from the ratio because the upward recurrence for psi loses digits once n passes x.
        const Real psiN = psiPrev / (dX[static_cast<std::size_t>(n)].real() + nd / x);
        if (n > 1) {
            const Real chiNext = (2 * nd - 1) / x * chiN - chiPrev;
            chiPrev = chiN;
            chiN = chiNext;
        }
        // This sign belongs with the index m + ik, where positive k absorbs; change both or
        // neither.
        const Complex xiN(psiN, -chiN);
        const Complex xiPrev(psiPrev, -chiPrev);
        const Complex d = dMx[static_cast<std::size_t>(n)];
        const Complex ta = d / index + nd / x;
        const Complex tb = d * index + nd / x;
        const Complex a = (ta * psiN - psiPrev) / (ta * xiN - xiPrev);
        const Complex b = (tb * psiN - psiPrev) / (tb * xiN - xiPrev);

        const Real w = 2 * nd + 1;
        ext += w * (a + b).real();
        sca += w * (std::norm(a) + std::norm(b));
        back += (n % 2 == 0 ? w : -w) * (a - b);

        const Real f = w / (nd * (nd + 1));
        for (std::size_t j = 0; j < cosines.size(); ++j) {
            const Real mu = cosines[j];
            if (n > 1) {
                const Real next = ((2 * nd - 1) * mu * piN[j] - nd * piPrev[j]) / (nd - 1);
                piPrev[j] = piN[j];
                piN[j] = next;
            }
            const Real tau = nd * mu * piN[j] - (nd + 1) * piPrev[j];
            s1[j] += f * (a * piN[j] + b * tau);
            s2[j] += f * (a * tau + b * piN[j]);
        }
        psiPrev = psiN;
    }
    result.qExt = 2 * ext / (x * x);
    result.qSca = 2 * sca / (x * x);
    result.qAbs = result.qExt - result.qSca;
    // At cosine -1 this equals 4 * intensity / (x * x), a handy cross-check.
    result.qBak = std::norm(back) / (x * x);
    for (std::size_t j = 0; j < cosines.size(); ++j)
        result.intensity[j] = (std::norm(s1[j]) + std::norm(s2[j])) / 2;
    return result;
}

} // namespace orvane::test
