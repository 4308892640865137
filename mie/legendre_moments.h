#pragma once

// The Legendre moments of one sphere's phase function, straight from its Mie coefficients.
//
// With A_n = (2n + 1)(a_n + b_n) and B_n = (2n + 1)(a_n - b_n), S2 + S1 = sum A_n d^n_11(mu) and
// S2 - S1 = sum B_n d^n_1,-1(mu) in Wigner's d functions, so that
//   S11 = (|S2 + S1|^2 + |S2 - S1|^2) / 4.
// Multiplying a sum of d^n_1,+-1 by mu is a tridiagonal map of its coefficients (the three-term
// recurrence of the d functions), so P_l(mu) F is formed with Legendre's recurrence applied to
// the coefficient vectors, and (1/2) integral of S11 P_l dmu follows from the orthogonality
// integral of d^n_1,+-1 d^n_1,+-1 dmu = 2 / (2n + 1). That is O(termCount) work per moment, and
// exact: the moments past 2 termCount, where S11 (a polynomial of degree 2 termCount in mu) has
// none, come out as zeros without being summed.

#include <vector>

namespace orvane::mie {

// The scratch arrays of the moments; they grow to the largest sphere and count seen.
struct MomentBuffers
{
    // alpha_n, beta_n and gamma_n of mu d^n_11 = alpha_n d^(n+1) + beta_n d^n + gamma_n d^(n-1)
    // and the orthogonality weight 2 / (2n + 1), at index n, up to coefficientOrders.
    int coefficientOrders = 0;
    std::vector<double> alpha, beta, gamma, weight;
    // The coefficient vectors of the four real parts and their three latest Legendre terms.
    std::vector<double> f, previous, current, next;
};

// Makes room for termCount orders and count moments; throws std::bad_alloc when memory runs out.
void reserveMoments(int termCount, int count, MomentBuffers& buffers);

// chi_0 .. chi_(count-1) of S11 normalised to chi_0 = 1, from a_n and b_n at index n (1 ..
// termCount, Bohren and Huffman's convention) into moments (count entries). A sphere that
// scatters nothing (all coefficients 0) has no phase function: its moments are 1, 0, 0, ...
// The buffers must have room (reserveMoments).
void legendreMomentsFromCoefficients(const double* aRe, const double* aIm, const double* bRe,
                                     const double* bIm, int termCount, int count,
                                     MomentBuffers& buffers, double* moments) noexcept;

} // namespace orvane::mie
