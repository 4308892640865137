#include "mie/legendre_moments.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace orvane::mie {

namespace {

template <class T> void growTo(std::vector<T>& v, std::size_t size)
{
    if (v.size() < size)
        v.resize(size);
}

// The orders a count of moments needs beyond termCount: P_l F reaches order termCount + l, and
// no moment past 2 termCount is other than 0.
int highestMoment(int termCount, int count) { return std::min(count - 1, 2 * termCount); }

std::size_t ordersFor(int termCount, int count)
{
    return static_cast<std::size_t>(termCount + std::max(0, highestMoment(termCount, count))) + 3;
}

// Adds to sums[l], l = 0 .. highest, the integral (1/2) of F P_l(mu) F dmu for F = sum f_n
// d^n_1,s, s = +1 or -1 the sign of beta, for both coefficient vectors f[0] and f[1] (the real
// and imaginary parts), which are 0 at order 0 and past termCount up to termCount + highest + 2.
// g, h and e are scratch pairs of that length; each Legendre term is kept 0 past its last order
// (termCount + l) for the two orders the next step reads.
void addMoments(int termCount, int highest, double sign, const MomentBuffers& c,
                const std::array<const double*, 2>& f, std::array<double*, 2> g,
                std::array<double*, 2> h, std::array<double*, 2> e, double* sums)
{
    const auto n1 = static_cast<std::size_t>(termCount);
    const double* alpha = c.alpha.data();
    const double* beta = c.beta.data();
    const double* gamma = c.gamma.data();
    const double* weight = c.weight.data();
    const double* f0 = f[0];
    const double* f1 = f[1];
    if (highest < 1) {
        double total = 0.0;
        for (std::size_t n = 1; n <= n1; ++n)
            total += weight[n] * (f0[n] * f0[n] + f1[n] * f1[n]);
        sums[0] += 0.5 * total;
        return;
    }
    // G_1 = mu f; (mu G)_k = alpha_(k-1) G_(k-1) + sign beta_k G_k + gamma_(k+1) G_(k+1).
    {
        double* h0 = h[0];
        double* h1 = h[1];
        double total = 0.0, sum = 0.0, square = 0.0;
        h0[0] = h1[0] = 0.0;
        for (std::size_t k = 1; k <= n1 + 1; ++k) {
            const double b = sign * beta[k];
            h0[k] = alpha[k - 1] * f0[k - 1] + b * f0[k] + gamma[k + 1] * f0[k + 1];
            h1[k] = alpha[k - 1] * f1[k - 1] + b * f1[k] + gamma[k + 1] * f1[k + 1];
            total += weight[k] * (f0[k] * f0[k] + f1[k] * f1[k]);
            sum += weight[k] * (f0[k] * h0[k] + f1[k] * h1[k]);
            square += weight[k] * (h0[k] * h0[k] + h1[k] * h1[k]);
        }
        h0[n1 + 2] = h1[n1 + 2] = h0[n1 + 3] = h1[n1 + 3] = 0.0;
        sums[0] += 0.5 * total;
        sums[1] += 0.5 * sum;
        if (highest == 2) {
            // mu as a map is symmetric in this inner product (w_k alpha_(k-1) = w_(k-1)
            // gamma_k), so (mu f, mu f) = (f, mu^2 f) = (f, (2 P_2 + 1) / 3 f): chi_2 without
            // the pass of the recurrence.
            sums[2] += 0.5 * (3.0 * 0.5 * square - 0.5 * total);
            return;
        }
    }
    // G_(l+1) = ((2l + 1) mu G_l - l G_(l-1)) / (l + 1), of orders 1 .. termCount + l + 1, in
    // the scratch pair that G_(l-2) left (G_0 is f itself, which no step writes).
    const std::array<std::array<double*, 2>, 3> scratch = {g, h, e};
    int older = -1, latest = 1, fresh = 2; // indices into scratch; -1 is f
    for (int l = 1; l < highest; ++l) {
        const std::size_t top = n1 + static_cast<std::size_t>(l) + 1;
        const double a = (2.0 * l + 1.0) / (l + 1.0), b = l / (l + 1.0);
        const double* p0 = scratch[static_cast<std::size_t>(latest)][0];
        const double* p1 = scratch[static_cast<std::size_t>(latest)][1];
        const double* q0 = older < 0 ? f0 : scratch[static_cast<std::size_t>(older)][0];
        const double* q1 = older < 0 ? f1 : scratch[static_cast<std::size_t>(older)][1];
        double* e0 = scratch[static_cast<std::size_t>(fresh)][0];
        double* e1 = scratch[static_cast<std::size_t>(fresh)][1];
        double sum = 0.0;
        e0[0] = e1[0] = 0.0;
        for (std::size_t k = 1; k <= top; ++k) {
            const double s = sign * beta[k];
            e0[k] =
                a * (alpha[k - 1] * p0[k - 1] + s * p0[k] + gamma[k + 1] * p0[k + 1]) - b * q0[k];
            e1[k] =
                a * (alpha[k - 1] * p1[k - 1] + s * p1[k] + gamma[k + 1] * p1[k + 1]) - b * q1[k];
            sum += weight[k] * (f0[k] * e0[k] + f1[k] * e1[k]); // f is 0 past termCount
        }
        e0[top + 1] = e1[top + 1] = e0[top + 2] = e1[top + 2] = 0.0;
        sums[static_cast<std::size_t>(l) + 1] += 0.5 * sum;
        const int freed = older < 0 ? 0 : older;
        older = latest;
        latest = fresh;
        fresh = freed;
    }
}

} // namespace

void reserveMoments(int termCount, int count, MomentBuffers& b)
{
    const std::size_t orders = ordersFor(termCount, count);
    for (std::vector<double>* v : {&b.alpha, &b.beta, &b.gamma, &b.weight})
        growTo(*v, orders);
    for (std::vector<double>* v : {&b.previous, &b.current, &b.next})
        growTo(*v, 2 * orders);
    growTo(b.f, 4 * orders);
    if (b.coefficientOrders < static_cast<int>(orders)) {
        b.alpha[0] = b.beta[0] = b.gamma[0] = b.weight[0] = 0.0;
        for (std::size_t i = 1; i < orders; ++i) {
            const auto n = static_cast<double>(i);
            b.alpha[i] = n * (n + 2.0) / ((n + 1.0) * (2.0 * n + 1.0));
            b.beta[i] = 1.0 / (n * (n + 1.0));
            b.gamma[i] = (n - 1.0) * (n + 1.0) / (n * (2.0 * n + 1.0));
            b.weight[i] = 2.0 / (2.0 * n + 1.0);
        }
        b.coefficientOrders = static_cast<int>(orders);
    }
}

void legendreMomentsFromCoefficients(const double* aRe, const double* aIm, const double* bRe,
                                     const double* bIm, int termCount, int count,
                                     MomentBuffers& buffers, double* moments) noexcept
{
    if (count <= 0)
        return;
    const int highest = highestMoment(termCount, count);
    const std::size_t orders = ordersFor(termCount, count);
    std::fill(moments, moments + count, 0.0);
    // Re A, Im A, Re B, Im B, each zero past termCount (and at order 0).
    double* f = buffers.f.data();
    for (std::size_t part = 0; part < 4; ++part) {
        double* v = f + part * orders;
        v[0] = 0.0;
        std::fill(v + termCount + 1, v + orders, 0.0);
    }
    for (int n = 1; n <= termCount; ++n) {
        const double scale = 2.0 * n + 1.0;
        const auto i = static_cast<std::size_t>(n);
        f[i] = scale * (aRe[i] + bRe[i]);
        f[orders + i] = scale * (aIm[i] + bIm[i]);
        f[2 * orders + i] = scale * (aRe[i] - bRe[i]);
        f[3 * orders + i] = scale * (aIm[i] - bIm[i]);
    }
    double* g = buffers.previous.data();
    double* h = buffers.current.data();
    double* e = buffers.next.data();
    addMoments(termCount, highest, 1.0, buffers, {f, f + orders}, {g, g + orders}, {h, h + orders},
               {e, e + orders}, moments);
    addMoments(termCount, highest, -1.0, buffers, {f + 2 * orders, f + 3 * orders}, {g, g + orders},
               {h, h + orders}, {e, e + orders}, moments);
    const double total = moments[0];
    if (!(total > 0.0)) {
        std::fill(moments, moments + count, 0.0);
        moments[0] = 1.0;
        return;
    }
    for (int l = 0; l <= highest; ++l)
        moments[l] /= total;
    moments[0] = 1.0;
}

} // namespace orvane::mie
