#pragma once

#include <cstdint>

#include "engine/one_based_array.h"

namespace orvane {

// Most angles of the phase-function grid.
inline constexpr int MaxAngles = 181;

// Per-angle values, element j for the j-th angle of the grid (j = 1..angleCount).
using AngleArray = OneBasedArray<float, MaxAngles>;

// pi/180 as a single, rounded from 0.017453292519943295. The grid's cosines are computed from
// this single value, so cos 90 degrees comes out near 1.2E-08 rather than 0.
float degToRad();

// The angle count the grid and the engine work with: counts below 0 act as 0 (no angles) and
// counts above MaxAngles as MaxAngles, so no count can reach past the fixed arrays.
std::int16_t usableAngleCount(std::int16_t angleCount);

// Builds the evenly spaced grid of scattering angles from 0 to 180 degrees, both included:
//   angleStep = 180 / (angleCount - 1),  angleDegrees[j] = (j - 1) angleStep,
//   angleCosine[j] = cos(angleDegrees[j] degToRad),  phaseFunction[j] = 0
// for j = 1..angleCount (37 angles give 5 degree steps, 181 give 1 degree, 2 give 0 and 180).
// One angle is the single angle 0 degrees with angleStep 0. A count of 0 or less changes
// nothing; a count above MaxAngles builds MaxAngles angles. Entries above the count are left
// as they were.
void buildAngleGrid(std::int16_t angleCount, float degToRad, float& angleStep,
                    AngleArray& angleDegrees, AngleArray& angleCosine, AngleArray& phaseFunction);

} // namespace orvane
