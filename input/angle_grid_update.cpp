#include "angle_grid_update.h"

#include <cmath>

namespace orvane {

float angleGridDegToRad() { return static_cast<float>(0.017453292519943295L); }

void rebuildAngleGrid(RunParameters& run)
{
    const int count = run.angleCount;
    if (count < 1 || count > MaxAngles)
        return;
    run.angleStep = count == 1 ? 0.0f : static_cast<float>(180.0L / (count - 1));
    for (int j = 1; j <= count; ++j) {
        run.angleDegrees[j] = static_cast<float>(static_cast<long double>(j - 1) * run.angleStep);
        run.angleCosine[j] = static_cast<float>(
            std::cos(static_cast<long double>(run.angleDegrees[j]) * run.degToRad));
        run.phaseFunction[j] = 0;
    }
}

} // namespace orvane
