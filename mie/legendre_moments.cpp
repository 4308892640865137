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
// per level, whose directly summed (u, G_l) needs no solve: the solve's rounding grows with the
// level, and past this it is more than the recurrence's own.
constexpr int PairLevelLimit = 128;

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

// s_n = (2n)! / (4^n n!^2) for n = 0 .. 2 PairLevelLimit, formed in long double and rounded
// once.
struct LinearisationTables
{
    static constexpr std::size_t Size = 2 * PairLevelLimit + 1;
    double s[Size];
};

// The rows of the solve (see solvePairs) up to this level are kept in a table; past it each
// is formed from LinearisationTables when it is needed.
constexpr int RowTableLevels = 64;

// A(l, m, j) / A(l, m, l + m) for m = l - 1 and j = 1, 3, .., 2l - 3 (the odd row of level l,
// from (l - 1)^2) and for m = l and j = 0, 2, .., 2l - 2 (the even row, after it), formed in
// long double and rounded once.
struct RowTable
{
    static constexpr std::size_t Size = static_cast<std::size_t>(RowTableLevels) * RowTableLevels;
    double ratio[Size];
};

constexpr std::size_t oddRowOf(std::size_t l) { return (l - 1) * (l - 1); }

// A(l, m, j) = s_(q-l) s_(q-m) s_(q-j) / s_q (2j + 1) / (2q + 1) with q = (l + m + j) / 2:
// (Adams 1878) for the odd row (m = l - 1, j = 2i + 1) and the even row (m = l, j = 2i).
template <class T, class S> T oddRowEntry(const S& s, std::size_t l, std::size_t i)
{
    return s(i) * s(i + 1) * s(l - 1 - i) / s(l + i) * T(4 * i + 3) / T(2 * (l + i) + 1);
}

template <class T, class S> T evenRowEntry(const S& s, std::size_t l, std::size_t i)
{
    return s(i) * s(i) * s(l - i) / s(l + i) * T(4 * i + 1) / T(2 * (l + i) + 1);
}

const LinearisationTables& linearisationTables()
{
    static const LinearisationTables tables = [] {
        LinearisationTables t{};
        long double s = 1.0L;
        for (std::size_t n = 0; n < LinearisationTables::Size; ++n) {
            const auto ln = static_cast<long double>(n);
            t.s[n] = static_cast<double>(s);
            s *= (2.0L * ln + 1.0L) / (2.0L * ln + 2.0L);
        }
        return t;
    }();
    return tables;
}

const RowTable& rowTable()
{
    static const RowTable table = [] {
        RowTable t{};
        long double s[2 * RowTableLevels + 1];
        s[0] = 1.0L;
        for (std::size_t n = 1; n <= 2 * RowTableLevels; ++n)
            s[n] = s[n - 1] * (2.0L * static_cast<long double>(n) - 1.0L) /
                   (2.0L * static_cast<long double>(n));
        const auto at = [&s](std::size_t n) { return s[n]; };
        for (std::size_t l = 1; l <= RowTableLevels; ++l) {
            double* odd = t.ratio + oddRowOf(l);
            double* even = odd + (l - 1);
            const long double oddTop = oddRowEntry<long double>(at, l, l - 1);
            const long double evenTop = evenRowEntry<long double>(at, l, l);
            for (std::size_t i = 0; i + 1 < l; ++i)
                odd[i] = static_cast<double>(oddRowEntry<long double>(at, l, i) / oddTop);
            for (std::size_t i = 0; i < l; ++i)
                even[i] = static_cast<double>(evenRowEntry<long double>(at, l, i) / evenTop);
        }
        return t;
    }();
    return table;
}

// sum_i ratio[i] chi[2i + offset] over i < count, in four partial sums.
double rowSum(const double* ratio, const double* chi, std::size_t offset, std::size_t count)
{
    double partial[4] = {0.0, 0.0, 0.0, 0.0};
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4)
        for (std::size_t h = 0; h < 4; ++h)
            partial[h] += ratio[i + h] * chi[2 * (i + h) + offset];
    for (; i < count; ++i)
        partial[i % 4] += ratio[i] * chi[2 * i + offset];
    return (partial[0] + partial[1]) + (partial[2] + partial[3]);
}

// The moments chi_1 .. chi_highest (unnormalised, chi_0 given) from the sums of the levels
// 1 .. levels: with G_l = s_l p_l,
//   s_l^2 (p_l, p_l)           = sum_(i=0..l)   A(l, l, 2i) chi_(2i),
//   s_l s_(l-1) (p_l, p_(l-1)) = sum_(i=0..l-1) A(l, l - 1, 2i + 1) chi_(2i + 1),
// each row solved for its last moment: chi_(2l) = s_(2l) (p_l, p_l) - sum_(i<l) A(l, l, 2i) /
// A(l, l, 2l) chi_(2i), and chi_(2l-1) likewise. row is scratch for levels past the table.
void solvePairs(const double* square, const double* cross, int levels, int highest, double* chi,
                double* row)
{
    const LinearisationTables& t = linearisationTables();
    const RowTable& table = rowTable();
    const auto at = [&t](std::size_t n) { return t.s[n]; };
    for (int level = 1; level <= levels; ++level) {
        const auto l = static_cast<std::size_t>(level);
        const double* odd = nullptr;
        const double* even = nullptr;
        if (level <= RowTableLevels) {
            odd = table.ratio + oddRowOf(l);
            even = odd + (l - 1);
        } else {
            const double oddTop = oddRowEntry<double>(at, l, l - 1);
            const double evenTop = evenRowEntry<double>(at, l, l);
            for (std::size_t i = 0; i + 1 < l; ++i)
                row[i] = oddRowEntry<double>(at, l, i) / oddTop;
            for (std::size_t i = 0; i < l; ++i)
                row[l - 1 + i] = evenRowEntry<double>(at, l, i) / evenTop;
            odd = row;
            even = row + (l - 1);
        }
        chi[2 * l - 1] = t.s[2 * l - 1] * cross[l] - rowSum(odd, chi, 1, l - 1);
        if (2 * level > highest)
            break;
        chi[2 * l] = t.s[2 * l] * square[l] - rowSum(even, chi, 0, l);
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

// Up to this many orders in the top level, the levels run one after another over their whole
// length (see moments::Band).
constexpr int WholeLevelOrders = 512;

bool wholeLevelsFor(int termCount, int levels) { return termCount + levels <= WholeLevelOrders; }

// The orders a sweep of levels reads, from order 0: past the last order of the top level, the
// lanes that round it up and the two groups of them after it (levels run whole), or a chunk
// and the two orders it reads beyond.
std::ptrdiff_t ordersFor(int termCount, int levels)
{
    const int beyond = wholeLevelsFor(termCount, levels) ? 3 * SumLanes : MaxChunk + 8;
    return static_cast<std::ptrdiff_t>(termCount) + levels + beyond;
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
    // A smaller sphere may run its levels whole where this one runs them in bands, and as pairs
    // where this one does not: room for both.
    growTo(b.row, 2 * static_cast<std::size_t>(std::min(plan.levels, PairLevelLimit)));
    // A series run whole needs the sums of all its levels (at most WholeLevelOrders), bands
    // those of one band; a smaller series runs whole if this one does, and has no more levels
    // nor a wider chunk than this one.
    const bool whole = wholeLevelsFor(termCount, plan.levels);
    growTo(b.laneSums,
           static_cast<std::size_t>(std::min(plan.levels, WholeLevelOrders)) * 4 * Lanes + Lanes);
    const auto wholeStride = static_cast<std::size_t>(
        std::min(termCount + plan.levels, WholeLevelOrders) + 3 * SumLanes);
    if (b.wholeStride < wholeStride) {
        b.whole.assign(12 * wholeStride, 0.0);
        b.wholeStride = wholeStride;
    }
    b.bands = b.bands || (!whole && plan.levels > MaxBandLevels);
    const auto stride = static_cast<std::size_t>(FrontPad + orders + 8) / 8 * 8;
    if (b.stride < stride) {
        b.vectors.clear();
        b.stride = stride;
    }
    growTo(b.vectors, (b.bands ? 20 : 4) * b.stride);
    if (!whole)
        growTo(b.chunks, static_cast<std::size_t>(std::min(plan.levels, MaxBandLevels)) * 4 *
                             static_cast<std::size_t>(chunkWidthFor(termCount) + 2));
}

void legendreMomentsFromCoefficients(const double* aRe, const double* aIm, const double* bRe,
                                     const double* bIm, int termCount, int count, SimdPath path,
                                     MomentBuffers& buffers, double* moments) noexcept
{
    if (count <= 0)
        return;
    if (!simdPathAvailable(path))
        path = SimdPath::Baseline;
    // The way the levels run follows from termCount (what the buffers were reserved for); their
    // number from the orders that count.
    const Plan plan = planOf(termCount, count);
    const bool whole = wholeLevelsFor(termCount, plan.levels);
    std::fill(moments, moments + count, 0.0);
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
            {aRe, aIm, bRe, bIm, buffers.scale.data() + FrontPad, termCount,
             whole ? std::ptrdiff_t{1} : FrontPad, ordersFor(termCount, plan.levels), u, lanes});
    const double total = laneTotal(lanes);
    if (!(total > 0.0)) {
        moments[0] = 1.0;
        return;
    }
    // The series' last orders, whose terms fall below 1e-40 of the sum of all (the margin of
    // its term count), change no moment by a unit in the last place (by at most
    // 2 (termCount 1e-40)^(1/2) of chi_0): they are left out, and so are the moments past twice
    // the last order kept, which only they would give.
    int orders = termCount;
    const auto term = [&u](int n) {
        return u[0][n] * u[0][n] + u[1][n] * u[1][n] + u[2][n] * u[2][n] + u[3][n] * u[3][n];
    };
    while (orders > 1 && term(orders) < 1e-40 * total)
        --orders;
    for (double* v : u)
        std::fill(v + orders + 1, v + termCount + 1, 0.0);
    const int highest = highestMoment(orders, count);
    const int levelCount = plan.pairs ? (highest + 1) / 2 : highest;

    double* square = buffers.levelSquare.data();
    double* cross = buffers.levelCross.data();
    const int width = chunkWidthFor(orders);
    moments::ConstVectors below2 = constant(u), below1 = constant(u);
    double* sums = lanes + Lanes;
    const int bandLevels = whole ? std::max(levelCount, 1) : MaxBandLevels;
    const std::size_t wholeStride = buffers.wholeStride;
    const auto wholeAt = [&](std::size_t first) {
        double* base = buffers.whole.data() + first * wholeStride;
        return moments::Vectors{base, base + wholeStride, base + 2 * wholeStride,
                                base + 3 * wholeStride};
    };
    for (int first = 1, band = 0; first <= levelCount; first += bandLevels, ++band) {
        const int levels = std::min(bandLevels, levelCount - first + 1);
        const bool outputs = !whole && first + levels <= levelCount;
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
                                  orders,
                                  first,
                                  levels,
                                  width,
                                  plan.pairs,
                                  sums,
                                  buffers.chunks.data(),
                                  whole,
                                  {wholeAt(0), wholeAt(4), wholeAt(8)}};
        bandOn(path, sweep);
        for (int j = 0; j < levels; ++j) {
            const double* level = sums + static_cast<std::size_t>(j) * 4 * Lanes;
            const auto l = static_cast<std::size_t>(first) + static_cast<std::size_t>(j);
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
        solvePairs(square, cross, levelCount, highest, moments, buffers.row.data());
    } else {
        // chi_l = s_l (p_l, u), s_l = s_(l-1) (2l - 1) / (2l).
        long double s = 1.0L;
        for (int l = 1; l <= levelCount; ++l) {
            s *= (2.0L * l - 1.0L) / (2.0L * l);
            moments[l] = static_cast<double>(s) * cross[static_cast<std::size_t>(l)];
        }
    }
    for (int l = 1; l <= highest; ++l)
        moments[l] /= total;
    moments[0] = 1.0;
}

} // namespace orvane::mie
