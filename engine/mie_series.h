#pragma once

#include <array>

#include "engine/angle_grid.h"
#include "engine/angular_sums.h"
#include "engine/log_derivatives.h"
#include "engine/mie_coefficients.h"
#include "engine/series_numbers.h"
#include "engine/simd_path.h"

namespace orvane::series {

// The fixed working storage of one engine call; nothing is allocated during a call.
struct Workspace
{
    LogDerivativeStore store;
    OrderRun run;
    AngularAccumulator angular;
    alignas(32) std::array<float, MaxAngles> intensity{};
};

// One sphere: m > 0, k >= 0 and x > 0, all finite.
struct Request
{
    float m = 0;
    float k = 0;
    float x = 0;
    float tolerance = 0;
    int angleCount = 0;                 // 0..MaxAngles
    const float* angleCosine = nullptr; // angleCount cosines
};

// What an evaluation gives: the efficiencies and, in the workspace, the angleCount
// intensities (|S1|^2 + |S2|^2) / 2. ok is false when the continued fraction of a batch did
// not converge, when the series did not end by MaxOrders or when a result is not finite.
struct Outcome
{
    bool ok = false;
    float qExt = 0;
    float qSca = 0;
    float qAbs = 0;
    float qBak = 0;
    int lastOrder = 0; // the order at which the series ended, or the order reached on failure
};

// Sums the Mie series (x > 0.01) on the given path, which must be available.
Outcome evaluate(SimdPath path, const Request& request, Workspace& work);

} // namespace orvane::series
