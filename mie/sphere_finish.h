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

// A homogeneous sphere of relative index m - ik and size parameter x inside a shell of the
// medium's own index out to input.x, which input (checked already) describes with its angles,
// normalisation and moments: the sphere's own coefficients (termCountFor(x) of them), its
// efficiencies referred to the shell's outer cross-section.
Status computeInMediumShell(const Input& input, double m, double k, double x, Workspace& workspace,
                            Result& result) noexcept;

// What the last call on a workspace that succeeded (homogeneous or layered) left of its
// scattering in the scale in which it held the coefficients: Qsca and, when it had angles, S1
// and S2 at each (Bohren and Huffman's convention, split into real and imaginary parts) divided
// by scale (Qsca by its square), scale being 1 for most spheres, a power of two near |m - 1|
// within 1e-10 of m = 1 (see series::SeriesBuffers::scale), and 0 for m = 1, k = 0, whose
// values are those of the m -> 1 limit's shape. Valid until the next call on the workspace.
struct HeldScattering
{
    double scale;
    double qSca;
    const double* s1Re;
    const double* s1Im;
    const double* s2Re;
    const double* s2Im;
};
HeldScattering heldScatteringOf(Workspace& workspace) noexcept;

} // namespace orvane::mie::detail
