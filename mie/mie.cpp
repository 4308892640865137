#include "orvane/mie/mie.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <new>
#include <numbers>

#include "mie/angular.h"
#include "mie/legendre_moments.h"
#include "mie/sphere_finish.h"
#include "mie/workspace_buffers.h"

namespace orvane::mie {

Workspace::Workspace() : m_buffers(std::make_unique<Buffers>()), m_simdPath(bestSimdPath()) {}
Workspace::~Workspace() = default;
Workspace::Workspace(Workspace&&) noexcept = default;
Workspace& Workspace::operator=(Workspace&&) noexcept = default;

void Workspace::setSimdPath(SimdPath path) noexcept
{
    m_simdPath = simdPathAvailable(path) ? path : SimdPath::Baseline;
}

namespace {

// clang-format off
constexpr std::array<PhaseNormalization, 9> Normalizations = {
    PhaseNormalization::One, PhaseNormalization::Albedo, PhaseNormalization::FourPi,
    PhaseNormalization::QSca, PhaseNormalization::QExt, PhaseNormalization::BohrenHuffman,
    PhaseNormalization::Wiscombe, PhaseNormalization::Bohren, PhaseNormalization::PiX2QExt};
constexpr std::array<std::string_view, 9> NormalizationNames = {
    "one", "albedo", "4pi", "qsca", "qext", "bohren-huffman", "wiscombe", "bohren", "pi-x2-qext"};
constexpr std::array<std::string_view, 9> NormalizationIntegrals = {
    "1", "Qsca / Qext", "4 pi", "Qsca", "Qext", "pi x^2 Qsca", "pi x^2 Qsca", "4 pi x^2 Qsca",
    "pi x^2 Qext"};

struct ErrorText
{
    std::string_view name;
    std::string_view message;
};

constexpr std::array<ErrorText, 16> ErrorTexts = {{
    {"ok",                   "no error"},
    {"not-finite",           "m, k and x must be finite numbers"},
    {"x-not-positive",       "the size parameter x must be above 0"},
    {"x-too-large",          "the size parameter x must be at most 1e6"},
    {"m-not-positive",       "the real part m of the refractive index must be above 0"},
    {"k-negative",           "the absorption k must be 0 or above"},
    {"index-too-large",      "the refractive index |m - ik| must be at most 1e6"},
    {"angle-not-finite",     "every angle must be a finite number"},
    {"angle-out-of-range",   "every angle must lie in [0, 180] degrees, every cosine in [-1, 1]"},
    {"moments-out-of-range", "the number of Legendre moments must lie in [0, 100000]"},
    {"out-of-memory",        "not enough memory for this sphere"},
    {"x-too-small",          "the size parameter x must be at least 1e-8"},
    {"index-too-small",      "the refractive index |m - ik| must be at least 1e-3"},
    {"no-layers",            "a layered sphere needs at least one layer"},
    {"too-many-layers",      "a layered sphere has at most 100 layers"},
    {"layers-out-of-order",  "the layers' size parameters must increase from the core outwards"},
}};
// clang-format on

constexpr double Pi = std::numbers::pi;

Status check(const Input& input) noexcept
{
    if (!std::isfinite(input.m) || !std::isfinite(input.k) || !std::isfinite(input.x))
        return {ErrorCode::NotFinite};
    if (input.x <= 0.0)
        return {ErrorCode::SizeNotPositive};
    if (input.x < MinSizeParameter)
        return {ErrorCode::SizeTooSmall};
    if (input.x > MaxSizeParameter)
        return {ErrorCode::SizeTooLarge};
    if (input.m <= 0.0)
        return {ErrorCode::IndexNotPositive};
    if (input.k < 0.0)
        return {ErrorCode::AbsorptionNegative};
    const double index = std::hypot(input.m, input.k);
    if (index < MinRefractiveIndex)
        return {ErrorCode::IndexTooSmall};
    if (index > MaxRefractiveIndex)
        return {ErrorCode::IndexTooLarge};
    const double limit = input.angleUnit == AngleUnit::Degrees ? 180.0 : 1.0;
    const double lowest = input.angleUnit == AngleUnit::Degrees ? 0.0 : -1.0;
    for (const double angle : input.angles) {
        if (!std::isfinite(angle))
            return {ErrorCode::AngleNotFinite};
        if (angle < lowest || angle > limit)
            return {ErrorCode::AngleOutOfRange};
    }
    if (input.momentCount < 0 || input.momentCount > MaxMomentCount)
        return {ErrorCode::MomentCountOutOfRange};
    return {};
}

// cos of an angle in [0, 90] degrees, exact at 0, 60 and 90: the sine of the complement above
// 45 degrees, so that cos 90 is exactly 0.
double cosDegreesQuadrant(double degrees)
{
    if (degrees <= 45.0)
        return std::cos(degrees * (Pi / 180.0));
    return std::sin((90.0 - degrees) * (Pi / 180.0));
}

// cos of an angle in [0, 180] degrees, with cos(180 - t) exactly -cos(t).
double cosDegrees(double degrees)
{
    return degrees <= 90.0 ? cosDegreesQuadrant(degrees) : -cosDegreesQuadrant(180.0 - degrees);
}

// What the phase function integrates to over the sphere, given the efficiencies.
double phaseIntegralOf(PhaseNormalization normalization, double x, double qExt, double qSca,
                       double albedo)
{
    switch (normalization) {
    case PhaseNormalization::One:
        return 1.0;
    case PhaseNormalization::Albedo:
        return albedo;
    case PhaseNormalization::FourPi:
        return 4.0 * Pi;
    case PhaseNormalization::QSca:
        return qSca;
    case PhaseNormalization::QExt:
        return qExt;
    case PhaseNormalization::BohrenHuffman:
    case PhaseNormalization::Wiscombe:
        return Pi * x * x * qSca;
    case PhaseNormalization::Bohren:
        return 4.0 * Pi * x * x * qSca;
    case PhaseNormalization::PiX2QExt:
        return Pi * x * x * qExt;
    }
    return 1.0;
}

template <class T> void resizeAtLeast(std::vector<T>& v, std::size_t size)
{
    if (v.size() < size)
        v.resize(size);
}

// Whether the first keptCount values of kept are the count values at values, bit for bit.
bool sameBits(const std::vector<double>& kept, std::size_t keptCount, const double* values,
              std::size_t count)
{
    return keptCount == count &&
           (count == 0 || std::memcmp(kept.data(), values, count * sizeof(double)) == 0);
}

// Up to this size parameter a cosine and its negative share one evaluation of the angular sums.
// S(-mu) then comes out as the difference of two sums of the size of the forward amplitude,
// which costs about log10(x) of the digits of a weak backward amplitude; above it each sign is
// summed on its own, so that ten digits hold at every angle.
constexpr double MirrorSizeLimit = 1000.0;

// The largest table of pi_n (or of tau_n) a workspace keeps, in values: 512 kB, so that both
// stay in a core's second-level cache (from further away they cost more than they save);
// enough for 181 angles up to x = 650.
constexpr std::size_t TableLimit = std::size_t{1} << 16;

// S1 and S2 (Bohren and Huffman's convention) at every cosine of mu (count entries, any
// sign), written to s1 and s2. Equal cosines share one evaluation, and so do a cosine and its
// negative when mirror is set.
void amplitudes(const double* mu, std::size_t count, int termCount, bool mirror, SimdPath path,
                WorkspaceBuffers& b, std::complex<double>* s1, std::complex<double>* s2)
{
    const std::size_t padded =
        (count + angular::BlockSize - 1) / angular::BlockSize * angular::BlockSize;
    for (std::vector<double>* v :
         {&b.u1Re, &b.u1Im, &b.w1Re, &b.w1Im, &b.u2Re, &b.u2Im, &b.w2Re, &b.w2Im})
        resizeAtLeast(*v, padded);
    if (b.planMirror != mirror || !sameBits(b.planCosines, b.planCount, mu, count)) {
        b.planCount = WorkspaceBuffers::NotKept;
        b.tableOrders = 0;
        b.planCalls = 0;
        const auto key = [mu, mirror](int i) { return mirror ? std::abs(mu[i]) : mu[i]; };
        resizeAtLeast(b.cosineOrder, count);
        resizeAtLeast(b.mirrorIndex, count);
        resizeAtLeast(b.mirrorCosines, padded);
        resizeAtLeast(b.planCosines, count);
        for (std::size_t i = 0; i < count; ++i)
            b.cosineOrder[i] = static_cast<int>(i);
        std::sort(b.cosineOrder.begin(), b.cosineOrder.begin() + static_cast<std::ptrdiff_t>(count),
                  [&key](int l, int r) { return key(l) < key(r); });
        std::size_t distinct = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const int at = b.cosineOrder[i];
            const double value = key(at);
            if (distinct == 0 || b.mirrorCosines[distinct - 1] != value)
                b.mirrorCosines[distinct++] = value;
            b.mirrorIndex[static_cast<std::size_t>(at)] = static_cast<int>(distinct - 1);
        }
        const std::size_t distinctPadded =
            (distinct + angular::BlockSize - 1) / angular::BlockSize * angular::BlockSize;
        std::fill(b.mirrorCosines.begin() + static_cast<std::ptrdiff_t>(distinct),
                  b.mirrorCosines.begin() + static_cast<std::ptrdiff_t>(distinctPadded), 0.0);
        std::copy(mu, mu + count, b.planCosines.begin());
        b.planDistinctPadded = distinctPadded;
        b.planMirror = mirror;
        b.planCount = count;
    }
    const std::size_t distinctPadded = b.planDistinctPadded;

    const series::SeriesBuffers& w = b.series;
    const angular::WeightedCoefficients coefficients{w.weightedARe.data(), w.weightedAIm.data(),
                                                     w.weightedBRe.data(), w.weightedBIm.data(),
                                                     termCount};
    const angular::MirrorSums sums{b.u1Re.data(), b.u1Im.data(), b.w1Re.data(), b.w1Im.data(),
                                   b.u2Re.data(), b.u2Im.data(), b.w2Re.data(), b.w2Im.data()};
    const angular::PathFunctions& functions = angular::functionsOf(path);
    const auto stride = static_cast<int>(distinctPadded);
    // The recurrences of pi_n and tau_n depend on the angles alone: kept in a table, they serve
    // every further sphere of a run with these angles. The table grows with the largest sphere and
    // angle list seen (up to its limit), whether or not they use it, so that no smaller call
    // allocates.
    const std::size_t rows = static_cast<std::size_t>(termCount) + 2;
    const std::size_t room = std::min(TableLimit, rows * padded);
    resizeAtLeast(b.tablePi, room);
    resizeAtLeast(b.tableTau, room);
    // A list of angles seen once may be a lone sphere's: the table waits for the second call.
    if (b.planCalls < 2)
        ++b.planCalls;
    if (b.planCalls >= 2 && rows * distinctPadded <= TableLimit) {
        if (b.tableOrders < termCount) {
            if (b.tableOrders == 0) {
                std::fill(b.tablePi.begin(), b.tablePi.begin() + stride, 0.0);
                std::fill(b.tablePi.begin() + stride, b.tablePi.begin() + 2 * stride, 1.0);
            }
            const angular::AngularTable table{b.tablePi.data(), b.tableTau.data(), stride, stride};
            functions.rows(b.mirrorCosines.data(), table, b.tableOrders + 1, termCount);
            b.tableOrders = termCount;
        }
        functions.tableSums(mirror, coefficients,
                            {b.tablePi.data(), b.tableTau.data(), stride, stride}, sums);
    } else {
        functions.sums(mirror, coefficients, b.mirrorCosines.data(), stride, sums);
    }
    for (std::size_t i = 0; i < count; ++i) {
        const auto j = static_cast<std::size_t>(b.mirrorIndex[i]);
        const double sign = mirror && std::signbit(mu[i]) ? -1.0 : 1.0;
        s1[i] = {b.u1Re[j] + sign * b.w1Re[j], b.u1Im[j] + sign * b.w1Im[j]};
        s2[i] = {b.u2Re[j] + sign * b.w2Re[j], b.u2Im[j] + sign * b.w2Im[j]};
    }
}

} // namespace

Status detail::checkInput(const Input& input) noexcept { return check(input); }

std::string_view phaseNormalizationName(PhaseNormalization normalization) noexcept
{
    return NormalizationNames[static_cast<std::size_t>(normalization)];
}

std::string_view phaseNormalizationIntegral(PhaseNormalization normalization) noexcept
{
    return NormalizationIntegrals[static_cast<std::size_t>(normalization)];
}

std::optional<PhaseNormalization> parsePhaseNormalization(std::string_view name) noexcept
{
    for (std::size_t i = 0; i < Normalizations.size(); ++i)
        if (NormalizationNames[i] == name)
            return Normalizations[i];
    return std::nullopt;
}

std::span<const PhaseNormalization> allPhaseNormalizations() noexcept { return Normalizations; }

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
    // Wiscombe's x + 4.05 x^(1/3) + 2 ends the series where the terms have fallen to about
    // 1e-8 of the largest; a margin of 2 x^(1/3) + 4 orders takes them below 1e-14, which the
    // ten digits of a weak backward amplitude need (checked against the arbitrary-precision
    // reference from x = 1e-6 to 20000 and k up to 1000).
    const double third = std::cbrt(x);
    return static_cast<int>(std::round(x + 4.05 * third + 2.0 + (2.0 * third + 4.0)));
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

Status compute(const Input& input, Workspace& workspace, Result& result) noexcept
{
    result.clear();
    const Status status = check(input);
    if (!status.ok())
        return status;
    try {
        const double x = input.x;
        // Bohren and Huffman's m + ik.
        const std::complex<double> m(input.m, input.k);
        const int nStop = termCountFor(x);
        WorkspaceBuffers& b = detail::WorkspaceAccess::buffers(workspace);
        b.series.reserveFor(nStop);
        series::SeriesSums sums =
            series::computeCoefficients(m, x, nStop, workspace.simdPath(), b.series);
        return detail::finishSphere(input, nStop, sums, input.k != 0.0, workspace, result);
    } catch (const std::bad_alloc&) {
        result.clear();
        return {ErrorCode::OutOfMemory};
    }
}

Status detail::finishSphere(const Input& input, int nStop, series::SeriesSums sums, bool absorbing,
                            Workspace& workspace, Result& result) noexcept
{
    try {
        const double x = input.x;
        WorkspaceBuffers& b = detail::WorkspaceAccess::buffers(workspace);
        if (!absorbing)
            sums.qAbs = 0.0;

        result.termCount = nStop;
        result.qSca = sums.qSca;
        result.qAbs = sums.qAbs;
        result.qExt = sums.qSca + sums.qAbs;
        result.qBack = sums.qBack;
        result.g = sums.qSca > 0.0 ? sums.gQSca / sums.qSca : 0.0;
        result.qPr = result.qExt - sums.gQSca;
        result.albedo = !absorbing ? 1.0 : sums.qSca / result.qExt;
        result.phaseIntegral =
            phaseIntegralOf(input.normalization, x, result.qExt, result.qSca, result.albedo);

        const std::size_t count = input.angles.size();
        if (count == 0 && input.momentCount == 0)
            return {};
        const bool mirror = x <= MirrorSizeLimit;

        if (count > 0) {
            // The cosines of the last call's angles serve again when the angles are the same.
            if (b.anglesUnit != input.angleUnit ||
                !sameBits(b.angles, b.anglesCount, input.angles.data(), count)) {
                b.anglesCount = WorkspaceBuffers::NotKept;
                resizeAtLeast(b.angles, count);
                resizeAtLeast(b.anglesCosines, count);
                for (std::size_t i = 0; i < count; ++i)
                    b.anglesCosines[i] = input.angleUnit == AngleUnit::Degrees
                                             ? cosDegrees(input.angles[i])
                                             : input.angles[i];
                std::copy(input.angles.begin(), input.angles.end(), b.angles.begin());
                b.anglesUnit = input.angleUnit;
                b.anglesCount = count;
            }
            result.cosines.assign(b.anglesCosines.begin(),
                                  b.anglesCosines.begin() + static_cast<std::ptrdiff_t>(count));
            result.s1.resize(count);
            result.s2.resize(count);
            amplitudes(result.cosines.data(), count, nStop, mirror, workspace.simdPath(), b,
                       result.s1.data(), result.s2.data());
            result.s11.resize(count);
            result.s12.resize(count);
            result.s33.resize(count);
            result.s34.resize(count);
            result.polarization.resize(count);
            result.phase.resize(count);
            const double phaseScale = result.phaseIntegral / (Pi * x * x * result.qSca);
            for (std::size_t i = 0; i < count; ++i) {
                const std::complex<double> s1 = result.s1[i];
                const std::complex<double> s2 = result.s2[i];
                const double s1Sq = std::norm(s1);
                const double s2Sq = std::norm(s2);
                const double s11 = 0.5 * (s1Sq + s2Sq);
                const double s12 = 0.5 * (s2Sq - s1Sq);
                result.s11[i] = s11;
                result.s12[i] = s12;
                result.s33[i] = s1.real() * s2.real() + s1.imag() * s2.imag();
                // Im(S2 conj S1) of the conjugate amplitudes given to the caller.
                result.s34[i] = s2.real() * s1.imag() - s2.imag() * s1.real();
                // + 0.0 turns the -0 of an unpolarised angle into 0.
                result.polarization[i] = s11 > 0.0 ? -s12 / s11 + 0.0 : 0.0;
                result.phase[i] = s11 * phaseScale;
                // The caller's convention, m - ik.
                result.s1[i] = std::conj(s1);
                result.s2[i] = std::conj(s2);
            }
        }
        if (input.momentCount > 0) {
            reserveMoments(nStop, input.momentCount, b.moments);
            result.moments.resize(static_cast<std::size_t>(input.momentCount));
            const series::SeriesBuffers& w = b.series;
            legendreMomentsFromCoefficients(w.aRe.data(), w.aIm.data(), w.bRe.data(), w.bIm.data(),
                                            nStop, input.momentCount, b.moments,
                                            result.moments.data());
        }
        return {};
    } catch (const std::bad_alloc&) {
        result.clear();
        return {ErrorCode::OutOfMemory};
    }
}

} // namespace orvane::mie
