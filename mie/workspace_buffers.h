#pragma once

// What a Workspace holds: every array a call needs, grown to the largest sphere and angle list
// seen and reused.

#include <complex>
#include <vector>

#include "mie/mie.h"
#include "mie/series.h"

namespace orvane::mie {

struct Workspace::Buffers
{
    series::SeriesBuffers series;

    // c_n a_n and c_n b_n.
    std::vector<double> weightedARe, weightedAIm, weightedBRe, weightedBIm;

    // The distinct |cosine| values of the angle list, padded, and the sums at each.
    std::vector<double> mirrorCosines;
    std::vector<double> u1Re, u1Im, w1Re, w1Im, u2Re, u2Im, w2Re, w2Im;
    // For each input angle, its distinct |cosine| (index) and whether it is the negative one.
    std::vector<int> cosineOrder;
    std::vector<int> mirrorIndex;

    // Gauss-Legendre nodes (the non-negative half) and weights of the last order asked for.
    int gaussOrder = 0;
    std::vector<double> gaussNodes, gaussWeights;
    std::vector<double> legendre;
    std::vector<std::complex<double>> gaussS1, gaussS2;
};

} // namespace orvane::mie
