#pragma once

// The loop of the angular sums, written once for any vector width: Ops supplies the vector
// type and its load, store, broadcast, multiply and fused multiply-add (and -subtract: a b - c
// in one rounding, the same bits as a fused multiply-add of -c), and Blocks vectors of
// cosines advance side by side so that the recurrence of pi_n never waits on itself. Each
// lane performs the same operations in the same order on every path (a fused multiply-add is
// one rounding on every path, std::fma on the scalar one), so every path gives the same bits.
// This header is included by one source file per instruction set, each compiled for its own
// set; everything in it has internal linkage.

#include <algorithm>
#include <cstddef>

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
    static constexpr auto BlockCount = static_cast<std::size_t>(Blocks); // an array's length

    // pi_0 = 0, pi_1 = 1; for n >= 1, with d = mu pi_n - pi_(n-1),
    //   tau_n = n mu pi_n - (n + 1) pi_(n-1) = n d - pi_(n-1)
    //   pi_(n+1) = ((2n + 1) mu pi_n - (n + 1) pi_(n-1)) / n = mu pi_n + ((n + 1) / n) d
    // (Bohren and Huffman's upward recurrences, stable at every angle). In this form pi_n and
    // tau_n come out exact at mu = +-1, where they are integers, and to a few units in the last
    // place elsewhere; the form with (2n + 1) / n rounded drifts by n units at mu = +-1.
    // The broadcast coefficients of one order.
    struct Order
    {
        V aRe, aIm, bRe, bIm;
        bool odd;
    };
    [[gnu::always_inline]] static inline Order orderOf(const WeightedCoefficients& c, int n)
    {
        return {Ops::set1(c.aRe[n - 1]), Ops::set1(c.aIm[n - 1]), Ops::set1(c.bRe[n - 1]),
                Ops::set1(c.bIm[n - 1]), (n & 1) != 0};
    }

    // Adds the terms of one order, with pi_n = p and tau_n = tau, to the sums of one vector.
    [[gnu::always_inline]] static inline void add(const Order& o, V p, V tau, V& u1Re, V& u1Im,
                                                  V& w1Re, V& w1Im, V& u2Re, V& u2Im, V& w2Re,
                                                  V& w2Im)
    {
        if (!Mirror) {
            u1Re = Ops::fma(o.bRe, tau, Ops::fma(o.aRe, p, u1Re));
            u1Im = Ops::fma(o.bIm, tau, Ops::fma(o.aIm, p, u1Im));
            u2Re = Ops::fma(o.bRe, p, Ops::fma(o.aRe, tau, u2Re));
            u2Im = Ops::fma(o.bIm, p, Ops::fma(o.aIm, tau, u2Im));
        } else if (o.odd) {
            split(o, p, tau, u1Re, u1Im, w1Re, w1Im, u2Re, u2Im, w2Re, w2Im);
        } else {
            split(o, p, tau, w1Re, w1Im, u1Re, u1Im, w2Re, w2Im, u2Re, u2Im);
        }
    }

    // S1 adds a_n pi_n to x1 and b_n tau_n to y1, S2 adds b_n pi_n to x2 and a_n tau_n to y2.
    [[gnu::always_inline]] static inline void split(const Order& o, V p, V tau, V& x1Re, V& x1Im,
                                                    V& y1Re, V& y1Im, V& x2Re, V& x2Im, V& y2Re,
                                                    V& y2Im)
    {
        x1Re = Ops::fma(o.aRe, p, x1Re);
        x1Im = Ops::fma(o.aIm, p, x1Im);
        y1Re = Ops::fma(o.bRe, tau, y1Re);
        y1Im = Ops::fma(o.bIm, tau, y1Im);
        x2Re = Ops::fma(o.bRe, p, x2Re);
        x2Im = Ops::fma(o.bIm, p, x2Im);
        y2Re = Ops::fma(o.aRe, tau, y2Re);
        y2Im = Ops::fma(o.aIm, tau, y2Im);
    }

    [[gnu::always_inline]] static inline void run(const WeightedCoefficients& c, const double* mu,
                                                  const MirrorSums& s, int offset)
    {
        V m[BlockCount], piOld[BlockCount], pi[BlockCount];
        V u1Re[BlockCount], u1Im[BlockCount], w1Re[BlockCount], w1Im[BlockCount];
        V u2Re[BlockCount], u2Im[BlockCount], w2Re[BlockCount], w2Im[BlockCount];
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
            const Order order = orderOf(c, n);
            for (int b = 0; b < Blocks; ++b) {
                const V p = pi[b];
                const V u = Ops::mul(m[b], p);
                const V d = Ops::sub(u, piOld[b]);
                const V tau = Ops::fms(nV, d, piOld[b]);
                const V next = Ops::fma(tV, d, u);
                add(order, p, tau, u1Re[b], u1Im[b], w1Re[b], w1Im[b], u2Re[b], u2Im[b], w2Re[b],
                    w2Im[b]);
                piOld[b] = p;
                pi[b] = next;
            }
        }
        store(s, offset, u1Re, u1Im, w1Re, w1Im, u2Re, u2Im, w2Re, w2Im);
    }

    [[gnu::always_inline]] static inline void store(const MirrorSums& s, int offset, const V* u1Re,
                                                    const V* u1Im, const V* w1Re, const V* w1Im,
                                                    const V* u2Re, const V* u2Im, const V* w2Re,
                                                    const V* w2Im)
    {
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

    // The sums of run() from a table of pi_n and tau_n (see AngularTable).
    [[gnu::always_inline]] static inline void fromTable(const WeightedCoefficients& c,
                                                        const AngularTable& t, const MirrorSums& s)
    {
        for (int offset = 0; offset < t.count; offset += Lanes) {
            V u1Re[BlockCount], u1Im[BlockCount], w1Re[BlockCount], w1Im[BlockCount];
            V u2Re[BlockCount], u2Im[BlockCount], w2Re[BlockCount], w2Im[BlockCount];
            for (int b = 0; b < Blocks; ++b)
                u1Re[b] = u1Im[b] = w1Re[b] = w1Im[b] = u2Re[b] = u2Im[b] = w2Re[b] = w2Im[b] =
                    Ops::set1(0.0);
            for (int n = 1; n <= c.termCount; ++n) {
                const Order order = orderOf(c, n);
                const std::ptrdiff_t row = static_cast<std::ptrdiff_t>(n) * t.stride + offset;
                for (int b = 0; b < Blocks; ++b)
                    add(order, Ops::load(t.pi + row + b * Ops::Width),
                        Ops::load(t.tau + row + b * Ops::Width), u1Re[b], u1Im[b], w1Re[b], w1Im[b],
                        u2Re[b], u2Im[b], w2Re[b], w2Im[b]);
            }
            store(s, offset, u1Re, u1Im, w1Re, w1Im, u2Re, u2Im, w2Re, w2Im);
        }
    }
};

// The rows of an AngularTable, by the recurrences of MirrorKernel::run in the same operations.
template <class Ops> struct TableRows
{
    using V = typename Ops::V;

    // Writes tau_n and pi_(n+1) for n = first .. last; the rows of pi up to first are there.
    [[gnu::always_inline]] static inline void rows(const double* mu, const AngularTable& t,
                                                   int first, int last)
    {
        for (int n = first; n <= last; ++n) {
            const double fn = n;
            const V nV = Ops::set1(fn);
            const V tV = Ops::set1((fn + 1.0) / fn);
            const std::ptrdiff_t row = static_cast<std::ptrdiff_t>(n) * t.stride;
            const double* pi = t.pi + row;
            const double* piOld = pi - t.stride;
            for (int o = 0; o < t.count; o += Ops::Width) {
                const V p = Ops::load(pi + o);
                const V old = Ops::load(piOld + o);
                const V u = Ops::mul(Ops::load(mu + o), p);
                const V d = Ops::sub(u, old);
                Ops::store(t.tau + row + o, Ops::fms(nV, d, old));
                Ops::store(t.pi + row + t.stride + o, Ops::fma(tV, d, u));
            }
        }
    }
};

// Blocks vectors side by side in the sums of run(), TableBlocks in those from a table (which
// have no recurrence to wait on and fewer registers to spare).
template <class Ops, int Blocks, int TableBlocks> struct AngularKernel
{
    [[gnu::always_inline]] static inline void all(bool mirror, const WeightedCoefficients& c,
                                                  const double* mu, int count, const MirrorSums& s)
    {
        if (mirror)
            MirrorKernel<Ops, Blocks, true>::all(c, mu, count, s);
        else
            MirrorKernel<Ops, Blocks, false>::all(c, mu, count, s);
    }

    [[gnu::always_inline]] static inline void fromTable(bool mirror, const WeightedCoefficients& c,
                                                        const AngularTable& t, const MirrorSums& s)
    {
        if (mirror)
            MirrorKernel<Ops, TableBlocks, true>::fromTable(c, t, s);
        else
            MirrorKernel<Ops, TableBlocks, false>::fromTable(c, t, s);
    }
};

// cos of an angle in degrees in [0, 90]: below 45 degrees the cosine, above it the sine of the
// complement, each by its Taylor polynomial in t = degrees * pi / 180 (|t| <= pi / 4, where the
// first term left out is below 1e-18 of the sum), so that cos 0 = 1 and cos 90 = 0 exactly and
// every value is within about one unit in the last place. Plain operations in a fixed order, no
// branch: a loop of them vectorises, with the same bits on every path.
inline double cosineOfQuadrant(double degrees)
{
    const bool complement = degrees > 45.0;
    const double t = (complement ? 90.0 - degrees : degrees) * (3.141592653589793 / 180.0);
    const double z = t * t;
    // clang-format off
    const double cosine = 1.0 + z * (-1.0 / 2 + z * (1.0 / 24 + z * (-1.0 / 720 + z * (1.0 / 40320 +
        z * (-1.0 / 3628800 + z * (1.0 / 479001600 + z * (-1.0 / 87178291200.0 +
        z * (1.0 / 20922789888000.0))))))));
    const double sine = t + t * z * (-1.0 / 6 + z * (1.0 / 120 + z * (-1.0 / 5040 +
        z * (1.0 / 362880 + z * (-1.0 / 39916800 + z * (1.0 / 6227020800.0 +
        z * (-1.0 / 1307674368000.0 + z * (1.0 / 355687428096000.0))))))));
    // clang-format on
    return complement ? sine : cosine;
}

// cos of an angle in degrees in [0, 180], with cos(180 - t) exactly -cos(t).
inline double cosineOfDegrees(double degrees)
{
    const bool upper = degrees > 90.0;
    const double c = cosineOfQuadrant(upper ? 180.0 - degrees : degrees);
    return upper ? -c : c;
}

// Plain loops over the angles, each a function of its own whose restrict parameters let the
// compiler vectorise it for the instruction set of the file that includes this header.
template <int Unused> struct PlainLoops
{
    static void cosines(const double* __restrict degrees, double* __restrict cosines,
                        std::size_t count) noexcept
    {
        for (std::size_t i = 0; i < count; ++i)
            cosines[i] = cosineOfDegrees(degrees[i]);
    }

    static void conjugates(const double* __restrict re, const double* __restrict im, double zero,
                           double* __restrict out, std::size_t count)
    {
        if (zero == 0.0) { // exact zeros, with no -0 from a product
            std::fill(out, out + 2 * count, 0.0);
            return;
        }
        for (std::size_t i = 0; i < count; ++i) {
            out[2 * i] = zero * re[i];
            out[2 * i + 1] = -(zero * im[i]);
        }
    }

    static void mueller(const AngleOutputs& o, const double* __restrict a,
                        const double* __restrict b, const double* __restrict c,
                        const double* __restrict d, double* __restrict s11, double* __restrict s12,
                        double* __restrict s33, double* __restrict s34)
    {
        const double zero = o.zero;
        if (zero == 0.0) {
            for (double* list : {s11, s12, s33, s34})
                std::fill(list, list + o.count, 0.0);
            return;
        }
        for (std::size_t i = 0; i < o.count; ++i) {
            const double s1Re = zero * a[i], s1Im = zero * b[i];
            const double s2Re = zero * c[i], s2Im = zero * d[i];
            const double s1Sq = s1Re * s1Re + s1Im * s1Im;
            const double s2Sq = s2Re * s2Re + s2Im * s2Im;
            s11[i] = 0.5 * (s1Sq + s2Sq);
            s12[i] = 0.5 * (s2Sq - s1Sq);
            s33[i] = s1Re * s2Re + s1Im * s2Im;
            // Im(S2 conj S1) of the conjugate amplitudes given to the caller.
            s34[i] = s2Re * s1Im - s2Im * s1Re;
        }
    }

    static void polarization(std::size_t count, const double* __restrict a,
                             const double* __restrict b, const double* __restrict c,
                             const double* __restrict d, double* __restrict out)
    {
        for (std::size_t i = 0; i < count; ++i) {
            const double s1Sq = a[i] * a[i] + b[i] * b[i];
            const double s2Sq = c[i] * c[i] + d[i] * d[i];
            const double s11 = 0.5 * (s1Sq + s2Sq);
            const double positive = s11 > 0.0 ? s11 : 1.0;
            // + 0.0 turns the -0 of an unpolarised angle into 0.
            const double p = -(0.5 * (s2Sq - s1Sq)) / positive + 0.0;
            out[i] = s11 > 0.0 ? p : 0.0;
        }
    }

    static void phase(std::size_t count, double scale, const double* __restrict a,
                      const double* __restrict b, const double* __restrict c,
                      const double* __restrict d, double* __restrict out)
    {
        for (std::size_t i = 0; i < count; ++i) {
            const double s1Sq = a[i] * a[i] + b[i] * b[i];
            const double s2Sq = c[i] * c[i] + d[i] * d[i];
            out[i] = 0.5 * (s1Sq + s2Sq) * scale;
        }
    }

    // S1 and S2 of count angles from their sums, U + sign W, in one pass: out[k] from the sums
    // at j = k, or at j = count - 1 - k when reversed.
    template <bool Reversed>
    static void expandAll(const double* __restrict u1Re, const double* __restrict u1Im,
                          const double* __restrict w1Re, const double* __restrict w1Im,
                          const double* __restrict u2Re, const double* __restrict u2Im,
                          const double* __restrict w2Re, const double* __restrict w2Im,
                          const double* __restrict sign, double* __restrict s1Re,
                          double* __restrict s1Im, double* __restrict s2Re, double* __restrict s2Im,
                          std::size_t count)
    {
        for (std::size_t k = 0; k < count; ++k) {
            const std::size_t j = Reversed ? count - 1 - k : k;
            s1Re[k] = u1Re[j] + sign[k] * w1Re[j];
            s1Im[k] = u1Im[j] + sign[k] * w1Im[j];
            s2Re[k] = u2Re[j] + sign[k] * w2Re[j];
            s2Im[k] = u2Im[j] + sign[k] * w2Im[j];
        }
    }

    static void expand(const MirrorSums& s, std::size_t from, const double* sign,
                       const SplitAmplitudes& out, std::size_t at, std::size_t count,
                       bool reversed) noexcept
    {
        const std::size_t f = from;
        if (reversed)
            expandAll<true>(s.u1Re + f, s.u1Im + f, s.w1Re + f, s.w1Im + f, s.u2Re + f, s.u2Im + f,
                            s.w2Re + f, s.w2Im + f, sign + at, out.s1Re + at, out.s1Im + at,
                            out.s2Re + at, out.s2Im + at, count);
        else
            expandAll<false>(s.u1Re + f, s.u1Im + f, s.w1Re + f, s.w1Im + f, s.u2Re + f, s.u2Im + f,
                             s.w2Re + f, s.w2Im + f, sign + at, out.s1Re + at, out.s1Im + at,
                             out.s2Re + at, out.s2Im + at, count);
    }

    // The Mueller elements, the polarisation and the phase function in one pass, in the
    // operations of mueller(), polarization() and phase() (the same bits).
    static void fused(std::size_t count, double scale, const double* __restrict a,
                      const double* __restrict b, const double* __restrict c,
                      const double* __restrict d, double* __restrict s11, double* __restrict s12,
                      double* __restrict s33, double* __restrict s34, double* __restrict pol,
                      double* __restrict phase)
    {
        for (std::size_t i = 0; i < count; ++i) {
            const double s1Sq = a[i] * a[i] + b[i] * b[i];
            const double s2Sq = c[i] * c[i] + d[i] * d[i];
            const double sum = 0.5 * (s1Sq + s2Sq);
            const double difference = 0.5 * (s2Sq - s1Sq);
            s11[i] = sum;
            s12[i] = difference;
            s33[i] = a[i] * c[i] + b[i] * d[i];
            s34[i] = c[i] * b[i] - d[i] * a[i];
            const double positive = sum > 0.0 ? sum : 1.0;
            const double p = -difference / positive + 0.0;
            pol[i] = sum > 0.0 ? p : 0.0;
            phase[i] = sum * scale;
        }
    }

    static void outputs(const AngleOutputs& o) noexcept
    {
        if (o.zero == 1.0 && o.s11 != nullptr && o.polarization != nullptr && o.phase != nullptr) {
            if (o.s1 != nullptr) {
                conjugates(o.s1Re, o.s1Im, o.zero, o.s1, o.count);
                conjugates(o.s2Re, o.s2Im, o.zero, o.s2, o.count);
            }
            fused(o.count, o.phaseScale, o.s1Re, o.s1Im, o.s2Re, o.s2Im, o.s11, o.s12, o.s33, o.s34,
                  o.polarization, o.phase);
            return;
        }
        if (o.s1 != nullptr) {
            conjugates(o.s1Re, o.s1Im, o.zero, o.s1, o.count);
            conjugates(o.s2Re, o.s2Im, o.zero, o.s2, o.count);
        }
        if (o.s11 != nullptr)
            mueller(o, o.s1Re, o.s1Im, o.s2Re, o.s2Im, o.s11, o.s12, o.s33, o.s34);
        if (o.polarization != nullptr)
            polarization(o.count, o.s1Re, o.s1Im, o.s2Re, o.s2Im, o.polarization);
        if (o.phase != nullptr)
            phase(o.count, o.phaseScale, o.s1Re, o.s1Im, o.s2Re, o.s2Im, o.phase);
    }
};

// The entry points of one instruction set (see PathFunctions).
template <class Ops, int Blocks, int TableBlocks> struct PathEntries
{
    using Kernel = AngularKernel<Ops, Blocks, TableBlocks>;
    static void sums(bool mirror, const WeightedCoefficients& c, const double* mu, int count,
                     const MirrorSums& s) noexcept
    {
        Kernel::all(mirror, c, mu, count, s);
    }
    static void rows(const double* mu, const AngularTable& t, int first, int last) noexcept
    {
        TableRows<Ops>::rows(mu, t, first, last);
    }
    static void tableSums(bool mirror, const WeightedCoefficients& c, const AngularTable& t,
                          const MirrorSums& s) noexcept
    {
        Kernel::fromTable(mirror, c, t, s);
    }
    static constexpr PathFunctions functions{sums,
                                             rows,
                                             tableSums,
                                             PlainLoops<0>::cosines,
                                             PlainLoops<0>::expand,
                                             PlainLoops<0>::outputs};
};

} // namespace
} // namespace orvane::mie::angular
