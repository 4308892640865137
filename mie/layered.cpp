#include "orvane/mie/layered.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <new>
#include <span>
#include <utility>

#include "mie/series.h"
#include "mie/series_types.h"
#include "mie/sphere_finish.h"
#include "mie/workspace_buffers.h"

// The coefficients a_n and b_n of a layered sphere follow Yang's recursion (W. Yang, "Improved
// recursive algorithm for light scattering by a multilayered sphere", Appl. Opt. 42, 1710,
// 2003), which carries from the core outwards only logarithmic derivatives and ratios of
// Riccati-Bessel functions, never the functions themselves, so that no layer overflows however
// large or absorbing it is. In Bohren and Huffman's convention (index m + ik, xi_n = psi_n - i
// chi_n), with z1 = m_l x_(l-1) and z2 = m_l x_l the inner and outer arguments of layer l:
//   D1_n = psi_n' / psi_n, D3_n = xi_n' / xi_n,
//   Q_n = (psi_n / xi_n)(z1) / (psi_n / xi_n)(z2),
//   Ha_1 = D1_n(m_1 x_1), and for l >= 2
//   G1 = m_l Ha_(l-1) - m_(l-1) D1_n(z1),   G2 = m_l Ha_(l-1) - m_(l-1) D3_n(z1),
//   Ha_l = (G2 D1_n(z2) - Q_n G1 D3_n(z2)) / (G2 - Q_n G1),
// and outside a_n = P / (P - iQ) with P = A psi_n(x) - psi_(n-1)(x), Q = A chi_n(x) - chi_(n-1)(x),
// A = Ha_L / m_L + n/x, as for a homogeneous sphere.
// For b_n the same recursion carries, in place of Yang's Hb_l = D of the field at z2, its
// complement Sb_l = (n + 1)/x_l - m_l Hb_l: for a small sphere m_l Hb_l and (n + 1)/x_l agree to
// order x^2, and b_n would lose that many digits to their difference. With
// rho1 = psi_(n+1) / psi_n and rho3 = xi_(n+1) / xi_n,
//   Sb_1 = m_1 rho1(m_1 x_1),
//   W = Q_n (Sb_(l-1) - m_l rho1(z1)) / (Sb_(l-1) - m_l rho3(z1)),
//   Sb_l = m_l (rho1(z2) - W rho3(z2)) / (1 - W),
// and outside b_n = P / (P - iQ) with P = psi_(n+1)(x) - Sb_L psi_n(x), Q = chi_(n+1)(x) -
// Sb_L chi_n(x) (the homogeneous sphere's b_n, psi_n (rho_(n+1)(x) - m rho_(n+1)(mx)), without
// the division by psi_n(x), which vanishes at some x).
//
// D1_n comes down from Lentz's continued fraction at the series' end (exact at any |z|), or up
// from cot z where that is stable (|z| far beyond the last order, weak absorption); D3_n goes up
// from D3_0 = i, the direction in which xi_n dominates. Q_n goes up by its ratio form
//   Q_n = Q_(n-1) (D1_n(z2) + n/z2)(n/z2 - D3_(n-1)(z2)) / ((D1_n(z1) + n/z1)(n/z1 - D3_(n-1)(z1)))
// from Q_1, whose psi_1 / xi_1 at each argument is formed directly from sin z and cos z where
// psi_0 = sin z is the smaller (z near a multiple of pi), and from psi_0 / xi_0 otherwise; both
// are scaled by exp(2iz), so that Q_1 = (scaled ratio at z1) / (scaled ratio at z2) times
// exp(2i m_l (x_l - x_(l-1))), which is at most 1 and cannot overflow.
//
// The outer psi_n(x) goes up from sin x and sin x / x - cos x while n <= x, where the upward
// recurrence is stable and exact at x near a multiple of pi, then on by the ratios
// psi_n / psi_(n-1) = 1 / (D_n(x) + n/x) of the downward D_n(x); chi_n(x) goes up from cos x.

namespace orvane::mie {
namespace {

using Complex = std::complex<double>;

constexpr Complex I(0.0, 1.0);

// a / b and 1 / b without the library's checks for infinities, which the values here never reach.
inline Complex divide(Complex a, Complex b)
{
    const double scale = 1.0 / (b.real() * b.real() + b.imag() * b.imag());
    return {(a.real() * b.real() + a.imag() * b.imag()) * scale,
            (a.imag() * b.real() - a.real() * b.imag()) * scale};
}
inline Complex reciprocal(Complex b) { return divide(1.0, b); }
// a b without the checks for infinities and NaN of the language's product (a quarter of the
// time of the recursions), to the same values.
inline Complex mul(Complex a, Complex b)
{
    return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

// exp(2iz) - 1 for Im z >= 0, without cancellation: with z = a + ib,
//   (expm1(-2b) cos 2a - 2 sin^2 a) + i exp(-2b) sin 2a.
Complex expTwoIzMinusOne(Complex z)
{
    const double a = z.real(), b = z.imag();
    const double sinA = std::sin(a);
    return {std::expm1(-2.0 * b) * std::cos(2.0 * a) - 2.0 * sinA * sinA,
            std::exp(-2.0 * b) * std::sin(2.0 * a)};
}

// cot z for Im z >= 0; real for a real z. With z = a + ib and b < 1,
//   cot z = (sin 2a - i sinh 2b) / (2 sin^2 a + 2 sinh^2 b),
// whose imaginary part keeps its digits however small b is (the absorption of a weakly
// absorbing layer lives in it); above, i (exp(2iz) + 1) / (exp(2iz) - 1), which cannot
// overflow and has no such loss there.
Complex cotangent(Complex z)
{
    if (z.imag() == 0.0)
        return std::cos(z.real()) / std::sin(z.real());
    if (z.imag() < 1.0) {
        const double sinA = std::sin(z.real()), sinhB = std::sinh(z.imag());
        const double denominator = 2.0 * (sinA * sinA + sinhB * sinhB);
        return {std::sin(2.0 * z.real()) / denominator, -std::sinh(2.0 * z.imag()) / denominator};
    }
    const Complex e = expTwoIzMinusOne(z);
    return I * divide(e + 2.0, e);
}

// Where a list of complex values per order goes: its real and imaginary parts apart.
struct Split
{
    double* re;
    double* im;
    void set(int n, Complex value) const
    {
        const auto i = static_cast<std::size_t>(n);
        re[i] = value.real();
        im[i] = value.imag();
    }
    Complex operator[](int n) const
    {
        const auto i = static_cast<std::size_t>(n);
        return {re[i], im[i]};
    }
};

Split splitOf(WorkspaceBuffers::SplitComplex& v) { return {v.re.data(), v.im.data()}; }

void upwardLogDerivatives(Complex z, int nStop, Split d);

// D1_n(z) into d[n] for n = 1 .. nStop + 1 (d[0] as well on the upward path), for up to three
// arguments zs at once, and D3_n(z) into d3[n] for n = 0 .. nStop, upward from D3_0 = i, for up
// to two arguments upZs: the downward and upward recurrences run side by side in one loop, so
// that the latency of one division hides that of the others (each recurrence is a chain of
// divisions; the orders' other work needs none of them in turn).
void logDerivatives(std::span<const Complex> zs, std::span<const Split> ds,
                    std::span<const Complex> upZs, std::span<const Split> d3s, int nStop)
{
    constexpr std::size_t Most = 3, MostUp = 2;
    std::array<Complex, Most> dn{}, invZ{};
    std::array<Split, Most> out{};
    std::size_t count = 0;
    for (std::size_t i = 0; i < zs.size(); ++i) {
        if (series::upwardLogDerivativeIsStable(zs[i], nStop + 1)) {
            upwardLogDerivatives(zs[i], nStop, ds[i]);
            continue;
        }
        invZ[count] = reciprocal(zs[i]);
        dn[count] = series::logDerivativeByContinuedFraction(nStop + 1, zs[i]);
        out[count] = ds[i];
        out[count].set(nStop + 1, dn[count]);
        ++count;
    }
    std::array<Complex, MostUp> d3{}, invZUp{};
    const std::size_t upCount = std::min(MostUp, upZs.size());
    for (std::size_t j = 0; j < upCount; ++j) {
        invZUp[j] = reciprocal(upZs[j]);
        d3[j] = I;
        d3s[j].set(0, I);
    }
    for (int n = nStop + 1, up = 1; n >= 2; --n, ++up) {
        for (std::size_t i = 0; i < count; ++i) {
            const Complex nOverZ = static_cast<double>(n) * invZ[i];
            dn[i] = nOverZ - reciprocal(dn[i] + nOverZ);
            out[i].set(n - 1, dn[i]);
        }
        // D3_n = 1 / (n/z - D3_(n-1)) - n/z, with xi_n / xi_(n-1) = n/z - D3_(n-1).
        for (std::size_t j = 0; j < upCount; ++j) {
            const Complex nOverZ = static_cast<double>(up) * invZUp[j];
            d3[j] = reciprocal(nOverZ - d3[j]) - nOverZ;
            d3s[j].set(up, d3[j]);
        }
    }
}

// D1_n(z) by the upward recurrence from cot z, where it is stable.
void upwardLogDerivatives(Complex z, int nStop, Split d)
{
    const Complex invZ = reciprocal(z);
    Complex dn = cotangent(z);
    d.set(0, dn);
    for (int n = 1; n <= nStop + 1; ++n) {
        const Complex nOverZ = static_cast<double>(n) * invZ;
        dn = reciprocal(nOverZ - dn) - nOverZ;
        d.set(n, dn);
    }
}

// (psi_1 / xi_1)(z) exp(2iz), from D1_1(z).
Complex scaledRatioOne(Complex z, Complex d1One)
{
    if (std::abs(z.imag()) < 1.0 && std::abs(z) >= 1.0) {
        const Complex s = std::sin(z), c = std::cos(z);
        // psi_0 = sin z near 0: psi_1 = sin z / z - cos z is near +-1, and xi_1 = -exp(iz) (1 +
        // i/z).
        if (std::abs(s) < std::abs(c))
            return -std::exp(I * z) * divide(divide(s, z) - c, 1.0 + divide(I, z));
    }
    // (psi_0 / xi_0) exp(2iz) = (exp(2iz) - 1) / 2, times psi_1 / psi_0 = 1 / (D1_1 + 1/z) and
    // divided by xi_1 / xi_0 = 1/z - i.
    const Complex invZ = reciprocal(z);
    return divide(0.5 * expTwoIzMinusOne(z), (d1One + invZ) * (invZ - I));
}

// Carries Ha and Sb (orders 1 .. nStop) from the outer surface of the layer inside, of index
// mInner, to the outer surface of a layer of index m from x1 to x2; D1_n and D3_n at m x1 and
// m x2 are in b.layerInnerD1, b.layerOuterD1, b.layerInnerD3 and b.layerOuterD3 already when
// haveLogDerivatives is set.
void addLayer(Complex mInner, Complex m, double x1, double x2, int nStop, bool haveLogDerivatives,
              SimdPath path, WorkspaceBuffers& b)
{
    const Complex z1 = m * x1, z2 = m * x2;
    const Split d1Inner = splitOf(b.layerInnerD1), d1Outer = splitOf(b.layerOuterD1);
    const Split d3Inner = splitOf(b.layerInnerD3), d3Outer = splitOf(b.layerOuterD3);
    if (!haveLogDerivatives) {
        const std::array<Complex, 2> zs = {z1, z2};
        const std::array<Split, 2> ds = {d1Inner, d1Outer};
        const std::array<Split, 2> d3s = {d3Inner, d3Outer};
        logDerivatives(zs, ds, zs, d3s, nStop);
    }
    const Complex invZ1 = reciprocal(z1), invZ2 = reciprocal(z2);
    const Split q = splitOf(b.layerQ);
    const series::LayerStep step{m.real(),
                                 m.imag(),
                                 mInner.real(),
                                 mInner.imag(),
                                 invZ1.real(),
                                 invZ1.imag(),
                                 invZ2.real(),
                                 invZ2.imag(),
                                 d1Inner.re,
                                 d1Inner.im,
                                 d1Outer.re,
                                 d1Outer.im,
                                 d3Inner.re,
                                 d3Inner.im,
                                 d3Outer.re,
                                 d3Outer.im,
                                 q.re,
                                 q.im,
                                 b.layerHa.re.data(),
                                 b.layerHa.im.data(),
                                 b.layerSb.re.data(),
                                 b.layerSb.im.data()};
    // Q_n, the one recurrence of the step: a product of factors that need no order but their
    // own, formed first for all orders.
    if (path == SimdPath::Avx512)
        series::layerRatiosAvx512(step, q.re, q.im, nStop);
    else if (path == SimdPath::Avx2)
        series::layerRatiosAvx2(step, q.re, q.im, nStop);
    else
        series::layerRatiosBaseline(step, q.re, q.im, nStop);
    Complex qn = divide(scaledRatioOne(z1, d1Inner[1]), scaledRatioOne(z2, d1Outer[1])) *
                 std::exp(2.0 * I * m * (x2 - x1));
    q.set(1, qn);
    for (int n = 2; n <= nStop; ++n) {
        qn = mul(qn, q[n]);
        q.set(n, qn);
    }
    // Ha and Sb, order by order (see LayerKernel). psi_n / psi_(n+1) = D1_(n+1) + (n+1)/z and
    // xi_(n+1) / xi_n at both surfaces; with rho1 = 1 / p1 the forms above are
    // W = Q_n (Sb p1 - m_l) / (p1 (Sb - m_l rho3(z1))) and
    // Sb = m_l (1 - W rho3(z2) p2) / (p2 (1 - W)), one division each.
    if (path == SimdPath::Avx512)
        series::layerStepAvx512(step, nStop);
    else if (path == SimdPath::Avx2)
        series::layerStepAvx2(step, nStop);
    else
        series::layerStepBaseline(step, nStop);
}

// psi_n(x) and chi_n(x) for n = 0 .. last into b.layerPsi and b.layerChi.
void outerRiccatiBessel(double x, int last, WorkspaceBuffers& b)
{
    const int nStop = last;
    double* psi = b.layerPsi.data();
    double* chi = b.layerChi.data();
    const double sinX = std::sin(x), cosX = std::cos(x);
    const int upTo = x >= 1.0 ? static_cast<int>(std::min<double>(nStop, std::floor(x))) : 0;
    double chiOlder = -sinX;
    chi[0] = cosX;
    psi[0] = sinX;
    if (upTo >= 1)
        psi[1] = sinX / x - cosX;
    for (int n = 1; n <= nStop; ++n) {
        const double factor = (2.0 * n - 1.0) / x;
        chi[n] = factor * chi[n - 1] - chiOlder;
        chiOlder = chi[n - 1];
        if (n >= 2 && n <= upTo)
            psi[n] = factor * psi[n - 1] - psi[n - 2];
    }
    if (upTo == nStop)
        return;
    // psi_n / psi_(n-1) = 1 / (D_n(x) + n/x) for n > x, where D_n(x) > 0: no cancellation. The
    // ratios wait in psi[n] until the products run upwards.
    double d = series::logDerivativeByContinuedFraction(nStop + 1, x);
    for (int n = nStop + 1; n > upTo; --n) {
        const double nOverX = n / x;
        const double ratio = 1.0 / (d + nOverX);
        if (n <= nStop)
            psi[n] = ratio;
        d = nOverX - ratio;
    }
    for (int n = upTo + 1; n <= nStop; ++n)
        psi[n] *= psi[n - 1];
}

Status checkLayers(const LayeredInput& input, int* faultyLayer) noexcept
{
    if (faultyLayer != nullptr)
        *faultyLayer = 0;
    if (input.layers.empty())
        return {ErrorCode::NoLayers};
    if (input.layers.size() > static_cast<std::size_t>(MaxLayerCount))
        return {ErrorCode::TooManyLayers};
    double inner = 0.0;
    int number = 0;
    for (const Layer& layer : input.layers) {
        ++number;
        Input single;
        single.m = layer.m;
        single.k = layer.k;
        single.x = layer.x;
        Status status = detail::checkInput(single);
        if (status.ok() && layer.x <= inner)
            status = {ErrorCode::LayersOutOfOrder};
        if (!status.ok()) {
            if (faultyLayer != nullptr)
                *faultyLayer = number;
            return status;
        }
        inner = layer.x;
    }
    return {};
}

template <class T> void resizeAtLeast(std::vector<T>& v, std::size_t size)
{
    if (v.size() < size)
        v.resize(size);
}

// The homogeneous sphere of the outer layer, with the angles and what to compute of input.
Input outerSphereOf(const LayeredInput& input)
{
    const Layer& outer = input.layers.back();
    Input sphere;
    sphere.m = outer.m;
    sphere.k = outer.k;
    sphere.x = outer.x;
    sphere.angles = input.angles;
    sphere.angleUnit = input.angleUnit;
    sphere.normalization = input.normalization;
    sphere.momentCount = input.momentCount;
    sphere.quantities = input.quantities;
    return sphere;
}

} // namespace

Status checkLayered(const LayeredInput& input, int* faultyLayer) noexcept
{
    const Status status = checkLayers(input, faultyLayer);
    if (!status.ok())
        return status;
    return detail::checkInput(outerSphereOf(input));
}

Status computeLayered(const LayeredInput& input, Result& result) noexcept
{
    try {
        Workspace workspace;
        return computeLayered(input, workspace, result);
    } catch (const std::bad_alloc&) {
        result.clear();
        return {ErrorCode::OutOfMemory};
    }
}

Status computeLayered(const LayeredInput& input, Workspace& workspace, Result& result) noexcept
{
    result.clear();
    Status status = checkLayers(input, nullptr);
    if (!status.ok())
        return status;
    const Layer& outer = input.layers.back();
    const Input sphere = outerSphereOf(input);
    // A sphere of one material throughout is a homogeneous sphere: its inner boundaries scatter
    // nothing. The homogeneous call also gives the m = 1, k = 0 limits exactly, where the layer
    // recursion would leave round-off noise.
    const bool oneMaterial =
        std::all_of(input.layers.begin(), input.layers.end(), [&outer](const Layer& layer) {
            return layer.m == outer.m && layer.k == outer.k;
        });
    if (oneMaterial)
        return compute(sphere, workspace, result);
    status = detail::checkInput(sphere);
    if (!status.ok())
        return status;
    // Nor does a boundary between layers of one material scatter: such neighbours are one
    // layer. The outer layers of the medium's own index (m = 1, k = 0) are the medium itself,
    // whose boundary with the layer inside would otherwise leave the coefficients, formed as
    // differences of terms of order 1, an absolute floor of about 1e-16 (a relative error of
    // 1e-7 for a core of x = 1e-3 in a shell of the medium's index). What remains is computed
    // in itself, its efficiencies referred to the outer size; a single layer is a homogeneous
    // sphere.
    std::array<Layer, MaxLayerCount> kept{};
    std::size_t count = 0;
    for (const Layer& layer : input.layers) {
        if (count > 0 && kept[count - 1].m == layer.m && kept[count - 1].k == layer.k)
            kept[count - 1].x = layer.x;
        else
            kept[count++] = layer;
    }
    while (count > 1 && kept[count - 1].m == 1.0 && kept[count - 1].k == 0.0)
        --count;
    if (count == 1)
        return detail::computeInMediumShell(sphere, kept[0].m, kept[0].k, kept[0].x, workspace,
                                            result);
    const std::span<const Layer> layers(kept.data(), count);
    try {
        const double x = layers.back().x;
        const int nStop = termCountFor(x);
        WorkspaceBuffers& b = detail::WorkspaceAccess::buffers(workspace);
        b.series.reserveFor(nStop);
        // The layer step reads up to order paddedCount(nStop) + 1.
        const auto size = static_cast<std::size_t>(series::paddedCount(nStop)) + 3;
        for (WorkspaceBuffers::SplitComplex* v :
             {&b.layerHa, &b.layerSb, &b.layerInnerD1, &b.layerOuterD1, &b.layerInnerD3,
              &b.layerOuterD3, &b.layerQ}) {
            resizeAtLeast(v->re, size);
            resizeAtLeast(v->im, size);
        }
        resizeAtLeast(b.layerPsi, size);
        resizeAtLeast(b.layerChi, size);

        // Bohren and Huffman's m + ik.
        const auto indexOf = [](const Layer& layer) { return Complex(layer.m, layer.k); };
        bool absorbing = false;
        for (const Layer& layer : layers)
            absorbing = absorbing || layer.k != 0.0;
        const Layer& core = layers.front();
        const Complex zCore = indexOf(core) * core.x;
        // The core's D1 and those of the layer around it side by side.
        const Complex mShell = indexOf(layers[1]);
        const std::array<Complex, 3> zs = {zCore, mShell * core.x, mShell * layers[1].x};
        const Split ha = splitOf(b.layerHa), sbCore = splitOf(b.layerSb);
        const std::array<Split, 3> ds = {ha, splitOf(b.layerInnerD1), splitOf(b.layerOuterD1)};
        const std::array<Split, 2> d3s = {splitOf(b.layerInnerD3), splitOf(b.layerOuterD3)};
        logDerivatives(zs, ds, std::span(zs).subspan(1), d3s, nStop);
        const Complex invZCore = reciprocal(zCore);
        for (int n = 1; n <= nStop; ++n)
            sbCore.set(n, mul(indexOf(core), reciprocal(ha[n + 1] + (n + 1.0) * invZCore)));
        const SimdPath path = workspace.simdPath();
        for (std::size_t l = 1; l < layers.size(); ++l)
            addLayer(indexOf(layers[l - 1]), indexOf(layers[l]), layers[l - 1].x, layers[l].x,
                     nStop, l == 1, path, b);
        outerRiccatiBessel(x, nStop + 1, b);

        const Complex m = indexOf(layers.back());
        const Complex invM = reciprocal(m);
        series::SeriesBuffers& s = b.series;
        s.aRe[0] = s.aIm[0] = s.bRe[0] = s.bIm[0] = 0.0;
        double sca = 0.0, abs = 0.0;
        Complex back = 0.0;
        const double* psi = b.layerPsi.data();
        const double* chi = b.layerChi.data();
        // a_n = P / (P - iQ) with P = A psi_n(x) - psi_(n-1)(x), Q = A chi_n(x) - chi_(n-1)(x),
        // A = Ha / m + n/x, and b_n with P = psi_(n+1)(x) - Sb psi_n(x), Q = chi_(n+1)(x) -
        // Sb chi_n(x), order by order (see LayerKernel); Re(a_n) - |a_n|^2 = Im(conj(P) Q) /
        // |P - iQ|^2, the absorption of the order. By the Wronskian psi_n chi_(n-1) - psi_(n-1)
        // chi_n = -1, Im(conj(P) Q) is exactly -Im A for a_n and Im Sb for b_n: no difference of
        // the large products of psi and chi, and exactly 0 when no layer absorbs.
        const series::LayerCoefficients coefficients{.x = x,
                                                     .invMRe = invM.real(),
                                                     .invMIm = invM.imag(),
                                                     .psi = psi,
                                                     .chi = chi,
                                                     .haRe = ha.re,
                                                     .haIm = ha.im,
                                                     .sbRe = sbCore.re,
                                                     .sbIm = sbCore.im,
                                                     .aRe = s.aRe.data(),
                                                     .aIm = s.aIm.data(),
                                                     .bRe = s.bRe.data(),
                                                     .bIm = s.bIm.data(),
                                                     .absA = s.absA.data(),
                                                     .absB = s.absB.data()};
        if (path == SimdPath::Avx512)
            series::layerCoefficientsAvx512(coefficients, nStop);
        else if (path == SimdPath::Avx2)
            series::layerCoefficientsAvx2(coefficients, nStop);
        else
            series::layerCoefficientsBaseline(coefficients, nStop);
        for (int n = 1; n <= nStop; ++n) {
            const auto i = static_cast<std::size_t>(n);
            const double weight = 2.0 * n + 1.0;
            sca += weight * (s.aRe[i] * s.aRe[i] + s.aIm[i] * s.aIm[i] + s.bRe[i] * s.bRe[i] +
                             s.bIm[i] * s.bIm[i]);
            // No order of a sphere of passive layers absorbs less than nothing; a negative term
            // is the rounding of a vanishing one (a tiny weakly absorbing core) and counts 0.
            abs += weight * (std::max(s.absA[i - 1], 0.0) + std::max(s.absB[i - 1], 0.0));
            const double sign = n % 2 == 0 ? weight : -weight;
            back += sign * Complex(s.aRe[i] - s.bRe[i], s.aIm[i] - s.bIm[i]);
        }
        // The weights c_n a_n, c_n b_n and the asymmetry sums, by the homogeneous library's own
        // kernel, which reads whole groups of orders: zeros past the last.
        const auto padded = static_cast<std::size_t>(series::paddedCount(nStop));
        for (std::vector<double>* v : {&s.aRe, &s.aIm, &s.bRe, &s.bIm})
            std::fill(v->begin() + nStop + 1, v->begin() + static_cast<std::ptrdiff_t>(padded) + 1,
                      0.0);
        for (std::vector<double>* v : {&s.absA, &s.absB})
            std::fill(v->begin() + nStop, v->begin() + static_cast<std::ptrdiff_t>(padded), 0.0);
        const series::CoefficientOutputs out{
            s.aRe.data() + 1,     s.aIm.data() + 1,    s.bRe.data() + 1,     s.bIm.data() + 1,
            s.absA.data(),        s.absB.data(),       s.weightedARe.data(), s.weightedAIm.data(),
            s.weightedBRe.data(), s.weightedBIm.data()};
        series::PartialSums partial;
        if (path == SimdPath::Avx512)
            series::weightsAvx512(out, nStop, partial);
        else if (path == SimdPath::Avx2)
            series::weightsAvx2(out, nStop, partial);
        else
            series::weightsBaseline(out, nStop, partial);
        double g = 0.0, pr = 0.0;
        for (const double lane : partial.g)
            g += lane;
        for (const double lane : partial.pr)
            pr += lane;

        // Referred to the outer size, that of the particle with its layers of the medium.
        const double invXSq = 1.0 / (outer.x * outer.x);
        series::SeriesSums sums;
        sums.qSca = 2.0 * sca * invXSq;
        sums.qAbs = 2.0 * abs * invXSq;
        sums.gQSca = 4.0 * g * invXSq;
        sums.qScaOneMinusG = 2.0 * pr * invXSq;
        sums.qBack = std::norm(back) * invXSq;
        return detail::finishSphere(sphere, nStop, sums, absorbing, workspace, result);
    } catch (const std::bad_alloc&) {
        result.clear();
        return {ErrorCode::OutOfMemory};
    }
}

} // namespace orvane::mie
