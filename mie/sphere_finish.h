#pragma once

// The steps that turn the Mie coefficients of a sphere, homogeneous or layered, into a Result.

#include "mie/series.h"
#include "orvane/mie/mie.h"

namespace orvane::mie::detail {

// The refusal of input (its m, k, x, angles and moment count), or Ok.
Status checkInput(const Input& input) noexcept;

// Fills result from the nStop orders of a_n, b_n (and their weights c_n a_n, c_n b_n) that
// workspace's series buffers hold and from their sums, for the angles, normalisation and moments
// of input and the outer size parameter input.x: the efficiencies, g, the albedo, S1, S2, the
// Mueller elements, the phase function and the moments. absorbing is false when no part of the
// sphere absorbs (Qabs is then exactly 0 and the albedo 1). Returns OutOfMemory, with result
// cleared, when a list cannot grow.
Status finishSphere(const Input& input, int nStop, series::SeriesSums sums, bool absorbing,
                    Workspace& workspace, Result& result) noexcept;

} // namespace orvane::mie::detail
