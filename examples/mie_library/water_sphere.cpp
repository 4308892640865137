// SPDX-License-Identifier: GPL-3.0-or-later
// A water droplet of size parameter 100 (m = 1.33 - 0.00001i) and its scattering at a few
// angles, computed with the installed library. Ends with status 1 when the extinction differs
// from the published value (H. Du, Appl. Opt. 43, 1951 (2004), Table 1: Qext = 2.101321).

#include <cmath>
#include <cstdio>
#include <vector>

#include "orvane/mie/mie.h"

int main()
{
    namespace mie = orvane::mie;

    const std::vector<double> angles = mie::evenAngleGrid(7); // 0, 30, ..., 180 degrees
    mie::Input input;
    input.m = 1.33;
    input.k = 1.0e-5;
    input.x = 100.0;
    input.angles = angles;
    input.normalization = mie::PhaseNormalization::FourPi;

    mie::Result result;
    const mie::Status status = mie::compute(input, result);
    if (!status.ok()) {
        std::fprintf(stderr, "water_sphere: %.*s\n", static_cast<int>(status.message().size()),
                     status.message().data());
        return 1;
    }

    std::printf("Qext %.7f  Qsca %.7f  Qabs %.3e  g %.6f  (%d terms)\n", result.qExt, result.qSca,
                result.qAbs, result.g, result.termCount);
    for (std::size_t i = 0; i < angles.size(); ++i)
        std::printf("%6.1f deg  phase %.6e  -S12/S11 %+.6f\n", angles[i], result.phase[i],
                    result.polarization[i]);

    const double published = 2.101321;
    if (std::abs(result.qExt - published) > 0.5e-6) {
        std::fprintf(stderr, "water_sphere: Qext %.7f, published %.6f\n", result.qExt, published);
        return 1;
    }
    return 0;
}
