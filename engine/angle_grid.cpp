/*
 * Fills the one-based angle arrays in a single pass, after clamping the requested count so that
 * the loop stays inside them.
 */
#include "engine/angle_grid.h"

#include <cmath>

namespace orvane {

float degToRad() { return static_cast<float>(0.017453292519943295); }

std::int16_t usableAngleCount(std::int16_t angleCount)
{
    if (angleCount < 0)
        return 0;
    if (angleCount > MaxAngles)
        return MaxAngles;
    return angleCount;
}

void buildAngleGrid(std::int16_t angleCount, float degToRad, float& angleStep,
                    AngleArray& angleDegrees, AngleArray& angleCosine, AngleArray& phaseFunction)
{
    const int count = usableAngleCount(angleCount);
    if (count == 0)
        return;
    // A single angle has no spacing; it stands at 0 degrees.
    angleStep = count == 1 ? 0.0f : static_cast<float>(180.0 / (count - 1));
    for (int j = 1; j <= count; ++j) {
        const auto i = static_cast<std::size_t>(j);
        // Multiplying, rather than adding the step repeatedly, keeps rounding from building up
        // along the grid: with 181 angles the step is 1, and j = 91 gives exactly 90.
        angleDegrees[i] = static_cast<float>(static_cast<double>(j - 1) * angleStep);
        angleCosine[i] = static_cast<float>(
            std::cos(static_cast<double>(angleDegrees[i]) * static_cast<double>(degToRad)));
        phaseFunction[i] = 0.0f;
    }
}

} // namespace orvane
