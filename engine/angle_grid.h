#pragma once

#include <cstdint>

#include "one_based_array.h"

namespace orvane {

// Most angles of the phase-function grid.
inline constexpr int MaxAngles = 181;

// Per-angle values, element j for the j-th angle of the grid (j = 1..angleCount).
using AngleArray = OneBasedArray<float, MaxAngles>;

} // namespace orvane
