#include "engine/mie_series.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ORVANE_HAVE_AVX2_PATH 1
#else
#define ORVANE_HAVE_AVX2_PATH 0
#endif
#if defined(__GNUC__) || defined(__clang__)
#define ORVANE_ALWAYS_INLINE [[gnu::always_inline]] inline
#else
#define ORVANE_ALWAYS_INLINE inline
#endif

// The series is one function body built twice, for the baseline instruction set and for AVX2,
// and chosen per call. Each statement is one formula evaluated in double and rounded to single
// on assignment; the project builds without floating-point contraction, and the AVX2 build
// enables no FMA, so both builds perform the same operations in the same order and give the
// same bits. Only independent work runs side by side: the orders of a run when their Mie
// coefficients and what they add to the sums are formed, the angles of the angular sums, and
// the recurrences of two batches of logarithmic derivatives with the upward recurrence of the
// real-argument functions beside them.

namespace orvane {

bool simdPathAvailable(SimdPath path)
{
    switch (path) {
    case SimdPath::Baseline:
        return true;
    case SimdPath::Avx2:
#if ORVANE_HAVE_AVX2_PATH
        return __builtin_cpu_supports("avx2");
#else
        return false;
#endif
    }
    return false;
}

SimdPath bestSimdPath()
{
    static const SimdPath best =
        simdPathAvailable(SimdPath::Avx2) ? SimdPath::Avx2 : SimdPath::Baseline;
    return best;
}

namespace series {
namespace {

// The continued fraction gives up when its index sigma reaches this value.
constexpr float SigmaLimit = 20000.0f;

ORVANE_ALWAYS_INLINE double sq(double v) { return v * v; }

struct Complex
{
    float re = 0;
    float im = 0;
};

// What the log-derivative recurrences need of z = m~ x: 1/z = (m + ik) / (x |m~|^2), and the
// square of the tolerance.
struct FractionElements
{
    double zInvRe = 0;
    double zInvIm = 0;
    double tolSq = 0;
};

// Lentz's continued fraction (Appl. Opt. 15, 668, 1976) for R = J_(nu-1)(z) / J_nu(z) at
// nu = top + 1/2, from the elements e(sigma) = 2 sigma / z, as a product of the ratios r of
// successive convergents; it has converged when r is within the tolerance of 1. Both parts of
// r are tested: for m = k the real part of the first ratio is exactly 1 while the fraction is
// still far from its value.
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

// The downward recurrence P_i = (2i + 1)/z - 1/P_(i+1) and A_i = P_i - i/z.
ORVANE_ALWAYS_INLINE Complex downward(Complex P, double i, const FractionElements& e)
{
    const double inv = 1.0 / (sq(P.re) + sq(P.im));
    return Complex{static_cast<float>((2.0 * i + 1.0) * e.zInvRe - P.re * inv),
                   static_cast<float>((2.0 * i + 1.0) * e.zInvIm + P.im * inv)};
}

ORVANE_ALWAYS_INLINE void storeDerivative(LogDerivativeBatch& batch, int slot, Complex P, double i,
                                          const FractionElements& e)
{
    batch.re[static_cast<std::size_t>(slot)] = static_cast<float>(P.re - i * e.zInvRe);
    batch.im[static_cast<std::size_t>(slot)] = static_cast<float>(P.im - i * e.zInvIm);
}

// psi_n = x j_n(x) and chi_n = -x y_n(x) by upward recurrence, from orders -1 and 0:
// psi_(-1) = cos x, psi_0 = sin x, chi_(-1) = -sin x, chi_0 = cos x, and order 1 given in one
// step each (psi_1 = sin x / x - cos x: just above x = 0.01 it is the difference of two nearly
// equal terms). Holds orders order - 1 and order.
struct RealArgumentFunctions
{
    int order = 0;
    float psiPrev = 0;
    float psi = 0;
    float chiPrev = 0;
    float chi = 0;
    float psi1 = 0;
    float chi1 = 0;
    float xInv = 0;

    RealArgumentFunctions(double x, float xInverse)
    {
        const double sinX = std::sin(x);
        const double cosX = std::cos(x);
        psiPrev = static_cast<float>(cosX);
        psi = static_cast<float>(sinX);
        chiPrev = static_cast<float>(-sinX);
        chi = static_cast<float>(cosX);
        psi1 = static_cast<float>(sinX / x - cosX);
        chi1 = static_cast<float>(cosX / x + sinX);
        xInv = xInverse;
    }

    // To the next order: f_n = ((2n - 1)/x) f_(n-1) - f_(n-2).
    ORVANE_ALWAYS_INLINE void step()
    {
        const int n = order + 1;
        float psiNext;
        float chiNext;
        if (n == 1) {
            psiNext = psi1;
            chiNext = chi1;
        } else {
            const double ratio = (2.0 * n - 1.0) * xInv;
            psiNext = static_cast<float>(ratio * psi - psiPrev);
            chiNext = static_cast<float>(ratio * chi - chiPrev);
        }
        psiPrev = psi;
        psi = psiNext;
        chiPrev = chi;
        chi = chiNext;
        order = n;
    }

    // Stores the current order into the batch whose real-argument functions start at order
    // base.
    ORVANE_ALWAYS_INLINE void store(LogDerivativeBatch& batch, int base) const
    {
        const auto element = static_cast<std::size_t>(order - base);
        batch.psi[element] = psi;
        batch.chi[element] = chi;
    }
};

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
            functions.store(batch, base);
        if (ahead != nullptr && functions.order >= top)
            functions.store(*ahead, top);
    };
    const int functionsTop = ahead != nullptr ? top + length : top;
    functions.store(batch, base);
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

// c_n = (v psi_n - psi_(n-1)) / (v xi_n - xi_(n-1)) with xi = psi + i chi, for v = t (a_n)
// and v = u (b_n), formed as the numerator times the conjugate denominator over the
// denominator's |.|^2 and rounded to singles.
ORVANE_ALWAYS_INLINE void mieRatio(float vRe, float vIm, double psi, double psiP, double chi,
                                   double chiP, double& cRe, double& cIm)
{
    const double numRe = vRe * psi - psiP;
    const double numIm = vIm * psi;
    const double denRe = vRe * psi - vIm * chi - psiP;
    const double denIm = vIm * psi + vRe * chi - chiP;
    const double inv = 1.0 / (denRe * denRe + denIm * denIm);
    cRe = static_cast<float>((numRe * denRe + numIm * denIm) * inv);
    cIm = static_cast<float>((numIm * denRe - numRe * denIm) * inv);
}

// a_n and b_n of count consecutive orders from first, from A_n and the real-argument
// functions of orders n and n-1 (psiAt and chiAt start at order first - 1). The orders are
// independent, so the compiler forms several at once without changing any order's operations.
ORVANE_ALWAYS_INLINE void
formCoefficients(int count, int first, float xInv, float mInvRe, float mInvIm, double md, double kd,
                 const float* __restrict storeRe, const float* __restrict storeIm,
                 const double* __restrict psiAt, const double* __restrict chiAt,
                 double* __restrict aReOut, double* __restrict aImOut, double* __restrict bReOut,
                 double* __restrict bImOut)
{
    for (int i = 0; i < count; ++i) {
        const double nOverX = static_cast<double>(first + i) * xInv;
        const double aRe = storeRe[i];
        const double aIm = storeIm[i];
        // t = A_n / m~ + n/x,  u = m~ A_n + n/x.
        const float tRe = static_cast<float>(aRe * mInvRe - aIm * mInvIm + nOverX);
        const float tIm = static_cast<float>(aRe * mInvIm + aIm * mInvRe);
        const float uRe = static_cast<float>(md * aRe + kd * aIm + nOverX);
        const float uIm = static_cast<float>(md * aIm - kd * aRe);
        const double psi = psiAt[i + 1];
        const double psiP = psiAt[i];
        const double chi = chiAt[i + 1];
        const double chiP = chiAt[i];
        mieRatio(tRe, tIm, psi, psiP, chi, chiP, aReOut[i], aImOut[i]);
        mieRatio(uRe, uIm, psi, psiP, chi, chiP, bReOut[i], bImOut[i]);
    }
}

// The running sums of the series over the orders added so far, with the termination test.
// absSum is accumulated on its own, not formed as extSum - scaSum at the end.
struct SeriesSums
{
    enum class Step
    {
        Continue, // every order of the run added, the series goes on
        Ended,    // the termination test passed
        Failed,   // a sum is not finite, or the orders reached MaxOrders
    };

    float ext = 0.0f;
    float sca = 0.0f;
    float abs = 0.0f;
    Complex back;
    float backSq = 0.0f;     // |back|^2 after the last order added
    float backSqPrev = 0.0f; // and after the one before

    // Adds the count orders from first, whose a_n and b_n are given, until the series ends:
    // after order n >= 3 when both |a_n|^2 + |b_n|^2 and the relative change of |back|^2 are
    // below the tolerance. used is the number of orders added, lastOrder the last of them.
    ORVANE_ALWAYS_INLINE Step addRun(int count, int first, float tolerance,
                                     const double* __restrict anRe, const double* __restrict anIm,
                                     const double* __restrict bnRe, const double* __restrict bnIm,
                                     int& used, int& lastOrder)
    {
        // What each order adds, formed first: the orders are independent here, so the
        // compiler forms several at once.
        alignas(32) double addExt[RunLength];
        alignas(32) double addSca[RunLength];
        alignas(32) double addAbs[RunLength];
        alignas(32) double addBackRe[RunLength];
        alignas(32) double addBackIm[RunLength];
        alignas(32) double terms[RunLength];
        assert(count >= 1 && count <= RunLength);
        for (int j = 0; j < count; ++j) {
            const double w = 2.0 * (first + j) + 1.0;
            // The sign s of the backscatter sum is +1 for order 1 and flips with every order
            // after it: +1 for odd orders, -1 for even ones, so s w is exactly w or -w.
            const double signedW = ((first + j) & 1) != 0 ? w : -w;
            const double aRe = anRe[j];
            const double aIm = anIm[j];
            const double bRe = bnRe[j];
            const double bIm = bnIm[j];
            const double reSum = aRe + bRe;
            const double term = sq(aRe) + sq(aIm) + (sq(bRe) + sq(bIm));
            terms[j] = term;
            addExt[j] = w * reSum;
            addSca[j] = w * term;
            addAbs[j] = w * (reSum - term);
            addBackRe[j] = signedW * (aRe - bRe);
            addBackIm[j] = signedW * (aIm - bIm);
        }

        float extSum = ext;
        float scaSum = sca;
        float absSum = abs;
        float backRe = back.re;
        float backIm = back.im;
        float sq1 = backSq;
        float sq0 = backSqPrev;
        Step result = Step::Continue;
        int i = 0;
        for (; i < count; ++i) {
            const int n = first + i;
            const double term = terms[i];
            extSum = static_cast<float>(extSum + addExt[i]);
            scaSum = static_cast<float>(scaSum + addSca[i]);
            absSum = static_cast<float>(absSum + addAbs[i]);
            backRe = static_cast<float>(backRe + addBackRe[i]);
            backIm = static_cast<float>(backIm + addBackIm[i]);
            sq0 = sq1;
            sq1 = static_cast<float>(sq(backRe) + sq(backIm));

            // Once a sum has overflowed or is not a number it stays so: the series cannot end.
            if (!std::isfinite(extSum) || !std::isfinite(scaSum) || !std::isfinite(absSum) ||
                !std::isfinite(sq1)) {
                result = Step::Failed;
                break;
            }
            if (n >= 3 && term < tolerance) {
                // A backscatter sum that is exactly 0 has no relative change: it counts as
                // settled when it was 0 after the previous order too (a sphere that scatters
                // nothing backwards, such as m = 1, k = 0), and as still moving otherwise.
                bool settled;
                if (sq1 != 0.0f)
                    settled = std::fabs((static_cast<double>(sq1) - sq0) / sq1) < tolerance;
                else
                    settled = sq0 == 0.0f;
                if (settled) {
                    result = Step::Ended;
                    break;
                }
            }
        }
        // A series that has not ended by the last order allowed fails there.
        if (result == Step::Continue && first + count - 1 == MaxOrders) {
            result = Step::Failed;
            i = count - 1;
        }
        used = result == Step::Continue ? count : i + 1;
        lastOrder = first + used - 1;
        ext = extSum;
        sca = scaSum;
        abs = absSum;
        back = Complex{backRe, backIm};
        backSq = sq1;
        backSqPrev = sq0;
        return result;
    }
};

using AddRun = SeriesSums::Step (*)(SeriesSums&, int, int, float, const Workspace::OrderRun&, int&,
                                    int&);

// The sums are added in functions of their own, so that the chains from order to order keep
// their values in registers.
[[gnu::noinline]] SeriesSums::Step addRunBaseline(SeriesSums& sums, int count, int first,
                                                  float tolerance, const Workspace::OrderRun& run,
                                                  int& used, int& lastOrder)
{
    return sums.addRun(count, first, tolerance, run.aRe.data(), run.aIm.data(), run.bRe.data(),
                       run.bIm.data(), used, lastOrder);
}

#if ORVANE_HAVE_AVX2_PATH
[[gnu::target("avx2"), gnu::noinline]] SeriesSums::Step addRunAvx2(SeriesSums& sums, int count,
                                                                   int first, float tolerance,
                                                                   const Workspace::OrderRun& run,
                                                                   int& used, int& lastOrder)
{
    return sums.addRun(count, first, tolerance, run.aRe.data(), run.aIm.data(), run.bRe.data(),
                       run.bIm.data(), used, lastOrder);
}
#endif

// The per-angle work of one order n >= 2, over contiguous arrays with no branch, in two
// passes: the first advances pi and tau (piOlder and tauOlder hold order n-2 on entry and
// order n on return), the second adds the order to S1 and S2. The iterations of each pass are
// independent, so the compiler runs them over several angles at once without changing any
// angle's operations; two short passes keep more angles in flight than one long chain from
// the cosine to the sums would. Every value is a single held in a double.
ORVANE_ALWAYS_INLINE void
advanceAndAddLoop(int count, const OrderTerms& terms, const double* __restrict mu,
                  const double* __restrict oneMinusMuSq, double* __restrict piOlder,
                  const double* __restrict piOld, double* __restrict tauOlder,
                  double* __restrict s1Re, double* __restrict s1Im, double* __restrict s2Re,
                  double* __restrict s2Im)
{
    const double c1 = terms.c1;
    const double c2 = terms.c2;
    const double w = terms.w;
    for (int j = 0; j < count; ++j) {
        const double piPrev = piOld[j];
        const double piPrev2 = piOlder[j];
        const double piN = static_cast<float>(c1 * (mu[j] * piPrev) - c2 * piPrev2);
        tauOlder[j] = static_cast<float>((piN - piPrev2) * mu[j] - (w * oneMinusMuSq[j]) * piPrev +
                                         tauOlder[j]);
        piOlder[j] = piN;
    }
    const double faRe = terms.faRe;
    const double faIm = terms.faIm;
    const double fbRe = terms.fbRe;
    const double fbIm = terms.fbIm;
    for (int j = 0; j < count; ++j) {
        const double p = piOlder[j];
        const double t = tauOlder[j];
        s1Re[j] = static_cast<float>(s1Re[j] + (faRe * p + fbRe * t));
        s1Im[j] = static_cast<float>(s1Im[j] + (faIm * p + fbIm * t));
        s2Re[j] = static_cast<float>(s2Re[j] + (faRe * t + fbRe * p));
        s2Im[j] = static_cast<float>(s2Im[j] + (faIm * t + fbIm * p));
    }
}

using AdvanceAndAdd = void (*)(int, const OrderTerms&, const double*, const double*, double*,
                               const double*, double*, double*, double*, double*, double*);

[[gnu::noinline]] void advanceAndAddBaseline(int count, const OrderTerms& terms, const double* mu,
                                             const double* oneMinusMuSq, double* piOlder,
                                             const double* piOld, double* tauOlder, double* s1Re,
                                             double* s1Im, double* s2Re, double* s2Im)
{
    advanceAndAddLoop(count, terms, mu, oneMinusMuSq, piOlder, piOld, tauOlder, s1Re, s1Im, s2Re,
                      s2Im);
}

#if ORVANE_HAVE_AVX2_PATH
[[gnu::target("avx2"), gnu::noinline]] void
advanceAndAddAvx2(int count, const OrderTerms& terms, const double* mu, const double* oneMinusMuSq,
                  double* piOlder, const double* piOld, double* tauOlder, double* s1Re,
                  double* s1Im, double* s2Re, double* s2Im)
{
    advanceAndAddLoop(count, terms, mu, oneMinusMuSq, piOlder, piOld, tauOlder, s1Re, s1Im, s2Re,
                      s2Im);
}
#endif

// The angular accumulator: pi_0 = 0, pi_1 = 1, tau_0 = 0, tau_1 = mu, S1 = S2 = 0.
ORVANE_ALWAYS_INLINE void startAngles(AngularAccumulator& acc, int angleCount,
                                      const float* angleCosine)
{
    assert(angleCount >= 0 && angleCount <= MaxAngles);
    acc.count = angleCount;
    acc.older = 0;
    for (int j = 0; j < angleCount; ++j) {
        const double m = angleCosine[j];
        acc.mu[j] = m;
        acc.oneMinusMuSq[j] = 1.0 - m * m;
        acc.pi[0][j] = 0.0f;
        acc.pi[1][j] = 1.0f;
        acc.tau[0][j] = 0.0f;
        acc.tau[1][j] = angleCosine[j];
        acc.s1Re[j] = 0.0f;
        acc.s1Im[j] = 0.0f;
        acc.s2Re[j] = 0.0f;
        acc.s2Im[j] = 0.0f;
    }
}

// Order 1: pi_1 = 1 and tau_1 = mu, so S1 = f (a_1 + b_1 mu), S2 = f (a_1 mu + b_1), f = 3/2.
ORVANE_ALWAYS_INLINE void addFirstOrder(AngularAccumulator& acc, const OrderTerms& terms)
{
    const double* tau1 = acc.tau[1].data();
    for (int j = 0; j < acc.count; ++j) {
        const double t = tau1[j];
        acc.s1Re[j] = static_cast<float>(terms.faRe + terms.fbRe * t);
        acc.s1Im[j] = static_cast<float>(terms.faIm + terms.fbIm * t);
        acc.s2Re[j] = static_cast<float>(terms.faRe * t + terms.fbRe);
        acc.s2Im[j] = static_cast<float>(terms.faIm * t + terms.fbIm);
    }
}

// Advances pi and tau to order n >= 2 and adds the order to S1 and S2; afterwards the newest
// order is the "old" row, ready for the next order.
ORVANE_ALWAYS_INLINE void advanceAndAdd(AngularAccumulator& acc, const OrderTerms& terms,
                                        AdvanceAndAdd kernel)
{
    if (acc.count == 0)
        return;
    const int old = 1 - acc.older;
    kernel(acc.count, terms, acc.mu.data(), acc.oneMinusMuSq.data(), acc.pi[acc.older].data(),
           acc.pi[old].data(), acc.tau[acc.older].data(), acc.s1Re.data(), acc.s1Im.data(),
           acc.s2Re.data(), acc.s2Im.data());
    acc.older = old;
}

// intensity[j] = (|S1|^2 + |S2|^2) / 2.
ORVANE_ALWAYS_INLINE void finishAngles(const AngularAccumulator& acc, float* intensity)
{
    for (int j = 0; j < acc.count; ++j) {
        const double a = acc.s1Re[j];
        const double b = acc.s1Im[j];
        const double c = acc.s2Re[j];
        const double d = acc.s2Im[j];
        intensity[j] = static_cast<float>(((a * a + b * b) + (c * c + d * d)) / 2.0);
    }
}

// Whether a series of size parameter x is expected to run past the given order: it ends near
// x + 4.05 x^(1/3) + 2, the count of terms Wiscombe found enough (Appl. Opt. 19, 1505, 1980),
// a little above the order at which the termination test passes. It only decides whether the
// batch above the one being filled is filled with it; no result depends on it.
ORVANE_ALWAYS_INLINE bool expectsOrdersAbove(double x, int order)
{
    return x + 4.05 * std::cbrt(x) + 2.0 > order;
}

template <SimdPath Path>
ORVANE_ALWAYS_INLINE Outcome evaluateOn(const Request& request, Workspace& work)
{
#if ORVANE_HAVE_AVX2_PATH
    constexpr AdvanceAndAdd kernel =
        Path == SimdPath::Avx2 ? advanceAndAddAvx2 : advanceAndAddBaseline;
    constexpr AddRun addRun = Path == SimdPath::Avx2 ? addRunAvx2 : addRunBaseline;
#else
    constexpr AdvanceAndAdd kernel = advanceAndAddBaseline;
    constexpr AddRun addRun = addRunBaseline;
#endif
    const float m = request.m;
    const float k = request.k;
    const float x = request.x;
    const float tolerance = request.tolerance;
    const int angleCount = request.angleCount;
    const double md = m;
    const double kd = k;
    const double xd = x;
    Outcome outcome;

    // nstop = int((m + k) x) + 9, capped at the store size; compared in double so that no
    // input can overflow an integer (int((m + k) x) < 391 exactly when (m + k) x < 391).
    const double mkx = (md + kd) * xd;
    const int batchLength = mkx < 391.0 ? static_cast<int>(mkx) + 9 : StoreSize;

    // |m~|^2, 1/m~ = (m + ik) / |m~|^2 and 1/x, kept as singles like every other value.
    const float modSq = static_cast<float>(md * md + kd * kd);
    const float mInvRe = static_cast<float>(md / modSq);
    const float mInvIm = static_cast<float>(kd / modSq);
    const float xInv = static_cast<float>(1.0 / xd);
    FractionElements elements;
    {
        const double xModSq = static_cast<double>(x) * modSq;
        elements.zInvRe = m / xModSq;
        elements.zInvIm = k / xModSq;
        elements.tolSq = static_cast<double>(tolerance) * tolerance;
    }

    RealArgumentFunctions functions(xd, xInv);

    startAngles(work.angular, angleCount, request.angleCosine);
    work.current = 0;
    work.batches[0].top = 0;
    work.aheadReady = false;
    work.batchCount = 0;
    SeriesSums sums;

    // The orders are taken in runs of up to RunLength within one batch, whose fill has formed
    // A_n, psi_n and chi_n of all its orders. Each run forms a_n and b_n (independent for each
    // order, so they are formed side by side), adds the orders to the sums one by one until
    // the series ends, and finally adds the orders it used to the angular sums. Every order is
    // computed exactly as it would be alone.
    Workspace::OrderRun& run = work.run;
    bool ended = false;
    for (int first = 1; !ended;) {
        if (first > work.batches[static_cast<std::size_t>(work.current)].top) {
            // A new batch starts at this order: the one filled ahead, or a fresh fill.
            LogDerivativeBatch& store = work.batches[static_cast<std::size_t>(work.current)];
            const int top = store.top + batchLength;
            work.batchTops[static_cast<std::size_t>(work.batchCount++)] = top;
            bool filled;
            if (work.aheadReady) {
                assert(work.batches[static_cast<std::size_t>(1 - work.current)].top == top);
                work.aheadReady = false;
                work.current = 1 - work.current;
                filled = !work.aheadFailed;
            } else {
                LogDerivativeBatch& ahead =
                    work.batches[static_cast<std::size_t>(1 - work.current)];
                const bool withAhead = expectsOrdersAbove(xd, top);
                filled = fillBatches(batchLength, top, store, withAhead ? &ahead : nullptr,
                                     work.aheadFailed, functions, elements);
                work.aheadReady = withAhead;
            }
            if (!filled) {
                outcome.lastOrder = first;
                return outcome;
            }
        }
        const LogDerivativeBatch& store = work.batches[static_cast<std::size_t>(work.current)];
        const int last = std::min({first + RunLength - 1, store.top, MaxOrders});
        const int count = last - first + 1;

        const int slot = first - (store.top - batchLength) - 1;
        formCoefficients(count, first, xInv, mInvRe, mInvIm, md, kd, store.re.data() + slot,
                         store.im.data() + slot, store.psi.data() + slot, store.chi.data() + slot,
                         run.aRe.data(), run.aIm.data(), run.bRe.data(), run.bIm.data());

        int used = 0;
        const SeriesSums::Step step =
            addRun(sums, count, first, tolerance, run, used, outcome.lastOrder);
        if (step == SeriesSums::Step::Failed)
            return outcome;
        ended = step == SeriesSums::Step::Ended;

        if (angleCount > 0) {
            for (int i = 0; i < used; ++i) {
                const double n = first + i;
                OrderTerms terms;
                const double f = (2.0 * n + 1.0) / (n * (n + 1.0));
                terms.faRe = f * run.aRe[static_cast<std::size_t>(i)];
                terms.faIm = f * run.aIm[static_cast<std::size_t>(i)];
                terms.fbRe = f * run.bRe[static_cast<std::size_t>(i)];
                terms.fbIm = f * run.bIm[static_cast<std::size_t>(i)];
                if (n == 1) {
                    addFirstOrder(work.angular, terms);
                } else {
                    const double inv = 1.0 / (n - 1.0);
                    terms.c1 = (2.0 * n - 1.0) * inv;
                    terms.c2 = n * inv;
                    terms.w = 2.0 * n - 1.0;
                    advanceAndAdd(work.angular, terms, kernel);
                }
            }
        }
        first = last + 1;
    }

    const double xSq = xd * xd;
    outcome.qExt = static_cast<float>(2.0 * sums.ext / xSq);
    outcome.qSca = static_cast<float>(2.0 * sums.sca / xSq);
    outcome.qAbs = static_cast<float>(2.0 * sums.abs / xSq);
    outcome.qBak = static_cast<float>((sq(sums.back.re) + sq(sums.back.im)) / xSq);
    finishAngles(work.angular, work.intensity.data());

    bool finite = std::isfinite(outcome.qExt) && std::isfinite(outcome.qSca) &&
                  std::isfinite(outcome.qAbs) && std::isfinite(outcome.qBak);
    for (int j = 0; j < angleCount; ++j)
        finite = finite && std::isfinite(work.intensity[static_cast<std::size_t>(j)]);
    outcome.ok = finite;
    return outcome;
}

Outcome evaluateBaseline(const Request& request, Workspace& work)
{
    return evaluateOn<SimdPath::Baseline>(request, work);
}

#if ORVANE_HAVE_AVX2_PATH
// AVX2 without FMA: the same additions, multiplications and divisions, four doubles at a time
// where the orders or angles are independent.
[[gnu::target("avx2")]] Outcome evaluateAvx2(const Request& request, Workspace& work)
{
    return evaluateOn<SimdPath::Avx2>(request, work);
}
#endif

} // namespace

Outcome evaluate(SimdPath path, const Request& request, Workspace& work)
{
    assert(simdPathAvailable(path));
#if ORVANE_HAVE_AVX2_PATH
    if (path == SimdPath::Avx2)
        return evaluateAvx2(request, work);
#else
    (void)path;
#endif
    return evaluateBaseline(request, work);
}

} // namespace series
} // namespace orvane
