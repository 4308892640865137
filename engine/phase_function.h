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

} // namespace orvane
