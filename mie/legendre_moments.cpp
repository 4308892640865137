#include "mie/legendre_moments.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace orvane::mie {

namespace {

using moments::FrontPad;
using moments::MaxBandLevels;
using moments::MaxChunk;
using moments::SumLanes;

constexpr auto Lanes = static_cast<std::size_t>(SumLanes);

// Up to this many levels (twice as many moments) the moments come two per level; past it one
// per level, whose directly summed (u, G_l) needs no solve (whose rows grow with the level).
constexpr int PairLevelLimit = 256;

template <class T> void growTo(std::vector<T>& v, std::size_t size)
{
    if (v.size() < size)
        v.resize(size);
}

// The highest moment that count asks for and S11 has: none past 2 termCount.
int highestMoment(int termCount, int count) { return std::min(count - 1, 2 * termCount); }

struct Plan
{
    bool pairs;
    int levels;
};

Plan planOf(int termCount, int count)
{
    const int highest = std::max(0, highestMoment(termCount, count));
    const int pairLevels = (highest + 1) / 2;
    if (pairLevels <= PairLevelLimit)
        return {true, pairLevels};
    return {false, highest};
}

// The orders a sweep of levels reads, from order 0: past the last order of the top level, a
// chunk and the two orders it reads beyond.
std::ptrdiff_t ordersFor(int termCount, int levels)
{
    return static_cast<std::ptrdiff_t>(termCount) + levels + MaxChunk + 8;
}

// s_n = (2n)! / (4^n n!^2) and the products of it that the rows of the solve take, for
// n = 0 .. 2 PairLevelLimit + 1, formed in long double and rounded once.
struct LinearisationTables
{
    static constexpr std::size_t Size = 2 * PairLevelLimit + 2;
    double s[Size];
    double square[Size];  // s_n^2
    double pair[Size];    // s_n s_(n+1)
    double inverse[Size]; // 1 / (s_n (2n + 1))
};

const LinearisationTables& linearisationTables()
{
    static const LinearisationTables tables = [] {
        LinearisationTables t{};
        long double s = 1.0L;
        long double next = 1.0L;
        for (std::size_t n = 0; n < LinearisationTables::Size; ++n) {
            const auto ln = static_cast<long double>(n);
            next = s * (2.0L * ln + 1.0L) / (2.0L * ln + 2.0L);
            t.s[n] = static_cast<double>(s);
            t.square[n] = static_cast<double>(s * s);
            t.pair[n] = static_cast<double>(s * next);
            t.inverse[n] = static_cast<double>(1.0L / (s * (2.0L * ln + 1.0L)));
            s = next;
        }
        return t;
    }();
    return tables;
}

// The moments chi_0 .. chi_highest (unnormalised) from the sums of the levels 1 .. levels:
// with G_l = s_l p_l,
//   s_l^2 (p_l, p_l)         = sum_(i=0..l)   A(l, l, 2i) chi_(2i),
//   s_l s_(l-1) (p_l, p_(l-1)) = sum_(i=0..l-1) A(l, l - 1, 2i + 1) chi_(2i + 1),
// A(l, m, j) = s_(q-l) s_(q-m) s_(q-j) / s_q (2j + 1) / (2q + 1) with q = (l + m + j) / 2, each
// row solved for its last moment.
void solvePairs(const double* square, const double* cross, int levels, int highest, double* chi)
{
    const LinearisationTables& t = linearisationTables();
    for (int l = 1; l <= levels; ++l) {
        const auto ul = static_cast<std::size_t>(l);
        {
            double sum = t.pair[ul - 1] * cross[ul];
            for (std::size_t i = 0; i + 1 < ul; ++i)
                sum -= t.pair[i] * t.s[ul - 1 - i] * t.inverse[ul + i] *
                       (4.0 * static_cast<double>(i) + 3.0) * chi[2 * i + 1];
            const std::size_t top = ul - 1;
            chi[2 * ul - 1] = sum / (t.pair[top] * t.inverse[ul + top] * (4.0 * l - 1.0));
        }
        if (2 * l > highest)
            break;
        double sum = t.square[ul] * square[ul];
        for (std::size_t i = 0; i < ul; ++i)
            sum -= t.square[i] * t.s[ul - i] * t.inverse[ul + i] *
                   (4.0 * static_cast<double>(i) + 1.0) * chi[2 * i];
        chi[2 * ul] = sum / (t.square[ul] * t.inverse[2 * ul] * (4.0 * l + 1.0));
    }
}

// The lanes of a sum, added in one fixed order.
double laneTotal(const double* lanes)
{
    double total = 0.0;
    for (std::size_t i = 0; i < Lanes; ++i)
        total += lanes[i];
    return total;
}

void startOn(SimdPath path, const moments::Start& s)
{
    switch (path) {
    case SimdPath::Avx512:
        moments::startAvx512(s);
        return;
    case SimdPath::Avx2:
        moments::startAvx2(s);
        return;
    case SimdPath::Baseline:
        break;
    }
    moments::startBaseline(s);
}

void bandOn(SimdPath path, const moments::Band& b)
{
    switch (path) {
    case SimdPath::Avx512:
        moments::bandAvx512(b);
        return;
    case SimdPath::Avx2:
        moments::bandAvx2(b);
        return;
    case SimdPath::Baseline:
        break;
    }
    moments::bandBaseline(b);
}

// The chunk width: whole lanes, no wider than the series needs.
int chunkWidthFor(int termCount)
{
    const int orders = (termCount + 2 + SumLanes - 1) / SumLanes * SumLanes;
    return std::clamp(orders, SumLanes, MaxChunk);
}

} // namespace

void reserveMoments(int termCount, int count, MomentBuffers& b)
{
    const Plan plan = planOf(termCount, count);
    const std::ptrdiff_t orders = ordersFor(termCount, plan.levels);
    const auto size = static_cast<std::size_t>(FrontPad + orders);
    for (std::vector<double>* v : {&b.diagonal, &b.offDiagonal, &b.scale})
        growTo(*v, size);
    if (b.coefficientOrders < orders) {
        for (std::vector<double>* v : {&b.diagonal, &b.offDiagonal, &b.scale})
            std::fill(v->begin(), v->begin() + FrontPad + 1, 0.0);
        for (std::ptrdiff_t k = 1; k < orders; ++k) {
            const auto n = static_cast<double>(k);
            const auto i = static_cast<std::size_t>(FrontPad + k);
            b.diagonal[i] = 2.0 / (n * (n + 1.0));
            b.offDiagonal[i] =
                2.0 * (n * (n + 2.0)) / ((n + 1.0) * std::sqrt((2.0 * n + 1.0) * (2.0 * n + 3.0)));
            b.scale[i] = std::sqrt(2.0 * (2.0 * n + 1.0));
        }
        b.coefficientOrders = orders;
    }
    const auto levels = static_cast<std::size_t>(plan.levels) + 1;
    if (b.negR.size() < levels) {
        b.negR.resize(levels);
        b.negR[0] = 0.0;
        for (std::size_t l = 1; l < levels; ++l) {
            const double m = static_cast<double>(l) - 1.0; // the step from level l - 1
            b.negR[l] = -(4.0 * m * m) / (4.0 * m * m - 1.0);
        }
    }
    growTo(b.levelSquare, levels);
    growTo(b.levelCross, levels);
    const bool bands = plan.levels > MaxBandLevels;
    const auto stride = static_cast<std::size_t>(FrontPad + orders + 8) / 8 * 8;
    if (b.stride < stride) {
        b.vectors.clear();
        b.stride = stride;
    }
    growTo(b.vectors, (bands ? 20 : 4) * b.stride);
    growTo(b.chunks, static_cast<std::size_t>(MaxBandLevels) * 4 * (MaxChunk + 2));
    growTo(b.laneSums, static_cast<std::size_t>(MaxBandLevels) * 4 * Lanes + Lanes);
}

void legendreMomentsFromCoefficients(const double* aRe, const double* aIm, const double* bRe,
                                     const double* bIm, int termCount, int count, SimdPath path,
                                     MomentBuffers& buffers, double* moments) noexcept
{
    if (count <= 0)
        return;
    if (!simdPathAvailable(path))
        path = SimdPath::Baseline;
    const int highest = highestMoment(termCount, count);
    const Plan plan = planOf(termCount, count);
    std::fill(moments, moments + count, 0.0);
    const std::ptrdiff_t orders = ordersFor(termCount, plan.levels);
    const std::size_t stride = buffers.stride;
    const auto vectorsAt = [&](std::size_t first) {
        double* base = buffers.vectors.data() + first * stride + FrontPad;
        return moments::Vectors{base, base + stride, base + 2 * stride, base + 3 * stride};
    };
    const auto constant = [](const moments::Vectors& v) {
        return moments::ConstVectors{v[0], v[1], v[2], v[3]};
    };
    const moments::Vectors u = vectorsAt(0);
    double* lanes = buffers.laneSums.data();
    std::fill(lanes, lanes + Lanes, 0.0);
    startOn(path,
            {aRe, aIm, bRe, bIm, buffers.scale.data() + FrontPad, termCount, orders, u, lanes});
    const double total = laneTotal(lanes);
    if (!(total > 0.0)) {
        moments[0] = 1.0;
        return;
    }
    double* square = buffers.levelSquare.data();
    double* cross = buffers.levelCross.data();
    const int width = chunkWidthFor(termCount);
    moments::ConstVectors below2 = constant(u), below1 = constant(u);
    double* sums = lanes + Lanes;
    for (int first = 1, band = 0; first <= plan.levels; first += MaxBandLevels, ++band) {
        const int levels = std::min(MaxBandLevels, plan.levels - first + 1);
        const bool outputs = first + levels <= plan.levels;
        const std::size_t pair = 1 + 2 * static_cast<std::size_t>(band % 2);
        const moments::Vectors out2 = outputs ? vectorsAt(4 * pair) : moments::Vectors{};
        const moments::Vectors out1 = outputs ? vectorsAt(4 * pair + 4) : moments::Vectors{};
        if (outputs)
            for (const moments::Vectors* out : {&out2, &out1})
                for (double* v : *out)
                    std::fill(v - FrontPad, v - FrontPad + stride, 0.0);
        const auto sumCount = static_cast<std::size_t>(levels) * 4 * Lanes;
        std::fill(sums, sums + sumCount, 0.0);
        const moments::Band sweep{below2,
                                  below1,
                                  constant(u),
                                  out2,
                                  out1,
                                  outputs,
                                  buffers.diagonal.data() + FrontPad,
                                  buffers.offDiagonal.data() + FrontPad,
                                  buffers.negR.data(),
                                  termCount,
                                  first,
                                  levels,
                                  width,
                                  plan.pairs,
                                  sums,
                                  buffers.chunks.data()};
        bandOn(path, sweep);
        for (int j = 0; j < levels; ++j) {
            const double* level = sums + static_cast<std::size_t>(j) * 4 * Lanes;
            const auto l = static_cast<std::size_t>(first + j);
            const double crossMinus = laneTotal(level + 3 * Lanes);
            square[l] = laneTotal(level) + laneTotal(level + Lanes);
            cross[l] = laneTotal(level + 2 * Lanes) +
                       (plan.pairs || (l & 1) != 0 ? -crossMinus : crossMinus);
        }
        below2 = constant(out2);
        below1 = constant(out1);
    }
    moments[0] = total;
    if (plan.pairs) {
        solvePairs(square, cross, plan.levels, highest, moments);
    } else {
        // chi_l = s_l (p_l, u), s_l = s_(l-1) (2l - 1) / (2l).
        long double s = 1.0L;
        for (int l = 1; l <= plan.levels; ++l) {
            s *= (2.0L * l - 1.0L) / (2.0L * l);
            moments[l] = static_cast<double>(s) * cross[static_cast<std::size_t>(l)];
        }
    }
    for (int l = 1; l <= highest; ++l)
        moments[l] /= total;
    moments[0] = 1.0;
}

} // namespace orvane::mie
