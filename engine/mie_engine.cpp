/*
 * Checks one sphere's inputs, sends it to the small-sphere expressions or the Mie series by size,
 * and copies results out only on success. Both branches are handed the same intensity buffer in
 * the object's workspace, so one object cannot serve two calls at once.
 */
#include "engine/mie_engine.h"

#include <cmath>

#include "engine/small_sphere.h"

namespace orvane {
namespace {

constexpr float SmallestTolerance = 1.0E-6f;
constexpr float LargestTolerance = 1.0E-3f;
// The small-sphere expressions hold up to and including this size parameter.
constexpr float SmallSphereLimit = 0.01f;

} // namespace

MieEngine::MieEngine() : m_simdPath(bestSimdPath()) {}

bool MieEngine::setSimdPath(SimdPath path)
{
    // The series asserts that its path is available, so an unsupported one must never be stored.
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
    series::Request request;
    request.m = refIndexReal;
    request.k = refIndexImag;
    request.x = sizeParam;
    request.angleCount = usableAngleCount(angleCount);
    request.angleCosine = angleCosine.data();

    engineError = 0;
    // The negated test also catches NaN; 0.001 itself becomes 1.0E-6.
    if (!(m_tolerance > SmallestTolerance && m_tolerance < LargestTolerance))
        m_tolerance = SmallestTolerance;
    request.tolerance = m_tolerance;
    m_lastOrder = 0;
    // Reset here because small or rejected spheres never reach the series, and lastBatchTops()
    // would otherwise show an earlier call's batches.
    m_work.store.batchCount = 0;

    // Outside these ranges (or not a number, or infinite) the formulas mean nothing.
    const float m = request.m;
    const float k = request.k;
    const float x = request.x;
    if (!(x > 0.0f && m > 0.0f && k >= 0.0f) || !std::isfinite(x) || !std::isfinite(m) ||
        !std::isfinite(k)) {
        engineError = 1;
        return;
    }

    const series::Outcome outcome = x <= SmallSphereLimit
                                        ? smallSphere(request, m_work.intensity.data())
                                        : series::evaluate(m_simdPath, request, m_work);
    // Stored before the failure check so that a failed series still reports the order it reached.
    m_lastOrder = outcome.lastOrder;
    if (!outcome.ok) {
        engineError = 1;
        return;
    }
    // Written only now, so that a failed call leaves every output as it was.
    qExt = outcome.qExt;
    qSca = outcome.qSca;
    qAbs = outcome.qAbs;
    qBak = outcome.qBak;
    // Intensities start at element 0, phaseFunction at 1; its entry 0 stays untouched.
    for (int j = 1; j <= request.angleCount; ++j)
        phaseFunction[static_cast<std::size_t>(j)] =
            m_work.intensity[static_cast<std::size_t>(j - 1)];
}

} // namespace orvane
