#pragma once

#include "run/run_parameters.h"

namespace orvane {

// pi / 180 as the single-precision value the grid is built with.
float angleGridDegToRad();

// Builds the phase-function angle grid of run for run.angleCount angles from 0 to 180 degrees
// with buildAngleGrid (one angle, 0 degrees, for a count of 1) and clears their phase-function
// values; a count of 0 leaves the grid as it is.
void rebuildAngleGrid(RunParameters& run);

} // namespace orvane
