#pragma once

#include "engine/angle_grid.h"
#include "run/run_parameters.h"

namespace orvane::bench {

// The run state of a range of size parameters 1 to 101 in steps of 1 (m = 1.42, k = 0.002)
// with 181 angles, as the dialogs leave it: the run of the benchmarks that time a whole range.
inline void chooseRangeOf101Sizes(RunParameters& run)
{
    run.refIndexReal = 1.42f;
    run.refIndexImag = 0.002f;
    run.xMin = 1.0f;
    run.xMax = 101.0f;
    run.xStep = 1.0f;
    run.sizeCount = 101;
    run.runMode = ModeSizeRange;
    run.angleCount = 181;
    run.degToRad = degToRad();
    rebuildAngleGrid(run);
}

} // namespace orvane::bench
