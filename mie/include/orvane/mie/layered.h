#pragma once

// Scattering by a sphere of concentric layers (a core in a shell, a coated bead, an oxide on a
// metal sphere), with every quantity the homogeneous call gives (see mie.h): the efficiencies,
// g, the albedo, Qpr, Qback, S1 and S2 on any angles, the Mueller elements, the phase function
// in every normalisation and the Legendre moments, in the same conventions.
//
// Accuracy, against an arbitrary-precision reference: the efficiencies, g and the angular
// values to about 1e-10 relative for cores down to a tenth of the outer size. What an inner
// layer adds comes out of the outer coefficients as a small difference of terms of their own
// size, so that it holds to about 1e-15 of them: a core that fills a share f of the volume
// (its size ratio cubed) gives a Qabs in a clear shell good to about 1e-14 / f of itself at
// worst (cores of 1.5 - i and 10 - i in shells of 1.33 to 1.0001: a core of 1e-2 of the
// radius 1e-8, of 1e-3 1e-6, of 1e-4 5e-4; a soot core in a water droplet of x = 10 does
// better, 1e-12 at 1e-2 of the radius), and in a shell of nearly the medium's index the other
// efficiencies lose as much; the Qabs of a very weakly absorbing inner layer holds to about
// 1e-14 of Qext.

#include <span>

#include "orvane/mie/mie.h"

// The library hides its internal symbols; what this header declares is its interface.
#pragma GCC visibility push(default)
namespace orvane::mie {

// The most layers a sphere may have.
inline constexpr int MaxLayerCount = 100;

// One layer: its relative refractive index m - ik (as for a homogeneous sphere) and the size
// parameter x = 2 pi r n_medium / lambda of its outer radius r.
struct Layer
{
    double m = 1.0;
    double k = 0.0;
    double x = 1.0;
};

// A layered sphere and what to compute for it. The angles, their unit, the normalisation, the
// moments and the per-angle lists filled are as in Input.
struct LayeredInput
{
    // From the core outwards, each x above the one before: {{1.75, 0.44, 5}, {1.33, 0, 10}} is
    // a core of x = 5 in a water shell out to x = 10. One layer is a homogeneous sphere, which
    // gives the homogeneous call's bits.
    std::span<const Layer> layers{};

    std::span<const double> angles{};
    AngleUnit angleUnit = AngleUnit::Degrees;
    PhaseNormalization normalization = PhaseNormalization::One;
    int momentCount = 0;
    Input::AngularQuantities quantities{};
};

// Whether computeLayered() would accept input: Ok or the reason it refuses it. When the reason
// is one layer's (its m, k or x, or its x not above the one inside), faultyLayer (if given) is
// set to that layer's number from 1 at the core, else to 0.
Status checkLayered(const LayeredInput& input, int* faultyLayer = nullptr) noexcept;

// Computes one layered sphere into result; as compute() for a homogeneous sphere, it never
// throws, allocates nothing once workspace and result have grown, and on a refused input
// returns the reason (a layer's m, k or x out of range with the homogeneous codes; NoLayers,
// TooManyLayers, LayersOutOfOrder) and leaves result cleared, never a NaN. The series runs to
// termCountFor(outer x) orders, as for a homogeneous sphere of the outer size. Neighbouring
// layers of one material are one layer, and outer layers of the medium's own index (m = 1,
// k = 0) are the medium: the series then runs to termCountFor(x) of the outermost layer left,
// and the efficiencies are still referred to the outer size.
Status computeLayered(const LayeredInput& input, Workspace& workspace, Result& result) noexcept;

// The same with a workspace of its own, for a single call.
Status computeLayered(const LayeredInput& input, Result& result) noexcept;

} // namespace orvane::mie
#pragma GCC visibility pop
