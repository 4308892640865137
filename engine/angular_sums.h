#pragma once

#include <array>

#include "engine/angle_grid.h"

namespace orvane {

// Instruction sets the per-angle loop is built for. Every path gives the same bits: the
// loop's operations and their order are fixed, only the width they run at differs.
enum class SimdPath
{
    Baseline,
    Avx2,
};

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
// piOlder/tauOlder and piOld/tauOld swap roles after each order, the newest order being
// written over the oldest. mu and 1 - mu^2 are kept as doubles: each is exactly the value the
// formulas would form from the single cosine, held once instead of converted every order.
struct AngularAccumulator
{
    int count = 0;
    alignas(32) std::array<double, MaxAngles> mu{};
    alignas(32) std::array<double, MaxAngles> oneMinusMuSq{};
    alignas(32) std::array<std::array<float, MaxAngles>, 2> pi{};
    alignas(32) std::array<std::array<float, MaxAngles>, 2> tau{};
    alignas(32) std::array<float, MaxAngles> s1Re{};
    alignas(32) std::array<float, MaxAngles> s1Im{};
    alignas(32) std::array<float, MaxAngles> s2Re{};
    alignas(32) std::array<float, MaxAngles> s2Im{};
    int older = 0; // row of pi_(n-2), tau_(n-2); the other row holds pi_(n-1), tau_(n-1)
    SimdPath path = SimdPath::Baseline;

    // pi_0 = 0, pi_1 = 1, tau_0 = 0, tau_1 = mu, S1 = S2 = 0 for the first angleCount
    // cosines (0..MaxAngles); the orders that follow run on the given path, which must be
    // available.
    void start(int angleCount, const float *angleCosine, SimdPath path);
    // S1 = f (a_1 + b_1 mu), S2 = f (a_1 mu + b_1) with f = 3/2.
    void addFirstOrder(const OrderTerms &terms);
    // Advances pi and tau to order n >= 2 and adds the order to S1 and S2; afterwards the
    // newest order is the "old" row, ready for the next order.
    void advanceAndAdd(const OrderTerms &terms);
    // intensity[j] = (|S1|^2 + |S2|^2) / 2.
    void finish(float *intensity) const;
};

// Whether this processor runs the path (the baseline always runs).
bool simdPathAvailable(SimdPath path);
// The widest available path, from what the processor reports.
SimdPath bestSimdPath();

} // namespace orvane
