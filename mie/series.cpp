#include "mie/series.h"

#include <cmath>
#include <type_traits>

namespace orvane::mie::series {
namespace {

// Stops the continued fraction once a step changes it by no more than two units in the last
// place.
constexpr double ContinuedFractionTolerance = 4.5e-16;
// A partial denominator that vanishes is replaced by this (Thompson and Barnett).
constexpr double Tiny = 1.0e-300;
// No continued fraction runs longer than this; the largest sphere accepted needs far fewer.
constexpr int ContinuedFractionLimit = 100000000;

// 1 / w without the library's checks for infinities, which the values here never reach.
inline std::complex<double> reciprocal(std::complex<double> w)
{
    const double scale = 1.0 / (w.real() * w.real() + w.imag() * w.imag());
    return {w.real() * scale, -w.imag() * scale};
}
inline double reciprocal(double w) { return 1.0 / w; }

template <class T> double distanceFromOne(T ratio)
{
    if constexpr (std::is_same_v<T, double>)
        return std::abs(ratio - 1.0);
    else
        return std::abs(ratio.real() - 1.0) + std::abs(ratio.imag());
}

template <class T> T guarded(T value) { return value == T(0.0) ? T(Tiny) : value; }

// D_n(z) = -n/z + J_(n-1/2)(z) / J_(n+1/2)(z); the ratio is the continued fraction with
// partial numerators 1 and partial denominators a_j = (-1)^(j+1) (2n + 2j - 1) / z.
template <class T> T continuedFraction(int n, T z)
{
    const T invZ = reciprocal(z);
    const auto term = [&](int j) {
        const double magnitude = 2.0 * n + 2.0 * j - 1.0;
        return (j % 2 == 1 ? magnitude : -magnitude) * invZ;
    };
    T ratio = guarded(term(1));
    T numerator = guarded(term(2) + reciprocal(ratio));
    T denominator = guarded(term(2));
    ratio *= numerator / denominator;
    for (int j = 3; j < ContinuedFractionLimit; ++j) {
        const T a = term(j);
        numerator = guarded(a + reciprocal(numerator));
        denominator = guarded(a + reciprocal(denominator));
        const T step = numerator * reciprocal(denominator);
        ratio *= step;
        if (distanceFromOne(step) <= ContinuedFractionTolerance)
            break;
    }
    return ratio - static_cast<double>(n) * invZ;
}

// cot z for Im z >= 0, as i (w + 1) / (w - 1) with w = exp(2iz), which cannot overflow; real
// (imaginary part exactly 0) for a real z.
std::complex<double> cotangent(std::complex<double> z)
{
    if (z.imag() == 0.0)
        return std::cos(z.real()) / std::sin(z.real());
    const double decay = std::exp(-2.0 * z.imag());
    const std::complex<double> w(decay * std::cos(2.0 * z.real()),
                                 decay * std::sin(2.0 * z.real()));
    return std::complex<double>(0.0, 1.0) * (w + 1.0) / (w - 1.0);
}

} // namespace

void SeriesBuffers::reserveFor(int termCount)
{
    const auto size = static_cast<std::size_t>(termCount) + 1;
    for (std::vector<double>* v : {&rhoRe, &rhoIm, &psiRatio, &aRe, &aIm, &bRe, &bIm, &absA, &absB})
        if (v->size() < size + 1)
            v->resize(size + 1);
}

std::complex<double> logDerivativeByContinuedFraction(int n, std::complex<double> z)
{
    return continuedFraction(n, z);
}

double logDerivativeByContinuedFraction(int n, double z) { return continuedFraction(n, z); }

bool upwardLogDerivativeIsStable(std::complex<double> z, int termCount)
{
    const double size = std::abs(z);
    const double n = termCount;
    if (size < n + 4.0 * std::cbrt(size) + 16.0)
        return false;
    // psi_n(z) falls from order 0 to order n by about exp(n^2 Im z / (2 |z|^2)).
    return n * n * z.imag() / (2.0 * size * size) <= 1.0;
}

SeriesSums computeCoefficients(std::complex<double> m, double x, int termCount,
                               SeriesBuffers& buffers)
{
    const int nStop = termCount;
    const std::complex<double> z = m * x;
    const std::complex<double> invZ = reciprocal(z);
    double* rhoRe = buffers.rhoRe.data();
    double* rhoIm = buffers.rhoIm.data();

    // rho_n(mx) = psi_n(mx) / psi_(n-1)(mx) = n/z - D_(n-1)(z) = 1 / (D_n(z) + n/z), and
    // psi_n(x) / psi_(n-1)(x) = 1 / (D_n(x) + n/x), for n = 1 .. nStop + 1, stored at n - 1.
    // The real D_n(x) runs by the downward recurrence, which is stable at every order; psi_n
    // itself then follows upward from psi_0 = sin x with no loss of digits, even where it is
    // tiny (n > x, or x << 1). Both recurrences run in one loop, so that the latency of one
    // hides that of the other.
    const double invX = 1.0 / x;
    double* psiRatio = buffers.psiRatio.data();
    double dX = logDerivativeByContinuedFraction(nStop + 1, x);
    const auto realStep = [&](int n) {
        // Divided, not multiplied by 1/x: the rounding of n * (1/x) shifts D_n(x) by units in
        // the last place that the recurrence carries down, worth 1e-12 of Qsca at x = 10000.
        const double nOverX = n / x;
        const double ratio = 1.0 / (dX + nOverX);
        psiRatio[n - 1] = ratio;
        dX = nOverX - ratio;
    };
    if (upwardLogDerivativeIsStable(z, nStop + 1)) {
        std::complex<double> d = cotangent(z);
        for (int n = 1; n <= nStop + 1; ++n) {
            realStep(nStop + 2 - n);
            const std::complex<double> rho = static_cast<double>(n) * invZ - d;
            rhoRe[n - 1] = rho.real();
            rhoIm[n - 1] = rho.imag();
            d = reciprocal(rho) - static_cast<double>(n) * invZ;
        }
    } else {
        std::complex<double> d = logDerivativeByContinuedFraction(nStop + 1, z);
        for (int n = nStop + 1; n >= 1; --n) {
            realStep(n);
            const std::complex<double> nOverZ = static_cast<double>(n) * invZ;
            const std::complex<double> rho = reciprocal(d + nOverZ);
            rhoRe[n - 1] = rho.real();
            rhoIm[n - 1] = rho.imag();
            d = nOverZ - rho;
        }
    }

    // a_n = P / (P - iQ) with P = A psi_n(x) - psi_(n-1)(x), Q = A chi_n(x) - chi_(n-1)(x) and
    // A = D_n(mx)/m + n/x (Bohren and Huffman's xi_n = psi_n - i chi_n); b_n the same with
    // A = m D_n(mx) + n/x. With D_n(z) = (n + 1)/z - rho_(n+1)(z), P is formed as
    //   a_n: psi_n ((n + 1)/x (1 - m^2)/m^2 + rho_(n+1)(x) - rho_(n+1)(mx)/m)
    //   b_n: psi_n (rho_(n+1)(x) - m rho_(n+1)(mx))
    // in which the terms of order 1/x that cancel for a small sphere are gone. Then
    // Re(a_n) - |a_n|^2 = (Re P Im Q - Im P Re Q) / |P - iQ|^2, the absorption of the order
    // without the cancellation of Re(a_n) - |a_n|^2, exactly 0 for a real index.
    const std::complex<double> invM = reciprocal(m);
    // (1 - m^2) / m^2 with 1 - m formed exactly near m = 1.
    const std::complex<double> contrast = (1.0 - m) * (1.0 + m) * invM * invM;
    double psiOld = std::sin(x);
    double chiOlder = -std::sin(x);
    double chiOld = std::cos(x);
    SeriesSums sums;
    double backRe = 0.0, backIm = 0.0;
    double aPrevRe = 0.0, aPrevIm = 0.0, bPrevRe = 0.0, bPrevIm = 0.0;
    double sca = 0.0, abs = 0.0, gSum = 0.0;
    for (int n = 1; n <= nStop; ++n) {
        const double psi = psiOld * psiRatio[n - 1];
        const double chi = (2.0 * n - 1.0) * invX * chiOld - chiOlder;
        const std::complex<double> rhoZ(rhoRe[n], rhoIm[n]);
        const double rhoX = psiRatio[n];
        const double nOverX = n * invX;
        const double nPlusOneOverX = (n + 1.0) * invX;
        const std::complex<double> d = (n + 1.0) * invZ - rhoZ;
        const auto coefficient = [&](std::complex<double> a, std::complex<double> p, double* re,
                                     double* im, double* absorption) {
            const std::complex<double> q = a * chi - chiOld;
            // P - iQ
            const double denRe = p.real() + q.imag();
            const double denIm = p.imag() - q.real();
            const double invNorm = 1.0 / (denRe * denRe + denIm * denIm);
            *re = (p.real() * denRe + p.imag() * denIm) * invNorm;
            *im = (p.imag() * denRe - p.real() * denIm) * invNorm;
            *absorption = (p.real() * q.imag() - p.imag() * q.real()) * invNorm;
        };
        double aRe, aIm, bRe, bIm, absA, absB;
        coefficient(d * invM + nOverX, psi * (nPlusOneOverX * contrast + (rhoX - rhoZ * invM)),
                    &aRe, &aIm, &absA);
        coefficient(d * m + nOverX, psi * (rhoX - m * rhoZ), &bRe, &bIm, &absB);
        buffers.aRe[n - 1] = aRe;
        buffers.aIm[n - 1] = aIm;
        buffers.bRe[n - 1] = bRe;
        buffers.bIm[n - 1] = bIm;
        buffers.absA[n - 1] = absA;
        buffers.absB[n - 1] = absB;

        const double twoNPlusOne = 2.0 * n + 1.0;
        sca += twoNPlusOne * ((aRe * aRe + aIm * aIm) + (bRe * bRe + bIm * bIm));
        abs += twoNPlusOne * (absA + absB);
        gSum += twoNPlusOne / (n * (n + 1.0)) * (aRe * bRe + aIm * bIm);
        if (n > 1)
            gSum += (n - 1.0) * (n + 1.0) / n *
                    ((aPrevRe * aRe + aPrevIm * aIm) + (bPrevRe * bRe + bPrevIm * bIm));
        const double sign = n % 2 == 1 ? -1.0 : 1.0;
        backRe += sign * twoNPlusOne * (aRe - bRe);
        backIm += sign * twoNPlusOne * (aIm - bIm);
        aPrevRe = aRe;
        aPrevIm = aIm;
        bPrevRe = bRe;
        bPrevIm = bIm;
        psiOld = psi;
        chiOlder = chiOld;
        chiOld = chi;
    }
    const double invXSq = 1.0 / (x * x);
    sums.qSca = 2.0 * sca * invXSq;
    sums.qAbs = 2.0 * abs * invXSq;
    sums.gQSca = 4.0 * gSum * invXSq;
    sums.qBack = (backRe * backRe + backIm * backIm) * invXSq;
    return sums;
}

} // namespace orvane::mie::series
