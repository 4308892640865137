#pragma once

// The per-order step of a layered sphere's recursion and its coefficients, written once for any
// vector width (Ops as in series_kernel.h). Once D1, D3 and Q of a layer are known, Ha_n and Sb_n
// of one order depend on no other order, nor do a_n and b_n once Ha and Sb are known, so Ops::Width
// orders are formed side by side. There is no fused multiply-add here, and every lane performs the
// operations of the scalar formulas of layered.cpp in the same order, so every path gives the same
// bits. Included by one source file per instruction set; everything in it has internal linkage.

#include "mie/series_kernel.h"
#include "mie/series_types.h"

namespace orvane::mie::series {
namespace {

template <class Ops> struct LayerKernel
{
    using V = typename Ops::V;
    static constexpr int Width = Ops::Width;

    struct C
    {
        V re, im;
    };
    [[gnu::always_inline]] static inline C load(const double* re, const double* im, int i)
    {
        return {Ops::load(re + i), Ops::load(im + i)};
    }
    [[gnu::always_inline]] static inline C add(C a, C b)
    {
        return {Ops::add(a.re, b.re), Ops::add(a.im, b.im)};
    }
    [[gnu::always_inline]] static inline C sub(C a, C b)
    {
        return {Ops::sub(a.re, b.re), Ops::sub(a.im, b.im)};
    }
    [[gnu::always_inline]] static inline C scale(V s, C a)
    {
        return {Ops::mul(s, a.re), Ops::mul(s, a.im)};
    }
    // 1 - a as the language's complex forms it: -a + 1.
    [[gnu::always_inline]] static inline C oneMinus(C a)
    {
        return {Ops::add(Ops::neg(a.re), Ops::set1(1.0)), Ops::neg(a.im)};
    }
    [[gnu::always_inline]] static inline C mul(C a, C b)
    {
        return {Ops::sub(Ops::mul(a.re, b.re), Ops::mul(a.im, b.im)),
                Ops::add(Ops::mul(a.re, b.im), Ops::mul(a.im, b.re))};
    }
    [[gnu::always_inline]] static inline C divide(C a, C b)
    {
        const V s = Ops::div(Ops::set1(1.0), Ops::add(Ops::mul(b.re, b.re), Ops::mul(b.im, b.im)));
        return {Ops::mul(Ops::add(Ops::mul(a.re, b.re), Ops::mul(a.im, b.im)), s),
                Ops::mul(Ops::sub(Ops::mul(a.im, b.re), Ops::mul(a.re, b.im)), s)};
    }

    // Q_n / Q_(n-1) = (D1_n(z2) + n/z2)(n/z2 - D3_(n-1)(z2)) / ((D1_n(z1) + n/z1)(n/z1 -
    // D3_(n-1)(z1))).
    static void ratios(const LayerStep& t, double* qRe, double* qIm, int termCount)
    {
        const C invZ1{Ops::set1(t.invZ1Re), Ops::set1(t.invZ1Im)};
        const C invZ2{Ops::set1(t.invZ2Re), Ops::set1(t.invZ2Im)};
        const V offsets = Ops::load(LaneOffsets);
        for (int i = 2; i <= termCount; i += Width) {
            const V n = Ops::add(Ops::set1(static_cast<double>(i)), offsets);
            const C n1 = scale(n, invZ1), n2 = scale(n, invZ2);
            const C xiRatio1 = sub(n1, load(t.d3InnerRe, t.d3InnerIm, i - 1));
            const C xiRatio2 = sub(n2, load(t.d3OuterRe, t.d3OuterIm, i - 1));
            const C ratio = divide(mul(add(load(t.d1OuterRe, t.d1OuterIm, i), n2), xiRatio2),
                                   mul(add(load(t.d1InnerRe, t.d1InnerIm, i), n1), xiRatio1));
            Ops::store(qRe + i, ratio.re);
            Ops::store(qIm + i, ratio.im);
        }
    }

    static void run(const LayerStep& t, int termCount)
    {
        const C m{Ops::set1(t.mRe), Ops::set1(t.mIm)};
        const C mInner{Ops::set1(t.mInnerRe), Ops::set1(t.mInnerIm)};
        const C invZ1{Ops::set1(t.invZ1Re), Ops::set1(t.invZ1Im)};
        const C invZ2{Ops::set1(t.invZ2Re), Ops::set1(t.invZ2Im)};
        const V offsets = Ops::load(LaneOffsets);
        for (int i = 1; i <= termCount; i += Width) {
            const V n = Ops::add(Ops::set1(static_cast<double>(i)), offsets);
            const V next = Ops::add(n, Ops::set1(1.0));
            const C d1Inner = load(t.d1InnerRe, t.d1InnerIm, i);
            const C d1Outer = load(t.d1OuterRe, t.d1OuterIm, i);
            const C d3Inner = load(t.d3InnerRe, t.d3InnerIm, i);
            const C d3Outer = load(t.d3OuterRe, t.d3OuterIm, i);
            const C q = load(t.qRe, t.qIm, i);
            const C ha = load(t.haRe, t.haIm, i);
            const C g1 = sub(mul(m, ha), mul(mInner, d1Inner));
            const C g2 = sub(mul(m, ha), mul(mInner, d3Inner));
            const C qg1 = mul(q, g1);
            const C haNew = divide(sub(mul(g2, d1Outer), mul(qg1, d3Outer)), sub(g2, qg1));
            Ops::store(t.haRe + i, haNew.re);
            Ops::store(t.haIm + i, haNew.im);
            const C next1 = scale(next, invZ1), next2 = scale(next, invZ2);
            const C p1 = add(load(t.d1InnerRe, t.d1InnerIm, i + 1), next1);
            const C p2 = add(load(t.d1OuterRe, t.d1OuterIm, i + 1), next2);
            const C xiNext1 = sub(next1, d3Inner), xiNext2 = sub(next2, d3Outer);
            const C sb = load(t.sbRe, t.sbIm, i);
            const C w = mul(q, divide(sub(mul(sb, p1), m), mul(p1, sub(sb, mul(m, xiNext1)))));
            const C sbNew =
                mul(m, divide(oneMinus(mul(mul(w, xiNext2), p2)), mul(p2, oneMinus(w))));
            Ops::store(t.sbRe + i, sbNew.re);
            Ops::store(t.sbIm + i, sbNew.im);
        }
    }

    // P / (P - iQ) and the absorption term imConjPQ / |P - iQ|^2, with Im(conj(P) Q) given.
    [[gnu::always_inline]] static inline void coefficient(C p, C q, V imConjPQ, double* re,
                                                          double* im, double* absorption)
    {
        const C den{Ops::add(p.re, q.im), Ops::sub(p.im, q.re)};
        const V s =
            Ops::div(Ops::set1(1.0), Ops::add(Ops::mul(den.re, den.re), Ops::mul(den.im, den.im)));
        Ops::store(re, Ops::mul(Ops::add(Ops::mul(p.re, den.re), Ops::mul(p.im, den.im)), s));
        Ops::store(im, Ops::mul(Ops::sub(Ops::mul(p.im, den.re), Ops::mul(p.re, den.im)), s));
        Ops::store(absorption, Ops::mul(imConjPQ, s));
    }

    static void coefficients(const LayerCoefficients& t, int termCount)
    {
        const C invM{Ops::set1(t.invMRe), Ops::set1(t.invMIm)};
        const V x = Ops::set1(t.x);
        const V offsets = Ops::load(LaneOffsets);
        for (int i = 1; i <= termCount; i += Width) {
            const V n = Ops::add(Ops::set1(static_cast<double>(i)), offsets);
            const V psi = Ops::load(t.psi + i), chi = Ops::load(t.chi + i);
            const V psiOld = Ops::load(t.psi + i - 1), chiOld = Ops::load(t.chi + i - 1);
            const V psiNext = Ops::load(t.psi + i + 1), chiNext = Ops::load(t.chi + i + 1);
            const C ha = mul(load(t.haRe, t.haIm, i), invM);
            const C a{Ops::add(ha.re, Ops::div(n, x)), ha.im};
            coefficient({Ops::sub(Ops::mul(a.re, psi), psiOld), Ops::mul(a.im, psi)},
                        {Ops::sub(Ops::mul(a.re, chi), chiOld), Ops::mul(a.im, chi)},
                        Ops::neg(a.im), t.aRe + i, t.aIm + i, t.absA + i - 1);
            const C sb = load(t.sbRe, t.sbIm, i);
            // psi_(n+1) - Sb psi_n as the language's complex forms it: -(Sb psi_n) + psi_(n+1).
            coefficient(
                {Ops::add(Ops::neg(Ops::mul(sb.re, psi)), psiNext), Ops::neg(Ops::mul(sb.im, psi))},
                {Ops::add(Ops::neg(Ops::mul(sb.re, chi)), chiNext), Ops::neg(Ops::mul(sb.im, chi))},
                sb.im, t.bRe + i, t.bIm + i, t.absB + i - 1);
        }
    }
};

} // namespace
} // namespace orvane::mie::series
