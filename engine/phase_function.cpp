/*
 * Scales the per-angle intensities in place to a unit integral; the overload with cosines first
 * checks whether single precision has failed, then either hands over to the plain one or
 * overwrites the values with the dipole shape.
 */
#include "engine/phase_function.h"

#include <cmath>

namespace orvane {

void normalisePhaseFunction(float qSca, float sizeParam, std::int16_t angleCount,
                            AngleArray& phaseFunction)
{
    const int count = usableAngleCount(angleCount);
    if (count == 0)
        return;
    const double x = sizeParam;
    const float scale = static_cast<float>(1.0 / (3.141592653589793 * qSca * x * x));
    float* values = phaseFunction.data();
    for (int j = 0; j < count; ++j)
        values[j] = static_cast<float>(static_cast<double>(values[j]) * scale);
}

void normalisePhaseFunction(float qSca, float sizeParam, std::int16_t angleCount,
                            AngleArray& phaseFunction, const AngleArray& angleCosine)
{
    const int count = usableAngleCount(angleCount);
    if (count == 0)
        return;
    const double x = sizeParam;
    const double scale = 1.0 / (3.141592653589793 * qSca * x * x);
    // The cast matters: the plain overload rounds its scale to single, so a scale finite in double
    // can still be infinite there.
    bool outOfRange = !std::isfinite(static_cast<float>(scale));
    // One zero, subnormal, infinite or NaN entry is enough, and ends the scan.
    for (std::size_t j = 1; j <= static_cast<std::size_t>(count) && !outOfRange; ++j)
        outOfRange = std::fpclassify(phaseFunction[j]) != FP_NORMAL;
    if (!(sizeParam <= 0.01f && outOfRange)) {
        normalisePhaseFunction(qSca, sizeParam, angleCount, phaseFunction);
        return;
    }
    for (std::size_t j = 1; j <= static_cast<std::size_t>(count); ++j) {
        const double mu = angleCosine[j];
        // The old intensity is not read: mu = 1 gives 6 / (16 pi), about 0.119, and mu = 0 half
        // that.
        phaseFunction[j] = static_cast<float>(3.0 * (1.0 + mu * mu) / (16.0 * 3.141592653589793));
    }
}

} // namespace orvane
