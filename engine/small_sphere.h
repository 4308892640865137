#pragma once

#include "engine/mie_series.h"

namespace orvane {

// The small-sphere (dipole) limit of the Mie series, for x <= 0.01. With
// m~^2 = (m^2 - k^2) - i 2mk, r and g the real part of m~^2 - 1 and the magnitude of its
// imaginary part, D = |m~^2 + 2|^2 = (r + 3)^2 + g^2 and U = |m~^2 - 1|^2 = r^2 + g^2:
//   Qsca = (8/3) x^4 U / D,  Qabs = 24 x m k / D,  Qext = Qabs + Qsca,  Qbak = 1.5 Qsca,
//   intensity(mu) = x^6 (U / D) (1 + mu^2) / 2.
// Writes the request's angleCount intensities to intensity; the outcome fails only when a
// result is not finite (m or k beyond about 4E9 overflows r, g, D or U).
series::Outcome smallSphere(const series::Request& request, float* intensity);

} // namespace orvane
