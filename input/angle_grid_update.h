#pragma once

namespace orvane {

// pi / 180 as the single-precision value the grid is built with.
float angleGridDegToRad();

} // namespace orvane
