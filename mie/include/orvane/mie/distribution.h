#pragma once

// Scattering by a polydisperse collection of spheres: the single-sphere results of mie.h
// averaged over a size distribution (size_distribution.h).
//
// The averages are integrals over ln r. The range of ln r is cut into segments no wider than
// half a unit of ln r and than a few units of size parameter (narrow enough to see the
// interference and ripple structure of large spheres; up to eight times wider in the tails,
// where every weight lies below a hundredth of its peak), and each segment carries a nested
// Simpson rule: its nodes are kept when its step is halved, and the difference between its
// rule and the rule of twice its step is its error estimate (for g, that of the integrand
// (g_sphere - g) Csca). The segments with the largest share of the error per size a halving
// costs are refined, many at a time and their spheres on every core, until the
// estimated relative error of Cext, Csca, g and of the phase function at every requested angle
// is below the tolerance, or the budget of sizes is spent (then converged is false and the
// error is what was reached, an estimate of the same kind). The infinite tails of a log-normal
// or gamma distribution are cut where the weight beyond them is below a hundredth of the
// tolerance, for r^2 and for cross-sections that grow like r^3 (absorption) and r^6
// (scattering) while x < 1, and with angles for the forward peak, which grows like r^4 (r^6
// while x < 1); what is cut is counted in the error.
//
// A call is independent of every other; calls may run on many threads at once. Its own spheres
// run on `threads` threads.

#include <atomic>
#include <span>
#include <string>
#include <vector>

#include "orvane/mie/mie.h"
#include "orvane/mie/size_distribution.h"

// The library hides its internal symbols; what this header declares is its interface.
#pragma GCC visibility push(default)
namespace orvane::mie {

inline constexpr double DefaultDistributionTolerance = 1e-6;

// An inner layer of the particles of a distribution of layered spheres (a core in a shell):
// its refractive index m - ik (not relative), and its outer radius as a fixed fraction of the
// particle's radius, so that every layer scales with the radius.
struct DistributionLayer
{
    double m = 1.5;
    double k = 0.0;
    double fraction = 0.5; // in (0, 1), above the fraction of the layer inside it
};
inline constexpr int DefaultMaxDistributionSizes = 100000;
inline constexpr double MaxInitialPanelWidth = 2.0; // in size parameter

struct DistributionInput
{
    double wavelength = 0.55; // in vacuum, in the length unit of the radii; > 0
    double mediumIndex = 1.0; // real refractive index of the surrounding medium; > 0
    double m = 1.33;          // refractive index m - ik of the spheres (not relative); m > 0
    double k = 0.0;           // k >= 0
    // Layered particles: the inner layers from the core outwards (at most MaxLayerCount - 1),
    // inside an outer layer of index m - ik out to the radius; empty for homogeneous spheres.
    // {{1.75, 0.44, 0.5}} is a core of half the radius in a shell of m - ik.
    std::span<const DistributionLayer> innerLayers{};

    // Angles and normalisation as for one sphere (mie.h); empty for no angular results.
    std::span<const double> angles{};
    AngleUnit angleUnit = AngleUnit::Degrees;
    PhaseNormalization normalization = PhaseNormalization::One;
    int momentCount = 0; // Legendre moments of the mean phase function

    // The relative error sought on Cext, Csca and g (on g, relative to max(|g|, 0.01)).
    double tolerance = DefaultDistributionTolerance; // in [1e-12, 0.1]
    // The most single-sphere computations the integration may spend; reaching it ends the
    // integration with converged = false.
    int maxSizes = DefaultMaxDistributionSizes; // >= 30

    // The threads that compute the spheres (the calling one among them); 0 for every core.
    int threads = 0;
    // When set and it turns true, the call stops within the spheres already started (for a
    // sphere of x = 1e4 with 181 angles some milliseconds) and is refused as interrupted.
    const std::atomic<bool>* cancel = nullptr;
};

// Means per particle of the distribution, with cross-sections in the square of the length
// unit of the radii.
struct DistributionResult
{
    double cExt = 0.0, cSca = 0.0, cAbs = 0.0, cBack = 0.0, cPr = 0.0;
    double geometricCrossSection = 0.0; // the mean pi r^2
    // Bulk efficiencies: the mean cross-sections over the mean geometric cross-section.
    double qExt = 0.0, qSca = 0.0, qAbs = 0.0, qBack = 0.0, qPr = 0.0;
    double g = 0.0;      // <g Csca> / <Csca>
    double albedo = 0.0; // <Csca> / <Cext>

    // What was integrated: the range of radii, and the effective radius and variance of the
    // distribution over that range.
    double radiusMin = 0.0, radiusMax = 0.0;
    double effectiveRadius = 0.0, effectiveVariance = 0.0;

    int sizeCount = 0;       // the sizes of the final quadrature, whose results were averaged
    int evaluationCount = 0; // every single-sphere computation made, the discarded ones too
    // The estimated relative error, the largest of Cext, Csca, g (relative to max(|g|, 0.01))
    // and the phase function at every angle.
    double relativeError = 0.0;
    bool converged = false; // whether relativeError met the tolerance

    // Per angle, as for one sphere: the cosines; the mean Mueller elements per particle,
    // unnormalised (k^2 times the mean differential cross-sections, k = 2 pi n_medium /
    // lambda); -S12/S11; the phase function in the chosen normalisation, whose integral over
    // the sphere is phaseIntegral.
    std::vector<double> cosines, s11, s12, s33, s34, polarization, phase;
    double phaseIntegral = 0.0;
    // The estimated relative error of the phase function at each angle.
    std::vector<double> phaseError;
    // The Legendre moments of the mean phase function (chi_0 = 1, chi_1 = g).
    std::vector<double> moments;

    void clear() noexcept;
};

// The outcome of a call: empty message when it succeeded, otherwise why it was refused.
struct DistributionStatus
{
    std::string message;
    bool interrupted = false; // refused because the cancel flag turned true
    bool ok() const noexcept { return message.empty(); }
};

// Averages over the distribution. Never throws; a refused call leaves result cleared, and no
// result holds a NaN.
DistributionStatus computeDistribution(const SizeDistribution& distribution,
                                       const DistributionInput& input,
                                       DistributionResult& result) noexcept;

} // namespace orvane::mie
#pragma GCC visibility pop
