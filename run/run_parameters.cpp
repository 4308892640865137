/*
 * Passes the record's angle count, conversion factor, step and three angle arrays to
 * buildAngleGrid.
 */
#include "run_parameters.h"

#include "engine/angle_grid.h"

namespace orvane {

void rebuildAngleGrid(RunParameters& run)
{
    buildAngleGrid(run.angleCount, run.degToRad, run.angleStep, run.angleDegrees, run.angleCosine,
                   run.phaseFunction);
}

} // namespace orvane
