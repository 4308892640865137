#pragma once

// The plain records the angular sums read and write, shared by the instruction-set paths.

#include <cstddef>

namespace orvane::mie::angular {

// The four sums of one cosine mu from which S1 and S2 at mu and at -mu follow exactly,
// by pi_n(-mu) = (-1)^(n-1) pi_n(mu) and tau_n(-mu) = (-1)^n tau_n(mu):
//   S1(mu) = U1 + W1, S1(-mu) = U1 - W1, S2(mu) = U2 + W2, S2(-mu) = U2 - W2,
// where U1 adds c_n a_n pi_n over odd n and c_n b_n tau_n over even n, W1 the other two, U2
// adds c_n b_n pi_n over odd n and c_n a_n tau_n over even n, W2 the other two, with
// c_n = (2n + 1) / (n (n + 1)). Every array has one entry per cosine.
struct MirrorSums
{
    double* u1Re;
    double* u1Im;
    double* w1Re;
    double* w1Im;
    double* u2Re;
    double* u2Im;
    double* w2Re;
    double* w2Im;
};

// The coefficients c_n a_n and c_n b_n of the orders n = 1 .. termCount, at index n - 1, and
// the ratios (n + 1) / n of the recurrence of pi_n (see orderRatios), at index n - 1 too.
struct WeightedCoefficients
{
    const double* aRe;
    const double* aIm;
    const double* bRe;
    const double* bIm;
    const double* ratio;
    int termCount;
};

// Writes (n + 1) / n, rounded once, at ratios[n - 1] for n = first .. last: the recurrences of
// pi_n read it from there rather than divide again for every vector of cosines.
inline void orderRatios(double* ratios, int first, int last) noexcept
{
    for (int n = first; n <= last; ++n) {
        const double fn = n;
        ratios[n - 1] = (fn + 1.0) / fn;
    }
}

// The cosines are padded to a multiple of this count.
inline constexpr int BlockSize = 16;

// A table of pi_n and tau_n at count cosines (count a multiple of BlockSize): pi_n at
// pi[n * stride + j] for n = 0 .. orders + 1 (pi_0 = 0, pi_1 = 1) and tau_n at tau[n * stride + j]
// for n = 1 .. orders. Many spheres with one list of angles share it.
struct AngularTable
{
    double* pi;
    double* tau;
    int stride;
    int count;
};

// S1 and S2 in Bohren and Huffman's convention at every angle, split into real and imaginary
// parts.
struct SplitAmplitudes
{
    double* s1Re;
    double* s1Im;
    double* s2Re;
    double* s2Im;
};

// The per-angle results of count angles, from S1 and S2 in Bohren and Huffman's convention
// (split into real and imaginary parts): each output pointer is null when not asked for.
//   s1, s2        interleaved real and imaginary parts of the conjugates (the caller's m - ik)
//   s11 .. s34    the Mueller elements, each times zero (1, or 0 for no scattering at all)
//   polarization  -S12 / S11 (0 where S11 is 0), phase  S11 times phaseScale
struct AngleOutputs
{
    const double* s1Re;
    const double* s1Im;
    const double* s2Re;
    const double* s2Im;
    std::size_t count;
    double zero;
    double phaseScale;
    double* s1;
    double* s2;
    double* s11;
    double* s12;
    double* s33;
    double* s34;
    double* polarization;
    double* phase;
};

// The entry points of one instruction set; count is a multiple of BlockSize.
struct PathFunctions
{
    // The sums at count cosines mu.
    void (*sums)(bool mirror, const WeightedCoefficients& c, const double* mu, int count,
                 const MirrorSums& s) noexcept;
    // Rows first .. last of a table at the cosines mu (see TableRows).
    void (*rows)(const double* mu, const AngularTable& t, int first, int last) noexcept;
    // The same sums as sums() from a table with at least c.termCount orders, to the same bits.
    void (*tableSums)(bool mirror, const WeightedCoefficients& c, const AngularTable& t,
                      const MirrorSums& s) noexcept;
    // Whether each of count values lies in [lowest, highest] (a NaN does not), in one pass
    // without a branch per value.
    bool (*allWithin)(const double* values, std::size_t count, double lowest,
                      double highest) noexcept;
    // The cosines of count angles in degrees, each in [0, 180] (see CosineKernel); true
    // when the second half came out as the negatives of the first in reverse order.
    bool (*cosines)(const double* degrees, double* cosines, std::size_t count) noexcept;
    // The signs of the W sums of count cosines mu, and the first distinct cosines at which the
    // sums run: with mirror, copysign(1, mu) (-1 exactly where the sign bit is set, -0
    // included) and |mu|; without it 1 and mu.
    void (*fold)(const double* mu, std::size_t count, std::size_t distinct, bool mirror,
                 double* sign, double* folded) noexcept;
    // S1 and S2 of the angles at .. at + count - 1 from the sums at from .. from + count - 1
    // (or the other way round when reversed): U + sign W, with the sign of each angle.
    void (*expand)(const MirrorSums& s, std::size_t from, const double* sign,
                   const SplitAmplitudes& out, std::size_t at, std::size_t count,
                   bool reversed) noexcept;
    // The per-angle results (see AngleOutputs).
    void (*outputs)(const AngleOutputs& o) noexcept;
};

// The entry points of the baseline, and of the sets when this build has them (the baseline's
// otherwise).
const PathFunctions& baselineFunctions() noexcept;
const PathFunctions& avx2Functions() noexcept;
const PathFunctions& avx512Functions() noexcept;

} // namespace orvane::mie::angular
