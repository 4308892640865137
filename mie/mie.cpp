#include "orvane/mie/mie.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <new>
#include <numbers>

#include "mie/angular.h"
#include "mie/angular_types.h"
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

// The checks of an input; the angles' only when checkAngles is set, first in one pass of path
// that finds whether any is refused, then (for a refused list) to find which refusal.
Status check(const Input& input, bool checkAngles, SimdPath path) noexcept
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
    if (checkAngles && !angular::functionsOf(path).allWithin(input.angles.data(),
                                                             input.angles.size(), lowest, limit))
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
// Nor do they share it when the backward amplitude is below this share of the forward one (a
// weak contrast: |S(180)| / |S(0)| = 4e-6 for m = 1.0001 at x = 1000), which would lose the
// digits of that ratio too.
constexpr double MirrorBackwardShare = 1e-4;

// The largest table of pi_n (or of tau_n) a workspace keeps, in values: 512 kB, so that both
// stay in a core's second-level cache (from further away they cost more than they save);
// enough for 181 angles up to x = 650.
constexpr std::size_t TableLimit = std::size_t{1} << 16;

// Plans the angular sums at the count cosines mu (any sign: those of the angle list the
// workspace keeps) and runs them into the workspace's U and W sums (see angular::MirrorSums),
// at the distinct cosines of the plan. Without mirror every cosine is summed on its own. With
// mirror each is summed at |mu|, and a list whose second half holds the negatives of its first
// (mu[count - 1 - i] = -mu[i], the order of an even grid, or mu[h + i] = -mu[i] with
// h = (count + 1) / 2, both halves in one order, and 0 in the middle of an odd count) sums its
// first half only (planLayout); planSign[i] is the sign of the W sums of angle i. No sort and
// no search: the plan costs a pass over the list, and serves again for as long as the
// workspace keeps the list (planFromAngles).
void angularSums(const double* mu, std::size_t count, int termCount, bool mirror, SimdPath path,
                 WorkspaceBuffers& b)
{
    const std::size_t padded =
        (count + angular::BlockSize - 1) / angular::BlockSize * angular::BlockSize;
    for (std::vector<double>* v :
         {&b.u1Re, &b.u1Im, &b.w1Re, &b.w1Im, &b.u2Re, &b.u2Im, &b.w2Re, &b.w2Im})
        resizeAtLeast(*v, padded);
    if (!b.planFromAngles || b.planMirror != mirror) {
        b.tableOrders = 0;
        b.planCalls = 0;
        resizeAtLeast(b.planSign, count);
        resizeAtLeast(b.mirrorCosines, padded);
        const std::size_t half = (count + 1) / 2;
        // In groups of 16 pairs without a branch inside one, so that a paired list costs a few
        // vector passes and an unpaired one stops after its first group.
        const auto pairedBy = [mu, count, half](auto partner) {
            constexpr std::size_t Group = 16;
            const std::size_t pairs = count / 2;
            for (std::size_t first = 0; first < pairs; first += Group) {
                const std::size_t last = std::min(pairs, first + Group);
                long differs = 0;
                for (std::size_t i = first; i < last; ++i)
                    differs |= static_cast<long>(mu[partner(i)] != -mu[i]);
                if (differs != 0)
                    return false;
            }
            return count % 2 == 0 || mu[half - 1] == 0.0;
        };
        std::size_t distinct = count;
        b.planLayout = PlanLayout::Each;
        if (mirror && count >= 2) {
            const bool reversed = b.anglesReversed
                                      ? count % 2 == 0 || mu[half - 1] == 0.0
                                      : pairedBy([count](std::size_t i) { return count - 1 - i; });
            if (reversed) {
                distinct = half;
                b.planLayout = PlanLayout::Reversed;
            } else if (pairedBy([half](std::size_t i) { return half + i; })) {
                distinct = half;
                b.planLayout = PlanLayout::Halves;
            }
        }
        angular::functionsOf(path).fold(mu, count, distinct, mirror, b.planSign.data(),
                                        b.mirrorCosines.data());
        const std::size_t distinctPadded =
            (distinct + angular::BlockSize - 1) / angular::BlockSize * angular::BlockSize;
        std::fill(b.mirrorCosines.begin() + static_cast<std::ptrdiff_t>(distinct),
                  b.mirrorCosines.begin() + static_cast<std::ptrdiff_t>(distinctPadded), 0.0);
        b.planDistinctPadded = distinctPadded;
        b.planMirror = mirror;
        b.planFromAngles = true;
    }
    const std::size_t distinctPadded = b.planDistinctPadded;

    if (b.ratioOrders < termCount) {
        resizeAtLeast(b.orderRatios, static_cast<std::size_t>(termCount));
        angular::orderRatios(b.orderRatios.data(), b.ratioOrders + 1, termCount);
        b.ratioOrders = termCount;
    }
    const series::SeriesBuffers& w = b.series;
    const angular::WeightedCoefficients coefficients{w.weightedARe.data(), w.weightedAIm.data(),
                                                     w.weightedBRe.data(), w.weightedBIm.data(),
                                                     b.orderRatios.data(), termCount};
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

// The same into the real and imaginary parts of S1 and S2 apart (b.s1Re, ...), each padded.
void splitAmplitudes(const double* mu, std::size_t count, int termCount, bool mirror, SimdPath path,
                     WorkspaceBuffers& b)
{
    angularSums(mu, count, termCount, mirror, path, b);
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

// Whether the angles of input are, bit for bit, those the workspace keeps from the last call
// (checked then, and their cosines kept).
bool anglesKept(const Input& input, const WorkspaceBuffers& b)
{
    return b.anglesUnit == input.angleUnit &&
           sameBits(b.angles, b.anglesCount, input.angles.data(), input.angles.size());
}

// How the angular sums run for the coefficients in w, from the series' sums of them: over the
// orders up to the last whose term, bounded at every angle by (2n + 1)(|a_n| + |b_n|) / 2,
// may reach 1e-20 of the largest (the orders beyond, which the series' term count keeps for the
// weak backward amplitudes of the largest spheres, move no angular value by more than the
// rounding of its sum: at x = 1 they are 3 of 13), and whether a cosine and its negative may
// share one evaluation (see MirrorSizeLimit and MirrorBackwardShare). The largest squared term
// (2n + 1)^2 (|a_n|^2 + |b_n|^2) is at least the mean of (2n + 1)(|a_n|^2 + |b_n|^2), which
// is x^2 Qsca / (2 nStop); |S(180)| = x sqrt(Qback) / 2, and |S(0)| is at most
// (sum (2n + 1))^(1/2) (x^2 Qsca)^(1/2) / 2 by Cauchy and Schwarz. Both tests err on the safe
// side, and look at only the few orders that are dropped.
struct AngularPlan
{
    int orders;
    bool mirror;
};

AngularPlan angularPlanOf(const series::SeriesBuffers& w, int nStop, double x,
                          const series::SeriesSums& sums)
{
    const double scattered = x * x * sums.qSca; // 2 sum (2n + 1)(|a_n|^2 + |b_n|^2)
    const double floor = 1e-40 * scattered / (2.0 * nStop);
    const auto squaredTerm = [&w](int n) {
        const auto i = static_cast<std::size_t>(n);
        const double weight = 2.0 * n + 1.0;
        return weight * weight *
               (w.aRe[i] * w.aRe[i] + w.aIm[i] * w.aIm[i] + w.bRe[i] * w.bRe[i] +
                w.bIm[i] * w.bIm[i]);
    };
    int last = nStop;
    while (last > 1 && squaredTerm(last) < floor)
        --last;
    const double orders = static_cast<double>(nStop);
    const double forwardBound = std::sqrt(orders * (orders + 2.0) * scattered) / 2.0;
    const double backward = x * std::sqrt(sums.qBack) / 2.0;
    const bool mirror = x <= MirrorSizeLimit && backward >= MirrorBackwardShare * forwardBound;
    return {last, mirror};
}

// Fills result from the nStop coefficients in the workspace and their sums (see
// detail::finishSphere); g, the phase function, the polarisation and the moments from the
// coefficients as the workspace holds them and their sums, shape, which are a_n / scale and
// the sums of those: S1 and S2 are scale times the amplitudes they give. scale is 1 but for a
// tiny contrast, whose coefficients are held divided by a power of two (see
// series::SeriesBuffers::scale), and 0 for a sphere without contrast (its amplitudes are exact
// zeros, the coefficients in the workspace those of the limit m -> 1).
// exactBackward: S1(180) and S2(180) from the series buffers' backward sum, whose differences
// are formed without cancellation (see series::SeriesBuffers::backwardExact).
Status finish(const Input& input, int nStop, series::SeriesSums sums,
              const series::SeriesSums& shape, bool absorbing, double scale, bool exactBackward,
              bool keptAngles, Workspace& workspace, Result& result) noexcept
{
    try {
        const double x = input.x;
        WorkspaceBuffers& b = detail::WorkspaceAccess::buffers(workspace);
        if (!absorbing)
            sums.qAbs = 0.0;

        b.heldScale = scale;
        b.heldQSca = shape.qSca;
        result.termCount = nStop;
        result.qSca = sums.qSca;
        result.qAbs = sums.qAbs;
        result.qExt = sums.qSca + sums.qAbs;
        result.qBack = sums.qBack;
        result.g = shape.qSca > 0.0 ? shape.gQSca / shape.qSca : 0.0;
        // Qext - g Qsca = Qabs + Qsca (1 - g), without the cancellation of g near 1.
        result.qPr = sums.qAbs + sums.qScaOneMinusG;
        // An absorbing sphere whose efficiencies all fall below the smallest double (a vanishing
        // contrast or size) has the albedo of that limit: absorption, of first order, outlasts
        // scattering, of second.
        // From the sums held, in which a tiny scattering still has its digits: s Qsca' / (Qabs' +
        // s Qsca'), with Qsca = s^2 Qsca' and Qabs = s Qabs'.
        const double heldScattering = shape.qSca * scale;
        const double heldExtinction = shape.qAbs + heldScattering;
        result.albedo = !absorbing             ? 1.0
                        : heldExtinction > 0.0 ? heldScattering / heldExtinction
                                               : 0.0;
        result.phaseIntegral =
            phaseIntegralOf(input.normalization, x, result.qExt, result.qSca, result.albedo);

        const std::size_t count = input.angles.size();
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

        if (count > 0) {
            const angular::PathFunctions& functions = angular::functionsOf(workspace.simdPath());
            if (!keptAngles) {
                b.anglesCount = WorkspaceBuffers::NotKept;
                b.planFromAngles = false;
                resizeAtLeast(b.angles, count);
                resizeAtLeast(b.anglesCosines, count);
                b.anglesReversed = false;
                if (input.angleUnit == AngleUnit::Degrees)
                    b.anglesReversed =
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
            const AngularPlan plan = angularPlanOf(b.series, nStop, x, shape);
            splitAmplitudes(b.anglesCosines.data(), count, plan.orders, plan.mirror,
                            workspace.simdPath(), b);
            // Near m = 1 the backward amplitude of a large sphere is a sum of terms up to 1e8
            // times larger that cancel: S1(180) = -S2(180) = -(1/2) sum (2n + 1) (-1)^n (a_n -
            // b_n) from the differences formed without cancellation.
            if (exactBackward)
                for (std::size_t i = 0; i < count; ++i)
                    if (b.anglesCosines[i] == -1.0) {
                        b.s1Re[i] = -0.5 * b.series.backwardRe;
                        b.s1Im[i] = -0.5 * b.series.backwardIm;
                        b.s2Re[i] = 0.5 * b.series.backwardRe;
                        b.s2Im[i] = 0.5 * b.series.backwardIm;
                    }
            double* const noList = nullptr;
            // The caller's convention, m - ik: the conjugates, times scale; exact zeros without
            // contrast. The shape's own S11 integrates to pi x^2 times its Qsca.
            const angular::AngleOutputs outputs{
                b.s1Re.data(),
                b.s1Im.data(),
                b.s2Re.data(),
                b.s2Im.data(),
                count,
                scale,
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
        if (input.momentCount > 0) {
            result.moments.resize(static_cast<std::size_t>(input.momentCount));
            // chi_0 = 1 and chi_1 = g need no sums of their own.
            result.moments[0] = 1.0;
            if (input.momentCount > 2) {
                reserveMoments(nStop, input.momentCount, b.moments);
                const series::SeriesBuffers& w = b.series;
                legendreMomentsFromCoefficients(
                    w.aRe.data(), w.aIm.data(), w.bRe.data(), w.bIm.data(), nStop,
                    input.momentCount, workspace.simdPath(), b.moments, result.moments.data());
            }
            // chi_1 = g: the moments' sums of S2 + S1 and S2 - S1 cancel in the odd orders to
            // the round-off of chi_0, which is all of g for a small sphere (g = 2e-17 at x =
            // 1e-8, where their chi_1 is 0); g's own sums have no such cancellation.
            if (input.momentCount > 1)
                result.moments[1] = result.g;
        }
        return {};
    } catch (const std::bad_alloc&) {
        result.clear();
        return {ErrorCode::OutOfMemory};
    }
}

} // namespace

Status detail::checkInput(const Input& input) noexcept
{
    return check(input, true, bestSimdPath());
}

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

namespace {

// The homogeneous sphere of index mRe + i k (Bohren and Huffman's) and size parameter x, within
// a shell of the medium's own index out to input.x (none where x is input.x), whose every
// efficiency is referred to input.x; input is checked.
Status homogeneous(const Input& input, double mRe, double k, double x, bool keptAngles,
                   Workspace& workspace, Result& result) noexcept
{
    try {
        WorkspaceBuffers& b = detail::WorkspaceAccess::buffers(workspace);
        const std::complex<double> m(mRe, k);
        const int nStop = termCountFor(x);
        b.series.reserveFor(nStop);
        // A sphere of the medium's own index scatters nothing: every efficiency and amplitude
        // is exactly 0. What has a meaning still, the shape of the scattered light (the phase
        // function, the polarisation, g and the moments), is given as its limit for m -> 1,
        // which every tiny contrast tends to: that of the coefficients of m = 1 + 2^-600 i,
        // formed as those of any tiny contrast are (their shape is the limit's to a part in
        // 1e180 x). Formed from the derivatives of a_n and b_n at m = 1 instead, it would lose
        // the shape's terms of order x^2 to cancellation (g = 0.16 x^2 of a small sphere).
        const bool noContrast = mRe == 1.0 && k == 0.0;
        const std::complex<double> held = noContrast ? std::complex<double>(1.0, 0x1p-600) : m;
        // The sums of the coefficients as held: a_n / scale (see series::SeriesBuffers).
        series::SeriesSums shape =
            series::computeCoefficients(held, x, nStop, workspace.simdPath(), b.series);
        if (x != input.x) {
            // The efficiencies of the cross-sections over the outer size.
            const double ratio = x / input.x;
            const double area = ratio * ratio;
            for (double* sum :
                 {&shape.qSca, &shape.qAbs, &shape.gQSca, &shape.qScaOneMinusG, &shape.qBack})
                *sum *= area;
        }
        double scale = b.series.scale;
        // Those of a_n, by exact powers of two (where nothing underflows): first and second order
        // in the coefficients.
        series::SeriesSums sums = shape;
        sums.qAbs = shape.qAbs * scale;
        sums.qSca = shape.qSca * scale * scale;
        sums.gQSca = shape.gQSca * scale * scale;
        sums.qScaOneMinusG = shape.qScaOneMinusG * scale * scale;
        sums.qBack = shape.qBack * scale * scale;
        if (noContrast) {
            sums = series::SeriesSums{};
            scale = 0.0;
        }
        return finish(input, nStop, sums, shape, k != 0.0, scale, b.series.backwardExact,
                      keptAngles, workspace, result);
    } catch (const std::bad_alloc&) {
        result.clear();
        return {ErrorCode::OutOfMemory};
    }
}

} // namespace

Status compute(const Input& input, Workspace& workspace, Result& result) noexcept
{
    WorkspaceBuffers& b = detail::WorkspaceAccess::buffers(workspace);
    const bool keptAngles = anglesKept(input, b);
    const Status status = check(input, !keptAngles, workspace.simdPath());
    if (!status.ok()) {
        result.clear();
        return status;
    }
    return homogeneous(input, input.m, input.k, input.x, keptAngles, workspace, result);
}

Status detail::computeInMediumShell(const Input& input, double m, double k, double x,
                                    Workspace& workspace, Result& result) noexcept
{
    return homogeneous(input, m, k, x,
                       anglesKept(input, detail::WorkspaceAccess::buffers(workspace)), workspace,
                       result);
}

detail::HeldScattering detail::heldScatteringOf(Workspace& workspace) noexcept
{
    const WorkspaceBuffers& b = detail::WorkspaceAccess::buffers(workspace);
    return {b.heldScale, b.heldQSca, b.s1Re.data(), b.s1Im.data(), b.s2Re.data(), b.s2Im.data()};
}

Status detail::finishSphere(const Input& input, int nStop, series::SeriesSums sums, bool absorbing,
                            Workspace& workspace, Result& result) noexcept
{
    return finish(input, nStop, sums, sums, absorbing, 1.0, false,
                  anglesKept(input, detail::WorkspaceAccess::buffers(workspace)), workspace,
                  result);
}

} // namespace orvane::mie
