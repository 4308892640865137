#pragma once

#include <span>
#include <vector>

namespace orvane::test {

// Efficiencies of one sphere from an independent Mie computation in long double, used to
// check the engine. Differs from the engine on purpose wherever it can: index m + ik with
// outgoing waves xi = psi - i chi (Bohren and Huffman, 1983), the complex log derivative by
// plain downward recurrence from far above the last order (started at 0), psi_n(x) from the
// ratios psi_(n-1)/psi_n = D_n(x) + n/x of the real log derivative, the closed form
// tau_n = n mu pi_n - (n + 1) pi_(n-1), and the series summed to a fixed generous order
// x + 4 x^(1/3) + 20 instead of a convergence test.
struct ReferenceResult
{
    long double qExt = 0;
    long double qSca = 0;
    long double qAbs = 0;
    long double qBak = 0;
    int orders = 0;
    // (|S1|^2 + |S2|^2) / 2 at each requested cosine.
    std::vector<long double> intensity;
};

ReferenceResult referenceMie(long double m, long double k, long double x,
                             std::span<const long double> cosines = {});

} // namespace orvane::test
