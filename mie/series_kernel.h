#pragma once

// The per-order work of the series, written once for any vector width: Ops supplies the vector
// type and its load, store, broadcast and arithmetic. Once the recurrences have run, the
// coefficients of one order depend on no other order, so Ops::Width orders are formed side by
// side. There is no fused multiply-add here, and every lane performs the operations of the
// scalar formula in the same order, so every path gives the same bits. This header is
// included by one source file per instruction set, each compiled for its own set; everything
// in it has internal linkage.

#include "mie/series_types.h"

namespace orvane::mie::series {
namespace {

// The offset of each lane from the first index of a vector, and the sign (-1)^n of the
// backscatter sum at index i = n - 1 for the lanes of a vector that starts at an even index.
alignas(64) constexpr double LaneOffsets[SumLanes] = {0, 1, 2, 3, 4, 5, 6, 7};
alignas(64) constexpr double BackSigns[SumLanes] = {-1, 1, -1, 1, -1, 1, -1, 1};
// From LaneMasks + SumLanes - v: 1 in the first v lanes, 0 in the others.
constexpr double LaneMasks[2 * SumLanes] = {1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0};

template <class Ops> struct SeriesKernel
{
    using V = typename Ops::V;
    static constexpr int Width = Ops::Width;
    static constexpr int Groups = SumLanes / Width;
    static constexpr auto GroupCount = static_cast<std::size_t>(Groups); // an array's length

    // The complex product (re, im) = (aRe, aIm)(bRe, bIm) in the order of the textbook formula.
    [[gnu::always_inline]] static inline void times(V aRe, V aIm, V bRe, V bIm, V& re, V& im)
    {
        re = Ops::sub(Ops::mul(aRe, bRe), Ops::mul(aIm, bIm));
        im = Ops::add(Ops::mul(aRe, bIm), Ops::mul(aIm, bRe));
    }

    // a_n = P / (P - iQ) with Q = A chi_n - chi_(n-1), and the absorption term
    // (Re P Im Q - Im P Re Q) / |P - iQ|^2. Scaled: P given divided by scale (see
    // CoefficientInputs), the results come out divided by it too.
    template <bool Scaled>
    [[gnu::always_inline]] static inline void
    coefficient(V aRe, V aIm, V pRe, V pIm, V scale, V chi, V chiOld, V* re, V* im, V* absorption,
                V* denominatorRe, V* denominatorIm)
    {
        const V qRe = Ops::sub(Ops::mul(aRe, chi), chiOld);
        const V qIm = Ops::mul(aIm, chi);
        V denRe, denIm;
        if constexpr (Scaled) {
            denRe = Ops::add(Ops::mul(pRe, scale), qIm);
            denIm = Ops::sub(Ops::mul(pIm, scale), qRe);
        } else {
            denRe = Ops::add(pRe, qIm);
            denIm = Ops::sub(pIm, qRe);
        }
        *denominatorRe = denRe;
        *denominatorIm = denIm;
        const V invNorm =
            Ops::div(Ops::set1(1.0), Ops::add(Ops::mul(denRe, denRe), Ops::mul(denIm, denIm)));
        *re = Ops::mul(Ops::add(Ops::mul(pRe, denRe), Ops::mul(pIm, denIm)), invNorm);
        *im = Ops::mul(Ops::sub(Ops::mul(pIm, denRe), Ops::mul(pRe, denIm)), invNorm);
        *absorption = Ops::mul(Ops::sub(Ops::mul(pRe, qIm), Ops::mul(pIm, qRe)), invNorm);
    }

    // The Width orders from index i, whose order numbers are n; their terms add to the given
    // partial sums. Lanes where mask is 0 are orders past the end, whose inputs are 0: they
    // take chi_n = 0 and chi_(n-1) = -1 there, so that their a_n and b_n come out exactly 0.
    template <bool Masked, bool Scaled>
    [[gnu::always_inline]] static inline void
    orders(const CoefficientInputs& in, const CoefficientOutputs& out, int i, V n, V sign, V mask,
           V& sca, V& abs, V& backRe, V& backIm)
    {
        const V scale = Ops::set1(in.scale);
        const V one = Ops::set1(1.0);
        const V psi = Ops::load(in.psi + i);
        V chi = Ops::load(in.chi + i + 1);
        V chiOld = Ops::load(in.chi + i);
        if constexpr (Masked) {
            chi = Ops::mul(chi, mask);
            chiOld = Ops::add(Ops::mul(chiOld, mask), Ops::sub(mask, one));
        }
        const V rhoZRe = Ops::load(in.rhoRe + i + 1);
        const V rhoZIm = Ops::load(in.rhoIm + i + 1);
        const V invX = Ops::set1(in.invX);
        const V nPlusOne = Ops::add(n, one);
        const V nOverX = Ops::mul(n, invX);
        const V nPlusOneOverX = Ops::mul(nPlusOne, invX);
        // D_n(mx) = (n + 1)/(mx) - rho_(n+1)(mx)
        const V dRe = Ops::sub(Ops::mul(nPlusOne, Ops::set1(in.invZRe)), rhoZRe);
        const V dIm = Ops::sub(Ops::mul(nPlusOne, Ops::set1(in.invZIm)), rhoZIm);
        const V mRe = Ops::set1(in.mRe), mIm = Ops::set1(in.mIm);
        const V invMRe = Ops::set1(in.invMRe), invMIm = Ops::set1(in.invMIm);

        // a_n: A = D/m + n/x, P = psi_n ((n + 1)/x (1 - m^2)/m^2 + Gamma_(n+1)); Gamma and Delta
        // from their arrays near m = 1, else as the differences of the ratios.
        V aRe, aIm, bRe, bIm, absA, absB, denARe, denAIm, denBRe, denBIm;
        {
            V re, im;
            times(dRe, dIm, invMRe, invMIm, re, im);
            const V capRe = Ops::add(re, nOverX);
            V gammaRe, gammaIm;
            if (in.gammaRe != nullptr) {
                gammaRe = Ops::load(in.gammaRe + i + 1);
                gammaIm = Ops::load(in.gammaIm + i + 1);
            } else {
                V tRe, tIm;
                times(rhoZRe, rhoZIm, invMRe, invMIm, tRe, tIm);
                gammaRe = Ops::sub(Ops::load(in.psiRatio + i + 1), tRe);
                gammaIm = Ops::sub(Ops::set1(0.0), tIm);
            }
            const V sRe = Ops::add(Ops::mul(nPlusOneOverX, Ops::set1(in.contrastRe)), gammaRe);
            const V sIm = Ops::add(Ops::mul(nPlusOneOverX, Ops::set1(in.contrastIm)), gammaIm);
            coefficient<Scaled>(capRe, im, Ops::mul(sRe, psi), Ops::mul(sIm, psi), scale, chi,
                                chiOld, &aRe, &aIm, &absA, &denARe, &denAIm);
        }
        // b_n: A = m D + n/x, P = psi_n Delta_(n+1)
        {
            V re, im;
            times(dRe, dIm, mRe, mIm, re, im);
            const V capRe = Ops::add(re, nOverX);
            V deltaRe, deltaIm;
            if (in.deltaRe != nullptr) {
                deltaRe = Ops::load(in.deltaRe + i + 1);
                deltaIm = Ops::load(in.deltaIm + i + 1);
            } else {
                V tRe, tIm;
                times(mRe, mIm, rhoZRe, rhoZIm, tRe, tIm);
                deltaRe = Ops::sub(Ops::load(in.psiRatio + i + 1), tRe);
                deltaIm = Ops::sub(Ops::set1(0.0), tIm);
            }
            coefficient<Scaled>(capRe, im, Ops::mul(deltaRe, psi), Ops::mul(deltaIm, psi), scale,
                                chi, chiOld, &bRe, &bIm, &absB, &denBRe, &denBIm);
        }
        Ops::store(out.aRe + i, aRe);
        Ops::store(out.aIm + i, aIm);
        Ops::store(out.bRe + i, bRe);
        Ops::store(out.bIm + i, bIm);
        Ops::store(out.absA + i, absA);
        Ops::store(out.absB + i, absB);

        const V twoNPlusOne = Ops::add(Ops::add(n, n), one);
        const V normA = Ops::add(Ops::mul(aRe, aRe), Ops::mul(aIm, aIm));
        const V normB = Ops::add(Ops::mul(bRe, bRe), Ops::mul(bIm, bIm));
        sca = Ops::add(sca, Ops::mul(twoNPlusOne, Ops::add(normA, normB)));
        abs = Ops::add(abs, Ops::mul(twoNPlusOne, Ops::add(absA, absB)));
        const V signed2NPlusOne = Ops::mul(sign, twoNPlusOne);
        V differenceRe = Ops::sub(aRe, bRe), differenceIm = Ops::sub(aIm, bIm);
        if (in.deltaRe != nullptr) {
            // Near m = 1 a_n and b_n agree to about 1/x, and the backward sum of their
            // differences cancels by the ratio of the backward amplitude to the forward one
            // (1e-8 at x = 1e4): there the difference comes from its own form, with no
            // cancellation. With the Wronskian psi_n chi_(n-1) - psi_(n-1) chi_n = -1,
            //   a_n - b_n = i (m^2 - 1) D_n(mx) / (m (P_a - iQ_a)(P_b - iQ_b))
            //             = -i (1 - m^2)/m^2 m D_n(mx) / (den_a den_b).
            V tRe, tIm, uRe, uIm, vRe, vIm;
            times(Ops::set1(in.contrastRe), Ops::set1(in.contrastIm), mRe, mIm, tRe, tIm);
            times(tRe, tIm, dRe, dIm, uRe, uIm);
            times(denARe, denAIm, denBRe, denBIm, vRe, vIm);
            const V invNorm = Ops::div(one, Ops::add(Ops::mul(vRe, vRe), Ops::mul(vIm, vIm)));
            const V qRe = Ops::mul(Ops::add(Ops::mul(uRe, vRe), Ops::mul(uIm, vIm)), invNorm);
            const V qIm = Ops::mul(Ops::sub(Ops::mul(uIm, vRe), Ops::mul(uRe, vIm)), invNorm);
            differenceRe = qIm;
            differenceIm = Ops::sub(Ops::set1(0.0), qRe);
            if constexpr (Masked) { // orders past the end: exactly 0, as a_n and b_n are
                differenceRe = Ops::mul(differenceRe, mask);
                differenceIm = Ops::mul(differenceIm, mask);
            }
        }
        backRe = Ops::add(backRe, Ops::mul(signed2NPlusOne, differenceRe));
        backIm = Ops::add(backIm, Ops::mul(signed2NPlusOne, differenceIm));
    }

    // c_n a_n and c_n b_n of the Width orders from index i, and their asymmetry terms
    //   c_n Re(a_n conj b_n) + (n - 1)(n + 1)/n Re(a_(n-1) conj a_n + b_(n-1) conj b_n),
    // the second one from n = 2 on.
    // The same orders' terms of Qsca (1 - g), as sums of squares that cannot cancel:
    //   c_n |a_n - b_n|^2 + (n - 1)(n + 1)/n (|a_(n-1) - a_n|^2 + |b_(n-1) - b_n|^2)
    // (the asymmetry terms subtracted from those of Qsca, regrouped).
    [[gnu::always_inline]] static inline void weights(const CoefficientOutputs& out, int i, V n,
                                                      V& g, V& pr)
    {
        const V one = Ops::set1(1.0);
        const V aRe = Ops::load(out.aRe + i), aIm = Ops::load(out.aIm + i);
        const V bRe = Ops::load(out.bRe + i), bIm = Ops::load(out.bIm + i);
        const V c = Ops::div(Ops::add(Ops::add(n, n), one), Ops::mul(n, Ops::add(n, one)));
        Ops::store(out.weightedARe + i, Ops::mul(c, aRe));
        Ops::store(out.weightedAIm + i, Ops::mul(c, aIm));
        Ops::store(out.weightedBRe + i, Ops::mul(c, bRe));
        Ops::store(out.weightedBIm + i, Ops::mul(c, bIm));
        g = Ops::add(g, Ops::mul(c, Ops::add(Ops::mul(aRe, bRe), Ops::mul(aIm, bIm))));
        // Order 1 reads the zeros before the first coefficients, with a factor 0.
        const V e = Ops::div(Ops::mul(Ops::sub(n, one), Ops::add(n, one)), n);
        const V a = Ops::add(Ops::mul(Ops::load(out.aRe + i - 1), aRe),
                             Ops::mul(Ops::load(out.aIm + i - 1), aIm));
        const V b = Ops::add(Ops::mul(Ops::load(out.bRe + i - 1), bRe),
                             Ops::mul(Ops::load(out.bIm + i - 1), bIm));
        g = Ops::add(g, Ops::mul(e, Ops::add(a, b)));
        const V abRe = Ops::sub(aRe, bRe), abIm = Ops::sub(aIm, bIm);
        const V aaRe = Ops::sub(Ops::load(out.aRe + i - 1), aRe);
        const V aaIm = Ops::sub(Ops::load(out.aIm + i - 1), aIm);
        const V bbRe = Ops::sub(Ops::load(out.bRe + i - 1), bRe);
        const V bbIm = Ops::sub(Ops::load(out.bIm + i - 1), bIm);
        const V steps = Ops::add(Ops::add(Ops::mul(aaRe, aaRe), Ops::mul(aaIm, aaIm)),
                                 Ops::add(Ops::mul(bbRe, bbRe), Ops::mul(bbIm, bbIm)));
        pr =
            Ops::add(pr, Ops::add(Ops::mul(c, Ops::add(Ops::mul(abRe, abRe), Ops::mul(abIm, abIm))),
                                  Ops::mul(e, steps)));
    }

    // The order numbers and backscatter signs of the vector at index i (a multiple of Width).
    static V orderNumbers(int i) { return Ops::add(Ops::set1(i + 1.0), Ops::load(LaneOffsets)); }
    static V signs(int i)
    {
        return Width > 1 ? Ops::load(BackSigns) : Ops::set1(i % 2 == 0 ? -1.0 : 1.0);
    }

    static void coefficients(const CoefficientInputs& in, const CoefficientOutputs& out,
                             int termCount, PartialSums& s)
    {
        if (in.scale == 1.0)
            coefficientsOf<false>(in, out, termCount, s);
        else
            coefficientsOf<true>(in, out, termCount, s);
    }

    template <bool Scaled>
    static void coefficientsOf(const CoefficientInputs& in, const CoefficientOutputs& out,
                               int termCount, PartialSums& s)
    {
        V sca[GroupCount], abs[GroupCount], backRe[GroupCount], backIm[GroupCount];
        for (int j = 0; j < Groups; ++j)
            sca[j] = abs[j] = backRe[j] = backIm[j] = Ops::set1(0.0);
        const int last = paddedCount(termCount) - SumLanes;
        const V one = Ops::set1(1.0);
        for (int i = 0; i < last; i += SumLanes)
            for (int j = 0; j < Groups; ++j)
                orders<false, Scaled>(in, out, i + j * Width, orderNumbers(i + j * Width),
                                      signs(i + j * Width), one, sca[j], abs[j], backRe[j],
                                      backIm[j]);
        for (int j = 0; j < Groups; ++j) {
            const int i = last + j * Width;
            const int valid = termCount - i < 0          ? 0
                              : termCount - i > SumLanes ? SumLanes
                                                         : termCount - i;
            orders<true, Scaled>(in, out, i, orderNumbers(i), signs(i),
                                 Ops::load(LaneMasks + SumLanes - valid), sca[j], abs[j], backRe[j],
                                 backIm[j]);
        }
        for (int j = 0; j < Groups; ++j) {
            Ops::store(s.sca + j * Width, sca[j]);
            Ops::store(s.abs + j * Width, abs[j]);
            Ops::store(s.backRe + j * Width, backRe[j]);
            Ops::store(s.backIm + j * Width, backIm[j]);
        }
    }

    static void weightsOf(const CoefficientOutputs& out, int termCount, PartialSums& s)
    {
        V g[GroupCount], pr[GroupCount];
        for (int j = 0; j < Groups; ++j)
            g[j] = pr[j] = Ops::set1(0.0);
        const int end = paddedCount(termCount);
        for (int i = 0; i < end; i += SumLanes)
            for (int j = 0; j < Groups; ++j)
                weights(out, i + j * Width, orderNumbers(i + j * Width), g[j], pr[j]);
        for (int j = 0; j < Groups; ++j) {
            Ops::store(s.g + j * Width, g[j]);
            Ops::store(s.pr + j * Width, pr[j]);
        }
    }
};

} // namespace
} // namespace orvane::mie::series
