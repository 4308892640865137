#include "mie/series.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>
#include <utility>

#include "mie/series_types.h"

namespace orvane::mie::series {
namespace {

// The format of the recurrence of chi_n: long double where it is x86's extended format (fast in
// hardware, 11 bits more than double), double elsewhere (where long double is a quadruple
// format in software, too slow for the loop, or double itself).
using WideReal =
    std::conditional_t<std::numeric_limits<long double>::digits == 64, long double, double>;

// Stops the continued fraction once a step changes it by no more than two units in the last
// place.
constexpr double ContinuedFractionTolerance = 4.5e-16;
// Within this distance of m = 1 the differences of the ratios at x and at mx run by their own
// recurrences (see computeCoefficients).
constexpr double NearOne = 0.125;
// A partial denominator that vanishes is replaced by this (Thompson and Barnett).
constexpr double Tiny = 1.0e-300;
// No continued fraction runs longer than this; the largest sphere accepted needs far fewer.
constexpr int ContinuedFractionLimit = 100000000;
// Within this distance of m = 1 (about 1.2e-10) the contrast is tiny: the differences of the
// ratios start from their first order in m - 1, and the coefficients are held divided by a
// power of two near |m - 1| (see computeCoefficients).
constexpr double TinyContrast = 0x1p-33;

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

// cot z for Im z >= 0; real (imaginary part exactly 0) for a real z. With z = a + ib,
//   cot z = (sin 2a - i sinh 2b) / (2 sin^2 a + 2 sinh^2 b)
// (cosh 2b - cos 2a without its cancellation), whose imaginary part keeps its digits however
// small b is: a weak absorption's D_0 and every D_n upwards from it carry it, and with it the
// absorption of every order (from i (w + 1) / (w - 1), w = exp(2iz), it was the round-off of
// the real part, 1e-16 of it, which gave Qabs = -1.8e-16 for m = 10 - 1e-30i at x = 100).
// For a larger b that form, which cannot overflow, has no such loss.
std::complex<double> cotangent(std::complex<double> z)
{
    if (z.imag() == 0.0)
        return std::cos(z.real()) / std::sin(z.real());
    if (z.imag() < 1.0) {
        const double sinA = std::sin(z.real()), sinhB = std::sinh(z.imag());
        const double denominator = 2.0 * (sinA * sinA + sinhB * sinhB);
        return {std::sin(2.0 * z.real()) / denominator, -std::sinh(2.0 * z.imag()) / denominator};
    }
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
         {&rhoRe, &rhoIm, &psiRatio, &deltaRe, &deltaIm, &gammaRe, &gammaIm, &psi, &chi, &aRe, &aIm,
          &bRe, &bIm, &absA, &absB, &weightedARe, &weightedAIm, &weightedBRe, &weightedBIm})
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
    // nothing else and fills the wait on the two recurrences. Below n = x the recurrence is
    // neutral and gathers the rounding of every step: in double, 1e-12 of the amplitude by
    // n = 40000, which a weak backward amplitude (a sum of terms as large as n with alternating
    // signs) turns into 1e-9 of itself. It runs in the wider format where there is one (x86's
    // 64-bit significand), whose rounding is 2000 times finer.
    double* chi = buffers.chi.data();
    const double sinX = std::sin(x), cosX = std::cos(x);
    const WideReal invXWide = WideReal(1) / WideReal(x);
    WideReal chiOlder = -sinX;
    WideReal chiOld = cosX;
    chi[0] = cosX;
    const auto chiStep = [&](int n) {
        const WideReal next = WideReal(2 * n - 1) * invXWide * chiOld - chiOlder;
        chi[n] = static_cast<double>(next);
        chiOlder = chiOld;
        chiOld = next;
    };
    // The ratios run by rho_(n-1) = 1 / ((2n - 1)/z - rho_n) downwards, or rho_(n+1) =
    // (2n + 1)/z - 1 / rho_n upwards: a subtraction and a reciprocal to wait on per order, the
    // pace of the whole series for a large sphere. (2n - 1)/x is divided, not multiplied by
    // 1/x: the rounding of the product shifts the ratios by units in the last place that the
    // recurrence carries down, worth 1e-12 of Qsca at x = 10000. The first ratio comes from
    // D_N(x) by the continued fraction, rho_N = 1 / (D_N + N/x), with N = nStop + 1.
    // psi_(n-2) / psi_(n-1) = (2n - 1)/x - rho_n vanishes at a zero of psi_(n-2). Should it
    // come out exactly 0, the recurrence runs again with Tiny in its place, whose huge ratio
    // the next step cancels; the test stays out of the chain of the recurrence.
    const int top = nStop + 1;
    bool vanished = false;
    double rhoXNext = 0.0;
    const auto realStep = [&](int n) {
        const double sum = n == top ? logDerivativeByContinuedFraction(top, x) + top / x
                                    : (2.0 * n + 1.0) / x - rhoXNext;
        vanished |= sum == 0.0;
        rhoXNext = 1.0 / sum;
        psiRatio[n - 1] = rhoXNext;
    };
    if (upwardLogDerivativeIsStable(z, nStop + 1)) {
        // rho_1 = 1/z - D_0(z), D_0 = cot z.
        std::complex<double> rho = invZ - cotangent(z);
        for (int n = 1; n <= top; ++n) {
            realStep(top + 1 - n);
            if (n <= nStop)
                chiStep(n);
            rhoRe[n - 1] = rho.real();
            rhoIm[n - 1] = rho.imag();
            rho = (2.0 * n + 1.0) * invZ - reciprocal(rho);
        }
    } else {
        std::complex<double> rho =
            reciprocal(logDerivativeByContinuedFraction(top, z) + static_cast<double>(top) * invZ);
        for (int n = top; n >= 1; --n) {
            realStep(n);
            if (n <= nStop)
                chiStep(nStop + 1 - n);
            rhoRe[n - 1] = rho.real();
            rhoIm[n - 1] = rho.imag();
            rho = reciprocal((2.0 * n - 1.0) * invZ - rho);
        }
    }
    if (vanished) {
        double sum = logDerivativeByContinuedFraction(top, x) + top / x;
        for (int n = top; n >= 1; --n) {
            psiRatio[n - 1] = 1.0 / guarded(sum);
            sum = (2.0 * n - 1.0) / x - psiRatio[n - 1];
        }
    }
    // D_0(x) = 1/x - rho_1(x), for the start of psi_n below.
    const double dX = invX - psiRatio[0];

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
    // The start is the larger of psi_0 = sin x and psi_(-1) = cos x, never one that can
    // vanish. Near a zero of psi_(n-1) the ratio psi_n / psi_(n-1) carries a relative error
    // of the rounding of D_n over the small psi_(n-1) / psi_n, but D_(n-1) is formed from the
    // same ratio, so the product of the two ratios is exact to rounding: psi_n comes out right
    // whenever the product starts from an exact value at order n - 2 or below. psi_1 from
    // psi_0 = sin x alone would carry the error of the first ratio, 1e-16 / |sin x|, which
    // spoils every order at x near a multiple of pi. From psi_(-1) = cos x the first ratio is
    // psi_0 / psi_(-1) = 1 / D_0, with |D_0| = |cot x| >= 1 where this start is taken.
    // (dX holds D_0 once the downward recurrence has run.)
    double* psi = buffers.psi.data();
    double psiOld = std::abs(sinX) >= std::abs(cosX) ? sinX : cosX / dX;
    for (int n = 1; n <= nStop; ++n) {
        psiOld *= psiRatio[n - 1];
        psi[n - 1] = psiOld;
    }
    const std::complex<double> invM = reciprocal(m);
    // The differences the coefficients are formed from, by the downward recurrences that follow
    // from rho_n(z) = 1 / ((2n + 1)/z - rho_(n+1)(z)), in either of two equal forms:
    //   Delta_n = rho_n(mx) / m (rho_n(x) Delta_(n+1) - (m^2 - 1))      for |m| >= 1
    //   Delta_n = rho_n(x) (m rho_n(mx) Delta_(n+1) - (m^2 - 1))        for |m| < 1
    //   Gamma_n = rho_n(x) rho_n(mx) / m Delta_(n+1)
    // in which (m^2 - 1) = (m - 1)(m + 1) carries the contrast exactly: formed as the difference
    // of the two ratios, each would lose digits in proportion to 1 / |m - 1|. An error in
    // Delta_(n+1) reaches Delta_n times rho_n(x) rho_n(mx) / m, or m times that, whose product
    // over the orders telescopes to a ratio of psi values, which cannot grow, times a power of
    // 1 / m or of m: the form chosen is the one whose power falls. The start, the plain
    // difference at the last order, carries the error of the cancellation, which the recurrence
    // damps by the fall of psi_n beyond x and beyond |mx|.
    // Away from m = 1 the plain differences lose less than a digit (at |m - 1| = 1/8, 1e-15 of
    // them) and cost less: the kernel forms them in place.
    const bool nearOne = std::abs(m - 1.0) < NearOne;
    double* deltaRe = nearOne ? buffers.deltaRe.data() : nullptr;
    double* deltaIm = nearOne ? buffers.deltaIm.data() : nullptr;
    double* gammaRe = nearOne ? buffers.gammaRe.data() : nullptr;
    double* gammaIm = nearOne ? buffers.gammaIm.data() : nullptr;
    // Within TinyContrast of m = 1 the coefficients, of the order of m - 1, are held divided by
    // scale, a power of two near |m - 1|, and so are Delta, Gamma and the contrast below: their
    // squares and products (Qsca, g, S11, the moments) would otherwise fall into or below the
    // subnormal range (for k = 1e-300 at m = 1) and lose every digit of the shape they give. A
    // power of two scales without rounding: where nothing underflows the coefficients held are
    // exactly a_n / scale.
    const std::complex<double> mMinusOne = m - 1.0; // exact where it matters, near 1
    const bool tiny = std::abs(mMinusOne) < TinyContrast;
    const double scale = tiny && mMinusOne != 0.0
                             ? std::ldexp(1.0, std::max(std::ilogb(std::abs(mMinusOne)), -1000))
                             : 1.0;
    const double invScale = 1.0 / scale;
    buffers.scale = scale;
    if (nearOne) {
        const std::complex<double> mSqMinusOne = mMinusOne * invScale * (m + 1.0);
        const bool large = std::norm(m) >= 1.0;
        std::complex<double> rhoZ(rhoRe[top - 1], rhoIm[top - 1]);
        double rhoX = psiRatio[top - 1];
        // The start at order N = top: the plain differences, whose rounding is a part in
        // 1e16 |m - 1| of them, or within TinyContrast of m = 1 their first order in m - 1,
        // off by a part in about |m - 1| x^(2/3) of them:
        //   rho_N(x) - m rho_N(mx) = -(m - 1) rho_N (2 + x (rho_N - rho_(N+1)))
        //   rho_N(x) - rho_N(mx) / m = -(m - 1) x rho_N (rho_N - rho_(N+1))
        // from d/dm of m rho_N(mx) and rho_N(mx) / m at m = 1 with x rho_N' = rho_N (1 + x
        // (rho_N - rho_(N+1))), all at x, rho_(N+1) by its own continued fraction (not by the
        // recurrence from rho_N, whose difference cancels for a small sphere). The recurrence
        // damps either error by the fall of psi_n beyond x.
        std::complex<double> delta, gamma;
        if (tiny) {
            const double rhoXNextOrder =
                1.0 / (logDerivativeByContinuedFraction(top + 1, x) + (top + 1.0) / x);
            const double step = rhoX - rhoXNextOrder;
            const std::complex<double> first = -mMinusOne * invScale * rhoX;
            delta = first * (2.0 + x * step);
            gamma = first * (x * step);
        } else {
            delta = rhoX - m * rhoZ;
            gamma = rhoX - rhoZ * invM;
        }
        deltaRe[top - 1] = delta.real();
        deltaIm[top - 1] = delta.imag();
        gammaRe[top - 1] = gamma.real();
        gammaIm[top - 1] = gamma.imag();
        for (int n = top - 1; n >= 1; --n) {
            rhoZ = {rhoRe[n - 1], rhoIm[n - 1]};
            rhoX = psiRatio[n - 1];
            const std::complex<double> rhoZOverM = rhoZ * invM;
            gamma = rhoX * rhoZOverM * delta;
            delta = large ? rhoZOverM * (rhoX * delta - mSqMinusOne)
                          : rhoX * (m * rhoZ * delta - mSqMinusOne);
            deltaRe[n - 1] = delta.real();
            deltaIm[n - 1] = delta.imag();
            gammaRe[n - 1] = gamma.real();
            gammaIm[n - 1] = gamma.imag();
        }
    }
    // (1 - m^2) / m^2 = 1/m^2 - 1: the real part with 1 - m formed exactly near m = 1, the
    // imaginary part as Im(1/m^2) = -2 Re(m) Im(m) / |m|^4, with nothing to cancel (for a
    // large absorbing index it is a small difference between two numbers near -1).
    const double invNormSq = std::norm(invM);
    // Within TinyContrast of m = 1 both parts divided by scale (Im m = k may be subnormal
    // there: 2 k / scale is exact).
    const std::complex<double> contrast((-mMinusOne * invScale * (1.0 + m) * invM * invM).real(),
                                        -2.0 * m.real() * (m.imag() * invScale) * invNormSq *
                                            invNormSq);
    const CoefficientInputs in{
        psi,      chi,      rhoRe,       rhoIm,       psiRatio,        deltaRe,
        deltaIm,  gammaRe,  gammaIm,     invX,        invZ.real(),     invZ.imag(),
        m.real(), m.imag(), invM.real(), invM.imag(), contrast.real(), contrast.imag(),
        scale};
    // The orders past nStop up to whole groups take inputs of 0, and a_n, b_n have a 0 before
    // the first order.
    const auto padded = static_cast<std::size_t>(paddedCount(nStop));
    const auto n = static_cast<std::size_t>(nStop);
    std::fill(psi + n, psi + padded, 0.0);
    for (double* v : {chi, rhoRe, rhoIm, psiRatio, deltaRe, deltaIm, gammaRe, gammaIm})
        if (v != nullptr)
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
    buffers.backwardRe = backRe;
    buffers.backwardIm = backIm;
    buffers.backwardExact = nearOne;
    SeriesSums sums;
    sums.qSca = 2.0 * total(partial.sca) * invXSq;
    sums.qAbs = 2.0 * total(partial.abs) * invXSq;
    sums.gQSca = 4.0 * total(partial.g) * invXSq;
    sums.qScaOneMinusG = 2.0 * total(partial.pr) * invXSq;
    sums.qBack = (backRe * backRe + backIm * backIm) * invXSq;
    return sums;
}

} // namespace orvane::mie::series
