#pragma once

// The angular sums of the amplitude functions over the orders of the series.

#include "mie/angular_types.h"
#include "mie/mie.h"

namespace orvane::mie::angular {

// Forms the sums for count cosines (each in [0, 1], count a multiple of BlockSize) on path,
// or on the baseline when this CPU cannot run it.
void mirrorSums(SimdPath path, bool mirror, const WeightedCoefficients& coefficients,
                const double* mu, int count, const MirrorSums& sums) noexcept;

} // namespace orvane::mie::angular
