#pragma once

// The plain records of the per-order coefficient work, shared by the instruction-set paths.

namespace orvane::mie::series {

// The sums over the orders are kept in this many partial sums: the term of index i = n - 1
// adds to partial sum i % SumLanes, in increasing order of i, on every path, so that every
// path adds the same numbers in the same order.
inline constexpr int SumLanes = 8;

// What the coefficients of the orders n = 1 .. termCount are formed from (see
// computeCoefficients): the arrays of the recurrences and the constants of the sphere.
struct CoefficientInputs
{
    const double* psi;      // psi_n(x) at index n - 1
    const double* chi;      // chi_n(x) at index n, n = 0 .. termCount
    const double* rhoRe;    // rho_n(mx) at index n - 1, n = 1 .. termCount + 1
    const double* rhoIm;    //
    const double* psiRatio; // rho_n(x) at index n - 1, n = 1 .. termCount + 1
    // Delta_n = rho_n(x) - m rho_n(mx) and Gamma_n = rho_n(x) - rho_n(mx) / m at index n - 1,
    // n = 1 .. termCount + 1, formed without the cancellation of the differences near m = 1;
    // null elsewhere, where the differences lose no digit that counts and are formed in place
    const double* deltaRe;
    const double* deltaIm;
    const double* gammaRe;
    const double* gammaIm;
    double invX;
    double invZRe, invZIm;         // 1 / (m x)
    double mRe, mIm;               // m
    double invMRe, invMIm;         // 1 / m
    double contrastRe, contrastIm; // (1 - m^2) / m^2, divided by scale
    // The coefficients are formed divided by this power of two (1 but for a tiny contrast, see
    // computeCoefficients): the numerators P from Delta, Gamma and the contrast as given,
    // divided by it, and the denominators from P itself.
    double scale;
};

// Where the coefficients go, index n - 1: a_n, b_n, their absorption terms, and c_n a_n, c_n b_n
// with c_n = (2n + 1) / (n (n + 1)).
struct CoefficientOutputs
{
    double* aRe;
    double* aIm;
    double* bRe;
    double* bIm;
    double* absA;
    double* absB;
    double* weightedARe;
    double* weightedAIm;
    double* weightedBRe;
    double* weightedBIm;
};

// The partial sums of the efficiencies (see SumLanes), before their common factors.
struct PartialSums
{
    double sca[SumLanes]{};
    double abs[SumLanes]{};
    double g[SumLanes]{};
    double pr[SumLanes]{}; // Qsca (1 - g), see SeriesKernel::weights
    double backRe[SumLanes]{};
    double backIm[SumLanes]{};
};

// termCount rounded up to whole groups of SumLanes orders: the orders the entry points below
// run over, those past termCount with inputs of 0 (see computeCoefficients).
constexpr int paddedCount(int termCount)
{
    return (termCount + SumLanes - 1) / SumLanes * SumLanes;
}

// One pair of entry points per instruction set, for the orders 1 .. termCount:
// coefficients* forms a_n, b_n and the absorption terms and adds the Qsca, Qabs and Qback
// terms; weights* then forms c_n a_n, c_n b_n and adds the asymmetry terms, which read the
// coefficients of the order before (and a 0 before the first). Both write up to
// paddedCount(termCount) orders, zeros past termCount.
void coefficientsBaseline(const CoefficientInputs& in, const CoefficientOutputs& out, int termCount,
                          PartialSums& sums) noexcept;
void coefficientsAvx2(const CoefficientInputs& in, const CoefficientOutputs& out, int termCount,
                      PartialSums& sums) noexcept;
void coefficientsAvx512(const CoefficientInputs& in, const CoefficientOutputs& out, int termCount,
                        PartialSums& sums) noexcept;
void weightsBaseline(const CoefficientOutputs& out, int termCount, PartialSums& sums) noexcept;
void weightsAvx2(const CoefficientOutputs& out, int termCount, PartialSums& sums) noexcept;
void weightsAvx512(const CoefficientOutputs& out, int termCount, PartialSums& sums) noexcept;

// One layer's step of a layered sphere's recursion (see layered.cpp), for a layer of index m
// from z1 = m x1 to z2 = m x2 around a layer of index mInner: every array is indexed by the
// order n and split into real and imaginary parts. The step reads D1_n and D1_(n+1) at z1 and
// z2, D3_(n-1) and D3_n at z1 and z2, and Q_n, and replaces Ha_n and Sb_n by those at z2.
struct LayerStep
{
    double mRe, mIm, mInnerRe, mInnerIm;
    double invZ1Re, invZ1Im, invZ2Re, invZ2Im; // 1 / z1 and 1 / z2
    const double *d1InnerRe, *d1InnerIm, *d1OuterRe, *d1OuterIm;
    const double *d3InnerRe, *d3InnerIm, *d3OuterRe, *d3OuterIm;
    const double *qRe, *qIm;
    double *haRe, *haIm, *sbRe, *sbIm;
};

// The step for the orders 1 .. termCount, on one instruction set each, with the same bits on
// every path. They run over paddedCount(termCount) orders: every array must have room up to
// index paddedCount(termCount) + 1, and what they write past termCount is to be ignored.
// The factors Q_n / Q_(n-1) of the step's layer for n = 2 .. termCount (see layered.cpp) into
// qRe[n] and qIm[n], from its D1 and D3 alone: like the step, over whole vectors of orders.
void layerRatiosBaseline(const LayerStep& step, double* qRe, double* qIm, int termCount) noexcept;
void layerRatiosAvx2(const LayerStep& step, double* qRe, double* qIm, int termCount) noexcept;
void layerRatiosAvx512(const LayerStep& step, double* qRe, double* qIm, int termCount) noexcept;
void layerStepBaseline(const LayerStep& step, int termCount) noexcept;
void layerStepAvx2(const LayerStep& step, int termCount) noexcept;
void layerStepAvx512(const LayerStep& step, int termCount) noexcept;

// The coefficients of a layered sphere of outer size parameter x and outer index m from Ha_n
// and Sb_n at its outer surface (see layered.cpp): psi_n(x) and chi_n(x) indexed by n, Ha, Sb,
// a_n and b_n by the order n, and the absorption terms by n - 1, as in CoefficientOutputs.
// Run over paddedCount(termCount) orders like the step, with the same bits on every path.
struct LayerCoefficients
{
    double x, invMRe, invMIm; // x and 1 / m
    const double *psi, *chi, *haRe, *haIm, *sbRe, *sbIm;
    double *aRe, *aIm, *bRe, *bIm, *absA, *absB;
};
void layerCoefficientsBaseline(const LayerCoefficients& c, int termCount) noexcept;
void layerCoefficientsAvx2(const LayerCoefficients& c, int termCount) noexcept;
void layerCoefficientsAvx512(const LayerCoefficients& c, int termCount) noexcept;

} // namespace orvane::mie::series
