#pragma once

#include <cstdint>

#include "engine/angle_grid.h"

namespace orvane {

// The scattering computation the run driver calls once per sphere size. The program uses
// MieScatteringEngine; tests put in engines of their own (one that fails at a chosen size).
class ScatteringEngine
{
public:
    virtual ~ScatteringEngine() = default;

    // One sphere of size parameter sizeParam and refractive index refIndexReal - i refIndexImag.
    // Writes the four efficiencies (note the order: backscatter before absorption), and for
    // angleCount > 0 the unnormalised intensities phaseFunction[1..angleCount] at the cosines
    // angleCosine[1..angleCount]. engineError is 0 after success; after a failure it is greater
    // than 0 and nothing else has been written.
    virtual void mieg8p(const float& refIndexReal, const float& refIndexImag,
                        const float& sizeParam, float& qExt, float& qSca, float& qBak, float& qAbs,
                        AngleArray& phaseFunction, const AngleArray& angleCosine,
                        const std::int16_t& angleCount, std::int16_t& engineError) = 0;
};

} // namespace orvane
