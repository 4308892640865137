#pragma once

#include <array>

#include "engine/angle_grid.h"

namespace orvane {

// Instruction sets the series is built for. Every path gives the same bits: the operations
// and their order are fixed, only the width they run at differs.
enum class SimdPath
{
    Baseline,
    Avx2,
};

// Whether this processor runs the path (the baseline always runs).
bool simdPathAvailable(SimdPath path);
// The widest available path, from what the processor reports.
SimdPath bestSimdPath();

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
// The steps that work on it (start, add order 1, advance and add order n, finish) are part of
// the series.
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

} // namespace orvane
