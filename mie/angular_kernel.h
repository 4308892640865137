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
#include <cmath>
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

    // The sums of Blocks vectors of cosines.
    struct Sums
    {
        V u1Re[BlockCount], u1Im[BlockCount], w1Re[BlockCount], w1Im[BlockCount];
        V u2Re[BlockCount], u2Im[BlockCount], w2Re[BlockCount], w2Im[BlockCount];
    };

    // Adds the terms of order n (odd when Odd), with pi_n = p and tau_n = tau, to the sums of
    // vector b.
    template <bool Odd>
    [[gnu::always_inline]] static inline void add(const Order& o, V p, V tau, Sums& s, int b)
    {
        if constexpr (!Mirror) {
            s.u1Re[b] = Ops::fma(o.bRe, tau, Ops::fma(o.aRe, p, s.u1Re[b]));
            s.u1Im[b] = Ops::fma(o.bIm, tau, Ops::fma(o.aIm, p, s.u1Im[b]));
            s.u2Re[b] = Ops::fma(o.bRe, p, Ops::fma(o.aRe, tau, s.u2Re[b]));
            s.u2Im[b] = Ops::fma(o.bIm, p, Ops::fma(o.aIm, tau, s.u2Im[b]));
        } else if constexpr (Odd) {
            split(o, p, tau, s.u1Re[b], s.u1Im[b], s.w1Re[b], s.w1Im[b], s.u2Re[b], s.u2Im[b],
                  s.w2Re[b], s.w2Im[b]);
        } else {
            split(o, p, tau, s.w1Re[b], s.w1Im[b], s.u1Re[b], s.u1Im[b], s.w2Re[b], s.w2Im[b],
                  s.u2Re[b], s.u2Im[b]);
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

    [[gnu::always_inline]] static inline void clear(Sums& s)
    {
        const V zero = Ops::set1(0.0);
        for (int b = 0; b < Blocks; ++b)
            s.u1Re[b] = s.u1Im[b] = s.w1Re[b] = s.w1Im[b] = s.u2Re[b] = s.u2Im[b] = s.w2Re[b] =
                s.w2Im[b] = zero;
    }

    // One order n (odd when Odd) of the recurrence and the sums: from pi[b] = pi_n and
    // piOld[b] = pi_(n-1) to pi_(n+1) and pi_n, the ratio (n + 1) / n read from c.
    template <bool Odd>
    [[gnu::always_inline]] static inline void step(const WeightedCoefficients& c, int n, const V* m,
                                                   V* piOld, V* pi, Sums& s)
    {
        const V nV = Ops::set1(static_cast<double>(n));
        const V tV = Ops::set1(c.ratio[n - 1]);
        const Order order = orderOf(c, n);
        for (int b = 0; b < Blocks; ++b) {
            const V p = pi[b];
            const V u = Ops::mul(m[b], p);
            const V d = Ops::sub(u, piOld[b]);
            const V tau = Ops::fms(nV, d, piOld[b]);
            const V next = Ops::fma(tV, d, u);
            add<Odd>(order, p, tau, s, b);
            piOld[b] = p;
            pi[b] = next;
        }
    }

    [[gnu::always_inline]] static inline void run(const WeightedCoefficients& c, const double* mu,
                                                  const MirrorSums& out, int offset)
    {
        V m[BlockCount], piOld[BlockCount], pi[BlockCount];
        Sums s;
        clear(s);
        for (int b = 0; b < Blocks; ++b) {
            m[b] = Ops::load(mu + offset + b * Ops::Width);
            piOld[b] = Ops::set1(0.0);
            pi[b] = Ops::set1(1.0);
        }
        // Two orders at a time, so that the parity of each is known without a test.
        const int count = c.termCount;
        int n = 1;
        for (; n < count; n += 2) {
            step<true>(c, n, m, piOld, pi, s);
            step<false>(c, n + 1, m, piOld, pi, s);
        }
        if (n == count)
            step<true>(c, n, m, piOld, pi, s);
        store(out, offset, s);
    }

    [[gnu::always_inline]] static inline void store(const MirrorSums& out, int offset,
                                                    const Sums& s)
    {
        for (int b = 0; b < Blocks; ++b) {
            const int at = offset + b * Ops::Width;
            Ops::store(out.u1Re + at, s.u1Re[b]);
            Ops::store(out.u1Im + at, s.u1Im[b]);
            Ops::store(out.w1Re + at, s.w1Re[b]);
            Ops::store(out.w1Im + at, s.w1Im[b]);
            Ops::store(out.u2Re + at, s.u2Re[b]);
            Ops::store(out.u2Im + at, s.u2Im[b]);
            Ops::store(out.w2Re + at, s.w2Re[b]);
            Ops::store(out.w2Im + at, s.w2Im[b]);
        }
    }

    [[gnu::always_inline]] static inline void all(const WeightedCoefficients& c, const double* mu,
                                                  int count, const MirrorSums& s)
    {
        from(c, mu, 0, count, s);
    }

    // The sums of the vectors at offset .. count - 1: Blocks at a time, then what is left over
    // by one block fewer at a time (the same operations in each lane).
    [[gnu::always_inline]] static inline void from(const WeightedCoefficients& c, const double* mu,
                                                   int offset, int count, const MirrorSums& s)
    {
        for (; offset + Lanes <= count; offset += Lanes)
            run(c, mu, s, offset);
        if constexpr (Blocks > 1)
            MirrorKernel<Ops, Blocks - 1, Mirror>::from(c, mu, offset, count, s);
    }
    // The sums of run() from a table of pi_n and tau_n (see AngularTable).
    [[gnu::always_inline]] static inline void
    fromTable(const WeightedCoefficients& c, const AngularTable& t, const MirrorSums& out)
    {
        for (int offset = 0; offset < t.count; offset += Lanes) {
            Sums s;
            clear(s);
            for (int n = 1; n <= c.termCount; ++n) {
                const Order order = orderOf(c, n);
                const std::ptrdiff_t row = static_cast<std::ptrdiff_t>(n) * t.stride + offset;
                for (int b = 0; b < Blocks; ++b)
                    add(order, Ops::load(t.pi + row + b * Ops::Width),
                        Ops::load(t.tau + row + b * Ops::Width), s.u1Re[b], s.u1Im[b], s.w1Re[b],
                        s.w1Im[b], s.u2Re[b], s.u2Im[b], s.w2Re[b], s.w2Im[b]);
            }
            store(out, offset, s);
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

// Blocks vectors side by side in the sums of run(), and LongBlocks for a series of at least
// LongSeries orders (more than the registers hold: what spills costs less than the wait on the
// recurrence once there are orders enough to pay for the start); TableBlocks in those from a
// table (which have no recurrence to wait on and fewer registers to spare). Each lane has the
// same operations whichever count runs it.
inline constexpr int LongSeries = 20;

template <class Ops, int Blocks, int LongBlocks, int TableBlocks> struct AngularKernel
{
    template <int Count>
    [[gnu::always_inline]] static inline void allOf(bool mirror, const WeightedCoefficients& c,
                                                    const double* mu, int count,
                                                    const MirrorSums& s)
    {
        if (mirror)
            MirrorKernel<Ops, Count, true>::all(c, mu, count, s);
        else
            MirrorKernel<Ops, Count, false>::all(c, mu, count, s);
    }

    [[gnu::always_inline]] static inline void all(bool mirror, const WeightedCoefficients& c,
                                                  const double* mu, int count, const MirrorSums& s)
    {
        if constexpr (LongBlocks != Blocks) {
            if (c.termCount >= LongSeries) {
                allOf<LongBlocks>(mirror, c, mu, count, s);
                return;
            }
        }
        allOf<Blocks>(mirror, c, mu, count, s);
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

// The cosines of angles in degrees in [0, 180], Width at a time: cos(180 - t) is exactly
// -cos(t), and in [0, 90] below 45 degrees the cosine, above it the sine of the complement, each
// by its Taylor polynomial in t = degrees * pi / 180 (|t| <= pi / 4, where the first term left
// out is below 1e-18 of the sum), so that cos 0 = 1 and cos 90 = 0 exactly and every value is
// within about one unit in the last place. Both are lead + factor * P(z) with z = t^2 and a
// polynomial P of eight coefficients (the cosine 1 + z P, the sine t + t z P), so one Horner pass
// serves either, with each lane's own coefficients picked by a blend. Plain multiplications and
// additions in a fixed order (no fused ones), so every path gives the same bits.
template <class Ops> struct CosineKernel
{
    using V = typename Ops::V;

    // The coefficients of P, the cosine's and the sine's, from the constant term up.
    // clang-format off
    static constexpr double OfCosine[8] = {
        -1.0 / 2, 1.0 / 24, -1.0 / 720, 1.0 / 40320, -1.0 / 3628800, 1.0 / 479001600,
        -1.0 / 87178291200.0, 1.0 / 20922789888000.0};
    static constexpr double OfSine[8] = {
        -1.0 / 6, 1.0 / 120, -1.0 / 5040, 1.0 / 362880, -1.0 / 39916800, 1.0 / 6227020800.0,
        -1.0 / 1307674368000.0, 1.0 / 355687428096000.0};
    // clang-format on

    // Which polynomial the lanes of a group of vectors take: each its own, or all the cosine's
    // or all the sine's (a sorted list has few groups that straddle 45 or 135 degrees), where
    // the coefficients need no blend; every lane has the same operations either way.
    enum class Lanes
    {
        Mixed,
        Cosine,
        Sine,
    };

    // The cosines of Count vectors of degrees in place, each step for all of them in turn, so
    // that the long chain of the polynomial of one never waits on itself.
    template <int Count> [[gnu::always_inline]] static inline void ofDegrees(V* v)
    {
        using Mask = decltype(Ops::greater(v[0], v[0]));
        constexpr auto Length = static_cast<std::size_t>(Count); // an array's length
        Mask upper[Length], complement[Length];
        V folded[Length];
        bool anySine = false, allSine = true;
        for (int j = 0; j < Count; ++j) {
            upper[j] = Ops::greater(v[j], Ops::set1(90.0));
            folded[j] = Ops::select(upper[j], Ops::sub(Ops::set1(180.0), v[j]), v[j]);
            complement[j] = Ops::greater(folded[j], Ops::set1(45.0));
            anySine = anySine || Ops::any(complement[j]);
            allSine = allSine && Ops::all(complement[j]);
        }
        if (!anySine)
            polynomial<Count, Lanes::Cosine>(v, upper, complement, folded);
        else if (allSine)
            polynomial<Count, Lanes::Sine>(v, upper, complement, folded);
        else
            polynomial<Count, Lanes::Mixed>(v, upper, complement, folded);
    }

    template <int Count, Lanes Kind, class Mask>
    [[gnu::always_inline]] static inline void polynomial(V* v, const Mask* upper,
                                                         const Mask* complement, const V* folded)
    {
        constexpr auto Length = static_cast<std::size_t>(Count); // an array's length
        // The coefficient i of lane set j, and the choice between what the cosine and the sine
        // take.
        const auto pick = [&](int j, V ofCosine, V ofSine) {
            if constexpr (Kind == Lanes::Cosine)
                return ofCosine;
            else if constexpr (Kind == Lanes::Sine)
                return ofSine;
            else
                return Ops::select(complement[j], ofSine, ofCosine);
        };
        const auto coefficient = [&pick](int j, int i) {
            const auto at = static_cast<std::size_t>(i);
            return pick(j, Ops::set1(OfCosine[at]), Ops::set1(OfSine[at]));
        };
        V t[Length], z[Length], p[Length];
        for (int j = 0; j < Count; ++j) {
            t[j] = Ops::mul(pick(j, folded[j], Ops::sub(Ops::set1(90.0), folded[j])),
                            Ops::set1(3.141592653589793 / 180.0));
            z[j] = Ops::mul(t[j], t[j]);
            p[j] = coefficient(j, 7);
        }
        for (int i = 6; i >= 0; --i)
            for (int j = 0; j < Count; ++j)
                p[j] = Ops::add(coefficient(j, i), Ops::mul(z[j], p[j]));
        for (int j = 0; j < Count; ++j) {
            V c;
            if constexpr (Kind == Lanes::Cosine)
                c = Ops::add(Ops::set1(1.0), Ops::mul(z[j], p[j]));
            else if constexpr (Kind == Lanes::Sine)
                c = Ops::add(t[j], Ops::mul(Ops::mul(t[j], z[j]), p[j]));
            else
                c = Ops::add(pick(j, Ops::set1(1.0), t[j]),
                             Ops::mul(pick(j, z[j], Ops::mul(t[j], z[j])), p[j]));
            v[j] = Ops::select(upper[j], Ops::neg(c), c);
        }
    }

    // The cosines of degrees[0 .. count - 1], Group vectors at a time, then one at a time; the
    // last partial vector is the last whole one (which computes a few again, to the same bits),
    // or for a list shorter than a vector a copy padded with zeros.
    [[gnu::always_inline]] static inline void all(const double* degrees, double* cosines,
                                                  std::size_t count)
    {
        constexpr int Group = 2;
        constexpr auto Width = static_cast<std::size_t>(Ops::Width);
        constexpr std::size_t Step = Width * Group;
        std::size_t i = 0;
        for (; i + Step <= count; i += Step) {
            V v[Group];
            for (int j = 0; j < Group; ++j)
                v[j] = Ops::load(degrees + i + static_cast<std::size_t>(j) * Width);
            ofDegrees<Group>(v);
            for (int j = 0; j < Group; ++j)
                Ops::store(cosines + i + static_cast<std::size_t>(j) * Width, v[j]);
        }
        const auto one = [degrees, cosines](std::size_t at) {
            V v = Ops::load(degrees + at);
            ofDegrees<1>(&v);
            Ops::store(cosines + at, v);
        };
        for (; i + Width <= count; i += Width)
            one(i);
        if (i == count)
            return;
        if (count >= Width) {
            one(count - Width);
            return;
        }
        double rest[Width] = {};
        std::copy(degrees, degrees + count, rest);
        V v = Ops::load(rest);
        ofDegrees<1>(&v);
        Ops::store(rest, v);
        std::copy(rest, rest + count, cosines);
    }

    // The cosines of a list whose second half holds, bit for bit, the supplements of its first
    // in reverse order (the even grid, and any list symmetric about 90 degrees that way): an
    // angle above 90 degrees whose 180 - angle is the angle at the mirrored place has exactly
    // the negative of that one's cosine (ofDegrees reads 180 - angle), so the first half is
    // computed and the second follows; any other list is computed whole.
    static bool mirrored(const double* degrees, double* cosines, std::size_t count) noexcept
    {
        const std::size_t half = (count + 1) / 2;
        const std::size_t computed = supplements(degrees, count) ? half : count;
        all(degrees, cosines, computed);
        for (std::size_t j = computed; j < count; ++j)
            cosines[j] = -cosines[count - 1 - j];
        return computed < count;
    }

    static bool supplements(const double* __restrict degrees, std::size_t count) noexcept
    {
        long differs = 0;
        for (std::size_t j = (count + 1) / 2; j < count; ++j) {
            const double angle = degrees[j];
            differs |= static_cast<long>(!(angle > 90.0)) |
                       static_cast<long>(180.0 - angle != degrees[count - 1 - j]);
        }
        return differs == 0;
    }
};

// Plain loops over the angles, each a function of its own whose restrict parameters let the
// compiler vectorise it for the instruction set of the file that includes this header.
template <int Unused> struct PlainLoops
{
    static bool allWithin(const double* __restrict values, std::size_t count, double lowest,
                          double highest) noexcept
    {
        long outside = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const double v = values[i];
            outside |= static_cast<long>(!(v >= lowest)) | static_cast<long>(!(v <= highest));
        }
        return outside == 0;
    }

    static void fold(const double* __restrict mu, std::size_t count, std::size_t distinct,
                     bool mirror, double* __restrict sign, double* __restrict folded) noexcept
    {
        if (mirror) {
            for (std::size_t i = 0; i < count; ++i)
                sign[i] = std::copysign(1.0, mu[i]);
            for (std::size_t j = 0; j < distinct; ++j)
                folded[j] = std::abs(mu[j]);
            return;
        }
        std::fill(sign, sign + count, 1.0);
        std::copy(mu, mu + distinct, folded);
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
template <class Ops, int Blocks, int LongBlocks, int TableBlocks> struct PathEntries
{
    using Kernel = AngularKernel<Ops, Blocks, LongBlocks, TableBlocks>;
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
                                             PlainLoops<0>::allWithin,
                                             CosineKernel<Ops>::mirrored,
                                             PlainLoops<0>::fold,
                                             PlainLoops<0>::expand,
                                             PlainLoops<0>::outputs};
};

} // namespace
} // namespace orvane::mie::angular
