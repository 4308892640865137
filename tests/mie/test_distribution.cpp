/*
 * Tests the averaging of single-sphere scattering over a distribution of particle radii. The first
 * tests check the distributions alone: their normalisation, moments, refusals and choice by name.
 * The later ones run computeDistribution, mostly through a helper that sets the wave number to 1,
 * and compare its means with trapezoid sums of single spheres, closed-form limits, the mean sphere
 * of a very narrow distribution, or stored brute-force values. Lengths and the wavelength share
 * one unit, so with the helper's wavelength a radius can be read directly as a size parameter.
 * Each test builds its own inputs and shares no mutable state with the others.
 */
#include <atomic>
#include <chrono>
#include <cmath>
#include <complex>
#include <fstream>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "orvane/mie/distribution.h"
#include "orvane/mie/distribution_parameters.h"
#include "orvane/mie/layered.h"

#include <gtest/gtest.h>

namespace orvane::mie {
namespace {

constexpr double Pi = std::numbers::pi;

// A wavelength that makes the size parameter equal the radius (in air).
constexpr double UnitWaveNumber = 2.0 * Pi;

// Trapezoid sum over ln r of f(u) * n(u), n the density per ln r, on count intervals.
template <class F> double trapezoid(const SizeDistribution& d, double a, double b, int count, F f)
{
    const double h = (b - a) / count;
    double sum = 0.0;
    for (int i = 0; i <= count; ++i) {
        // The last node is b itself, because a + count * h can miss it by a rounding error and
        // step outside a distribution that ends at a finite radius, such as a power law or a
        // table.
        const double u = i == count ? b : a + i * h;
        // The two end nodes carry half weight: with count 2 the weights are 0.5, 1, 0.5, times h.
        // The density is already per ln r, so no factor r is needed for the change of variable.
        sum += (i == 0 || i == count ? 0.5 : 1.0) * f(u) * d.densityPerLogRadius(u);
    }
    return sum * h;
}

// The input is taken by value, so its wavelength, m and k are overwritten here without touching
// the caller's copy, while tolerance, budget, angles and layers pass through as given. A failed
// status is recorded by EXPECT and the result is returned all the same, so the caller's own checks
// still run.
DistributionResult average(const SizeDistribution& d, double m, double k,
                           DistributionInput input = {})
{
    input.wavelength = UnitWaveNumber;
    input.m = m;
    input.k = k;
    DistributionResult result;
    const DistributionStatus status = computeDistribution(d, input, result);
    EXPECT_TRUE(status.ok()) << status.message;
    return result;
}

void expectRelative(double actual, double expected, double tolerance, const char* what)
{
    // The allowance scales with the expected value, so an expected 0 accepts an exact match alone.
    // A NaN on either side makes the comparison false and fails the test.
    EXPECT_LE(std::abs(actual - expected), tolerance * std::abs(expected))
        << what << ": " << actual << " against " << expected;
}

TEST(SizeDistribution, DensitiesIntegrateToOneAndMatchTheirClosedFormMoments)
{
    struct Row
    {
        const char* name;
        SizeDistribution distribution;
    };
    // Pairs of radius and weight: the density rises from 0 at r = 1 to its peak at 2, then falls
    // to a third of that at 4, where it stops abruptly. This covers both a zero end and a cut-off
    // end.
    const std::vector<std::pair<double, double>> tent = {{1.0, 0.0}, {2.0, 3.0}, {4.0, 1.0}};
    // The row near alpha -1 sits at the edge of what a gamma distribution allows: veff = 1 /
    // (alpha + 3), so veff 0.49 gives alpha = 1 / 0.49 - 3, about -0.959. The power law with
    // exponent 1 is the case where the plain integral of the density is a logarithm instead of a
    // power.
    const Row rows[] = {
        {"log-normal", SizeDistribution::logNormal(0.8, 1.7)},
        {"log-normal by volume", SizeDistribution::logNormal(0.8, 1.7, Weighting::Volume)},
        {"gamma", SizeDistribution::gamma(4.0, 3.0)},
        {"gamma by reff and veff", SizeDistribution::gammaEffective(2.0, 0.15)},
        {"gamma near alpha -1", SizeDistribution::gammaEffective(1.0, 0.49)},
        {"modified gamma", SizeDistribution::modifiedGamma(2.0, 1.5, 0.5)},
        {"modified gamma by reff and veff",
         SizeDistribution::modifiedGammaEffective(2.0, 0.1, 2.5)},
        {"power law", SizeDistribution::powerLaw(0.1, 10.0, 3.5)},
        {"power law 1/r", SizeDistribution::powerLaw(0.1, 10.0, 1.0)},
        {"table", SizeDistribution::table(tent)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const SizeDistribution& d = row.distribution;
        ASSERT_TRUE(d.ok()) << d.error();
        // The range is in ln r, so the p-th moment becomes the integral of exp(p u) times the
        // density per ln r.
        const auto [a, b] = d.logRadiusRange();
        // These three moments are the ones the effective radius and variance are made of.
        for (double p : {2.0, 3.0, 4.0}) {
            const double numeric =
                trapezoid(d, a, b, 400000, [p](double u) { return std::exp(p * u); });
            // A table's kinks and the power law's ends limit the trapezoid to about 1e-9.
            expectRelative(numeric, d.moment(p), 1e-8, "moment");
        }
    }
    // The total mass, which the infinite families' range may cut below r^2.
    for (const Row& row : rows) {
        if (row.distribution.hasInfiniteTails())
            continue;
        SCOPED_TRACE(row.name);
        const auto [a, b] = row.distribution.logRadiusRange();
        // With f = 1 the sum is the mass itself, which the normalisation fixes at 1. A wrong
        // constant shared by the density and the moments would pass the moment check above but not
        // this one.
        expectRelative(trapezoid(row.distribution, a, b, 400000, [](double) { return 1.0; }), 1.0,
                       1e-8, "mass");
    }
}

TEST(SizeDistribution, EffectiveParametersAreThoseAskedFor)
{
    struct Row
    {
        const char* name;
        SizeDistribution distribution;
        double reff, veff;
    };
    // For sigma 1.5, s is about 0.4055 and s * s about 0.1644, so the log-normal rows expect reff
    // near 1.508 by number and 0.921 by volume, both with veff near 0.179.
    const double s = std::log(1.5);
    const Row rows[] = {
        {"gamma", SizeDistribution::gammaEffective(2.0, 0.15), 2.0, 0.15},
        {"modified gamma 2.5", SizeDistribution::modifiedGammaEffective(2.0, 0.1, 2.5), 2.0, 0.1},
        {"modified gamma 0.5", SizeDistribution::modifiedGammaEffective(0.3, 0.02, 0.5), 0.3, 0.02},
        // Hansen and Travis: reff = rg exp(5/2 ln^2 sigma), veff = exp(ln^2 sigma) - 1.
        {"log-normal", SizeDistribution::logNormal(1.0, 1.5), std::exp(2.5 * s * s),
         std::expm1(s * s)},
        // By volume rg is the geometric mean of r^3 n(r): reff = rg exp(-1/2 ln^2 sigma).
        {"log-normal by volume", SizeDistribution::logNormal(1.0, 1.5, Weighting::Volume),
         std::exp(-0.5 * s * s), std::expm1(s * s)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const SizeDistribution& d = row.distribution;
        ASSERT_TRUE(d.ok()) << d.error();
        // The effective radius is the mean radius weighted by cross-sectional area, <r^3> / <r^2>.
        const double reff = d.moment(3) / d.moment(2);
        // The effective variance is the area-weighted variance of r divided by reff squared, which
        // reduces to this ratio minus 1. The subtraction costs digits: for veff 0.02 the ratio is
        // 1.02, so its relative error grows about fiftyfold. That is why veff has a looser
        // tolerance than reff.
        const double veff = d.moment(4) * d.moment(2) / (d.moment(3) * d.moment(3)) - 1.0;
        expectRelative(reff, row.reff, 1e-10, "reff");
        expectRelative(veff, row.veff, 1e-8, "veff");
    }
}

TEST(SizeDistribution, BadParametersAreRefusedWithTheirReason)
{
    const double nan = std::nan("");
    struct Row
    {
        // The factories do not stop on bad parameters: they return a distribution whose ok() is
        // false and whose error() holds the reason, so the refused ones can sit in this table like
        // any others.
        const char* name;
        SizeDistribution distribution;
        const char* reason; // a part of the message
    };
    // The limits are tested at the value itself where they are exclusive: sigma 1, alpha -1, r2
    // equal to r1, and veff 0.5, which for a gamma distribution means alpha = 1 / 0.5 - 3 = -1.
    // For a modified gamma the upper limit of veff depends on gamma, so 0.4 is refused at gamma 3
    // although it is below 0.5. Table messages count rows from 1.
    const Row rows[] = {
        {"rg 0", SizeDistribution::logNormal(0.0, 1.5), "rg must be above 0"},
        {"rg negative", SizeDistribution::logNormal(-1.0, 1.5), "rg must be above 0"},
        {"sigma 1", SizeDistribution::logNormal(1.0, 1.0), "sigma must be above 1"},
        {"sigma NaN", SizeDistribution::logNormal(1.0, nan), "finite"},
        {"reff negative", SizeDistribution::gammaEffective(-2.0, 0.1), "reff must be above 0"},
        {"veff 0.5", SizeDistribution::gammaEffective(2.0, 0.5), "between 0 and 0.5"},
        {"veff negative", SizeDistribution::gammaEffective(2.0, -0.1), "between 0 and 0.5"},
        {"alpha -1", SizeDistribution::gamma(-1.0, 2.0), "alpha must be above -1"},
        {"b negative", SizeDistribution::modifiedGamma(2.0, -1.0, 1.0), "b must be above 0"},
        {"gamma 0", SizeDistribution::modifiedGamma(2.0, 1.0, 0.0), "gamma must be above 0"},
        {"veff too wide for gamma 3", SizeDistribution::modifiedGammaEffective(1.0, 0.4, 3.0),
         "for gamma 3"},
        {"r1 negative", SizeDistribution::powerLaw(-0.1, 1.0, 3.0), "r1 must be above 0"},
        {"r2 at r1", SizeDistribution::powerLaw(1.0, 1.0, 3.0), "above the smallest radius"},
        {"one row", SizeDistribution::table({{1.0, 1.0}}), "at least two rows"},
        {"unsorted", SizeDistribution::table({{1.0, 1.0}, {3.0, 1.0}, {2.0, 1.0}}),
         "increase from row to row (row 3)"},
        {"repeated radius", SizeDistribution::table({{1.0, 1.0}, {1.0, 2.0}}), "(row 2)"},
        {"negative weight", SizeDistribution::table({{1.0, 1.0}, {2.0, -1.0}}), "0 or above"},
        {"radius 0", SizeDistribution::table({{0.0, 1.0}, {2.0, 1.0}}), "above 0 (row 1)"},
        {"no mass", SizeDistribution::table({{1.0, 0.0}, {2.0, 0.0}}), "no mass"},
        {"infinite weight", SizeDistribution::table({{1.0, 1.0}, {2.0, HUGE_VAL}}), "finite"},
        // Beyond what double precision resolves: a peak narrower than the density's round-off.
        {"alpha 1e18", SizeDistribution::gamma(1e18, 1.0), "no mass"},
        {"alpha and b 1e17", SizeDistribution::gamma(1e17, 1e17), "no mass"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(row.distribution.ok());
        EXPECT_NE(row.distribution.error().find(row.reason), std::string::npos)
            << row.distribution.error();
        DistributionResult result;
        // A nonzero value planted beforehand shows that a refused call clears the result instead
        // of leaving old numbers in it.
        result.cExt = 7.0;
        const DistributionStatus status = computeDistribution(row.distribution, {}, result);
        // The distribution's own message must come through unchanged, so the caller learns the
        // reason without having to ask the distribution first.
        EXPECT_EQ(status.message, row.distribution.error());
        EXPECT_EQ(result.cExt, 0.0);
    }
}

TEST(SizeDistribution, NamesAndParametersChooseTheFamily)
{
    struct Row
    {
        const char* kind;
        NamedParameters parameters;
        double reff;        // expected effective radius, or 0 for a refusal
        const char* reason; // a part of the refusal
    };
    const double s = std::log(1.5);
    // The log-normal rows give their parameters in both orders, since they are matched by name.
    // For the power law with alpha 4, reff is the integral of 1/r over that of 1/r^2 from 1 to 2:
    // ln 2 / (1 - 1/2) = 2 ln 2, about 1.386. The refusals cover an unknown family, a missing,
    // extra or repeated parameter, a mix of two parameter sets, and a value out of range.
    const Row rows[] = {
        {"lognormal", {{"sigma", 1.5}, {"rg", 0.5}}, 0.5 * std::exp(2.5 * s * s), ""},
        {"lognormal-volume", {{"rg", 0.5}, {"sigma", 1.5}}, 0.5 * std::exp(-0.5 * s * s), ""},
        {"gamma", {{"reff", 2.0}, {"veff", 0.1}}, 2.0, ""},
        {"gamma", {{"alpha", 7.0}, {"b", 5.0}}, 2.0, ""}, // reff = (alpha + 3) / b
        {"modified-gamma", {{"reff", 2.0}, {"veff", 0.1}, {"gamma", 2.0}}, 2.0, ""},
        {"modified-gamma", {{"alpha", 7.0}, {"b", 5.0}, {"gamma", 1.0}}, 2.0, ""},
        {"power-law", {{"r1", 1.0}, {"r2", 2.0}, {"alpha", 4.0}}, 2.0 * std::log(2.0), ""},
        {"normal",
         {{"rg", 1.0}},
         0.0,
         "unknown distribution 'normal'; the distributions are lognormal,"},
        {"lognormal", {{"rg", 1.0}}, 0.0, "takes the parameters rg sigma"},
        {"lognormal", {{"rg", 1.0}, {"sigma", 1.5}, {"veff", 0.1}}, 0.0, "rg sigma"},
        {"lognormal", {{"rg", 1.0}, {"rg", 1.5}}, 0.0, "the parameter rg is given twice"},
        {"gamma", {{"reff", 1.0}, {"b", 1.5}}, 0.0, "reff veff, or alpha b"},
        {"gamma", {{"reff", 1.0}, {"veff", 0.7}}, 0.0, "between 0 and 0.5"},
    };
    for (const Row& row : rows) {
        // The reason is part of the trace because several rows share the same kind.
        SCOPED_TRACE(row.kind + std::string(" ") + row.reason);
        const SizeDistribution d = distributionByName(row.kind, row.parameters);
        // A refusal has no moments to check, so the row ends after its message has been compared.
        if (row.reff == 0.0) {
            EXPECT_NE(d.error().find(row.reason), std::string::npos) << d.error();
            continue;
        }
        ASSERT_TRUE(d.ok()) << d.error();
        expectRelative(d.moment(3) / d.moment(2), row.reff, 1e-9, "reff");
    }
}

TEST(Distribution, BadInputsAreRefused)
{
    const SizeDistribution d = SizeDistribution::logNormal(1.0, 1.5);
    struct Row
    {
        const char* name;
        DistributionInput input;
        const char* reason;
    };
    // Each row starts from a default input and changes one field, so the message can be traced to
    // that field. The lambda is generic because every change is a closure of a different type.
    auto with = [](auto change) {
        DistributionInput input;
        change(input);
        return input;
    };
    // In the last row each field is fine by itself, but the wavelength is tiny against the radii:
    // at r = 1 the size parameter 2 pi r / 1e-6 is already about 6.3e6.
    const Row rows[] = {
        {"wavelength 0", with([](auto& i) { i.wavelength = 0.0; }), "wavelength"},
        {"medium NaN", with([](auto& i) { i.mediumIndex = std::nan(""); }), "medium"},
        {"m negative", with([](auto& i) { i.m = -1.0; }), "real part m"},
        {"k negative", with([](auto& i) { i.k = -0.1; }), "absorption k"},
        {"tolerance 0", with([](auto& i) { i.tolerance = 0.0; }), "tolerance"},
        {"tolerance 1", with([](auto& i) { i.tolerance = 1.0; }), "tolerance"},
        {"budget 10", with([](auto& i) { i.maxSizes = 10; }), "at least 30"},
        {"radii beyond x 1e6", with([](auto& i) { i.wavelength = 1e-6; }), "largest size"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DistributionResult result;
        const DistributionStatus status = computeDistribution(d, row.input, result);
        EXPECT_NE(status.message.find(row.reason), std::string::npos) << status.message;
        // A refused input leaves zeros, not partial means.
        EXPECT_EQ(result.cExt, 0.0);
        EXPECT_EQ(result.sizeCount, 0);
    }
}

// Independent check: the trapezoid rule over ln r at high resolution on the range the
// quadrature reports, with the same single-sphere values.
TEST(Distribution, AgreesWithAFineTrapezoidOfTheSameSpheres)
{
    struct Row
    {
        const char* name;
        SizeDistribution distribution;
        double m, k;
        int intervals;
    };
    const Row rows[] = {
        {"broad log-normal, absorbing", SizeDistribution::logNormal(1.0, 1.5), 1.5, 0.01, 20000},
        {"gamma, water", SizeDistribution::gammaEffective(3.0, 0.1), 1.33, 1e-5, 40000},
        {"power law", SizeDistribution::powerLaw(0.5, 8.0, 3.0), 1.45, 0.001, 40000},
        // Narrow and large: dense ripples, which a coarse rule would miss or mistake for the
        // whole.
        {"narrow at x 300, ripples", SizeDistribution::logNormal(300.0, 1.02), 1.33, 1e-4, 40000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const SizeDistribution& d = row.distribution;
        const DistributionResult r = average(d, row.m, row.k);
        ASSERT_TRUE(r.converged);
        // The error the call reports must itself be this small, which makes the 2e-6 allowed below
        // the sum of that error and a like amount for the trapezoid.
        EXPECT_LE(r.relativeError, 1e-6);
        EXPECT_EQ(r.evaluationCount >= r.sizeCount, true);

        Workspace workspace;
        Result sphere;
        Input in;
        in.m = row.m;
        in.k = row.k;
        // Returns r^2 Q at ln r = u, the cross-section of one sphere without its factor pi. Since
        // the wave number is 1, the radius exp(u) serves directly as the size parameter x.
        auto q = [&](double u, double Result::*field) {
            in.x = std::exp(u);
            EXPECT_TRUE(compute(in, workspace, sphere).ok());
            return std::exp(2.0 * u) * sphere.*field;
        };
        // The trapezoid runs over exactly the radii the quadrature covered, so any cut in the
        // tails is the same on both sides and the comparison tests the integration alone.
        const double a = std::log(r.radiusMin), b = std::log(r.radiusMax);
        const int n = row.intervals;
        const double area = trapezoid(d, a, b, n, [](double u) { return std::exp(2.0 * u); });
        const double ext = trapezoid(d, a, b, n, [&](double u) { return q(u, &Result::qExt); });
        const double sca = trapezoid(d, a, b, n, [&](double u) { return q(u, &Result::qSca); });
        const double gSca =
            trapezoid(d, a, b, n, [&](double u) { return q(u, &Result::qSca) * sphere.g; });
        expectRelative(r.geometricCrossSection, Pi * area, 1e-9, "geometric cross-section");
        expectRelative(r.cExt, Pi * ext, 2e-6, "Cext");
        expectRelative(r.cSca, Pi * sca, 2e-6, "Csca");
        expectRelative(r.g, gSca / sca, 2e-6, "g");
        // The mean efficiency is the mean cross-section over the mean geometric one, not the plain
        // mean of Q over the sizes. The factor pi cancels, which leaves ext / area.
        expectRelative(r.qExt, ext / area, 2e-6, "Qext");
    }
}

// Spheres far smaller than the wavelength: Csca = (8 pi / 3) k^4 |L|^2 <r^6> and
// Cabs = -4 pi k Im(L) <r^3> with L = (m^2 - 1) / (m^2 + 2), k = 2 pi / lambda.
TEST(Distribution, RayleighLimitIsTheMomentsOfTheDistribution)
{
    struct Row
    {
        const char* name;
        SizeDistribution distribution;
    };
    // The radii are so small that the corrections to the limit, of relative order x^2, stay below
    // the tolerance: the power law's largest sphere has x = 1e-3, so x^2 = 1e-6 against 1e-5.
    const Row rows[] = {
        {"log-normal", SizeDistribution::logNormal(1e-4, 1.5)},
        {"gamma", SizeDistribution::gammaEffective(2e-4, 0.1)},
        {"power law", SizeDistribution::powerLaw(1e-5, 1e-3, 4.0)},
    };
    // The index is written as m - ik, so a positive absorption has a negative imaginary part. Here
    // m^2 = 2.24 - 0.3i and L is about 0.296 - 0.050i, which is why the formula for Cabs below
    // carries a minus sign.
    const std::complex<double> index(1.5, -0.1);
    const std::complex<double> l = (index * index - 1.0) / (index * index + 2.0);
    const double k = 1.0; // the wavelength 2 pi makes the radius the size parameter
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const SizeDistribution& d = row.distribution;
        const DistributionResult r = average(d, 1.5, 0.1);
        // The sixth moment is dominated by the largest spheres, so this also checks that the
        // quadrature's range reaches far enough into the upper tail.
        expectRelative(r.cSca, 8.0 * Pi / 3.0 * std::pow(k, 4) * std::norm(l) * d.moment(6), 1e-5,
                       "Csca");
        expectRelative(r.cAbs, -4.0 * Pi * k * l.imag() * d.moment(3), 1e-5, "Cabs");
        expectRelative(r.cExt, r.cSca + r.cAbs, 1e-12, "Cext = Csca + Cabs");
        // Rayleigh's phase function 3/4 (1 + cos^2) is 3/2 straight backward, and cBack is 4 pi
        // times the differential cross-section there.
        expectRelative(r.cBack, 1.5 * r.cSca, 1e-5, "Cback = 3/2 Csca");
        // The same phase function is symmetric between forward and backward, so g tends to 0. The
        // bound is absolute because a relative one has no meaning at zero.
        EXPECT_LT(std::abs(r.g), 1e-5);
    }
}

TEST(Distribution, ANarrowDistributionIsItsMeanSphere)
{
    for (double x : {0.5, 10.0, 60.0}) {
        SCOPED_TRACE(x);
        // With sigma = 1.000001 the spread in ln r is about 1e-6, too little to change the
        // efficiencies beyond the tolerances below, yet the distribution still passes through the
        // whole quadrature.
        const DistributionResult r = average(SizeDistribution::logNormal(x, 1.000001), 1.5, 0.01);
        Input in;
        in.m = 1.5;
        in.k = 0.01;
        in.x = x;
        Result sphere;
        ASSERT_TRUE(compute(in, sphere).ok());
        expectRelative(r.qExt, sphere.qExt, 1e-6, "Qext");
        expectRelative(r.qSca, sphere.qSca, 1e-6, "Qsca");
        expectRelative(r.qBack, sphere.qBack, 1e-5, "Qback");
        expectRelative(r.g, sphere.g, 1e-6, "g");
        expectRelative(r.cExt, Pi * x * x * sphere.qExt, 1e-6, "Cext");
        expectRelative(r.effectiveRadius, x, 1e-8, "reff");
        // The expected variance is exp(ln^2 sigma) - 1, about 1e-12. It must stay under 1e-11
        // without rounding away to 0 or below.
        EXPECT_LT(r.effectiveVariance, 1e-11);
        EXPECT_GT(r.effectiveVariance, 0.0);
    }
}

// Core-shell particles whose core is a fixed fraction of the radius: the mean over log-normal
// and gamma distributions against a fine trapezoid of the same layered spheres, a narrow one
// against its mean particle, and a core of the shell's own index against homogeneous spheres.
TEST(Distribution, CoreShellParticlesWithAFixedCoreFraction)
{
    // A layer here is m, k and its outer radius as a fraction of the particle's, so the core ends
    // at 0.6 r and holds 0.6^3 = 0.216 of the volume. The shell is not listed: it takes the
    // input's own m and k.
    const DistributionLayer core[] = {{1.75, 0.44, 0.6}};
    struct Row
    {
        const char* name;
        SizeDistribution distribution;
    };
    const Row rows[] = {
        {"log-normal", SizeDistribution::logNormal(1.0, 1.5)},
        {"gamma", SizeDistribution::gammaEffective(2.0, 0.1)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DistributionInput input;
        input.innerLayers = core;
        input.mediumIndex = 1.0;
        const DistributionResult r = average(row.distribution, 1.33, 0.0, input);
        ASSERT_TRUE(r.converged);
        Workspace workspace;
        Result sphere;
        auto q = [&](double u, double Result::*field) {
            // The single-particle call takes absolute size parameters from the inside outward, so
            // the fraction becomes 0.6 exp(u) for the core and the shell ends at exp(u).
            const Layer layers[] = {{1.75, 0.44, 0.6 * std::exp(u)}, {1.33, 0.0, std::exp(u)}};
            LayeredInput in;
            in.layers = layers;
            EXPECT_TRUE(computeLayered(in, workspace, sphere).ok());
            return std::exp(2.0 * u) * sphere.*field;
        };
        const SizeDistribution& d = row.distribution;
        const double a = std::log(r.radiusMin), b = std::log(r.radiusMax);
        const int n = 20000;
        const double ext = trapezoid(d, a, b, n, [&](double u) { return q(u, &Result::qExt); });
        // Absorption is checked separately because in this particle it arises in the core alone:
        // the shell has k = 0.
        const double abs = trapezoid(d, a, b, n, [&](double u) { return q(u, &Result::qAbs); });
        const double sca = trapezoid(d, a, b, n, [&](double u) { return q(u, &Result::qSca); });
        expectRelative(r.cExt, Pi * ext, 2e-6, "Cext");
        expectRelative(r.cAbs, Pi * abs, 2e-6, "Cabs");
        expectRelative(r.cSca, Pi * sca, 2e-6, "Csca");
    }

    DistributionInput narrow;
    narrow.innerLayers = core;
    const DistributionResult one =
        average(SizeDistribution::logNormal(5.0, 1.000001), 1.33, 0.0, narrow);
    // The mean particle has radius 5, so its core ends at 0.6 * 5 = 3.
    const Layer layers[] = {{1.75, 0.44, 3.0}, {1.33, 0.0, 5.0}};
    LayeredInput in;
    in.layers = layers;
    Result sphere;
    ASSERT_TRUE(computeLayered(in, sphere).ok());
    expectRelative(one.qExt, sphere.qExt, 1e-6, "narrow Qext");
    expectRelative(one.g, sphere.g, 1e-6, "narrow g");

    // Two inner boundaries between equal indices are no boundaries at all, so the layered mean
    // must equal the homogeneous one. With two inner layers this also exercises more than a single
    // core.
    const DistributionLayer same[] = {{1.5, 0.01, 0.3}, {1.5, 0.01, 0.7}};
    DistributionInput layered;
    layered.innerLayers = same;
    const DistributionResult a = average(SizeDistribution::logNormal(1.0, 1.3), 1.5, 0.01, layered);
    const DistributionResult b = average(SizeDistribution::logNormal(1.0, 1.3), 1.5, 0.01);
    expectRelative(a.cExt, b.cExt, 1e-6, "one index Cext");
    expectRelative(a.g, b.g, 1e-6, "one index g");

    struct Bad
    {
        const char* name;
        DistributionLayer layer;
        const char* message;
    };
    const Bad bad[] = {
        {"fraction 1", {1.5, 0.0, 1.0}, "layer 1: the fraction of the radius must lie above"},
        {"fraction 0", {1.5, 0.0, 0.0}, "layer 1: the fraction of the radius must lie above"},
        {"k negative", {1.5, -1.0, 0.5}, "layer 1: the absorption k must be a finite number"},
    };
    for (const Bad& row : bad) {
        SCOPED_TRACE(row.name);
        DistributionInput input;
        // A view of one layer, made from its address and the count 1.
        input.innerLayers = {&row.layer, 1};
        input.wavelength = 1.0;
        DistributionResult result;
        const DistributionStatus status =
            computeDistribution(SizeDistribution::logNormal(1.0, 1.3), input, result);
        // Searching backward from position 0 can match at the start alone, so the message has to
        // begin with the given text, including the layer's number counted from 1.
        EXPECT_EQ(status.message.rfind(row.message, 0), 0u) << status.message;
    }
}

TEST(Distribution, LargeSpheresExtinguishTwiceTheirGeometricCrossSection)
{
    // Starts high enough that the first size is held by the 0.05 limit alone; the second must then
    // come closer to 2 than the first did.
    double previous = 1.0;
    for (double x : {250.0, 1000.0}) {
        SCOPED_TRACE(x);
        // The absorption k = 0.1 lets practically no light through such spheres: at x = 250 the
        // intensity along a diameter falls by exp(-4 x k) = exp(-100). Without transmitted light
        // to interfere, Qext approaches its limit of 2 without ripples.
        const DistributionResult r = average(SizeDistribution::logNormal(x, 1.05), 1.5, 0.1);
        EXPECT_TRUE(r.converged);
        const double excess = std::abs(r.qExt - 2.0);
        EXPECT_LT(excess, 0.05);
        EXPECT_LT(excess, previous);
        previous = excess;
        EXPECT_NEAR(r.albedo, r.qSca / r.qExt, 1e-12);
    }
}

TEST(Distribution, AFinelySampledTableIsItsParametricDistribution)
{
    const SizeDistribution parametric = SizeDistribution::gammaEffective(1.0, 0.1);
    const DistributionResult p = average(parametric, 1.33, 0.01);
    std::vector<std::pair<double, double>> rows;
    const int count = 3000;
    for (int i = 0; i <= count; ++i) {
        // The rows are evenly spaced in r over the range the parametric run used, so both
        // distributions cover the same radii.
        const double r = p.radiusMin + (p.radiusMax - p.radiusMin) * i / count;
        // Table weights are a density per radius, not per ln r, so density(r) is the right thing
        // to sample. The factor 17 must vanish when the table is normalised.
        rows.emplace_back(r, 17.0 * parametric.density(r)); // any scale
    }
    const DistributionResult t = average(SizeDistribution::table(rows), 1.33, 0.01);
    expectRelative(t.qExt, p.qExt, 1e-5, "Qext");
    expectRelative(t.qSca, p.qSca, 1e-5, "Qsca");
    expectRelative(t.g, p.g, 1e-5, "g");
    expectRelative(t.effectiveRadius, p.effectiveRadius, 1e-5, "reff");
    // The looser tolerance follows from the definition: with veff 0.1 the moment ratio is 1.1, so
    // a relative error in it becomes about eleven times larger in veff.
    expectRelative(t.effectiveVariance, p.effectiveVariance, 1e-4, "veff");
}

// Weights up to the largest double are weights, not zeros: the table is the same as with
// weights of 1.
TEST(SizeDistribution, HugeTableWeightsAreNormalisedNotOverflowed)
{
    // Adding these two weights, or multiplying the second by its radius 2, exceeds the largest
    // double, about 1.8e308. Normalising therefore has to scale the weights before it sums them.
    // Both tables have the weight ratio 1.7, so their densities must agree.
    const SizeDistribution huge = SizeDistribution::table({{1.0, 1e308}, {2.0, 1.7e308}});
    const SizeDistribution small = SizeDistribution::table({{1.0, 1.0}, {2.0, 1.7}});
    ASSERT_TRUE(huge.ok()) << huge.error();
    ASSERT_TRUE(small.ok());
    // Checks both rows and a radius between them, where the density is interpolated.
    for (const double r : {1.0, 1.3, 2.0})
        expectRelative(huge.density(r), small.density(r), 1e-15, "density");
}

// A distribution of the dispersing medium's own index (m = 1, k = 0) scatters nothing: zeros
// and a defined phase function and moments, never a NaN.
TEST(Distribution, SpheresOfTheMediumsIndexGiveZerosNotNaN)
{
    const std::vector<double> angles = {0.0, 90.0, 180.0};
    DistributionInput input;
    input.angles = angles;
    input.momentCount = 3;
    const DistributionResult r = average(SizeDistribution::logNormal(1.0, 1.5), 1.0, 0.0, input);
    // The bound is relative to the geometric cross-section, so it amounts to Qsca <= 1e-20 and
    // leaves room for residue from rounding.
    EXPECT_LE(std::abs(r.cSca), 1e-20 * r.geometricCrossSection);
    EXPECT_LE(std::abs(r.cExt), 1e-20 * r.geometricCrossSection);
    // A relative error divides by the mean it belongs to, which is zero here, so it needs a
    // defined value of its own.
    EXPECT_TRUE(std::isfinite(r.relativeError));
    for (const std::vector<double>* list : {&r.phase, &r.polarization, &r.moments, &r.s11})
        for (const double v : *list)
            EXPECT_TRUE(std::isfinite(v));
}

// Spheres of the medium's own index, or so close to it that Csca and S11 fall below the smallest
// double: the mean phase function, the polarisation, g and the moments have the shape of a
// contrast small enough to underflow nowhere (k = 1e-20), as a single sphere's do, and a narrow
// distribution that of its mean sphere; the albedo is 1 without absorption, as a single
// sphere's.
TEST(Distribution, SpheresOfNearlyTheMediumsIndexKeepTheShapeOfTheLimit)
{
    const std::vector<double> angles = {0.0, 45.0, 90.0, 135.0, 180.0};
    DistributionInput input;
    input.angles = angles;
    input.momentCount = 4;
    for (const double width : {1.000001, 1.5}) {
        SCOPED_TRACE(width);
        const SizeDistribution d = SizeDistribution::logNormal(1.0, width);
        // With k = 1e-20 the scattering goes as k^2, about 1e-40, which a double holds easily. The
        // contrast is still so weak that the angular shape is that of the limit, and so it can
        // serve as the reference.
        const DistributionResult shape = average(d, 1.0, 1e-20, input);
        // At k = 1e-300 the square would be 1e-600, far below the smallest double, so Csca is
        // exactly 0 although the index differs from the medium's. Dividing by it for g or the
        // phase function would give NaN, so the shape has to be obtained in another way.
        for (const double k : {0.0, 1e-300}) {
            SCOPED_TRACE(k);
            const DistributionResult r = average(d, 1.0, k, input);
            EXPECT_EQ(r.cSca, 0.0);
            // Qsca / Qext goes as k: the albedo keeps its digits where Csca underflows.
            if (k == 0.0) {
                EXPECT_EQ(r.albedo, 1.0);
            } else {
                // Scaled from the reference, this albedo is 1e-280 times that of k = 1e-20, still
                // a representable number.
                expectRelative(r.albedo, shape.albedo * (k / 1e-20), 1e-6, "albedo");
            }
            expectRelative(r.g, shape.g, 1e-6, "g");
            for (std::size_t i = 0; i < angles.size(); ++i) {
                expectRelative(r.phase[i], shape.phase[i], 1e-6, "phase");
                // The polarisation vanishes at 0 and 180 degrees, so it is compared by absolute
                // difference.
                EXPECT_NEAR(r.polarization[i], shape.polarization[i], 1e-6) << angles[i];
                EXPECT_EQ(r.s11[i], 0.0);
            }
            for (std::size_t l = 0; l < 4; ++l)
                EXPECT_NEAR(r.moments[l], shape.moments[l], 1e-6) << l;
            // The mean sphere stands for the narrow distribution alone; at width 1.5 the larger
            // spheres contribute their own angular pattern.
            if (width < 1.1) {
                Input in;
                in.m = 1.0;
                in.k = k;
                in.x = 1.0;
                in.angles = angles;
                Result sphere;
                ASSERT_TRUE(compute(in, sphere).ok());
                expectRelative(r.g, sphere.g, 1e-6, "g of the mean sphere");
                // A fixed number for g, so that an error common to the average and the single
                // sphere would still show.
                EXPECT_NEAR(r.g, 0.16693247786851503, 1e-6);
                for (std::size_t i = 0; i < angles.size(); ++i) {
                    expectRelative(r.phase[i], sphere.phase[i], 1e-6, "phase of the mean sphere");
                    EXPECT_NEAR(r.polarization[i], sphere.polarization[i], 1e-6);
                }
            }
        }
    }
}

// The brute-force averages of tests/data/distribution_reference.csv (by case and quantity: the
// value and its own uncertainty), made by scripts/distribution_reference.py with the library's
// single spheres on 2^22 to 2^24 intervals of ln r.
struct Reference
{
    double value = 0.0, uncertainty = 0.0;
};
// Returns the values by case and quantity joined with a slash, such as "water-cloud/cext". If the
// file is not there the map stays empty after the failed check, and the lookups then fail one by
// one with the quantity's name.
std::map<std::string, Reference> bruteForce()
{
    std::map<std::string, Reference> values;
    std::ifstream in(ORVANE_TEST_DATA_DIR "/distribution_reference.csv");
    EXPECT_TRUE(in) << "no distribution_reference.csv";
    std::string line;
    // Drops the header line, whose words std::stod could not convert.
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string c, q, value, uncertainty;
        std::getline(fields, c, ',');
        std::getline(fields, q, ',');
        std::getline(fields, value, ',');
        std::getline(fields, uncertainty, ',');
        values[c + "/" + q] = {std::stod(value), std::stod(uncertainty)};
    }
    return values;
}

// The error each call reports bounds its true error against the brute force, converged or
// not: for Cext, Csca, g (relative to max(|g|, 0.01)) and the mean S11 at every angle (whose
// phase-function error bounds it too). A spent budget is spent, not left over.
TEST(Distribution, ReportedErrorsBoundTheTrueErrorOfABruteForceSum)
{
    struct Row
    {
        const char* name;
        const char* reference;
        SizeDistribution distribution;
        double m, k;
        bool angles;
        double tolerance;
        int maxSizes;
    };
    const SizeDistribution waterCloud = SizeDistribution::logNormal(5.0, 1.5);
    const SizeDistribution gammaCloud = SizeDistribution::gammaEffective(10.0, 0.1);
    const SizeDistribution wide = SizeDistribution::logNormal(0.1, 2.5);
    const SizeDistribution large = SizeDistribution::logNormal(20.0, 1.5);
    constexpr double WaterK = 1.96e-9;
    // Each cloud appears with several tolerances, and the rows called budget spent pair a tight
    // tolerance with few sizes so that the call should stop short. The reported error has to hold
    // in both situations.
    const Row rows[] = {
        {"water cloud at 1e-2", "water-cloud", waterCloud, 1.333, WaterK, true, 1e-2, 100000},
        {"water cloud at 1e-3", "water-cloud", waterCloud, 1.333, WaterK, true, 1e-3, 100000},
        {"water cloud, budget spent", "water-cloud", waterCloud, 1.333, WaterK, true, 1e-5, 20000},
        {"gamma cloud at 1e-2", "gamma-cloud", gammaCloud, 1.333, WaterK, false, 1e-2, 100000},
        {"gamma cloud at 1e-3", "gamma-cloud", gammaCloud, 1.333, WaterK, false, 1e-3, 100000},
        {"gamma cloud at 1e-4", "gamma-cloud", gammaCloud, 1.333, WaterK, false, 1e-4, 100000},
        {"gamma cloud, budget spent", "gamma-cloud", gammaCloud, 1.333, WaterK, false, 1e-6, 8000},
        {"wide absorbing at 1e-3", "wide-absorbing", wide, 1.333, 0.01, true, 1e-3, 100000},
        {"wide absorbing at 1e-6", "wide-absorbing", wide, 1.333, 0.01, true, 1e-6, 100000},
        {"wide absorbing, budget spent", "wide-absorbing", wide, 1.333, 0.01, true, 1e-6, 3000},
        {"large droplets at 1e-3", "large-droplets", large, 1.333, WaterK, false, 1e-3, 100000},
        {"large droplets at 1e-4", "large-droplets", large, 1.333, WaterK, false, 1e-4, 100000},
        // Where sharp resonances narrower than any step decide the error, and tails that hold
        // too little weight to be refined.
        {"large droplets at 3e-5", "large-droplets", large, 1.333, WaterK, false, 3e-5, 100000},
        {"large droplets, budget spent", "large-droplets", large, 1.333, WaterK, false, 1e-7,
         30000},
    };
    const std::map<std::string, Reference> reference = bruteForce();
    const std::vector<double> angles = {0.0, 90.0, 180.0};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DistributionInput input;
        input.wavelength = 0.55;
        input.m = row.m;
        input.k = row.k;
        input.tolerance = row.tolerance;
        input.maxSizes = row.maxSizes;
        if (row.angles)
            input.angles = angles;
        DistributionResult r;
        const DistributionStatus status = computeDistribution(row.distribution, input, r);
        ASSERT_TRUE(status.ok()) << status.message;
        // Convergence means exactly this comparison, so a call may not claim it with a larger
        // error or deny it with a smaller one.
        EXPECT_EQ(r.converged, r.relativeError <= row.tolerance);
        if (!r.converged) {
            // A call that gives up must have used at least nine tenths of its budget, for instance
            // 18000 of 20000 evaluations, so stopping early with a poor result counts as a
            // failure.
            EXPECT_GE(r.evaluationCount, row.maxSizes * 9 / 10) << "budget left unused";
        }
        EXPECT_LE(r.evaluationCount, row.maxSizes);
        // Compares one mean with its reference: the reported relative error times the scale, plus
        // the reference's own uncertainty, must cover the difference. The ASSERT inside returns
        // from this lambda alone, so a missing quantity does not end the remaining checks.
        const auto bound = [&](const char* quantity, double value, double relative, double scale) {
            const auto it = reference.find(std::string(row.reference) + "/" + quantity);
            ASSERT_NE(it, reference.end()) << quantity;
            const Reference ref = it->second;
            EXPECT_LE(std::abs(value - ref.value), relative * scale + ref.uncertainty)
                << quantity << ": " << value << " against " << ref.value << ", reported "
                << relative;
        };
        bound("cext", r.cExt, r.relativeError, std::abs(r.cExt));
        bound("csca", r.cSca, r.relativeError, std::abs(r.cSca));
        bound("g", r.g, r.relativeError, std::max(std::abs(r.g), 0.01));
        // Checked before the loop indexes it. Rows without angles expect an empty list.
        ASSERT_EQ(r.phaseError.size(), input.angles.size());
        for (std::size_t a = 0; a < input.angles.size(); ++a) {
            const std::string name = "s11@" + std::to_string(static_cast<int>(angles[a]));
            // The overall error covers every angle, so a call with angles cannot converge while
            // one of them is still worse than the tolerance.
            EXPECT_LE(r.phaseError[a], r.relativeError);
            bound(name.c_str(), r.s11[a], r.phaseError[a], std::abs(r.s11[a]));
        }
    }
}

// A cancel flag that turns true stops the call soon, as interrupted; the same call without it
// gives the same numbers on one thread as on every core.
TEST(Distribution, ACancelFlagStopsTheCallAndThreadsChangeNoBit)
{
    DistributionInput input;
    input.wavelength = 0.55;
    input.m = 1.333;
    // The strict tolerance, the budget of ten million and the 181 angles keep the call busy well
    // past the moment the flag is set; if it finished first, it would not report an interruption.
    input.tolerance = 1e-9;
    input.maxSizes = 10000000;
    const std::vector<double> angles = evenAngleGrid(181);
    input.angles = angles;
    // The flag is written by this thread while the call reads it from another, so it has to be
    // atomic.
    std::atomic<bool> cancel{false};
    input.cancel = &cancel;
    DistributionResult r;
    DistributionStatus status;
    const auto started = std::chrono::steady_clock::now();
    std::thread call(
        [&] { status = computeDistribution(SizeDistribution::logNormal(20.0, 1.5), input, r); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    cancel = true;
    // The join comes before status and r are read, since the other thread writes both.
    call.join();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_TRUE(status.interrupted);
    EXPECT_FALSE(status.ok());
    EXPECT_EQ(r.cExt, 0.0);
    // The time includes the 200 ms of sleep, which leaves one second for the call to notice the
    // flag and wind up its work.
    EXPECT_LT(seconds, 1.2);

    // The flag is still true, so leaving it attached would interrupt the two calls below as well.
    input.cancel = nullptr;
    input.tolerance = 1e-4;
    input.angles = {};
    DistributionResult one, all;
    input.threads = 1;
    ASSERT_TRUE(computeDistribution(SizeDistribution::logNormal(2.0, 1.5), input, one).ok());
    input.threads = 0;
    ASSERT_TRUE(computeDistribution(SizeDistribution::logNormal(2.0, 1.5), input, all).ok());
    // Exact equality, not a tolerance: floating-point addition depends on its order, so the sums
    // must be formed in an order that the number of threads does not affect.
    EXPECT_EQ(one.cExt, all.cExt);
    EXPECT_EQ(one.g, all.g);
    EXPECT_EQ(one.relativeError, all.relativeError);
    EXPECT_EQ(one.evaluationCount, all.evaluationCount);
}

TEST(Distribution, ASpentBudgetIsReportedNotHidden)
{
    DistributionInput input;
    input.maxSizes = 300;
    // No absorption: the ripples of these spheres are far narrower than 300 sizes can resolve.
    const DistributionResult r =
        average(SizeDistribution::logNormal(300.0, 1.02), 1.33, 0.0, input);
    EXPECT_FALSE(r.converged);
    // The helper changed its own copy, and not the tolerance, so input still holds the value the
    // call was judged by.
    EXPECT_GT(r.relativeError, input.tolerance);
    EXPECT_LE(r.evaluationCount, input.maxSizes);
    // Running out of budget is not an error: the status is ok and the best means so far are
    // returned, with converged false to mark them.
    EXPECT_GT(r.sizeCount, 0);
    EXPECT_TRUE(std::isfinite(r.qExt) && std::isfinite(r.g));
}

} // namespace
} // namespace orvane::mie

namespace orvane::mie {
namespace {

// Uses the four-pi normalisation for both the average and the single sphere, so the phase values
// can be compared directly, and checks that the moments do not take on that factor.
TEST(Distribution, AngularMeansOfANarrowDistributionAreItsMeanSphere)
{
    const std::vector<double> angles = evenAngleGrid(37);
    DistributionInput input;
    input.angles = angles;
    input.momentCount = 4;
    input.normalization = PhaseNormalization::FourPi;
    const DistributionResult r =
        average(SizeDistribution::logNormal(8.0, 1.000001), 1.5, 0.01, input);
    Input in;
    in.m = 1.5;
    in.k = 0.01;
    in.x = 8.0;
    in.angles = angles;
    in.momentCount = 4;
    in.normalization = PhaseNormalization::FourPi;
    Result sphere;
    ASSERT_TRUE(compute(in, sphere).ok());
    ASSERT_EQ(r.s11.size(), angles.size());
    EXPECT_DOUBLE_EQ(r.phaseIntegral, 4.0 * Pi);
    for (std::size_t a = 0; a < angles.size(); ++a) {
        SCOPED_TRACE(angles[a]);
        EXPECT_DOUBLE_EQ(r.cosines[a], sphere.cosines[a]);
        expectRelative(r.phase[a], sphere.phase[a], 1e-5, "phase");
        expectRelative(r.s11[a], sphere.s11[a], 1e-5, "s11");
        // S12, S33 and S34 change sign with the angle and pass through zero, so a relative
        // tolerance would fail there. S11 bounds their size and gives the scale instead.
        EXPECT_NEAR(r.s12[a], sphere.s12[a], 1e-5 * sphere.s11[a]);
        EXPECT_NEAR(r.s33[a], sphere.s33[a], 1e-5 * sphere.s11[a]);
        EXPECT_NEAR(r.s34[a], sphere.s34[a], 1e-5 * sphere.s11[a]);
        EXPECT_NEAR(r.polarization[a], sphere.polarization[a], 1e-5);
    }
    ASSERT_EQ(r.moments.size(), 4u);
    // The zeroth moment stays 1 even though the phase function integrates to 4 pi, so the moments
    // are those of the function scaled to a unit integral.
    EXPECT_DOUBLE_EQ(r.moments[0], 1.0);
    expectRelative(r.moments[1], r.g, 1e-9, "chi_1 = g");
    for (std::size_t l = 0; l < 4; ++l)
        expectRelative(r.moments[l], sphere.moments[l], 1e-5, "moment");
}

TEST(Distribution, MeanPhaseFunctionKeepsEveryNormalisation)
{
    const std::vector<double> angles = evenAngleGrid(19);
    const SizeDistribution d = SizeDistribution::gammaEffective(2.0, 0.2);
    DistributionInput input;
    input.angles = angles;
    // Taken with the default normalisation, whose integral is 1: the loop below obtains every
    // other phase function by multiplying this one by the expected integral.
    const DistributionResult one = average(d, 1.33, 0.001, input);
    const double k2 = 1.0; // wave number 1
    struct Row
    {
        PhaseNormalization normalization;
        double integral;
    };
    // The conventions based on amplitudes integrate to k^2 times a cross-section, since Csca is
    // the integral of S11 over all directions divided by k^2. For a distribution, the mean of pi
    // x^2 Qext is likewise k^2 Cext, built from the mean cross-section and not from a mean x.
    const Row rows[] = {
        {PhaseNormalization::Albedo, one.albedo},
        {PhaseNormalization::FourPi, 4.0 * Pi},
        {PhaseNormalization::QSca, one.qSca},
        {PhaseNormalization::QExt, one.qExt},
        {PhaseNormalization::BohrenHuffman, k2 * one.cSca},
        {PhaseNormalization::Wiscombe, k2 * one.cSca},
        {PhaseNormalization::Bohren, 4.0 * k2 * one.cSca},
        {PhaseNormalization::PiX2QExt, k2 * one.cExt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(phaseNormalizationName(row.normalization)));
        input.normalization = row.normalization;
        const DistributionResult r = average(d, 1.33, 0.001, input);
        // The reported integral and the values at the angles are checked separately, so a factor
        // applied to one but not to the other is caught.
        expectRelative(r.phaseIntegral, row.integral, 1e-12, "integral");
        for (std::size_t a = 0; a < angles.size(); ++a)
            expectRelative(r.phase[a], one.phase[a] * row.integral, 1e-12, "phase");
    }
    // BohrenHuffman is the unnormalised S11 itself.
    input.normalization = PhaseNormalization::BohrenHuffman;
    const DistributionResult bh = average(d, 1.33, 0.001, input);
    for (std::size_t a = 0; a < angles.size(); ++a)
        expectRelative(bh.phase[a], bh.s11[a], 1e-12, "S11");
}

} // namespace
} // namespace orvane::mie
