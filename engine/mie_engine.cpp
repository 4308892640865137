#include "engine/mie_engine.h"

#include <cmath>

#include "engine/phase_function.h"

namespace orvane {
namespace {

constexpr float SmallestTolerance = 1.0E-6f;
constexpr float LargestTolerance = 1.0E-3f;
// The small-sphere expressions hold up to and including this size parameter.
constexpr float SmallSphereLimit = 0.01f;
double sq(double v) { return v * v; }

} // namespace

MieEngine::MieEngine() : m_simdPath(bestSimdPath()) {}

bool MieEngine::setSimdPath(SimdPath path)
{
    if (!simdPathAvailable(path))
        return false;
    m_simdPath = path;
    return true;
}

void MieEngine::mieg8p(const float& refIndexReal, const float& refIndexImag, const float& sizeParam,
                       float& qExt, float& qSca, float& qBak, float& qAbs,
                       AngleArray& phaseFunction, const AngleArray& angleCosine,
                       const std::int16_t& angleCount, std::int16_t& engineError)
{
    const float m = refIndexReal;
    const float k = refIndexImag;
    const float x = sizeParam;
    const int angles = usableAngleCount(angleCount);

    engineError = 0;
    if (!(m_tolerance > SmallestTolerance && m_tolerance < LargestTolerance))
        m_tolerance = SmallestTolerance;
    m_lastOrder = 0;
    m_work.batchCount = 0;

    // Outside these ranges (or not a number, or infinite) the formulas mean nothing.
    if (!(x > 0.0f && m > 0.0f && k >= 0.0f) || !std::isfinite(x) || !std::isfinite(m) ||
        !std::isfinite(k)) {
        engineError = 1;
        return;
    }

    if (x <= SmallSphereLimit)
        smallSphere(m, k, x, qExt, qSca, qBak, qAbs, phaseFunction, angleCosine, angles,
                    engineError);
    else
        runSeries(m, k, x, qExt, qSca, qBak, qAbs, phaseFunction, angleCosine, angles, engineError);
}

void MieEngine::runSeries(float m, float k, float x, float& qExt, float& qSca, float& qBak,
                          float& qAbs, AngleArray& phaseFunction, const AngleArray& angleCosine,
                          int angleCount, std::int16_t& engineError)
{
    series::Request request;
    request.m = m;
    request.k = k;
    request.x = x;
    request.tolerance = m_tolerance;
    request.angleCount = angleCount;
    request.angleCosine = angleCosine.data();
    const series::Outcome outcome = series::evaluate(m_simdPath, request, m_work);
    m_lastOrder = outcome.lastOrder;
    if (!outcome.ok) {
        engineError = 1;
        return;
    }
    qExt = outcome.qExt;
    qSca = outcome.qSca;
    qAbs = outcome.qAbs;
    qBak = outcome.qBak;
    for (int j = 1; j <= angleCount; ++j)
        phaseFunction[j] = m_work.intensity[static_cast<std::size_t>(j - 1)];
}

// Dipole limit. With m~^2 = (m^2 - k^2) - i 2mk, r and g are the real part of m~^2 - 1 and
// the magnitude of its imaginary part; D = |m~^2 + 2|^2 and U = |m~^2 - 1|^2.
void MieEngine::smallSphere(float m, float k, float x, float& qExt, float& qSca, float& qBak,
                            float& qAbs, AngleArray& phaseFunction, const AngleArray& angleCosine,
                            int angleCount, std::int16_t& engineError)
{
    const double md = m;
    const double kd = k;
    const double xd = x;
    const float r = static_cast<float>(md * md - kd * kd - 1.0);
    const float g = static_cast<float>(2.0 * md * kd);
    const float d = static_cast<float>(sq(static_cast<double>(r) + 3.0) + sq(g));
    const float u = static_cast<float>(sq(r) + sq(g));

    // The factor is the decimal 2.66667 rather than 8/3; tables made with the program rely
    // on the digits it gives.
    const float sca = static_cast<float>(2.66667 * xd * xd * xd * xd * u / d);
    const float abs = static_cast<float>(24.0 * xd * md * kd / d);
    const float ext = static_cast<float>(static_cast<double>(abs) + sca);
    const float bak = static_cast<float>(1.5 * sca);

    for (int j = 1; j <= angleCount; ++j) {
        const double mu = angleCosine[j];
        m_work.intensity[static_cast<std::size_t>(j - 1)] = static_cast<float>(
            xd * xd * xd * xd * xd * xd * (static_cast<double>(u) / d) * (1.0 + mu * mu) / 2.0);
    }

    // Overflow of r, g, D or U (m or k beyond about 4E9) leaves nothing meaningful.
    bool finite =
        std::isfinite(sca) && std::isfinite(abs) && std::isfinite(ext) && std::isfinite(bak);
    for (int j = 0; j < angleCount; ++j)
        finite = finite && std::isfinite(m_work.intensity[static_cast<std::size_t>(j)]);
    if (!finite) {
        engineError = 1;
        return;
    }

    qSca = sca;
    qAbs = abs;
    qExt = ext;
    qBak = bak;
    for (int j = 1; j <= angleCount; ++j)
        phaseFunction[j] = m_work.intensity[static_cast<std::size_t>(j - 1)];
}

} // namespace orvane
