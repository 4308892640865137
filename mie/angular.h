#pragma once

// The angular sums of the amplitude functions over the orders of the series.

#include "mie/angular_types.h"
#include "orvane/mie/mie.h"

namespace orvane::mie::angular {

// The entry points of path, or of the baseline when this CPU cannot run it.
const PathFunctions& functionsOf(SimdPath path) noexcept;

} // namespace orvane::mie::angular
