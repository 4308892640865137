#pragma once

// The loop of the angular sums, written once for any vector width: Ops supplies the vector
// type and its load, store, broadcast, multiply and fused multiply-add, and Blocks vectors of
// cosines advance side by side so that the recurrence of pi_n never waits on itself. Each
// lane performs the same operations in the same order on every path (a fused multiply-add is
// one rounding on every path, std::fma on the scalar one), so every path gives the same bits.
// This header is included by one source file per instruction set, each compiled for its own
// set; everything in it has internal linkage.

#include "mie/angular_types.h"

namespace orvane::mie::angular {
namespace {

// With Mirror set, the orders are split by parity into U and W (see MirrorSums); without it
// every order adds to U and W stays 0, so that S = U adds the alternating terms of a backward
// angle as they come, without the two forward-sized partial sums whose difference would lose
// digits of a weak backward amplitude.
template <class Ops, int Blocks, bool Mirror> struct MirrorKernel
{
    using V = typename Ops::V;
    static constexpr int Lanes = Ops::Width * Blocks;

    // pi_0 = 0, pi_1 = 1; for n >= 1, with d = mu pi_n - pi_(n-1),
    //   tau_n = n mu pi_n - (n + 1) pi_(n-1) = n d - pi_(n-1)
    //   pi_(n+1) = ((2n + 1) mu pi_n - (n + 1) pi_(n-1)) / n = mu pi_n + ((n + 1) / n) d
    // (Bohren and Huffman's upward recurrences, stable at every angle). In this form pi_n and
    // tau_n come out exact at mu = +-1, where they are integers, and to a few units in the last
    // place elsewhere; the form with (2n + 1) / n rounded drifts by n units at mu = +-1.
    [[gnu::always_inline]] static inline void run(const WeightedCoefficients& c, const double* mu,
                                                  const MirrorSums& s, int offset)
    {
        V m[Blocks], piOld[Blocks], pi[Blocks];
        V u1Re[Blocks], u1Im[Blocks], w1Re[Blocks], w1Im[Blocks];
        V u2Re[Blocks], u2Im[Blocks], w2Re[Blocks], w2Im[Blocks];
        const V zero = Ops::set1(0.0);
        for (int b = 0; b < Blocks; ++b) {
            m[b] = Ops::load(mu + offset + b * Ops::Width);
            piOld[b] = zero;
            pi[b] = Ops::set1(1.0);
            u1Re[b] = u1Im[b] = w1Re[b] = w1Im[b] = zero;
            u2Re[b] = u2Im[b] = w2Re[b] = w2Im[b] = zero;
        }
        const int count = c.termCount;
        for (int n = 1; n <= count; ++n) {
            const double fn = n;
            const V nV = Ops::set1(fn);
            const V tV = Ops::set1((fn + 1.0) / fn);
            const V aRe = Ops::set1(c.aRe[n - 1]);
            const V aIm = Ops::set1(c.aIm[n - 1]);
            const V bRe = Ops::set1(c.bRe[n - 1]);
            const V bIm = Ops::set1(c.bIm[n - 1]);
            const bool odd = (n & 1) != 0;
            for (int b = 0; b < Blocks; ++b) {
                const V p = pi[b];
                const V u = Ops::mul(m[b], p);
                const V d = Ops::sub(u, piOld[b]);
                const V tau = Ops::fma(nV, d, Ops::neg(piOld[b]));
                const V next = Ops::fma(tV, d, u);
                if (!Mirror) {
                    u1Re[b] = Ops::fma(bRe, tau, Ops::fma(aRe, p, u1Re[b]));
                    u1Im[b] = Ops::fma(bIm, tau, Ops::fma(aIm, p, u1Im[b]));
                    u2Re[b] = Ops::fma(bRe, p, Ops::fma(aRe, tau, u2Re[b]));
                    u2Im[b] = Ops::fma(bIm, p, Ops::fma(aIm, tau, u2Im[b]));
                } else if (odd) {
                    u1Re[b] = Ops::fma(aRe, p, u1Re[b]);
                    u1Im[b] = Ops::fma(aIm, p, u1Im[b]);
                    w1Re[b] = Ops::fma(bRe, tau, w1Re[b]);
                    w1Im[b] = Ops::fma(bIm, tau, w1Im[b]);
                    u2Re[b] = Ops::fma(bRe, p, u2Re[b]);
                    u2Im[b] = Ops::fma(bIm, p, u2Im[b]);
                    w2Re[b] = Ops::fma(aRe, tau, w2Re[b]);
                    w2Im[b] = Ops::fma(aIm, tau, w2Im[b]);
                } else {
                    w1Re[b] = Ops::fma(aRe, p, w1Re[b]);
                    w1Im[b] = Ops::fma(aIm, p, w1Im[b]);
                    u1Re[b] = Ops::fma(bRe, tau, u1Re[b]);
                    u1Im[b] = Ops::fma(bIm, tau, u1Im[b]);
                    w2Re[b] = Ops::fma(bRe, p, w2Re[b]);
                    w2Im[b] = Ops::fma(bIm, p, w2Im[b]);
                    u2Re[b] = Ops::fma(aRe, tau, u2Re[b]);
                    u2Im[b] = Ops::fma(aIm, tau, u2Im[b]);
                }
                piOld[b] = p;
                pi[b] = next;
            }
        }
        for (int b = 0; b < Blocks; ++b) {
            const int at = offset + b * Ops::Width;
            Ops::store(s.u1Re + at, u1Re[b]);
            Ops::store(s.u1Im + at, u1Im[b]);
            Ops::store(s.w1Re + at, w1Re[b]);
            Ops::store(s.w1Im + at, w1Im[b]);
            Ops::store(s.u2Re + at, u2Re[b]);
            Ops::store(s.u2Im + at, u2Im[b]);
            Ops::store(s.w2Re + at, w2Re[b]);
            Ops::store(s.w2Im + at, w2Im[b]);
        }
    }

    [[gnu::always_inline]] static inline void all(const WeightedCoefficients& c, const double* mu,
                                                  int count, const MirrorSums& s)
    {
        for (int offset = 0; offset < count; offset += Lanes)
            run(c, mu, s, offset);
    }
};

template <class Ops, int Blocks> struct AngularKernel
{
    [[gnu::always_inline]] static inline void all(bool mirror, const WeightedCoefficients& c,
                                                  const double* mu, int count, const MirrorSums& s)
    {
        if (mirror)
            MirrorKernel<Ops, Blocks, true>::all(c, mu, count, s);
        else
            MirrorKernel<Ops, Blocks, false>::all(c, mu, count, s);
    }
};

} // namespace
} // namespace orvane::mie::angular
