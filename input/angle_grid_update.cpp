/*
 * Forwards degToRad, so the angle grid shares the phase function code's factor.
 */
#include "angle_grid_update.h"

#include "engine/phase_function.h"

namespace orvane {

float angleGridDegToRad() { return degToRad(); }

} // namespace orvane
