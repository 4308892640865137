#pragma once

// What a Workspace holds: every array a call needs, grown to the largest sphere and angle list
// seen and reused.

#include <complex>
#include <cstddef>
#include <vector>

#include "mie/legendre_moments.h"
#include "mie/series.h"
#include "orvane/mie/mie.h"

namespace orvane::mie {

// How the angles of a plan share their sums (see angularSums): each its own, or the second
// half the mirror images of the first, in reversed order or in the same order.
enum class PlanLayout
{
    Each,
    Reversed,
    Halves,
};

struct Workspace::Buffers
{
    series::SeriesBuffers series;

    // The angle list of the last call (its bits and unit) and its cosines, which the next call
    // with the same list takes over; anglesCount is NotKept while nothing is kept.
    static constexpr std::size_t NotKept = static_cast<std::size_t>(-1);
    std::size_t anglesCount = NotKept;
    AngleUnit anglesUnit = AngleUnit::Degrees;
    std::vector<double> angles, anglesCosines;
    // Whether the cosines kept are known to hold the negatives of their first half, in reverse
    // order, in their second half (anglesCosines[count - 1 - i] = -anglesCosines[i]).
    bool anglesReversed = false;

    // The plan of the angular sums (planLayout, planSign, mirrorCosines) for the angle list
    // kept, and its mirror choice: planFromAngles is false while there is none, and is reset
    // whenever the list kept changes.
    bool planFromAngles = false;
    bool planMirror = false;
    std::size_t planDistinctPadded = 0;

    // The table of pi_n and tau_n at mirrorCosines for the orders 1 .. tableOrders (see
    // angular::AngularTable), kept with the order of the angular sums.
    int tableOrders = 0;
    int planCalls = 0; // the calls that used the order of the angular sums, counted up to 2
    std::vector<double> tablePi, tableTau;

    // (n + 1) / n at index n - 1 for the orders n = 1 .. ratioOrders (see angular::orderRatios),
    // grown with the largest sphere seen.
    int ratioOrders = 0;
    std::vector<double> orderRatios;

    // The distinct |cosine| values of the angle list, padded, and the sums at each.
    std::vector<double> mirrorCosines;
    std::vector<double> u1Re, u1Im, w1Re, w1Im, u2Re, u2Im, w2Re, w2Im;
    // For each angle of the plan, the sign of its W sums (-1 for a negative cosine of a mirrored
    // plan), and where the sums of the angles stand among mirrorCosines.
    PlanLayout planLayout = PlanLayout::Each;
    std::vector<double> planSign;
    // S1 and S2 at every input angle, in Bohren and Huffman's convention, split: the
    // amplitudes of the coefficients as held, divided by heldScale (see
    // detail::HeldScattering), with heldQSca their Qsca.
    std::vector<double> s1Re, s1Im, s2Re, s2Im;
    double heldScale = 1.0, heldQSca = 0.0;

    // The Legendre moments' coefficient vectors and recurrences.
    MomentBuffers moments;

    // The per-order arrays of a layered sphere (see layered.cpp), indexed by the order, with room
    // for whole vectors of orders; the complex ones split into real and imaginary parts.
    struct SplitComplex
    {
        std::vector<double> re, im;
    };
    SplitComplex layerHa, layerSb, layerInnerD1, layerOuterD1, layerInnerD3, layerOuterD3, layerQ;
    std::vector<double> layerPsi, layerChi;
};

namespace detail {
// The library's own way in to a workspace's buffers.
struct WorkspaceAccess
{
    using Buffers = Workspace::Buffers;
    static Buffers& buffers(Workspace& workspace) noexcept { return *workspace.m_buffers; }
};
} // namespace detail

using WorkspaceBuffers = detail::WorkspaceAccess::Buffers;

} // namespace orvane::mie
