#include "mie/mie.h"

#include <array>
#include <cmath>
#include <new>
#include <numbers>

namespace orvane::mie {

struct Workspace::Buffers
{
    std::vector<std::complex<double>> an, bn, logDerivative;
};

Workspace::Workspace() : m_buffers(std::make_unique<Buffers>()) {}
Workspace::~Workspace() = default;
Workspace::Workspace(Workspace&&) noexcept = default;
Workspace& Workspace::operator=(Workspace&&) noexcept = default;

namespace {

// clang-format off
constexpr std::array<PhaseNormalization, 7> Normalizations = {
    PhaseNormalization::One, PhaseNormalization::Albedo, PhaseNormalization::FourPi,
    PhaseNormalization::QSca, PhaseNormalization::QExt, PhaseNormalization::BohrenHuffman,
    PhaseNormalization::Wiscombe};
constexpr std::array<std::string_view, 7> NormalizationNames = {
    "one", "albedo", "4pi", "qsca", "qext", "bohren-huffman", "wiscombe"};
// clang-format on

struct ErrorText
{
    std::string_view name;
    std::string_view message;
};

// clang-format off
constexpr std::array<ErrorText, 11> ErrorTexts = {{
    {"ok",                 "no error"},
    {"not-finite",         "m, k and x must be finite numbers"},
    {"x-not-positive",     "the size parameter x must be above 0"},
    {"x-too-large",        "the size parameter x must be at most 1e6"},
    {"m-not-positive",     "the real part m of the refractive index must be above 0"},
    {"k-negative",         "the absorption k must be 0 or above"},
    {"index-too-large",    "the refractive index |m - ik| must be at most 1e6"},
    {"angle-not-finite",   "every angle must be a finite number"},
    {"angle-out-of-range", "every angle must lie in [0, 180] degrees, every cosine in [-1, 1]"},
    {"moments-out-of-range", "the number of Legendre moments must lie in [0, 100000]"},
    {"out-of-memory",      "not enough memory for this sphere"},
}};
// clang-format on

} // namespace

std::string_view phaseNormalizationName(PhaseNormalization normalization) noexcept
{
    return NormalizationNames[static_cast<std::size_t>(normalization)];
}

std::optional<PhaseNormalization> parsePhaseNormalization(std::string_view name) noexcept
{
    for (std::size_t i = 0; i < Normalizations.size(); ++i)
        if (NormalizationNames[i] == name)
            return Normalizations[i];
    return std::nullopt;
}

std::span<const PhaseNormalization> allPhaseNormalizations() noexcept
{
    return Normalizations;
}

std::string_view Status::name() const noexcept
{
    return ErrorTexts[static_cast<std::size_t>(code)].name;
}

std::string_view Status::message() const noexcept
{
    return ErrorTexts[static_cast<std::size_t>(code)].message;
}

void Result::clear() noexcept
{
    qExt = qSca = qAbs = qBack = qPr = g = albedo = phaseIntegral = 0.0;
    termCount = 0;
    cosines.clear();
    s1.clear();
    s2.clear();
    s11.clear();
    s12.clear();
    s33.clear();
    s34.clear();
    polarization.clear();
    phase.clear();
    moments.clear();
}

int termCountFor(double x) noexcept
{
    return static_cast<int>(std::round(x + 4.05 * std::cbrt(x) + 2.0));
}

std::vector<double> evenAngleGrid(int count)
{
    std::vector<double> angles;
    if (count <= 0)
        return angles;
    angles.resize(static_cast<std::size_t>(count));
    if (count == 1) {
        angles[0] = 0.0;
        return angles;
    }
    const double step = 180.0 / (count - 1);
    for (int i = 0; i < count; ++i) {
        const int mirror = count - 1 - i;
        angles[static_cast<std::size_t>(i)] = i <= mirror ? i * step : 180.0 - mirror * step;
    }
    return angles;
}

Status compute(const Input& input, Result& result) noexcept
{
    try {
        Workspace workspace;
        return compute(input, workspace, result);
    } catch (const std::bad_alloc&) {
        result.clear();
        return {ErrorCode::OutOfMemory};
    }
}

// A first plain implementation (Bohren and Huffman's series with the log derivative by
// downward recurrence); efficiencies only.
Status compute(const Input& input, Workspace& workspace, Result& result) noexcept
{
    result.clear();
    if (!std::isfinite(input.m) || !std::isfinite(input.k) || !std::isfinite(input.x))
        return {ErrorCode::NotFinite};
    if (input.x <= 0.0)
        return {ErrorCode::SizeNotPositive};
    if (input.x > MaxSizeParameter)
        return {ErrorCode::SizeTooLarge};
    if (input.m <= 0.0)
        return {ErrorCode::IndexNotPositive};
    if (input.k < 0.0)
        return {ErrorCode::AbsorptionNegative};
    if (std::hypot(input.m, input.k) > MaxRefractiveIndex)
        return {ErrorCode::IndexTooLarge};
    if (input.momentCount < 0 || input.momentCount > MaxMomentCount)
        return {ErrorCode::MomentCountOutOfRange};

    const double x = input.x;
    const std::complex<double> m(input.m, input.k);
    const std::complex<double> mx = m * x;
    const int nStop = termCountFor(x);
    const int nStart = std::max(nStop, static_cast<int>(std::abs(mx))) + 16;
    auto& buffers = workspace.buffers();
    try {
        buffers.logDerivative.assign(static_cast<std::size_t>(nStart + 1), {});
    } catch (const std::bad_alloc&) {
        return {ErrorCode::OutOfMemory};
    }
    auto& d = buffers.logDerivative;
    for (int n = nStart; n >= 1; --n) {
        const std::complex<double> r = static_cast<double>(n) / mx;
        d[static_cast<std::size_t>(n - 1)] = r - 1.0 / (d[static_cast<std::size_t>(n)] + r);
    }
    double psi0 = std::cos(x), psi1 = std::sin(x);
    double chi0 = -std::sin(x), chi1 = std::cos(x);
    std::complex<double> xi1(psi1, -chi1);
    double qExt = 0.0, qSca = 0.0, gSum = 0.0;
    std::complex<double> back{}, anPrev{}, bnPrev{};
    for (int n = 1; n <= nStop; ++n) {
        const double fn = (2.0 * n + 1.0) / (n * (n + 1.0));
        const double psi = (2.0 * n - 1.0) * psi1 / x - psi0;
        const double chi = (2.0 * n - 1.0) * chi1 / x - chi0;
        const std::complex<double> xi(psi, -chi);
        const std::complex<double> dn = d[static_cast<std::size_t>(n)];
        const std::complex<double> ta = dn / m + static_cast<double>(n) / x;
        const std::complex<double> tb = dn * m + static_cast<double>(n) / x;
        const std::complex<double> an = (ta * psi - psi1) / (ta * xi - xi1);
        const std::complex<double> bn = (tb * psi - psi1) / (tb * xi - xi1);
        qExt += (2.0 * n + 1.0) * an.real() + (2.0 * n + 1.0) * bn.real();
        qSca += (2.0 * n + 1.0) * (std::norm(an) + std::norm(bn));
        gSum += fn * (an * std::conj(bn)).real();
        if (n > 1)
            gSum += (n - 1.0) * (n + 1.0) / n *
                    (anPrev * std::conj(an) + bnPrev * std::conj(bn)).real();
        back += (2.0 * n + 1.0) * ((n % 2 == 1) ? 1.0 : -1.0) * (an - bn);
        anPrev = an;
        bnPrev = bn;
        psi0 = psi1;
        psi1 = psi;
        chi0 = chi1;
        chi1 = chi;
        xi1 = std::complex<double>(psi1, -chi1);
    }
    const double scale = 2.0 / (x * x);
    result.qExt = scale * qExt;
    result.qSca = scale * qSca;
    result.qAbs = input.k == 0.0 ? 0.0 : result.qExt - result.qSca;
    result.qBack = std::norm(back) / (x * x);
    result.g = 2.0 * scale * gSum / result.qSca;
    result.qPr = result.qExt - result.g * result.qSca;
    result.albedo = result.qSca / result.qExt;
    result.termCount = nStop;
    return {};
}

} // namespace orvane::mie
