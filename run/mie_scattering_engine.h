#pragma once

#include "engine/mie_engine.h"
#include "run/scattering_engine.h"

namespace orvane {

// The program's engine for the run driver: the Mie series of MieEngine. It owns the one
// MieEngine of the process, whose convergence tolerance carries from call to call.
class MieScatteringEngine : public ScatteringEngine
{
public:
    void mieg8p(const float& refIndexReal, const float& refIndexImag, const float& sizeParam,
                float& qExt, float& qSca, float& qBak, float& qAbs, AngleArray& phaseFunction,
                const AngleArray& angleCosine, const std::int16_t& angleCount,
                std::int16_t& engineError) override
    {
        m_engine.mieg8p(refIndexReal, refIndexImag, sizeParam, qExt, qSca, qBak, qAbs,
                        phaseFunction, angleCosine, angleCount, engineError);
    }

    MieEngine& engine() { return m_engine; }

private:
    MieEngine m_engine;
};

} // namespace orvane
