#pragma once

// The sweeps of the Legendre moments (see legendre_moments.h), written once for any vector
// width: Ops supplies the vector type and its load, store, broadcast and arithmetic. Every
// lane performs the operations of the scalar formula in the same order (a fused multiply-add is
// one rounding on every path, std::fma on the scalar one), and each sum keeps SumLanes lanes
// by order, so every path gives the same bits. This header is included by one source file per
// instruction set, each compiled for its own set; everything in it has internal linkage.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "mie/legendre_moments.h"

namespace orvane::mie::moments {
namespace {

// (-1)^n for the orders of a vector that starts at an even order n (from index 0) or an odd
// one (from index 1).
alignas(64) constexpr double AlternatingSigns[SumLanes + 1] = {1, -1, 1, -1, 1, -1, 1, -1, 1};

template <class Ops> struct MomentKernel
{
    using V = typename Ops::V;
    static constexpr int Width = Ops::Width;
    static constexpr int Groups = SumLanes / Width;
    static constexpr auto GroupCount = static_cast<std::size_t>(Groups); // an array's length
    static constexpr auto Lanes = static_cast<std::size_t>(SumLanes);

    // u at order n: scale (a + b), and (-1)^n scale (a - b), real and imaginary parts.
    static void start(const Start& s) noexcept
    {
        for (double* v : s.u) {
            std::fill(v + 1 - s.front, v + 1, 0.0);
            std::fill(v + s.termCount + 1, v + s.end, 0.0);
        }
        V total[GroupCount];
        for (std::size_t g = 0; g < GroupCount; ++g)
            total[g] = Ops::load(s.sums + g * Width);
        const std::ptrdiff_t whole = s.termCount / SumLanes * SumLanes;
        for (std::ptrdiff_t i = 0; i < whole; i += SumLanes) {
            for (std::size_t g = 0; g < GroupCount; ++g) {
                const std::ptrdiff_t n = i + 1 + static_cast<std::ptrdiff_t>(g * Width);
                const V scale = Ops::load(s.scale + n);
                const V sign = Ops::load(AlternatingSigns + (n & 1));
                const V aRe = Ops::load(s.aRe + n), aIm = Ops::load(s.aIm + n);
                const V bRe = Ops::load(s.bRe + n), bIm = Ops::load(s.bIm + n);
                const V u0 = Ops::mul(scale, Ops::add(aRe, bRe));
                const V u1 = Ops::mul(scale, Ops::add(aIm, bIm));
                const V u2 = Ops::mul(sign, Ops::mul(scale, Ops::sub(aRe, bRe)));
                const V u3 = Ops::mul(sign, Ops::mul(scale, Ops::sub(aIm, bIm)));
                Ops::store(s.u[0] + n, u0);
                Ops::store(s.u[1] + n, u1);
                Ops::store(s.u[2] + n, u2);
                Ops::store(s.u[3] + n, u3);
                total[g] = Ops::fma(u3, u3,
                                    Ops::fma(u2, u2, Ops::fma(u1, u1, Ops::fma(u0, u0, total[g]))));
            }
        }
        for (std::size_t g = 0; g < GroupCount; ++g)
            Ops::store(s.sums + g * Width, total[g]);
        for (std::ptrdiff_t n = whole + 1; n <= s.termCount; ++n) {
            const double scale = s.scale[n];
            const double sign = (n & 1) != 0 ? -1.0 : 1.0;
            const double u0 = scale * (s.aRe[n] + s.bRe[n]);
            const double u1 = scale * (s.aIm[n] + s.bIm[n]);
            const double u2 = sign * (scale * (s.aRe[n] - s.bRe[n]));
            const double u3 = sign * (scale * (s.aIm[n] - s.bIm[n]));
            s.u[0][n] = u0;
            s.u[1][n] = u1;
            s.u[2][n] = u2;
            s.u[3][n] = u3;
            double& t = s.sums[static_cast<std::size_t>(n - 1 - whole)];
            t = std::fma(u3, u3, std::fma(u2, u2, std::fma(u1, u1, std::fma(u0, u0, t))));
        }
    }

    // One band: at chunk c, level first + j covers the orders s .. s + width - 1 with
    // s = c width + 1 - j, one order behind the level below, so that the level below has the
    // order s + width it reads. A level's chunk buffer holds the orders s - 2 .. s + width - 1
    // (the two before it are the end of its previous chunk), which is what the two levels above
    // read. A level whose chunk lies below order 1 is all zeros (its buffer as zeroed); one
    // whose buffer lies past its last order, termCount + level, is zeroed once and left.
    static void run(const Band& b) noexcept
    {
        if (b.wholeLevels) {
            runWhole(b);
            return;
        }
        const auto width = static_cast<std::ptrdiff_t>(b.width);
        const auto span = static_cast<std::size_t>(width + 2);
        const auto count = static_cast<std::size_t>(b.count);
        std::fill(b.chunks, b.chunks + count * 4 * span, 0.0);
        std::array<bool, MaxBandLevels> past{};
        const auto buffer = [&](std::size_t j, std::size_t v) {
            return b.chunks + (j * 4 + v) * span;
        };
        for (std::ptrdiff_t c = 0;; ++c) {
            for (std::size_t j = 0; j < count; ++j) {
                if (past[j])
                    continue;
                const std::ptrdiff_t level = b.first + static_cast<std::ptrdiff_t>(j);
                const std::ptrdiff_t s = c * width + 1 - static_cast<std::ptrdiff_t>(j);
                if (s + width <= 1)
                    continue;
                if (s - 2 > b.termCount + level) {
                    std::fill(buffer(j, 0), buffer(j, 0) + 4 * span, 0.0);
                    past[j] = true;
                    if (j + 1 == count)
                        return;
                    continue;
                }
                // p: level - 1 from order s - 1; q: level - 2 from order s; e: this level from
                // order s - 2 (its buffer).
                ConstVectors p{}, q{}, x{};
                Vectors e{};
                for (std::size_t v = 0; v < 4; ++v) {
                    p[v] = j == 0 ? b.below1[v] + s - 1 : buffer(j - 1, v);
                    q[v] = j == 0 ? b.below2[v] + s : j == 1 ? b.below1[v] + s : buffer(j - 2, v);
                    x[v] = b.pairs ? p[v] + 1 : b.level0[v] + s;
                    e[v] = buffer(j, v);
                    e[v][0] = e[v][width];
                    e[v][1] = e[v][width + 1];
                    e[v] += 2;
                }
                chunk(b, s, width, b.negR[level], p, q, x, e, b.sums + j * 4 * Lanes);
                if (b.outputs && j + 2 >= count) {
                    const Vectors& out = j + 1 == count ? b.out1 : b.out2;
                    for (std::size_t v = 0; v < 4; ++v)
                        std::copy(e[v], e[v] + width, out[v] + s);
                }
            }
        }
    }

    // Every level of the band over its whole length in turn, in the three full arrays of
    // b.whole (0 at order 0, which nothing writes): each level covers the orders 1 ..
    // termCount + level rounded up to whole lanes, and zeros the two groups of lanes after.
    // For the smaller series, where the three arrays stay in cache and the sweep in chunks
    // would cover a level's few orders with chunks of zeros at both ends.
    static void runWhole(const Band& b) noexcept
    {
        for (std::size_t j = 0; j < static_cast<std::size_t>(b.count); ++j) {
            const std::ptrdiff_t level = b.first + static_cast<std::ptrdiff_t>(j);
            const std::ptrdiff_t end = (b.termCount + level + SumLanes - 1) / SumLanes * SumLanes;
            ConstVectors p{}, q{}, x{};
            Vectors e{};
            for (std::size_t v = 0; v < 4; ++v) {
                p[v] = j == 0 ? b.below1[v] : b.whole[(j - 1) % 3][v];
                q[v] = (j < 2 ? (j == 0 ? b.below2[v] : b.below1[v]) : b.whole[(j - 2) % 3][v]) + 1;
                x[v] = b.pairs ? p[v] + 1 : b.level0[v] + 1;
                e[v] = b.whole[j % 3][v] + 1;
            }
            chunk(b, 1, end, b.negR[level], p, q, x, e, b.sums + j * 4 * Lanes);
            // The two levels above read this one up to order end + 9.
            for (double* v : e)
                for (std::ptrdiff_t i = 0; i < 2 * SumLanes; i += Width)
                    Ops::store(v + end + i, Ops::set1(0.0));
        }
    }

    // e = 2T p - r q over one chunk of width orders from order s, and its sums: (e, e) and
    // (e, x), with x the level below at the same orders (p + 1) for pairs.
    [[gnu::always_inline]] static inline void
    chunk(const Band& b, std::ptrdiff_t s, std::ptrdiff_t width, double negR, const ConstVectors& p,
          const ConstVectors& q, const ConstVectors& x, const Vectors& e, double* sums)
    {
        if (b.pairs)
            chunkOf<true>(b, s, width, negR, p, q, x, e, sums);
        else
            chunkOf<false>(b, s, width, negR, p, q, x, e, sums);
    }

    template <bool Pairs>
    [[gnu::always_inline]] static inline void
    chunkOf(const Band& b, std::ptrdiff_t s, std::ptrdiff_t width, double negR,
            const ConstVectors& p, const ConstVectors& q, const ConstVectors& x, const Vectors& e,
            double* sums)
    {
        V square[2][GroupCount], cross[2][GroupCount];
        for (std::size_t g = 0; g < GroupCount; ++g) {
            for (std::size_t h = 0; h < 2; ++h) {
                square[h][g] = Ops::load(sums + h * Lanes + g * Width);
                cross[h][g] = Ops::load(sums + (2 + h) * Lanes + g * Width);
            }
        }
        const V r = Ops::set1(negR);
        const double* diagonal = b.diagonal + s;
        const double* off = b.offDiagonal + s - 1;
        for (std::ptrdiff_t i = 0; i < width; i += SumLanes) {
            for (std::size_t g = 0; g < GroupCount; ++g) {
                const std::ptrdiff_t k = i + static_cast<std::ptrdiff_t>(g * Width);
                const V dk = Ops::load(diagonal + k);
                const V below = Ops::load(off + k);
                const V above = Ops::load(off + k + 1);
                V out[4], same[4];
                for (std::size_t v = 0; v < 4; ++v) {
                    const V centre = Ops::load(p[v] + k + 1);
                    V t = Ops::mul(dk, centre);
                    t = Ops::fma(below, Ops::load(p[v] + k), t);
                    t = Ops::fma(above, Ops::load(p[v] + k + 2), t);
                    out[v] = Ops::fma(r, Ops::load(q[v] + k), t);
                    Ops::store(e[v] + k, out[v]);
                    same[v] = Pairs ? centre : Ops::load(x[v] + k);
                }
                for (std::size_t h = 0; h < 2; ++h) {
                    const V a = out[2 * h], c = out[2 * h + 1];
                    if constexpr (Pairs)
                        square[h][g] = Ops::fma(c, c, Ops::fma(a, a, square[h][g]));
                    cross[h][g] =
                        Ops::fma(c, same[2 * h + 1], Ops::fma(a, same[2 * h], cross[h][g]));
                }
            }
        }
        for (std::size_t g = 0; g < GroupCount; ++g) {
            for (std::size_t h = 0; h < 2; ++h) {
                Ops::store(sums + h * Lanes + g * Width, square[h][g]);
                Ops::store(sums + (2 + h) * Lanes + g * Width, cross[h][g]);
            }
        }
    }
};

} // namespace
} // namespace orvane::mie::moments
