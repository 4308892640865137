#pragma once

// The Legendre moments of one sphere's phase function, straight from its Mie coefficients.
//
// With A_n = (2n + 1)(a_n + b_n) and B_n = (2n + 1)(a_n - b_n), S2 + S1 = sum A_n d^n_11(mu) and
// S2 - S1 = sum B_n d^n_1,-1(mu) in Wigner's d functions, so that
//   S11 = (|S2 + S1|^2 + |S2 - S1|^2) / 4.
// Multiplying a sum of d^n_1,+-1 by mu is a tridiagonal map T_+-1 of its coefficients (the
// three-term recurrence of the d functions), and the d^n_1,+-1 are orthogonal with
// integral d^n d^n dmu = 2 / (2n + 1). In the coefficients u_n = sqrt(2 / (2n + 1)) f_n that
// product is the plain dot product and T is symmetric, with diagonal +-1 / (n (n + 1)) and
// off-diagonal c_n = n (n + 2) / ((n + 1) sqrt((2n + 1)(2n + 3))) between n and n + 1. As
// d^n_1,-1(mu) = (-1)^(n+1) d^n_11(-mu), T_-1 = -J T_+1 J with J = diag((-1)^n): the four real
// vectors (Re and Im of A, and of (-1)^n B) all take T = T_+1, the second pair's moments with
// the sign (-1)^l. So (1/2) integral S11 P_l dmu is (u, P_l(T) u) summed over the vectors:
// O(termCount) work per moment, and the moments past 2 termCount, where S11 (a polynomial of
// degree 2 termCount in mu) has none, are zeros without being summed. The series' last orders,
// below 1e-40 of the sum of all terms (its margin), are left out, which moves no moment by a
// unit in the last place of chi_0.
//
// G_l = P_l(T) u follows Legendre's recurrence. As T is symmetric, (G_l, G_l) and
// (G_l, G_(l-1)) are (u, P_l P_m(T) u) for m = l, l - 1, and P_l P_m = sum_j A(l, m, j) P_j
// (J. C. Adams, Proc. R. Soc. London 27, 1878: every A positive, sum_j A(l, m, j) = 1), so the
// levels G_1 .. G_K give every moment up to 2K, each from the ones below it by one row of a
// triangular solve: two moments per level. The levels are kept scaled, p_l = G_l / s_l with
// s_l = (2l)! / (4^l l!^2), so that p_(l+1) = 2T p_l - r_l p_(l-1), r_l = 4l^2 / (4l^2 - 1).
// Past 128 levels (256 moments) each level gives one moment, (u, G_l), without the solve,
// whose rounding grows faster there than the recurrence's own. The rounding grows with the
// order of the moment: about 1e-15 of chi_0 up to 32 moments and up to 3e-16 l past them
// (1.5e-13 at l = 600), about what the recurrence alone gives.
//
// A level reads the one below it at the neighbouring orders only, so a band of up to 32
// levels runs in one sweep over the orders in chunks, each level one order behind the level
// below, with the chunks of every level of the band in cache together; only the last two
// levels of a band (for the next band) are stored in full. A smaller series runs its levels one
// after another over their whole length instead. Each instruction set has its own copy of the
// sweeps (moments_kernel.h), all with the same bits.

#include <array>
#include <cstddef>
#include <vector>

#include "orvane/mie/mie.h"

namespace orvane::mie {

namespace moments {

// The sums of the sweep are kept in this many lanes, each lane the orders of one residue, so
// that every vector width adds the same terms in the same order.
inline constexpr int SumLanes = 8;
// Front padding of the full arrays, in orders below order 0 (room for a chunk that starts
// below order 1, whose orders there read and give zeros).
inline constexpr std::ptrdiff_t FrontPad = 72;
// The widest chunk of orders and the most levels in one band.
inline constexpr int MaxChunk = 64;
inline constexpr int MaxBandLevels = 32;

// Four real vectors, each a pointer to its order 0 (valid from -FrontPad).
using Vectors = std::array<double*, 4>;
using ConstVectors = std::array<const double*, 4>;

// One band of levels first .. first + count - 1 of the scaled recurrence, swept in chunks of
// width orders (a multiple of SumLanes, at most MaxChunk).
struct Band
{
    ConstVectors below2; // level first - 2 in full (any finite values when first is 1)
    ConstVectors below1; // level first - 1 in full
    ConstVectors level0; // u, for the direct products
    Vectors out2;        // levels first + count - 2 and first + count - 1 in full, when
    Vectors out1;        //   outputs is set (count >= 2); zero-filled by the caller
    bool outputs;
    const double* diagonal;    // 2 / (n (n + 1)) at order n, 0 at n <= 0
    const double* offDiagonal; // 2 c_n at order n, 0 at n <= 0
    const double* negR;        // -r_(l-1) at index l, the step that forms level l
    int termCount;
    int first, count, width;
    // Pairs: lane sums of (p_l, p_l) over vectors 0, 1 and 2, 3 and of (p_l, p_(l-1)) over the
    // same; otherwise of (p_l, u) in the last two. Four times SumLanes per level, added to.
    bool pairs;
    double* sums;
    double* chunks; // count * 4 * (width + 2) scratch
    // Or every level over its whole length in turn (first is 1): three full levels, from
    // order 0, which must be 0, up to termCount + count + 2 SumLanes.
    bool wholeLevels;
    std::array<Vectors, 3> whole;
};

// The four vectors u (orders 1 .. termCount, zero from order 1 - front to 0 and from
// termCount + 1 up to end) from the coefficients at index n, and the lane sums of (u, u) added
// to sums (SumLanes entries).
struct Start
{
    const double* aRe;
    const double* aIm;
    const double* bRe;
    const double* bIm;
    const double* scale; // sqrt(2 (2n + 1)) at order n
    int termCount;
    std::ptrdiff_t front, end;
    Vectors u;
    double* sums;
};

void startBaseline(const Start& s) noexcept;
void startAvx2(const Start& s) noexcept;
void startAvx512(const Start& s) noexcept;
void bandBaseline(const Band& b) noexcept;
void bandAvx2(const Band& b) noexcept;
void bandAvx512(const Band& b) noexcept;

} // namespace moments

// The scratch arrays of the moments; they grow to the largest sphere and count seen.
struct MomentBuffers
{
    // diagonal, offDiagonal and scale (see moments::Band, Start), from order -FrontPad up to
    // coefficientOrders.
    std::ptrdiff_t coefficientOrders = 0;
    std::vector<double> diagonal, offDiagonal, scale, negR;
    // u and, once bands were needed, four full levels (two bands' worth of inputs and
    // outputs), each four vectors of stride orders; the three levels of the smaller series
    // (see moments::Band), from order 0; the band chunks and lane sums; the sums of every
    // level; one row of the solve.
    std::size_t stride = 0, wholeStride = 0;
    bool bands = false;
    std::vector<double> vectors, whole, chunks, laneSums, levelSquare, levelCross, row;
};

// Makes room for termCount orders and count moments; throws std::bad_alloc when memory runs out.
void reserveMoments(int termCount, int count, MomentBuffers& buffers);

// chi_0 .. chi_(count-1) of S11 normalised to chi_0 = 1, from a_n and b_n at index n (1 ..
// termCount, Bohren and Huffman's convention) into moments (count entries), on the given
// instruction-set path (every path gives the same bits). A sphere that scatters nothing (all
// coefficients 0) has no phase function: its moments are 1, 0, 0, ... The buffers must have
// room (reserveMoments).
void legendreMomentsFromCoefficients(const double* aRe, const double* aIm, const double* bRe,
                                     const double* bIm, int termCount, int count, SimdPath path,
                                     MomentBuffers& buffers, double* moments) noexcept;

} // namespace orvane::mie
