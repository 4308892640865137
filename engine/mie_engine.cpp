#include "engine/mie_engine.h"

#include <algorithm>
#include <cmath>

#include "engine/phase_function.h"

namespace orvane {
namespace {

constexpr float SmallestTolerance = 1.0E-6f;
constexpr float LargestTolerance = 1.0E-3f;
// The small-sphere expressions hold up to and including this size parameter.
constexpr float SmallSphereLimit = 0.01f;
// The continued fraction gives up when its index sigma reaches this value.
constexpr float SigmaLimit = 20000.0f;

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

void MieEngine::mieg8p(const float &refIndexReal, const float &refIndexImag, const float &sizeParam,
                       float &qExt, float &qSca, float &qBak, float &qAbs,
                       AngleArray &phaseFunction, const AngleArray &angleCosine,
                       const std::int16_t &angleCount, std::int16_t &engineError)
{
    const float m = refIndexReal;
    const float k = refIndexImag;
    const float x = sizeParam;
    const int angles = usableAngleCount(angleCount);

    engineError = 0;
    if (!(m_tolerance > SmallestTolerance && m_tolerance < LargestTolerance))
        m_tolerance = SmallestTolerance;
    m_lastOrder = 0;
    m_batchCount = 0;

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
        series(m, k, x, qExt, qSca, qBak, qAbs, phaseFunction, angleCosine, angles, engineError);
}

// Dipole limit. With m~^2 = (m^2 - k^2) - i 2mk, r and g are the real part of m~^2 - 1 and
// the magnitude of its imaginary part; D = |m~^2 + 2|^2 and U = |m~^2 - 1|^2.
void MieEngine::smallSphere(float m, float k, float x, float &qExt, float &qSca, float &qBak,
                            float &qAbs, AngleArray &phaseFunction, const AngleArray &angleCosine,
                            int angleCount, std::int16_t &engineError)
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
        m_intensity[j - 1] = static_cast<float>(
            xd * xd * xd * xd * xd * xd * (static_cast<double>(u) / d) * (1.0 + mu * mu) / 2.0);
    }

    // Overflow of r, g, D or U (m or k beyond about 4E9) leaves nothing meaningful.
    bool finite =
        std::isfinite(sca) && std::isfinite(abs) && std::isfinite(ext) && std::isfinite(bak);
    for (int j = 0; j < angleCount; ++j)
        finite = finite && std::isfinite(m_intensity[j]);
    if (!finite) {
        engineError = 1;
        return;
    }

    qSca = sca;
    qAbs = abs;
    qExt = ext;
    qBak = bak;
    for (int j = 1; j <= angleCount; ++j)
        phaseFunction[j] = m_intensity[j - 1];
}

void MieEngine::series(float m, float k, float x, float &qExt, float &qSca, float &qBak,
                       float &qAbs, AngleArray &phaseFunction, const AngleArray &angleCosine,
                       int angleCount, std::int16_t &engineError)
{
    const double md = m;
    const double kd = k;
    const double xd = x;

    // nstop = int((m + k) x) + 9, capped at the store size; compared in double so that no
    // input can overflow an integer (int((m + k) x) < 391 exactly when (m + k) x < 391).
    const double mkx = (md + kd) * xd;
    m_batchLength = mkx < 391.0 ? static_cast<int>(mkx) + 9 : StoreSize;

    // |m~|^2, 1/m~ = (m + ik) / |m~|^2 and 1/x, kept as singles like every other value.
    const float modSq = static_cast<float>(md * md + kd * kd);
    const float mInvRe = static_cast<float>(md / modSq);
    const float mInvIm = static_cast<float>(kd / modSq);
    const float xInv = static_cast<float>(1.0 / xd);

    // psi_n = x j_n(x), chi_n = -x y_n(x) of orders n-2, n-1, n; start at orders -1, 0, 1.
    // psi_1 is formed in one step: just above x = 0.01 it is the difference of two nearly
    // equal terms.
    const double sinX = std::sin(xd);
    const double cosX = std::cos(xd);
    float psiPrev2 = 0.0f;
    float psiPrev = static_cast<float>(cosX);
    float psiN = static_cast<float>(sinX);
    float chiPrev2 = 0.0f;
    float chiPrev = static_cast<float>(-sinX);
    float chiN = static_cast<float>(cosX);
    const float psi1 = static_cast<float>(sinX / xd - cosX);
    const float chi1 = static_cast<float>(cosX / xd + sinX);

    m_angular.start(angleCount, angleCosine.data(), m_simdPath);
    m_storeTop = 0;
    float extSum = 0.0f;
    float scaSum = 0.0f;
    float absSum = 0.0f;
    Complex backSum;
    float sign = 1.0f;
    float backSq = 0.0f;     // |backSum|^2 after this order
    float backSqPrev = 0.0f; // and after the previous one

    // The orders are taken in runs of up to RunLength within one batch. Each run first
    // forms psi_n and chi_n (a chain from order to order), then a_n and b_n (independent for
    // each order, so their long chains of dependent operations overlap), then adds the
    // orders to the sums one by one until the series ends, and finally adds the orders it
    // used to the angular sums. Every order is computed exactly as it would be alone.
    OrderRun &run = m_run;
    bool ended = false;
    for (int first = 1; !ended;) {
        if (first > m_storeTop && !fillBatch(m, k, x, modSq)) {
            m_lastOrder = first;
            engineError = 1;
            return;
        }
        const int last = std::min({first + RunLength - 1, m_storeTop, MaxOrders});
        const int count = last - first + 1;

        for (int i = 0; i < count; ++i) {
            const int n = first + i;
            psiPrev2 = psiPrev;
            psiPrev = psiN;
            chiPrev2 = chiPrev;
            chiPrev = chiN;
            if (n == 1) {
                psiN = psi1;
                chiN = chi1;
            } else {
                const double ratio = (2.0 * n - 1.0) * xInv;
                psiN = static_cast<float>(ratio * psiPrev - psiPrev2);
                chiN = static_cast<float>(ratio * chiPrev - chiPrev2);
            }
            run.psi[i] = psiN;
            run.psiPrev[i] = psiPrev;
            run.chi[i] = chiN;
            run.chiPrev[i] = chiPrev;
        }

        const int slot0 = first - (m_storeTop - m_batchLength) - 1;
        for (int i = 0; i < count; ++i) {
            const double nOverX = static_cast<double>(first + i) * xInv;
            const double aRe = m_storeRe[static_cast<std::size_t>(slot0 + i)];
            const double aIm = m_storeIm[static_cast<std::size_t>(slot0 + i)];
            // t = A_n / m~ + n/x,  u = m~ A_n + n/x.
            const float tRe = static_cast<float>(aRe * mInvRe - aIm * mInvIm + nOverX);
            const float tIm = static_cast<float>(aRe * mInvIm + aIm * mInvRe);
            const float uRe = static_cast<float>(md * aRe + kd * aIm + nOverX);
            const float uIm = static_cast<float>(md * aIm - kd * aRe);
            const double psi = run.psi[i];
            const double psiP = run.psiPrev[i];
            const double chi = run.chi[i];
            const double chiP = run.chiPrev[i];
            // c_n = (v psi_n - psi_(n-1)) / (v xi_n - xi_(n-1)) with xi = psi + i chi, formed
            // as the numerator times the conjugate denominator over the denominator's |.|^2.
            {
                const double numRe = tRe * psi - psiP;
                const double numIm = tIm * psi;
                const double denRe = tRe * psi - tIm * chi - psiP;
                const double denIm = tIm * psi + tRe * chi - chiP;
                const double inv = 1.0 / (denRe * denRe + denIm * denIm);
                run.aRe[i] = static_cast<float>((numRe * denRe + numIm * denIm) * inv);
                run.aIm[i] = static_cast<float>((numIm * denRe - numRe * denIm) * inv);
            }
            {
                const double numRe = uRe * psi - psiP;
                const double numIm = uIm * psi;
                const double denRe = uRe * psi - uIm * chi - psiP;
                const double denIm = uIm * psi + uRe * chi - chiP;
                const double inv = 1.0 / (denRe * denRe + denIm * denIm);
                run.bRe[i] = static_cast<float>((numRe * denRe + numIm * denIm) * inv);
                run.bIm[i] = static_cast<float>((numIm * denRe - numRe * denIm) * inv);
            }
        }

        int used = count;
        for (int i = 0; i < count; ++i) {
            const int n = first + i;
            m_lastOrder = n;
            const double w = 2.0 * n + 1.0;
            const double aRe = run.aRe[i];
            const double aIm = run.aIm[i];
            const double bRe = run.bRe[i];
            const double bIm = run.bIm[i];
            const double reSum = aRe + bRe;
            const double term = sq(aRe) + sq(aIm) + (sq(bRe) + sq(bIm));
            extSum = static_cast<float>(extSum + w * reSum);
            scaSum = static_cast<float>(scaSum + w * term);
            absSum = static_cast<float>(absSum + w * (reSum - term));
            if (n >= 2)
                sign = -sign;
            backSum.re = static_cast<float>(backSum.re + sign * w * (aRe - bRe));
            backSum.im = static_cast<float>(backSum.im + sign * w * (aIm - bIm));
            backSqPrev = backSq;
            backSq = static_cast<float>(sq(backSum.re) + sq(backSum.im));

            // Once a sum has overflowed or is not a number it stays so: the series cannot end.
            if (!std::isfinite(extSum) || !std::isfinite(scaSum) || !std::isfinite(absSum) ||
                !std::isfinite(backSq)) {
                engineError = 1;
                return;
            }
            if (n >= 3 && term < m_tolerance) {
                // A backscatter sum that is exactly 0 has no relative change: it counts as
                // settled when it was 0 after the previous order too (a sphere that scatters
                // nothing backwards, such as m = 1, k = 0), and as still moving otherwise.
                bool settled;
                if (backSq != 0.0f)
                    settled = std::fabs((static_cast<double>(backSq) - backSqPrev) / backSq) <
                              m_tolerance;
                else
                    settled = backSqPrev == 0.0f;
                if (settled) {
                    used = i + 1;
                    ended = true;
                    break;
                }
            }
            if (n == MaxOrders) {
                engineError = 1;
                return;
            }
        }

        if (angleCount > 0) {
            for (int i = 0; i < used; ++i) {
                const double n = first + i;
                OrderTerms terms;
                const double f = (2.0 * n + 1.0) / (n * (n + 1.0));
                terms.faRe = f * run.aRe[i];
                terms.faIm = f * run.aIm[i];
                terms.fbRe = f * run.bRe[i];
                terms.fbIm = f * run.bIm[i];
                if (n == 1) {
                    m_angular.addFirstOrder(terms);
                } else {
                    const double inv = 1.0 / (n - 1.0);
                    terms.c1 = (2.0 * n - 1.0) * inv;
                    terms.c2 = n * inv;
                    terms.w = 2.0 * n - 1.0;
                    m_angular.advanceAndAdd(terms);
                }
            }
        }
        first = last + 1;
    }

    const double xSq = xd * xd;
    const float ext = static_cast<float>(2.0 * extSum / xSq);
    const float sca = static_cast<float>(2.0 * scaSum / xSq);
    const float abs = static_cast<float>(2.0 * absSum / xSq);
    const float bak = static_cast<float>((sq(backSum.re) + sq(backSum.im)) / xSq);
    m_angular.finish(m_intensity.data());

    bool finite =
        std::isfinite(ext) && std::isfinite(sca) && std::isfinite(abs) && std::isfinite(bak);
    for (int j = 0; j < angleCount; ++j)
        finite = finite && std::isfinite(m_intensity[j]);
    if (!finite) {
        engineError = 1;
        return;
    }

    qExt = ext;
    qSca = sca;
    qAbs = abs;
    qBak = bak;
    for (int j = 1; j <= angleCount; ++j)
        phaseFunction[j] = m_intensity[j - 1];
}

// Fills the store with A_n for the next batch of orders. Lentz's continued fraction gives
// R = J_(nu-1)(z) / J_nu(z) at nu = storeTop + 1/2, z = m~ x, from the elements
// e(sigma) = 2 sigma / z, as a product of ratios r of successive convergents; it has
// converged when r is within the tolerance of 1. The downward recurrence
// P_i = (2i + 1)/z - 1/P_(i+1), A_i = P_i - i/z then fills the batch from its top order down.
// Returns false when the fraction has not converged by sigma = 20000.
bool MieEngine::fillBatch(float m, float k, float x, float modSq)
{
    m_storeTop += m_batchLength;
    m_batchTops[static_cast<std::size_t>(m_batchCount++)] = m_storeTop;

    // 1/z = (m + ik) / (x |m~|^2).
    const double xModSq = static_cast<double>(x) * modSq;
    const double zInvRe = m / xModSq;
    const double zInvIm = k / xModSq;
    const double tolSq = static_cast<double>(m_tolerance) * m_tolerance;

    float sigma = static_cast<float>(m_storeTop) + 0.5f;
    Complex p{static_cast<float>(2.0 * sigma * zInvRe), static_cast<float>(2.0 * sigma * zInvIm)};
    Complex product = p;
    sigma += 1.0f;
    Complex q{static_cast<float>(2.0 * sigma * zInvRe), static_cast<float>(2.0 * sigma * zInvIm)};
    {
        const double inv = 1.0 / (sq(p.re) + sq(p.im));
        p = Complex{static_cast<float>(q.re - p.re * inv), static_cast<float>(q.im + p.im * inv)};
    }
    for (;;) {
        const double qInv = 1.0 / (sq(q.re) + sq(q.im));
        const Complex r{
            static_cast<float>(
                (static_cast<double>(p.re) * q.re + static_cast<double>(p.im) * q.im) * qInv),
            static_cast<float>(
                (static_cast<double>(p.im) * q.re - static_cast<double>(p.re) * q.im) * qInv)};
        product = Complex{static_cast<float>(static_cast<double>(product.re) * r.re -
                                             static_cast<double>(product.im) * r.im),
                          static_cast<float>(static_cast<double>(product.re) * r.im +
                                             static_cast<double>(product.im) * r.re)};
        // Both parts of r are tested: for m = k the real part of the first ratio is exactly 1
        // while the fraction is still far from its value.
        if (sq(r.re - 1.0) + sq(r.im) < tolSq)
            break;
        if (sigma >= SigmaLimit)
            return false;
        sigma += 1.0f;
        const double eRe = 2.0 * sigma * zInvRe;
        const double eIm = 2.0 * sigma * zInvIm;
        const double pInv = 1.0 / (sq(p.re) + sq(p.im));
        const double qInvNext = 1.0 / (sq(q.re) + sq(q.im));
        p = Complex{static_cast<float>(eRe - p.re * pInv), static_cast<float>(eIm + p.im * pInv)};
        q = Complex{static_cast<float>(eRe - q.re * qInvNext),
                    static_cast<float>(eIm + q.im * qInvNext)};
    }

    const int lowest = m_storeTop - m_batchLength + 1;
    Complex P = product;
    for (int i = m_storeTop; i >= lowest; --i) {
        const double id = i;
        if (i < m_storeTop) {
            const double inv = 1.0 / (sq(P.re) + sq(P.im));
            P = Complex{static_cast<float>((2.0 * id + 1.0) * zInvRe - P.re * inv),
                        static_cast<float>((2.0 * id + 1.0) * zInvIm + P.im * inv)};
        }
        m_storeRe[static_cast<std::size_t>(i - lowest)] = static_cast<float>(P.re - id * zInvRe);
        m_storeIm[static_cast<std::size_t>(i - lowest)] = static_cast<float>(P.im - id * zInvIm);
    }
    return true;
}

} // namespace orvane
