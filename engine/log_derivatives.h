#pragma once

#include <array>
#include <cassert>
#include <cmath>
#include <cstddef>

#include "engine/riccati_bessel.h"
#include "engine/series_numbers.h"

namespace orvane::series {

// The logarithmic derivative A_n(z) = psi_n'(z) / psi_n(z) of the Riccati-Bessel function of
// the complex argument z = m~ x, m~ = m - ik, in batches of orders: the continued fraction
// below gives A at the top order of a batch, and the downward recurrence
//   P_i = (2i + 1)/z - 1/P_(i+1),   A_i = P_i - i/z
// (P_i = psi_(i-1)(z) / psi_i(z)) fills the rest; downward is the stable direction for
// absorbing spheres, where upward recurrence loses every digit. Each batch starts afresh from
// its own fraction, so the store has a fixed size however many orders the series needs.

// The continued fraction gives up when its index sigma reaches this value.
inline constexpr float SigmaLimit = 20000.0f;

// The batch length nstop = int((m + k) x) + 9, capped at the store size; compared in double so
// that no input can overflow an integer (int((m + k) x) < 391 exactly when (m + k) x < 391).
// 1.42, 0.002, 10 -> 23; 1.33, 0.001, 294 -> 400.
ORVANE_ALWAYS_INLINE int batchLengthFor(double m, double k, double x)
{
    const double mkx = (m + k) * x;
    return mkx < 391.0 ? static_cast<int>(mkx) + 9 : StoreSize;
}

// What the recurrences need of z: 1/z = (m + ik) / (x |m~|^2), with |m~|^2 kept as a single
// like every other value, and the square of the tolerance.
struct FractionElements
{
    double zInvRe = 0;
    double zInvIm = 0;
    double tolSq = 0;

    FractionElements(float m, float k, float x, float tolerance)
    {
        const double md = m;
        const double kd = k;
        const float modSq = static_cast<float>(md * md + kd * kd);
        const double xModSq = static_cast<double>(x) * modSq;
        zInvRe = m / xModSq;
        zInvIm = k / xModSq;
        tolSq = static_cast<double>(tolerance) * tolerance;
    }
};

// Lentz's continued fraction (Appl. Opt. 15, 668, 1976) for R = J_(nu-1)(z) / J_nu(z) at
// nu = top + 1/2, from the elements e(sigma) = 2 sigma / z, as a product of the ratios r of
// successive convergents:
//   p = e(top + 1/2), P = p;  q = e(top + 3/2), p = q - 1/p;
//   then r = p / q, P = P r, and while r is not within the tolerance of 1:
//   p = e(sigma) - 1/p, q = e(sigma) - 1/q for the next sigma.
// Both parts of r are tested: for m = k the real part of the first ratio is exactly 1 while
// the fraction is still far from its value.
struct ContinuedFraction
{
    enum class State
    {
        Running,
        Converged,
        Failed, // sigma reached SigmaLimit first
    };
    float sigma = 0;
    Complex p;
    Complex q;
    Complex product;
    State state = State::Running;

    ORVANE_ALWAYS_INLINE void start(int top, const FractionElements& e)
    {
        sigma = static_cast<float>(top) + 0.5f;
        p = Complex{static_cast<float>(2.0 * sigma * e.zInvRe),
                    static_cast<float>(2.0 * sigma * e.zInvIm)};
        product = p;
        sigma += 1.0f;
        q = Complex{static_cast<float>(2.0 * sigma * e.zInvRe),
                    static_cast<float>(2.0 * sigma * e.zInvIm)};
        const double inv = 1.0 / (sq(p.re) + sq(p.im));
        p = Complex{static_cast<float>(q.re - p.re * inv), static_cast<float>(q.im + p.im * inv)};
        state = State::Running;
    }

    // One more convergent: r = p / q, product = product r, then the test; when the fraction
    // goes on, p and q take the next element.
    ORVANE_ALWAYS_INLINE void step(const FractionElements& e)
    {
        const double qInv = 1.0 / (sq(q.re) + sq(q.im));
        const Complex r{
            static_cast<float>(
                (static_cast<double>(p.re) * q.re + static_cast<double>(p.im) * q.im) * qInv),
            static_cast<float>(
                (static_cast<double>(p.im) * q.re - static_cast<double>(p.re) * q.im) * qInv)};
        product = Complex{static_cast<float>(static_cast<double>(product.re) * r.re -
                                             static_cast<double>(product.im) * r.im),
                          static_cast<float>(static_cast<double>(product.re) * r.im +
                                             static_cast<double>(product.im) * r.re)};
        if (sq(r.re - 1.0) + sq(r.im) < e.tolSq) {
            state = State::Converged;
            return;
        }
        if (sigma >= SigmaLimit) {
            state = State::Failed;
            return;
        }
        sigma += 1.0f;
        const double eRe = 2.0 * sigma * e.zInvRe;
        const double eIm = 2.0 * sigma * e.zInvIm;
        const double pInv = 1.0 / (sq(p.re) + sq(p.im));
        const double qInvNext = 1.0 / (sq(q.re) + sq(q.im));
        p = Complex{static_cast<float>(eRe - p.re * pInv), static_cast<float>(eIm + p.im * pInv)};
        q = Complex{static_cast<float>(eRe - q.re * qInvNext),
                    static_cast<float>(eIm + q.im * qInvNext)};
    }
};

// One step of the downward recurrence: P_i from P = P_(i+1).
ORVANE_ALWAYS_INLINE Complex downward(Complex P, double i, const FractionElements& e)
{
    const double inv = 1.0 / (sq(P.re) + sq(P.im));
    return Complex{static_cast<float>((2.0 * i + 1.0) * e.zInvRe - P.re * inv),
                   static_cast<float>((2.0 * i + 1.0) * e.zInvIm + P.im * inv)};
}

// One batch of orders: slot j (element j - 1) holds A_(top - length + j). psi and chi hold the
// real-argument functions of the orders from top - length to top (element 0 is the order
// below the batch); each is a single, held widened to double because every formula reads it
// in double.
struct LogDerivativeBatch
{
    int top = 0;
    alignas(32) std::array<float, StoreSize> re{};
    alignas(32) std::array<float, StoreSize> im{};
    alignas(32) std::array<double, StoreSize + 1> psi{};
    alignas(32) std::array<double, StoreSize + 1> chi{};
};

// A_i = P - i/z into the given slot.
ORVANE_ALWAYS_INLINE void storeDerivative(LogDerivativeBatch& batch, int slot, Complex P, double i,
                                          const FractionElements& e)
{
    batch.re[static_cast<std::size_t>(slot)] = static_cast<float>(P.re - i * e.zInvRe);
    batch.im[static_cast<std::size_t>(slot)] = static_cast<float>(P.im - i * e.zInvIm);
}

// The real-argument functions of the current order into the batch whose element 0 is order
// base.
ORVANE_ALWAYS_INLINE void storeFunctions(LogDerivativeBatch& batch, int base,
                                         const RealArgumentFunctions& functions)
{
    const auto element = static_cast<std::size_t>(functions.order - base);
    batch.psi[element] = functions.psi;
    batch.chi[element] = functions.chi;
}

// Fills the batch with the given top order, and with ahead the batch above it: each has its
// own continued fraction and downward pass, and the two recurrences run side by side, with the
// real-argument functions of the orders of both carried up beside them (functions holds the
// order below the batch on entry and the top order filled on return). Returns false when the
// fraction of the first batch did not converge; the outcome of the second is left in
// aheadFailed.
ORVANE_ALWAYS_INLINE bool fillBatches(int length, int top, LogDerivativeBatch& batch,
                                      LogDerivativeBatch* ahead, bool& aheadFailed,
                                      RealArgumentFunctions& functions, const FractionElements& e)
{
    using State = ContinuedFraction::State;
    const int base = top - length; // the order below the batch
    assert(functions.order == base);
    ContinuedFraction a;
    ContinuedFraction b;
    a.start(top, e);
    if (ahead != nullptr)
        b.start(top + length, e);
    else
        b.state = State::Failed;
    while (a.state == State::Running || b.state == State::Running) {
        if (a.state == State::Running)
            a.step(e);
        if (b.state == State::Running)
            b.step(e);
    }
    batch.top = top;
    aheadFailed = b.state != State::Converged;
    if (ahead != nullptr)
        ahead->top = top + length;
    if (a.state != State::Converged)
        return false;

    // The downward passes, top order first, and beside them the upward recurrence of the
    // real-argument functions of the same orders.
    const auto advance = [&] {
        functions.step();
        if (functions.order <= top)
            storeFunctions(batch, base, functions);
        if (ahead != nullptr && functions.order >= top)
            storeFunctions(*ahead, top, functions);
    };
    const int functionsTop = ahead != nullptr ? top + length : top;
    storeFunctions(batch, base, functions);
    Complex pa = a.product;
    storeDerivative(batch, length - 1, pa, top, e);
    if (ahead != nullptr && !aheadFailed) {
        Complex pb = b.product;
        storeDerivative(*ahead, length - 1, pb, top + length, e);
        for (int s = 1; s < length; ++s) {
            const double ia = top - s;
            const double ib = top + length - s;
            pa = downward(pa, ia, e);
            pb = downward(pb, ib, e);
            storeDerivative(batch, length - 1 - s, pa, ia, e);
            storeDerivative(*ahead, length - 1 - s, pb, ib, e);
            // Two orders of the functions take less time than one step of the passes.
            advance();
            advance();
        }
    } else {
        for (int s = 1; s < length; ++s) {
            const double ia = top - s;
            pa = downward(pa, ia, e);
            storeDerivative(batch, length - 1 - s, pa, ia, e);
            advance();
        }
    }
    while (functions.order < functionsTop)
        advance();
    return true;
}

// Whether a series of size parameter x is expected to run past the given order: it ends near
// x + 4.05 x^(1/3) + 2, the count of terms Wiscombe found enough (Appl. Opt. 19, 1505, 1980),
// a little above the order at which the termination test passes. It only decides whether the
// batch above the one being filled is filled with it; no result depends on it.
ORVANE_ALWAYS_INLINE bool expectsOrdersAbove(double x, int order)
{
    return x + 4.05 * std::cbrt(x) + 2.0 > order;
}

// The store of log derivatives: the batch in use (its top is storeTop, 0 before the first
// batch) and, when the series is expected to run past it, the batch above, filled with it and
// taken when the series gets there. Keeps storeTop after each batch as a diagnostic.
struct LogDerivativeStore
{
    std::array<LogDerivativeBatch, 2> batches{};
    int current = 0;
    bool aheadReady = false;  // the other element holds the batch above storeTop
    bool aheadFailed = false; // and its continued fraction did not converge
    int batchCount = 0;
    std::array<int, MaxOrders / 9 + 2> batchTops{};

    const LogDerivativeBatch& batch() const { return batches[static_cast<std::size_t>(current)]; }

    // Empty: storeTop 0, nothing filled ahead.
    ORVANE_ALWAYS_INLINE void clear()
    {
        current = 0;
        batches[0].top = 0;
        aheadReady = false;
        batchCount = 0;
    }

    // The batch above storeTop: the one filled ahead, or a fresh fill (with the batch above
    // it when the series of size parameter x is expected to get there). false when its
    // continued fraction did not converge.
    ORVANE_ALWAYS_INLINE bool next(int length, double x, RealArgumentFunctions& functions,
                                   const FractionElements& e)
    {
        LogDerivativeBatch& store = batches[static_cast<std::size_t>(current)];
        LogDerivativeBatch& other = batches[static_cast<std::size_t>(1 - current)];
        const int top = store.top + length;
        batchTops[static_cast<std::size_t>(batchCount++)] = top;
        if (aheadReady) {
            assert(other.top == top);
            aheadReady = false;
            current = 1 - current;
            return !aheadFailed;
        }
        const bool withAhead = expectsOrdersAbove(x, top);
        const bool filled = fillBatches(length, top, store, withAhead ? &other : nullptr,
                                        aheadFailed, functions, e);
        aheadReady = withAhead;
        return filled;
    }
};

} // namespace orvane::series
