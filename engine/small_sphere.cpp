/*
 * Evaluates the dipole formulas for one request: the refractive index fixes r, g, d and u once,
 * the efficiencies and then the intensities are built from them, and a non-finite result anywhere
 * clears the outcome's ok flag.
 */
#include "engine/small_sphere.h"

#include <cmath>

namespace orvane {

series::Outcome smallSphere(const series::Request& request, float* intensity)
{
    using series::sq;
    const double md = request.m;
    const double kd = request.k;
    const double xd = request.x;
    const float r = static_cast<float>(md * md - kd * kd - 1.0);
    const float g = static_cast<float>(2.0 * md * kd);
    const float d = static_cast<float>(sq(static_cast<double>(r) + 3.0) + sq(g));
    const float u = static_cast<float>(sq(r) + sq(g));

    // The factor is the decimal 2.66667 rather than 8/3; tables made with the program rely
    // on the digits it gives.
    series::Outcome outcome;
    outcome.qSca = static_cast<float>(2.66667 * xd * xd * xd * xd * u / d);
    outcome.qAbs = static_cast<float>(24.0 * xd * md * kd / d);
    // Adds the already rounded qAbs and qSca, so the stored extinction agrees with the two stored
    // parts to single rounding.
    outcome.qExt = static_cast<float>(static_cast<double>(outcome.qAbs) + outcome.qSca);
    outcome.qBak = static_cast<float>(1.5 * outcome.qSca);

    bool finite = std::isfinite(outcome.qSca) && std::isfinite(outcome.qAbs) &&
                  std::isfinite(outcome.qExt) && std::isfinite(outcome.qBak);
    for (int j = 0; j < request.angleCount; ++j) {
        const double mu = request.angleCosine[j];
        // The angular factor is 1 at mu = 1 or -1 and 0.5 at mu = 0. With angleCount 0 nothing is
        // written.
        intensity[j] = static_cast<float>(xd * xd * xd * xd * xd * xd *
                                          (static_cast<double>(u) / d) * (1.0 + mu * mu) / 2.0);
        finite = finite && std::isfinite(intensity[j]);
    }
    outcome.ok = finite;
    return outcome;
}

} // namespace orvane
