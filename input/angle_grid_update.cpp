#include "angle_grid_update.h"

#include "engine/phase_function.h"

namespace orvane {

float angleGridDegToRad() { return degToRad(); }

void rebuildAngleGrid(RunParameters& run)
{
    buildAngleGrid(run.angleCount, run.degToRad, run.angleStep, run.angleDegrees, run.angleCosine,
                   run.phaseFunction);
}

} // namespace orvane
