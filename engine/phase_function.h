#pragma once

#include <cstdint>

#include "engine/angle_grid.h"

namespace orvane {

// The normalisation of the phase function: the integral of (|S1|^2 + |S2|^2) / 2 over the full
// solid angle is pi x^2 Qsca, so scaling the engine's per-angle intensities in place by
//   1 / (pi Qsca x^2)
// makes their integral 1, and the scaled values times the scattering cross-section are the
// differential cross-sections. qSca must be the scattering efficiency (not a cross-section).
// Only entries 1..angleCount change; counts are limited as for buildAngleGrid.
void normalisePhaseFunction(float qSca, float sizeParam, std::int16_t angleCount,
                            AngleArray& phaseFunction);

// The same for a sphere of the small-sphere range (x <= 0.01) whose intensities have run out of
// single precision (x below about 1e-6 for water: an intensity x^6 |m~^2 - 1|^2 / |m~^2 + 2|^2
// that is 0 or subnormal, or a scale that is not finite): there the normalised values are those
// the dipole formula gives at every such x, 3 (1 + mu^2) / (16 pi) at the cosines mu of the
// grid, in place of NaN, infinity or a few bits of precision. Any other sphere is normalised
// exactly as above, to the bit.
void normalisePhaseFunction(float qSca, float sizeParam, std::int16_t angleCount,
                            AngleArray& phaseFunction, const AngleArray& angleCosine);

} // namespace orvane
