#include "mie/series.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <utility>

#include "mie/series_types.h"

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
    // Room for the orders up to whole groups, one more for the ratios and one before the
    // coefficients.
    const auto size = static_cast<std::size_t>(paddedCount(termCount)) + 1;
    for (std::vector<double>* v :
         {&rhoRe, &rhoIm, &psiRatio, &psi, &chi, &aRe, &aIm, &bRe, &bIm, &absA, &absB, &weightedARe,
          &weightedAIm, &weightedBRe, &weightedBIm})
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

SeriesSums computeCoefficients(std::complex<double> m, double x, int termCount, SimdPath path,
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
    // chi_n(x) upward from chi_(-1) = -sin x, chi_0 = cos x, in the same loop: it depends on
    // nothing else and fills the wait on the two recurrences.
    double* chi = buffers.chi.data();
    double chiOlder = -std::sin(x);
    double chiOld = std::cos(x);
    chi[0] = chiOld;
    const auto chiStep = [&](int n) {
        const double next = (2.0 * n - 1.0) * invX * chiOld - chiOlder;
        chi[n] = next;
        chiOlder = chiOld;
        chiOld = next;
    };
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
            if (n <= nStop)
                chiStep(n);
            const std::complex<double> rho = static_cast<double>(n) * invZ - d;
            rhoRe[n - 1] = rho.real();
            rhoIm[n - 1] = rho.imag();
            d = reciprocal(rho) - static_cast<double>(n) * invZ;
        }
    } else {
        std::complex<double> d = logDerivativeByContinuedFraction(nStop + 1, z);
        for (int n = nStop + 1; n >= 1; --n) {
            realStep(n);
            if (n <= nStop)
                chiStep(nStop + 1 - n);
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
    // psi_n follows upward from psi_0 = sin x by the ratios; the orders are then independent
    // and are formed side by side on the instruction-set path.
    double* psi = buffers.psi.data();
    double psiOld = std::sin(x);
    for (int n = 1; n <= nStop; ++n) {
        psiOld *= psiRatio[n - 1];
        psi[n - 1] = psiOld;
    }
    const std::complex<double> invM = reciprocal(m);
    // (1 - m^2) / m^2 with 1 - m formed exactly near m = 1.
    const std::complex<double> contrast = (1.0 - m) * (1.0 + m) * invM * invM;
    const CoefficientInputs in{psi,         chi,         rhoRe,           rhoIm,          psiRatio,
                               invX,        invZ.real(), invZ.imag(),     m.real(),       m.imag(),
                               invM.real(), invM.imag(), contrast.real(), contrast.imag()};
    // The orders past nStop up to whole groups take inputs of 0, and a_n, b_n have a 0 before
    // the first order.
    const auto padded = static_cast<std::size_t>(paddedCount(nStop));
    const auto n = static_cast<std::size_t>(nStop);
    std::fill(psi + n, psi + padded, 0.0);
    for (double* v : {chi, rhoRe, rhoIm, psiRatio})
        std::fill(v + n + 1, v + padded + 1, 0.0);
    for (std::vector<double>* v : {&buffers.aRe, &buffers.aIm, &buffers.bRe, &buffers.bIm})
        (*v)[0] = 0.0;
    const CoefficientOutputs out{buffers.aRe.data() + 1,     buffers.aIm.data() + 1,
                                 buffers.bRe.data() + 1,     buffers.bIm.data() + 1,
                                 buffers.absA.data(),        buffers.absB.data(),
                                 buffers.weightedARe.data(), buffers.weightedAIm.data(),
                                 buffers.weightedBRe.data(), buffers.weightedBIm.data()};
    using Coefficients =
        void (*)(const CoefficientInputs&, const CoefficientOutputs&, int, PartialSums&) noexcept;
    using Weights = void (*)(const CoefficientOutputs&, int, PartialSums&) noexcept;
    if (!simdPathAvailable(path))
        path = SimdPath::Baseline;
    const auto [coefficients, weights] =
        path == SimdPath::Avx512
            ? std::pair<Coefficients, Weights>{coefficientsAvx512, weightsAvx512}
        : path == SimdPath::Avx2
            ? std::pair<Coefficients, Weights>{coefficientsAvx2, weightsAvx2}
            : std::pair<Coefficients, Weights>{coefficientsBaseline, weightsBaseline};
    PartialSums partial;
    coefficients(in, out, nStop, partial);
    weights(out, nStop, partial);

    const auto total = [](const double(&lanes)[SumLanes]) {
        double sum = 0.0;
        for (const double lane : lanes)
            sum += lane;
        return sum;
    };
    const double invXSq = 1.0 / (x * x);
    const double backRe = total(partial.backRe), backIm = total(partial.backIm);
    SeriesSums sums;
    sums.qSca = 2.0 * total(partial.sca) * invXSq;
    sums.qAbs = 2.0 * total(partial.abs) * invXSq;
    sums.gQSca = 4.0 * total(partial.g) * invXSq;
    sums.qBack = (backRe * backRe + backIm * backIm) * invXSq;
    return sums;
}

} // namespace orvane::mie::series
