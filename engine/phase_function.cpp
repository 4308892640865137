/*
 * Divides intensities in place by pi * qSca * x^2, so a second call would scale them again.
 */
#include "engine/phase_function.h"

namespace orvane {

void normalisePhaseFunction(float qSca, float sizeParam, std::int16_t angleCount,
                            AngleArray& phaseFunction)
{
    const int count = usableAngleCount(angleCount);
    if (count == 0)
        return;
    const double x = sizeParam;
    // Needs nonzero qSca and x; qSca 2 with x 1 gives about 0.159.
    const float scale = static_cast<float>(1.0 / (3.141592653589793 * qSca * x * x));
    float* values = phaseFunction.data();
    for (int j = 0; j < count; ++j)
        values[j] = static_cast<float>(static_cast<double>(values[j]) * scale);
}

} // namespace orvane
