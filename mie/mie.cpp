#include "mie/mie.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <new>
#include <numbers>

#include "mie/angular.h"
#include "mie/angular_types.h"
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
constexpr std::array<PhaseNormalization, 7> Normalizations = {
    PhaseNormalization::One, PhaseNormalization::Albedo, PhaseNormalization::FourPi,
    PhaseNormalization::QSca, PhaseNormalization::QExt, PhaseNormalization::BohrenHuffman,
    PhaseNormalization::Wiscombe};
constexpr std::array<std::string_view, 7> NormalizationNames = {
    "one", "albedo", "4pi", "qsca", "qext", "bohren-huffman", "wiscombe"};

struct ErrorText
{
    std::string_view name;
    std::string_view message;
};

constexpr std::array<ErrorText, 13> ErrorTexts = {{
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
}};
// clang-format on

constexpr double Pi = std::numbers::pi;

// The checks of an input; the angles' only when checkAngles is set.
Status check(const Input& input, bool checkAngles) noexcept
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
    if (checkAngles)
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
        return Pi * x * x * qSca;
    case PhaseNormalization::Wiscombe:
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

// Plans the angular sums at the count cosines mu (any sign) and runs them into the workspace's
// U and W sums (see angular::MirrorSums), at the distinct cosines of the plan. Without mirror
// every cosine is summed on its own. With mirror each is summed at |mu|, and a list whose
// second half holds the negatives of its first (mu[count - 1 - i] = -mu[i], the order of an
// even grid, or mu[h + i] = -mu[i] with h = (count + 1) / 2, both halves in one order, and 0
// in the middle of an odd count) sums its first half only: planSum[i] is where the sums of
// angle i stand, planSign[i] the sign of its W sums. No sort and no search: the plan costs a
// pass over the list. fromAngles tells that mu holds the cosines of the angle list the
// workspace keeps, for which a plan kept from the last call serves again unchecked.
void angularSums(const double* mu, std::size_t count, int termCount, bool mirror, SimdPath path,
                 Workspace::Buffers& b, bool fromAngles)
{
    const std::size_t padded =
        (count + angular::BlockSize - 1) / angular::BlockSize * angular::BlockSize;
    for (std::vector<double>* v :
         {&b.u1Re, &b.u1Im, &b.w1Re, &b.w1Im, &b.u2Re, &b.u2Im, &b.w2Re, &b.w2Im})
        resizeAtLeast(*v, padded);
    const bool planKept =
        b.planCount != Workspace::Buffers::NotKept && b.planMirror == mirror &&
        ((fromAngles && b.planFromAngles) || sameBits(b.planCosines, b.planCount, mu, count));
    if (!planKept) {
        b.planCount = Workspace::Buffers::NotKept;
        b.tableOrders = 0;
        b.planCalls = 0;
        resizeAtLeast(b.planSum, count);
        resizeAtLeast(b.planSign, count);
        resizeAtLeast(b.mirrorCosines, padded);
        resizeAtLeast(b.planCosines, count);
        const std::size_t half = (count + 1) / 2;
        const auto pairedBy = [&](auto partner) {
            for (std::size_t i = 0; i < count / 2; ++i)
                if (mu[partner(i)] != -mu[i])
                    return false;
            return count % 2 == 0 || mu[half - 1] == 0.0;
        };
        std::size_t distinct = count;
        b.planLayout = PlanLayout::Each;
        for (std::size_t i = 0; i < count; ++i)
            b.planSum[i] = static_cast<int>(i);
        if (mirror && count >= 2) {
            if (pairedBy([count](std::size_t i) { return count - 1 - i; })) {
                distinct = half;
                b.planLayout = PlanLayout::Reversed;
                for (std::size_t i = half; i < count; ++i)
                    b.planSum[i] = static_cast<int>(count - 1 - i);
            } else if (pairedBy([half](std::size_t i) { return half + i; })) {
                distinct = half;
                b.planLayout = PlanLayout::Halves;
                for (std::size_t i = half; i < count; ++i)
                    b.planSum[i] = static_cast<int>(i - half);
            }
        }
        for (std::size_t i = 0; i < count; ++i)
            b.planSign[i] = mirror && std::signbit(mu[i]) ? -1.0 : 1.0;
        for (std::size_t j = 0; j < distinct; ++j)
            b.mirrorCosines[j] = mirror ? std::abs(mu[j]) : mu[j];
        const std::size_t distinctPadded =
            (distinct + angular::BlockSize - 1) / angular::BlockSize * angular::BlockSize;
        std::fill(b.mirrorCosines.begin() + static_cast<std::ptrdiff_t>(distinct),
                  b.mirrorCosines.begin() + static_cast<std::ptrdiff_t>(distinctPadded), 0.0);
        std::copy(mu, mu + count, b.planCosines.begin());
        b.planDistinctPadded = distinctPadded;
        b.planMirror = mirror;
        b.planCount = count;
        b.planFromAngles = fromAngles;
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
}

// S1 and S2 of the plan's angle i from the sums: U + sign W.
struct PlannedAmplitudes
{
    const Workspace::Buffers& b;
    [[nodiscard]] std::complex<double> s1(std::size_t i) const
    {
        const auto j = static_cast<std::size_t>(b.planSum[i]);
        const double sign = b.planSign[i];
        return {b.u1Re[j] + sign * b.w1Re[j], b.u1Im[j] + sign * b.w1Im[j]};
    }
    [[nodiscard]] std::complex<double> s2(std::size_t i) const
    {
        const auto j = static_cast<std::size_t>(b.planSum[i]);
        const double sign = b.planSign[i];
        return {b.u2Re[j] + sign * b.w2Re[j], b.u2Im[j] + sign * b.w2Im[j]};
    }
};

// S1 and S2 (Bohren and Huffman's convention) at every cosine of mu (count entries, any
// sign), written to s1 and s2 (see angularSums).
void amplitudes(const double* mu, std::size_t count, int termCount, bool mirror, SimdPath path,
                Workspace::Buffers& b, std::complex<double>* s1, std::complex<double>* s2,
                bool fromAngles)
{
    angularSums(mu, count, termCount, mirror, path, b, fromAngles);
    const PlannedAmplitudes planned{b};
    for (std::size_t i = 0; i < count; ++i) {
        s1[i] = planned.s1(i);
        s2[i] = planned.s2(i);
    }
}

// The same into the real and imaginary parts of S1 and S2 apart (b.s1Re, ...), each padded.
void splitAmplitudes(const double* mu, std::size_t count, int termCount, bool mirror, SimdPath path,
                     Workspace::Buffers& b)
{
    angularSums(mu, count, termCount, mirror, path, b, true);
    for (std::vector<double>* v : {&b.s1Re, &b.s1Im, &b.s2Re, &b.s2Im})
        resizeAtLeast(*v, count);
    const angular::MirrorSums sums{b.u1Re.data(), b.u1Im.data(), b.w1Re.data(), b.w1Im.data(),
                                   b.u2Re.data(), b.u2Im.data(), b.w2Re.data(), b.w2Im.data()};
    const angular::SplitAmplitudes out{b.s1Re.data(), b.s1Im.data(), b.s2Re.data(), b.s2Im.data()};
    const angular::PathFunctions& functions = angular::functionsOf(path);
    const double* sign = b.planSign.data();
    const std::size_t half = (count + 1) / 2;
    switch (b.planLayout) {
    case PlanLayout::Each:
        functions.expand(sums, 0, sign, out, 0, count, false);
        break;
    case PlanLayout::Reversed:
        functions.expand(sums, 0, sign, out, 0, half, false);
        functions.expand(sums, 0, sign, out, half, count - half, true);
        break;
    case PlanLayout::Halves:
        functions.expand(sums, 0, sign, out, 0, half, false);
        functions.expand(sums, 0, sign, out, half, count - half, false);
        break;
    }
}

// P'_order(t) by the upward recurrence for the Legendre polynomials, with P_order(t) in value.
double legendreDerivative(int order, double t, double& value)
{
    double p0 = 1.0, p1 = t;
    for (int l = 2; l <= order; ++l) {
        const double p2 = ((2.0 * l - 1.0) * t * p1 - (l - 1.0) * p0) / l;
        p0 = p1;
        p1 = p2;
    }
    if (order == 1)
        p0 = 1.0;
    value = p1;
    return order * (t * p1 - p0) / (t * t - 1.0);
}

// The nodes in [0, 1) (the positive half, with 0 for an odd order) and weights of the
// Gauss-Legendre rule of the given order, by Newton's method on P_order from Tricomi's
// estimate of each root.
void gaussLegendre(int order, Workspace::Buffers& b)
{
    if (b.gaussOrder == order)
        return;
    const auto half = static_cast<std::size_t>((order + 1) / 2);
    b.gaussOrder = 0;
    b.gaussNodes.resize(half);
    b.gaussWeights.resize(half);
    for (std::size_t i = 0; i < half; ++i) {
        double t = std::cos(Pi * (static_cast<double>(i) + 0.75) / (order + 0.5));
        double value = 0.0;
        for (int iteration = 0; iteration < 100; ++iteration) {
            const double derivative = legendreDerivative(order, t, value);
            const double step = value / derivative;
            t -= step;
            if (std::abs(step) <= 1e-16)
                break;
        }
        if (order % 2 == 1 && i + 1 == half)
            t = 0.0;
        // The derivative at the final node gives the weight.
        const double derivative = legendreDerivative(order, t, value);
        b.gaussNodes[i] = t;
        b.gaussWeights[i] = 2.0 / ((1.0 - t * t) * derivative * derivative);
    }
    b.gaussOrder = order;
}

// The Legendre moments chi_0 .. chi_(count-1) of S11, by Gauss-Legendre quadrature of an order
// that integrates S11 P_l exactly (S11 is a polynomial of degree 2 termCount in mu).
void legendreMoments(int count, int termCount, bool mirror, SimdPath path, Workspace::Buffers& b,
                     std::vector<double>& moments)
{
    const int order = termCount + count / 2 + 1;
    gaussLegendre(order, b);
    const std::size_t half = b.gaussNodes.size();
    // Both signs of every node: the positive ones first, then the negatives.
    resizeAtLeast(b.legendre, 2 * half);
    resizeAtLeast(b.gaussS1, 2 * half);
    resizeAtLeast(b.gaussS2, 2 * half);
    std::complex<double>* s1 = b.gaussS1.data();
    std::complex<double>* s2 = b.gaussS2.data();
    for (std::size_t i = 0; i < half; ++i) {
        b.legendre[i] = b.gaussNodes[i];
        b.legendre[half + i] = -b.gaussNodes[i];
    }
    const bool zeroNode = order % 2 == 1;
    const std::size_t nodes = zeroNode ? 2 * half - 1 : 2 * half;
    amplitudes(b.legendre.data(), nodes, termCount, mirror, path, b, s1, s2, false);
    moments.assign(static_cast<std::size_t>(count), 0.0);
    double total = 0.0;
    for (std::size_t i = 0; i < nodes; ++i) {
        const double t = b.legendre[i];
        const double w = b.gaussWeights[i < half ? i : i - half];
        const double s11 = 0.5 * (std::norm(s1[i]) + std::norm(s2[i]));
        const double weighted = w * s11;
        total += weighted;
        double p0 = 1.0, p1 = t;
        for (int l = 0; l < count; ++l) {
            double p;
            if (l == 0) {
                p = 1.0;
            } else if (l == 1) {
                p = t;
            } else {
                p = ((2.0 * l - 1.0) * t * p1 - (l - 1.0) * p0) / l;
                p0 = p1;
                p1 = p;
            }
            moments[static_cast<std::size_t>(l)] += weighted * p;
        }
    }
    for (double& moment : moments)
        moment /= total;
}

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

double phaseScaleFor(double phaseIntegral, double s11Integral) noexcept
{
    return s11Integral > 0.0 ? phaseIntegral / s11Integral : 0.0;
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
    Workspace::Buffers& b = workspace.buffers();
    const std::size_t count = input.angles.size();
    // An angle list that is bit for bit the last call's was checked then, and keeps its cosines.
    const bool keptAngles = b.anglesUnit == input.angleUnit &&
                            sameBits(b.angles, b.anglesCount, input.angles.data(), count);
    const Status status = check(input, !keptAngles);
    if (!status.ok()) {
        result.clear();
        return status;
    }
    try {
        const double x = input.x;
        // Bohren and Huffman's m + ik.
        const std::complex<double> m(input.m, input.k);
        const int nStop = termCountFor(x);
        b.series.reserveFor(nStop);
        series::SeriesSums sums =
            series::computeCoefficients(m, x, nStop, workspace.simdPath(), b.series);
        // A sphere of the medium's own index scatters nothing: every efficiency and amplitude
        // is exactly 0. What has a meaning still, the shape of the scattered light (the phase
        // function, the polarisation, g and the moments), is given as its limit for m -> 1.
        const bool noContrast = input.m == 1.0 && input.k == 0.0;
        series::SeriesSums shape = sums;
        if (noContrast) {
            shape = series::limitCoefficients(x, nStop, workspace.simdPath(), b.series);
            sums = series::SeriesSums{};
        }
        if (input.k == 0.0)
            sums.qAbs = 0.0;

        result.termCount = nStop;
        result.qSca = sums.qSca;
        result.qAbs = sums.qAbs;
        result.qExt = sums.qSca + sums.qAbs;
        result.qBack = sums.qBack;
        result.g = shape.qSca > 0.0 ? shape.gQSca / shape.qSca : 0.0;
        // Qext - g Qsca = Qabs + Qsca (1 - g), without the cancellation of g near 1.
        result.qPr = sums.qAbs + sums.qScaOneMinusG;
        result.albedo = input.k == 0.0 ? 1.0 : sums.qSca / result.qExt;
        result.phaseIntegral =
            phaseIntegralOf(input.normalization, x, result.qExt, result.qSca, result.albedo);

        const Input::AngularQuantities& want = input.quantities;
        const auto fit = [count](auto& list, bool wanted) {
            if (wanted)
                list.resize(count);
            else
                list.clear();
        };
        fit(result.cosines, true);
        fit(result.s1, want.amplitudes);
        fit(result.s2, want.amplitudes);
        fit(result.s11, want.mueller);
        fit(result.s12, want.mueller);
        fit(result.s33, want.mueller);
        fit(result.s34, want.mueller);
        fit(result.polarization, want.polarization);
        fit(result.phase, want.phase);
        if (input.momentCount == 0)
            result.moments.clear();
        if (count == 0 && input.momentCount == 0)
            return {};
        const bool mirror = x <= MirrorSizeLimit;

        if (count > 0) {
            const angular::PathFunctions& functions = angular::functionsOf(workspace.simdPath());
            if (!keptAngles) {
                b.anglesCount = Workspace::Buffers::NotKept;
                b.planFromAngles = false;
                resizeAtLeast(b.angles, count);
                resizeAtLeast(b.anglesCosines, count);
                if (input.angleUnit == AngleUnit::Degrees)
                    functions.cosines(input.angles.data(), b.anglesCosines.data(), count);
                else
                    std::copy(input.angles.begin(), input.angles.end(), b.anglesCosines.begin());
                std::copy(input.angles.begin(), input.angles.end(), b.angles.begin());
                b.anglesUnit = input.angleUnit;
                b.anglesCount = count;
            }
            std::copy(b.anglesCosines.begin(),
                      b.anglesCosines.begin() + static_cast<std::ptrdiff_t>(count),
                      result.cosines.begin());
            splitAmplitudes(b.anglesCosines.data(), count, nStop, mirror, workspace.simdPath(), b);
            double* const noList = nullptr;
            // The caller's convention, m - ik: the conjugates; exact zeros without contrast. The
            // shape's own S11 integrates to pi x^2 times its Qsca.
            const angular::AngleOutputs outputs{
                b.s1Re.data(),
                b.s1Im.data(),
                b.s2Re.data(),
                b.s2Im.data(),
                count,
                noContrast ? 0.0 : 1.0,
                phaseScaleFor(result.phaseIntegral, Pi * x * x * shape.qSca),
                want.amplitudes ? reinterpret_cast<double*>(result.s1.data()) : noList,
                want.amplitudes ? reinterpret_cast<double*>(result.s2.data()) : noList,
                want.mueller ? result.s11.data() : noList,
                want.mueller ? result.s12.data() : noList,
                want.mueller ? result.s33.data() : noList,
                want.mueller ? result.s34.data() : noList,
                want.polarization ? result.polarization.data() : noList,
                want.phase ? result.phase.data() : noList};
            functions.outputs(outputs);
        }
        if (input.momentCount > 0)
            legendreMoments(input.momentCount, nStop, mirror, workspace.simdPath(), b,
                            result.moments);
        return {};
    } catch (const std::bad_alloc&) {
        result.clear();
        return {ErrorCode::OutOfMemory};
    }
}

} // namespace orvane::mie
