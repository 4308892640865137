#pragma once

// The Mie coefficients a_n and b_n of one sphere and the efficiencies summed from them, in
// Bohren and Huffman's convention (index m + ik, k >= 0).

#include <complex>
#include <vector>

#include "orvane/mie/mie.h"

namespace orvane::mie::series {

// The per-order arrays of one sphere, index n - 1 for the orders n = 1 .. termCount unless
// said otherwise, with room up to whole groups of orders. They grow to the largest sphere seen
// and are reused.
struct SeriesBuffers
{
    // psi_n(mx) / psi_(n-1)(mx) and psi_n(x) / psi_(n-1)(x), at index n - 1 for
    // n = 1 .. termCount + 1. The logarithmic derivative is D_n(z) = (n + 1)/z - rho_(n+1)(z);
    // the coefficients use rho itself where the two terms of D_n nearly cancel.
    std::vector<double> rhoRe, rhoIm;
    std::vector<double> psiRatio;
    // rho_n(x) - m rho_n(mx) and rho_n(x) - rho_n(mx) / m, at index n - 1 as rho.
    std::vector<double> deltaRe, deltaIm, gammaRe, gammaIm;
    std::vector<double> psi;                // psi_n(x) at index n - 1
    std::vector<double> chi;                // chi_n(x) at index n, n = 0 .. termCount
    std::vector<double> aRe, aIm, bRe, bIm; // a_n and b_n at index n, 0 at index 0
    // The power of two the coefficients and the per-order arrays from Delta to the weights are
    // divided by: 1, or within about 1e-10 of m = 1 a power of two near |m - 1|, so that the
    // squares of coefficients of the order of m - 1 keep their digits (see computeCoefficients).
    double scale = 1.0;
    // sum (2n + 1) (-1)^n (a_n - b_n) of the coefficients held, -2 S1(180) = 2 S2(180); where
    // backwardExact (within 1/8 of m = 1) with each difference formed without cancellation,
    // from its own form (see the series kernel).
    double backwardRe = 0.0, backwardIm = 0.0;
    bool backwardExact = false;
    std::vector<double> absA, absB; // Re(a_n) - |a_n|^2 and the same for b_n, formed without
                                    // cancellation: exactly 0 for a real index (index n - 1)
    // c_n a_n and c_n b_n with c_n = (2n + 1) / (n (n + 1)), the weights of the angular sums.
    std::vector<double> weightedARe, weightedAIm, weightedBRe, weightedBIm;

    // Makes room for termCount orders; throws std::bad_alloc when memory runs out.
    void reserveFor(int termCount);
};

// The sums over the orders that give the efficiencies and the asymmetry parameter.
struct SeriesSums
{
    double qSca = 0.0;          // Qsca
    double qAbs = 0.0;          // Qabs, exactly 0 for a real index
    double gQSca = 0.0;         // g Qsca
    double qScaOneMinusG = 0.0; // Qsca (1 - g), from sums of squares that do not cancel
    double qBack = 0.0;         // Qback
};

// Lentz's continued fraction (Appl. Opt. 15, 668, 1976) for the logarithmic derivative
// D_n(z) = psi_n'(z) / psi_n(z) of the Riccati-Bessel function, with Thompson and Barnett's
// guard against a vanishing partial denominator (J. Comput. Phys. 64, 490, 1986).
std::complex<double> logDerivativeByContinuedFraction(int n, std::complex<double> z);
double logDerivativeByContinuedFraction(int n, double z);

// Whether D_n(z) for n <= termCount may be formed by the upward recurrence from
// D_0 = cot z: when |z| lies well beyond termCount (no order reaches the turning point, where
// the upward recurrence turns unstable) and the absorption is so weak that psi_n(z) falls by
// less than a factor e from order 0 to termCount (the error grows by that factor squared).
bool upwardLogDerivativeIsStable(std::complex<double> z, int termCount);

// Fills buffers with a_n and b_n for n = 1 .. termCount of the sphere with index m (Im m >= 0)
// and size parameter x, divided by buffers.scale, and returns the sums of those; the per-order work
// runs on path, which this CPU must be able to run, with the same bits on every path. buffers must
// have room for termCount orders.
SeriesSums computeCoefficients(std::complex<double> m, double x, int termCount, SimdPath path,
                               SeriesBuffers& buffers);

} // namespace orvane::mie::series
