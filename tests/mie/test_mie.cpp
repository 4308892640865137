#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <numbers>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "orvane/mie/mie.h"

#include <gtest/gtest.h>

namespace orvane::mie {
namespace {

constexpr double Pi = std::numbers::pi;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

Input sphere(double m, double k, double x)
{
    Input input;
    input.m = m;
    input.k = k;
    input.x = x;
    return input;
}

// Simpson's rule over mu in [-1, 1] of f(mu) times 2 pi: an integral over the sphere.
std::vector<double> simpsonCosines(int intervals)
{
    // The number of intervals must be even and above 0 for Simpson's rule. The list has one more
    // entry than that and rises from exactly -1 to exactly 1.
    std::vector<double> mu;
    for (int i = 0; i <= intervals; ++i)
        mu.push_back(-1.0 + 2.0 * i / intervals);
    return mu;
}

// Takes an odd number of values, at least 3, at equal steps over a range of length 2. Three values
// of 1 sum to 1 + 4 + 1 = 6, and times (2 / 2) / 3 that gives 2, the length of the range. The
// factor 2 pi is left to the caller.
double simpson(const std::vector<double>& values)
{
    const std::size_t n = values.size() - 1;
    double sum = values.front() + values.back();
    for (std::size_t i = 1; i < n; ++i)
        sum += values[i] * (i % 2 == 1 ? 4.0 : 2.0);
    return sum * (2.0 / static_cast<double>(n)) / 3.0;
}

TEST(MieInput, RefusedInputGivesItsCodeAndAClearedResult)
{
    const std::vector<double> badAngle = {10.0, 181.0};
    const std::vector<double> nanAngle = {NaN};
    const std::vector<double> badCosine = {1.5};
    // The row with m zero has k 1, so its index is not zero as a whole and the refusal has to come
    // from the rule on the real part.
    struct Row
    {
        const char* name;
        Input input;
        ErrorCode code;
    };
    // The unit must be set for this case, because 1.5 is a valid angle in degrees and is out of
    // range only as a cosine.
    Input cosines = sphere(1.33, 0.0, 10.0);
    cosines.angles = badCosine;
    cosines.angleUnit = AngleUnit::Cosine;
    Input degrees = sphere(1.33, 0.0, 10.0);
    degrees.angles = badAngle;
    Input nanDegrees = sphere(1.33, 0.0, 10.0);
    nanDegrees.angles = nanAngle;
    Input moments = sphere(1.33, 0.0, 10.0);
    moments.momentCount = -1;
    // clang-format off
    const Row rows[] = {
        {"m NaN",          sphere(NaN, 0.0, 10.0),   ErrorCode::NotFinite},
        {"k infinite",     sphere(1.33, Inf, 10.0),  ErrorCode::NotFinite},
        {"x NaN",          sphere(1.33, 0.0, NaN),   ErrorCode::NotFinite},
        {"x zero",         sphere(1.33, 0.0, 0.0),   ErrorCode::SizeNotPositive},
        {"x negative",     sphere(1.33, 0.0, -1.0),  ErrorCode::SizeNotPositive},
        {"x below 1e-8",   sphere(1.33, 0.0, 1e-9),  ErrorCode::SizeTooSmall},
        {"x above 1e6",    sphere(1.33, 0.0, 2e6),   ErrorCode::SizeTooLarge},
        {"m zero",         sphere(0.0, 1.0, 10.0),   ErrorCode::IndexNotPositive},
        {"m negative",     sphere(-1.5, 0.0, 10.0),  ErrorCode::IndexNotPositive},
        {"k negative",     sphere(1.5, -0.1, 10.0),  ErrorCode::AbsorptionNegative},
        {"index tiny",     sphere(1e-4, 0.0, 10.0),  ErrorCode::IndexTooSmall},
        {"index huge",     sphere(1.5, 2e6, 10.0),   ErrorCode::IndexTooLarge},
        {"angle 181",      degrees,                  ErrorCode::AngleOutOfRange},
        {"angle NaN",      nanDegrees,               ErrorCode::AngleNotFinite},
        {"cosine 1.5",     cosines,                  ErrorCode::AngleOutOfRange},
        {"moments -1",     moments,                  ErrorCode::MomentCountOutOfRange},
    };
    // clang-format on
    Workspace workspace;
    // The rows share one workspace and one result, so each refusal also has to leave the workspace
    // fit for the good run of the next row.
    Result result;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A previous good result must not survive a refusal.
        const std::vector<double> angles = {0.0, 90.0};
        Input good = sphere(1.33, 0.0, 10.0);
        good.angles = angles;
        ASSERT_TRUE(compute(good, workspace, result).ok());
        const Status status = compute(row.input, workspace, result);
        EXPECT_EQ(status.code, row.code);
        EXPECT_FALSE(status.ok());
        EXPECT_FALSE(status.message().empty());
        // The name is a single token without spaces, while message() is free text.
        EXPECT_EQ(status.name().find(' '), std::string_view::npos);
        EXPECT_EQ(result.qExt, 0.0);
        EXPECT_EQ(result.termCount, 0);
        EXPECT_TRUE(result.s11.empty());
    }
}

TEST(MieInput, BoundsAreAccepted)
{
    Result result;
    for (const Input& input : {sphere(1.33, 0.0, MinSizeParameter), sphere(1.5, 1.0, 1e-8),
                               sphere(MinRefractiveIndex, 0.0, 1.0), sphere(0.05, 5.0, 50.0),
                               sphere(1.5, 1000.0, 100.0), sphere(1000.0, 0.0, 10.0)}) {
        SCOPED_TRACE(testing::Message() << input.m << " " << input.k << " " << input.x);
        ASSERT_TRUE(compute(input, result).ok());
        // Scattering falls as x^4, which is 1e-32 at x = 1e-8, and a sphere without absorption has
        // nothing else to extinguish light. The result must stay above 0 even there.
        EXPECT_TRUE(std::isfinite(result.qExt) && result.qExt > 0.0);
        EXPECT_TRUE(std::isfinite(result.g));
        // Rounding must not push the absorption below 0 or the albedo above 1, which a plain
        // difference of two nearly equal efficiencies could do.
        EXPECT_GE(result.qAbs, 0.0);
        EXPECT_LE(result.albedo, 1.0);
    }
}

// Each normalisation integrates to what it promises, over a fine quadrature in the cosine.
TEST(MiePhase, EveryNormalizationIntegratesToItsValue)
{
    const std::vector<double> mu = simpsonCosines(4000);
    for (const Input& base : {sphere(1.5, 0.1, 3.0), sphere(1.33, 0.0, 0.5)}) {
        for (const PhaseNormalization normalization : allPhaseNormalizations()) {
            SCOPED_TRACE(phaseNormalizationName(normalization));
            Input input = base;
            input.angles = mu;
            input.angleUnit = AngleUnit::Cosine;
            input.normalization = normalization;
            Result result;
            ASSERT_TRUE(compute(input, result).ok());
            const double integral = 2.0 * Pi * simpson(result.phase);
            EXPECT_NEAR(integral, result.phaseIntegral, 1e-9 * result.phaseIntegral);
            const double expected[] = {1.0,
                                       result.albedo,
                                       4.0 * Pi,
                                       result.qSca,
                                       result.qExt,
                                       Pi * input.x * input.x * result.qSca,
                                       Pi * input.x * input.x * result.qSca,
                                       4.0 * Pi * input.x * input.x * result.qSca,
                                       Pi * input.x * input.x * result.qExt};
            static_assert(std::size(expected) == 9);
            EXPECT_DOUBLE_EQ(result.phaseIntegral, expected[static_cast<int>(normalization)]);
        }
    }
}

// The moments: chi_0 = 1, chi_1 = g from the series, chi_l from a quadrature of the phase.
TEST(MiePhase, LegendreMomentsMatchTheAsymmetryAndAQuadrature)
{
    const std::vector<double> mu = simpsonCosines(20000);
    for (const Input& base : {sphere(1.5, 0.1, 3.0), sphere(1.33, 0.0, 12.0)}) {
        Input input = base;
        input.momentCount = 6;
        input.angles = mu;
        input.angleUnit = AngleUnit::Cosine;
        Result result;
        ASSERT_TRUE(compute(input, result).ok());
        ASSERT_EQ(result.moments.size(), 6u);
        EXPECT_NEAR(result.moments[0], 1.0, 1e-14);
        EXPECT_NEAR(result.moments[1], result.g, 1e-13);
        // The phase function has its default normalisation, which integrates to 1, so the
        // quadrature of p times the Legendre polynomial is the moment itself, with no factor 2l +
        // 1 or 1 / (4 pi). Orders 0 and 1 were checked above against exact partners.
        for (int l = 2; l < 6; ++l) {
            std::vector<double> weighted(mu.size());
            for (std::size_t i = 0; i < mu.size(); ++i)
                weighted[i] = result.phase[i] * std::legendre(l, mu[i]);
            EXPECT_NEAR(result.moments[static_cast<std::size_t>(l)], 2.0 * Pi * simpson(weighted),
                        1e-8)
                << "l = " << l;
        }
    }
}

// The nodes and weights of the Gauss-Legendre rule of order n on [-1, 1], by Newton's method.
void gaussLegendre(int n, std::vector<double>& nodes, std::vector<double>& weights)
{
    nodes.assign(static_cast<std::size_t>(n), 0.0);
    weights.assign(static_cast<std::size_t>(n), 0.0);
    const auto derivative = [n](double t) {
        return n * (t * std::legendre(n, t) - std::legendre(n - 1, t)) / (t * t - 1.0);
    };
    for (int i = 0; i < n; ++i) {
        double t = std::cos(Pi * (i + 0.75) / (n + 0.5));
        for (int step = 0; step < 50; ++step) {
            const double dt = std::legendre(n, t) / derivative(t);
            t -= dt;
            if (std::abs(dt) < 1e-16)
                break;
        }
        const double d = derivative(t);
        nodes[static_cast<std::size_t>(i)] = t;
        weights[static_cast<std::size_t>(i)] = 2.0 / ((1.0 - t * t) * d * d);
    }
}

// The moments from the coefficients against an exact quadrature of S11 (a polynomial of degree
// 2 termCount in mu): every moment up to the last one S11 has, zeros past it, on both sides of
// the mirror limit and for a count far beyond the series; chi_1 is g itself, to the last bit,
// even for a small sphere whose g is below the round-off of the other moments.
TEST(MiePhase, LegendreMomentsMatchAnExactQuadratureToTheLastOrder)
{
    struct Row
    {
        const char* name;
        Input input;
        int count;
        double tolerance; // the quadrature's own round-off grows with x
    };
    const Row rows[] = {
        {"x 0.3, every moment and zeros past 2N", sphere(1.5, 0.0, 0.3), 26, 1e-12},
        {"x 40 absorbing", sphere(1.59, 0.01, 40.0), 40, 1e-12},
        {"x 300, three moments", sphere(1.33, 1e-4, 300.0), 3, 1e-11},
        {"x 1500 clear", sphere(1.33, 0.0, 1500.0), 6, 2e-11},
        // Small spheres, whose g and odd moments are far below the round-off of chi_0.
        {"x 1e-8", sphere(1.5, 0.0, 1e-8), 6, 1e-15},
        {"x 1e-5 absorbing", sphere(1.5, 0.1, 1e-5), 6, 1e-15},
        {"x 1e-3 huge index", sphere(3.0, 1000.0, 1e-3), 6, 1e-15},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Input input = row.input;
        input.momentCount = row.count;
        Result result;
        ASSERT_TRUE(compute(input, result).ok());
        ASSERT_EQ(result.moments.size(), static_cast<std::size_t>(row.count));
        EXPECT_EQ(result.moments[0], 1.0);
        EXPECT_EQ(result.moments[1], result.g);

        std::vector<double> nodes, weights;
        gaussLegendre(result.termCount + row.count / 2 + 2, nodes, weights);
        Input atNodes = row.input;
        atNodes.angles = nodes;
        atNodes.angleUnit = AngleUnit::Cosine;
        Result s;
        ASSERT_TRUE(compute(atNodes, s).ok());
        double total = 0.0;
        for (std::size_t i = 0; i < nodes.size(); ++i)
            total += weights[i] * s.s11[i];
        for (int l = 0; l < row.count; ++l) {
            double sum = 0.0;
            for (std::size_t i = 0; i < nodes.size(); ++i)
                sum += weights[i] * s.s11[i] * std::legendre(l, nodes[i]);
            const double expected = sum / total;
            const auto index = static_cast<std::size_t>(l);
            if (l > 2 * result.termCount)
                EXPECT_EQ(result.moments[index], 0.0) << "l = " << l;
            else
                EXPECT_NEAR(result.moments[index], expected, row.tolerance) << "l = " << l;
        }
    }
}

// The moments against the arbitrary-precision ones of scripts/moments_reference.py
// (tests/data/moments_reference.csv: a Gauss-Legendre rule exact for S11 P_l, at the doubles the
// library reads), up to 600 of them, on every instruction-set path, which give the same bits:
// a small sphere's every moment and the zeros past twice its terms, 32 moments of series run
// whole and in chunks, 200 from pairs of levels in bands and a few hundred, past 256, one per
// level. The rounding grows with the moment's order, as the recurrence's own does.
TEST(MiePhase, LegendreMomentsMatchTheArbitraryPrecisionReference)
{
    struct Sphere
    {
        double m, k, x;
        std::vector<double> chi;
    };
    std::vector<Sphere> spheres;
    std::ifstream file(ORVANE_TEST_DATA_DIR "/moments_reference.csv");
    std::string line;
    while (std::getline(file, line)) {
        std::stringstream stream(line);
        std::string field;
        std::vector<double> v;
        std::getline(stream, field, ','); // the kind
        while (std::getline(stream, field, ','))
            v.push_back(std::strtod(field.c_str(), nullptr));
        ASSERT_EQ(v.size(), 5u) << line;
        if (v[3] == 0.0)
            spheres.push_back({v[0], v[1], v[2], {}});
        ASSERT_FALSE(spheres.empty());
        spheres.back().chi.push_back(v[4]);
    }
    ASSERT_EQ(spheres.size(), 6u);
    for (const Sphere& s : spheres) {
        SCOPED_TRACE(testing::Message()
                     << "m=" << s.m << " k=" << s.k << " x=" << s.x << " moments=" << s.chi.size());
        Input input = sphere(s.m, s.k, s.x);
        input.momentCount = static_cast<int>(s.chi.size());
        Workspace baseline;
        baseline.setSimdPath(SimdPath::Baseline);
        Result expected;
        ASSERT_TRUE(compute(input, baseline, expected).ok());
        for (std::size_t l = 0; l < s.chi.size(); ++l) {
            // 4e-16 of chi_0 per order of the moment and 1e-14 more for the coefficients'
            // own rounding.
            const double tolerance = 1e-14 + 4e-16 * static_cast<double>(l);
            EXPECT_NEAR(expected.moments[l], s.chi[l], tolerance) << "l = " << l;
        }
        for (const SimdPath path : {SimdPath::Avx2, SimdPath::Avx512}) {
            if (!simdPathAvailable(path))
                continue;
            Workspace workspace;
            workspace.setSimdPath(path);
            Result result;
            ASSERT_TRUE(compute(input, workspace, result).ok());
            EXPECT_EQ(result.moments, expected.moments);
        }
    }
}

// Every instruction-set path gives the same bits, for the even grid and for a list that mirrors
// nothing and fills no whole number of vectors; the mirrored half of an even grid equals the
// same angles computed alone; separate threads with their own workspaces agree bit for bit.
TEST(MieAngles, PathsMirrorAndThreadsGiveIdenticalBits)
{
    const std::vector<double> grid = evenAngleGrid(181);
    const std::vector<double> unpaired = [] {
        std::vector<double> angles;
        for (int i = 0; i < 29; ++i)
            angles.push_back(179.75 - 6.0 * i);
        return angles;
    }();
    // Series of 451, 78, 3093, 10, 16 and 6 terms: groups of eight orders with a rest, without
    // one, or a rest alone.
    const Input spheres[] = {sphere(1.33, 0.0, 400.0),    sphere(1.5, 0.01, 50.0),
                             sphere(1.33, 0.001, 3000.0), sphere(1.5, 0.1, 0.3),
                             sphere(1.2, 0.0, 2.0),       sphere(1.5, 0.1, 0.001)};
    for (const Input& base : spheres) {
        SCOPED_TRACE(base.x);
        Input input = base;
        input.angles = grid;
        Workspace baseline;
        baseline.setSimdPath(SimdPath::Baseline);
        Result expected;
        ASSERT_TRUE(compute(input, baseline, expected).ok());
        for (const std::vector<double>* angles : {&grid, &unpaired}) {
            SCOPED_TRACE(angles->size());
            input.angles = *angles;
            Workspace fresh;
            fresh.setSimdPath(SimdPath::Baseline);
            Result reference;
            ASSERT_TRUE(compute(input, fresh, reference).ok());
            const std::size_t bytes = angles->size() * sizeof(reference.s1[0]);
            for (const SimdPath path : {SimdPath::Avx2, SimdPath::Avx512}) {
                if (!simdPathAvailable(path))
                    continue;
                Workspace workspace;
                workspace.setSimdPath(path);
                Result result;
                ASSERT_TRUE(compute(input, workspace, result).ok());
                EXPECT_EQ(result.qSca, reference.qSca);
                EXPECT_EQ(result.qAbs, reference.qAbs);
                EXPECT_EQ(result.qBack, reference.qBack);
                EXPECT_EQ(result.g, reference.g);
                EXPECT_EQ(result.cosines, reference.cosines);
                EXPECT_EQ(std::memcmp(result.s1.data(), reference.s1.data(), bytes), 0);
                EXPECT_EQ(std::memcmp(result.s2.data(), reference.s2.data(), bytes), 0);
            }
        }
        const std::vector<double> upper(grid.begin() + 120, grid.end());
        input.angles = upper;
        Result alone;
        ASSERT_TRUE(compute(input, baseline, alone).ok());
        for (std::size_t i = 0; i < upper.size(); ++i) {
            EXPECT_EQ(alone.s1[i], expected.s1[120 + i]) << upper[i];
            EXPECT_EQ(alone.s11[i], expected.s11[120 + i]) << upper[i];
        }

        input.angles = grid;
        std::vector<Result> results(6);
        std::vector<std::thread> threads;
        for (Result& r : results)
            threads.emplace_back([&input, &r] {
                Workspace own;
                own.setSimdPath(SimdPath::Baseline);
                for (int repeat = 0; repeat < 3; ++repeat)
                    (void)compute(input, own, r);
            });
        for (std::thread& t : threads)
            t.join();
        for (const Result& r : results) {
            EXPECT_EQ(r.qExt, expected.qExt);
            EXPECT_EQ(r.s11, expected.s11);
        }
    }
}

// A workspace keeps what it worked out for the last angle list; a call with another list, unit,
// mirror choice or moment count in between must still give what a fresh workspace gives.
TEST(MieAngles, ReusedWorkspaceGivesTheBitsOfAFreshOne)
{
    const std::vector<double> grid = evenAngleGrid(181);
    // This list has the length of grid but other values, so a workspace that recognised a list by
    // its length alone would fail. The upper limit keeps the last entry at 180 instead of 180.5.
    std::vector<double> shifted = grid;
    for (double& angle : shifted)
        angle = std::min(180.0, angle + 0.5);
    const std::vector<double> cosines = {1.0, 0.5, 0.0, -0.5};
    const std::vector<double> degrees = {1.0, 0.5, 0.0}; // the first cosines' bits, as degrees
    // The order of the calls is the point. They go to another list and back, to a larger sphere
    // with a longer series, to 4 moments and back to none, and then read the same three numbers
    // first as cosines and next as degrees. Reordering them can remove the very transition that
    // would reveal stale data.
    struct Call
    {
        double x;
        const std::vector<double>* angles;
        AngleUnit unit;
        int moments;
    };
    // clang-format off
    const Call calls[] = {
        {400.0,  &grid,    AngleUnit::Degrees, 0}, {400.0,  &shifted, AngleUnit::Degrees, 0},
        {400.0,  &grid,    AngleUnit::Degrees, 0}, {1500.0, &grid,    AngleUnit::Degrees, 0},
        {400.0,  &grid,    AngleUnit::Degrees, 4}, {400.0,  &grid,    AngleUnit::Degrees, 0},
        {50.0,   &cosines, AngleUnit::Cosine,  0}, {50.0,   &degrees, AngleUnit::Cosine,  0},
        {50.0,   &degrees, AngleUnit::Degrees, 0}, {50.0,   &cosines, AngleUnit::Cosine,  0},
    };
    // clang-format on
    Workspace kept;
    Result result;
    for (const Call& call : calls) {
        SCOPED_TRACE(testing::Message() << call.x << " " << call.angles->size() << " "
                                        << static_cast<int>(call.unit) << " " << call.moments);
        Input input = sphere(1.33, 0.01, call.x);
        input.angles = *call.angles;
        input.angleUnit = call.unit;
        input.momentCount = call.moments;
        ASSERT_TRUE(compute(input, kept, result).ok());
        Result fresh;
        // The call without a workspace serves as the fresh reference, since nothing from the
        // earlier calls is handed to it.
        ASSERT_TRUE(compute(input, fresh).ok());
        EXPECT_EQ(result.cosines, fresh.cosines);
        EXPECT_EQ(result.s1, fresh.s1);
        EXPECT_EQ(result.s2, fresh.s2);
        EXPECT_EQ(result.moments, fresh.moments);
    }
}

// The angular sums of an angle list short enough for the workspace's table of pi_n and tau_n
// have the bits of the same angles in a list too long for it, on every path.
TEST(MieAngles, ShortAndLongAngleListsGiveTheSameBits)
{
    const std::vector<double> grid = evenAngleGrid(181);
    // The grid comes first, so index i means the same angle in both lists. The 4000 added angles
    // run from 0.01 to just below 89 degrees and are there only to make the list long.
    std::vector<double> many = grid;
    for (int i = 0; i < 4000; ++i)
        many.push_back(0.01 + i * (89.0 / 4000.0));
    for (const SimdPath path : {SimdPath::Baseline, SimdPath::Avx2, SimdPath::Avx512}) {
        if (!simdPathAvailable(path))
            continue;
        SCOPED_TRACE(static_cast<int>(path));
        for (const Input& base : {sphere(1.33, 0.0, 400.0), sphere(1.5, 0.1, 0.3)}) {
            Workspace workspace;
            workspace.setSimdPath(path);
            Input input = base;
            input.angles = grid;
            Result shortList, longList;
            // The second call with a list is the first to use the table.
            ASSERT_TRUE(compute(input, workspace, shortList).ok());
            ASSERT_TRUE(compute(input, workspace, shortList).ok());
            // The same workspace moves on from the short list to the long one, so what it kept for
            // the short list must not leak into these sums.
            input.angles = many;
            ASSERT_TRUE(compute(input, workspace, longList).ok());
            for (std::size_t i = 0; i < grid.size(); ++i) {
                EXPECT_EQ(shortList.s1[i], longList.s1[i]) << grid[i];
                EXPECT_EQ(shortList.s2[i], longList.s2[i]) << grid[i];
            }
        }
    }
}

// A caller that asks for fewer per-angle lists gets those lists with the bits of a call that
// asks for all, the others empty; with and without contrast (its lists are exact zeros), mirrored
// or not, from a fresh workspace and from one that keeps the angles.
TEST(MieAngles, FewerListsAskedForGiveTheSameBits)
{
    const std::vector<double> grid = evenAngleGrid(19);
    struct Row
    {
        const char* name;
        Input::AngularQuantities want;
    };
    // clang-format off
    const Row rows[] = {
        {"phase",                  {false, false, false, true}},
        {"polarization",           {false, false, true,  false}},
        {"mueller",                {false, true,  false, false}},
        {"amplitudes",             {true,  false, false, false}},
        {"amplitudes and phase",   {true,  false, false, true}},
        {"all but the amplitudes", {false, true,  true,  true}},
        {"none",                   {false, false, false, false}},
    };
    // clang-format on
    for (const Input& base : {sphere(1.33, 0.01, 42.0), sphere(1.5, 0.0, 1500.0),
                              sphere(1.0, 0.0, 5.0), sphere(1.5, 0.1, 0.3)}) {
        SCOPED_TRACE(base.x);
        Input input = base;
        input.angles = grid;
        Result every;
        ASSERT_TRUE(compute(input, every).ok());
        Workspace kept;
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            input.quantities = row.want;
            for (int call = 0; call < 2; ++call) {
                Result some;
                ASSERT_TRUE(compute(input, kept, some).ok());
                EXPECT_EQ(some.cosines, every.cosines);
                EXPECT_EQ(some.qBack, every.qBack);
                const auto expect = [](const auto& list, const auto& all, bool wanted) {
                    if (wanted) {
                        EXPECT_EQ(std::memcmp(list.data(), all.data(), all.size() * sizeof(all[0])),
                                  0);
                    }
                    EXPECT_EQ(list.size(), wanted ? all.size() : 0);
                };
                expect(some.s1, every.s1, row.want.amplitudes);
                expect(some.s2, every.s2, row.want.amplitudes);
                for (const auto member : {&Result::s11, &Result::s12, &Result::s33, &Result::s34})
                    expect(some.*member, every.*member, row.want.mueller);
                expect(some.polarization, every.polarization, row.want.polarization);
                expect(some.phase, every.phase, row.want.phase);
            }
        }
    }
}

// Each angle of a list has the cosine and the amplitudes it has alone, whether or not the list
// mirrors about 90 degrees bit for bit (which shortcuts its cosines and its plan) or only nearly.
TEST(MieAngles, EveryAngleOfAListGivesWhatItGivesAlone)
{
    const std::vector<double> grid = evenAngleGrid(37);
    std::vector<double> shifted = grid;
    for (std::size_t i = 0; i < 18; ++i) {
        shifted[i] += 0.25;
        shifted[36 - i] = 180.0 - shifted[i];
    }
    std::vector<double> nudged = shifted;
    nudged[30] = std::nextafter(nudged[30], 180.0);
    std::vector<double> offCentre = shifted;
    offCentre[18] = 90.5;
    const std::vector<double> even = {10.0, 45.0, 135.0, 170.0};
    struct Row
    {
        const char* name;
        const std::vector<double>* angles;
    };
    const Row rows[] = {{"even grid", &grid},
                        {"shifted", &shifted},
                        {"one angle a unit off", &nudged},
                        {"middle not 90", &offCentre},
                        {"even count", &even}};
    Workspace kept;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Input input = sphere(1.33, 0.001, 30.0);
        input.angles = *row.angles;
        Result list;
        ASSERT_TRUE(compute(input, kept, list).ok());
        for (std::size_t i = 0; i < row.angles->size(); ++i) {
            input.angles = {row.angles->data() + i, 1};
            Result alone;
            ASSERT_TRUE(compute(input, alone).ok());
            EXPECT_EQ(std::memcmp(&list.cosines[i], &alone.cosines[0], sizeof(double)), 0) << i;
            EXPECT_EQ(list.s1[i], alone.s1[0]) << i;
            EXPECT_EQ(list.s2[i], alone.s2[0]) << i;
        }
    }
}

TEST(MieAngles, EvenGridMirrorsExactly)
{
    // The argument counts angles with both ends included, so 5 angles make steps of 45 degrees. A
    // single angle is 0, and a count of 0 gives an empty list.
    EXPECT_EQ(evenAngleGrid(5), (std::vector<double>{0, 45, 90, 135, 180}));
    EXPECT_EQ(evenAngleGrid(1), (std::vector<double>{0}));
    EXPECT_TRUE(evenAngleGrid(0).empty());
    const std::vector<double> grid = evenAngleGrid(361);
    const std::vector<double> angles = grid;
    Input input = sphere(1.5, 0.0, 2.0);
    input.angles = angles;
    Result result;
    ASSERT_TRUE(compute(input, result).ok());
    // With 361 angles the step is half a degree, and entry i pairs with entry 360 - i, its
    // supplement. The cosines must be exact negatives, not merely close ones.
    for (std::size_t i = 0; i < grid.size(); ++i)
        EXPECT_EQ(result.cosines[i], -result.cosines[grid.size() - 1 - i]) << grid[i];
    // Entry 180 is 90 degrees. The usual cosine of the rounded value of pi / 2 is about 6e-17, so
    // an exact 0 needs its own treatment.
    EXPECT_EQ(result.cosines[180], 0.0);
    EXPECT_EQ(result.cosines[0], 1.0);
}

TEST(MieScalars, WaterDropletOfSizeTen)
{
    const std::vector<double> angles = {0.0, 30.0, 180.0};
    Input input = sphere(1.33, 0.0, 10.0);
    input.angles = angles;
    Result result;
    ASSERT_TRUE(compute(input, result).ok());
    // Without absorption these are exact statements: no rounding residue may remain in qAbs, or
    // the albedo would miss 1 and extinction would differ from scattering.
    EXPECT_EQ(result.qAbs, 0.0);
    EXPECT_EQ(result.albedo, 1.0);
    EXPECT_EQ(result.qExt, result.qSca);
    EXPECT_NEAR(result.qPr, result.qExt - result.g * result.qSca, 1e-14);
    EXPECT_GT(result.g, 0.6);
    EXPECT_LT(result.g, 0.9);
    // Qback = 4 |S1(180)|^2 / x^2, and the optical theorem Qext = 4 Re S(0) / x^2.
    EXPECT_NEAR(result.qBack, 4.0 * std::norm(result.s1[2]) / 100.0, 1e-12 * result.qBack);
    EXPECT_NEAR(result.qExt, 4.0 * result.s1[0].real() / 100.0, 1e-12 * result.qExt);
    // Straight ahead, pi_n and tau_n both equal n (n + 1) / 2, so the two series have the same
    // terms and must give the same bits.
    EXPECT_EQ(result.s1[0], result.s2[0]);
}

// A sphere of the medium's own index (m = 1, k = 0) scatters nothing: every efficiency and
// amplitude is exactly 0, while the phase function, the polarisation, g and the moments are
// their limits for m -> 1, the Rayleigh-Gans ones: S1 ~ G(u), S2 ~ G(u) cos theta with
// G(u) = 3 (sin u - u cos u) / u^3 and u = 2 x sin(theta / 2). Never a NaN, at any size.
TEST(MieScalars, SphereWithoutContrastScattersNothingAndHasTheLimitShape)
{
    const std::vector<double> mu = simpsonCosines(20000);
    for (const double x : {1e-8, 0.02, 1.0, 10.0 * Pi, 300.0}) {
        SCOPED_TRACE(x);
        for (const PhaseNormalization normalization :
             {PhaseNormalization::One, PhaseNormalization::QSca, PhaseNormalization::FourPi}) {
            Input input = sphere(1.0, 0.0, x);
            input.angles = mu;
            input.angleUnit = AngleUnit::Cosine;
            input.normalization = normalization;
            input.momentCount = 4;
            Result result;
            ASSERT_TRUE(compute(input, result).ok());
            for (const double value :
                 {result.qExt, result.qSca, result.qAbs, result.qBack, result.qPr})
                EXPECT_EQ(value, 0.0);
            EXPECT_EQ(result.albedo, 1.0);
            for (std::size_t i = 0; i < mu.size(); ++i) {
                ASSERT_EQ(result.s1[i], 0.0);
                ASSERT_EQ(result.s2[i], 0.0);
                ASSERT_EQ(result.s11[i], 0.0);
                ASSERT_EQ(result.s12[i], 0.0);
                ASSERT_EQ(result.s33[i], 0.0);
                ASSERT_EQ(result.s34[i], 0.0);
                ASSERT_TRUE(std::isfinite(result.phase[i]));
            }
            if (normalization == PhaseNormalization::QSca) {
                // Integrates to Qsca = 0: nothing.
                EXPECT_EQ(*std::max_element(result.phase.begin(), result.phase.end()), 0.0);
                continue;
            }
            // The quadrature resolves the forward peak (of width 1/x^2 in mu) up to x = 10 pi.
            const bool resolved = x < 100.0;
            if (resolved) {
                EXPECT_NEAR(2.0 * Pi * simpson(result.phase), result.phaseIntegral,
                            1e-7 * result.phaseIntegral);
            }
            // The shape, relative to the forward value, and the polarisation.
            std::vector<double> cosineWeighted(mu.size());
            for (std::size_t i = 0; i < mu.size(); i += 500) {
                const double u = 2.0 * x * std::sqrt((1.0 - mu[i]) / 2.0);
                const double g = u < 1e-3 ? 1.0 - u * u / 10.0
                                          : 3.0 * (std::sin(u) - u * std::cos(u)) / (u * u * u);
                const double shape = g * g * (1.0 + mu[i] * mu[i]) / 2.0;
                EXPECT_NEAR(result.phase[i] / result.phase.back(), shape, 1e-9 + 1e-9 * shape)
                    << "mu " << mu[i];
                EXPECT_NEAR(result.polarization[i], (1.0 - mu[i] * mu[i]) / (1.0 + mu[i] * mu[i]),
                            1e-9);
            }
            for (std::size_t i = 0; i < mu.size(); ++i)
                cosineWeighted[i] = result.phase[i] * mu[i];
            const double g = 2.0 * Pi * simpson(cosineWeighted) / result.phaseIntegral;
            if (resolved) {
                EXPECT_NEAR(result.g, g, 1e-7);
            }
            ASSERT_EQ(result.moments.size(), 4u);
            EXPECT_NEAR(result.moments[0], 1.0, 1e-14);
            EXPECT_NEAR(result.moments[1], result.g, 1e-12);
        }
    }
}

// A contrast so small that the squares of the coefficients would fall below the smallest double
// (m = 1 with k down to the smallest subnormal, m a unit in the last place from 1): its shape
// (g, the phase function, the polarisation and the moments) is the m -> 1 limit's that m = 1,
// k = 0 gives, to the first order of the contrast, and Qsca / |m^2 - 1|^2 is that of a slightly
// larger contrast, where nothing underflows.
TEST(MieScalars, TinyContrastHasTheLimitShapeAndTheSecondOrderScattering)
{
    const std::vector<double> angles = {0.0, 30.0, 90.0, 150.0, 180.0};
    const auto at = [&angles](double m, double k, double x) {
        Input input = sphere(m, k, x);
        input.angles = angles;
        input.momentCount = 6;
        Result result;
        EXPECT_TRUE(compute(input, result).ok());
        return result;
    };
    for (const double x : {1e-8, 1.0, 30.0 * Pi, 2000.0}) {
        SCOPED_TRACE(x);
        const Result limit = at(1.0, 0.0, x);
        if (x < 1e-4) { // Rayleigh-Gans: |G(u)|^2 = 1 - u^2 / 5, with u^2 = 2 x^2 (1 - mu)
            EXPECT_NEAR(limit.g, 0.16 * x * x, 1e-12 * 0.16 * x * x);
        }
        const Result reference = at(1.0, 1e-20, x);
        // Qsca of m = 1 - ik is k^2 (4 + k^2) times that of the unit contrast's shape.
        const double perContrast = reference.qSca / (1e-40 * 4.0);
        struct Row
        {
            const char* name;
            double m, k;
        };
        const Row rows[] = {
            {"smallest k", 1.0, std::numeric_limits<double>::denorm_min()},
            {"k 1e-300", 1.0, 1e-300},
            {"k 1e-150", 1.0, 1e-150},
            {"k 1e-60", 1.0, 1e-60},
            {"an ulp above", 1.0 + 0x1p-52, 0.0},
            {"an ulp below", 1.0 - 0x1p-53, 1e-200},
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            const Result r = at(row.m, row.k, x);
            EXPECT_NEAR(r.g, limit.g, 1e-13 * std::abs(limit.g) + 1e-300);
            for (std::size_t i = 0; i < angles.size(); ++i) {
                EXPECT_NEAR(r.phase[i], limit.phase[i], 1e-11 * limit.phase[i]) << angles[i];
                EXPECT_NEAR(r.polarization[i], limit.polarization[i], 1e-11) << angles[i];
            }
            for (std::size_t l = 0; l < r.moments.size(); ++l)
                EXPECT_NEAR(r.moments[l], limit.moments[l], 1e-13) << l;
            const double contrast = std::abs(
                std::complex<double>(row.m, row.k) * std::complex<double>(row.m, row.k) - 1.0);
            if (contrast * contrast > 1e-290 && r.qSca > 0.0) {
                EXPECT_NEAR(r.qSca / (contrast * contrast), perContrast, 1e-12 * perContrast);
            }
            EXPECT_GE(r.qExt, r.qSca);
            for (const double value : {r.qExt, r.qSca, r.qAbs, r.qBack, r.qPr, r.albedo})
                EXPECT_TRUE(std::isfinite(value));
        }
    }
}

// Qpr = Qext - g Qsca where g is near 1 (a weak contrast), and Qabs of a small sphere of a huge
// absorbing index, whose absorption is a small difference between two numbers near -1: both
// against the arbitrary-precision reference.
// Qabs is of first order in a weak absorption, however weak: Qabs / k is the same from k =
// 1e-20 down to 1e-300, positive, and the albedo at most 1, on both recurrences of the log
// derivative (upward from cot(mx) for a large |mx|, downward otherwise) and at mx near a
// multiple of pi. (Where the imaginary part of cot(mx) was the round-off of its real part, Qabs
// was -1.8e-16 for m = 10 - 1e-300i at x = 100, whatever k.)
TEST(MieScalars, QabsIsProportionalToAWeakAbsorption)
{
    struct Row
    {
        const char* name;
        double m, x;
    };
    const Row rows[] = {
        {"upward, x 100", 10.0, 100.0},
        {"upward, x 1e4", 1.5, 1e4},
        {"upward, large index", 1000.0, 1.0},
        {"upward, mx a multiple of pi", 1e5, 3.141592653589793},
        {"downward", 1.05, 30.0},
        {"downward, small", 1.5, 0.01},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Result result;
        ASSERT_TRUE(compute(sphere(row.m, 1e-20, row.x), result).ok());
        const double perK = result.qAbs / 1e-20;
        ASSERT_GT(perK, 0.0);
        for (const double k : {1e-300, 1e-200, 1e-100, 1e-30}) {
            SCOPED_TRACE(k);
            ASSERT_TRUE(compute(sphere(row.m, k, row.x), result).ok());
            EXPECT_GT(result.qAbs, 0.0);
            EXPECT_NEAR(result.qAbs / k, perK, 1e-11 * perK);
            EXPECT_LE(result.albedo, 1.0);
        }
    }
}

TEST(MieScalars, NoCancellationInQprNearOneOrInTheContrastOfAHugeIndex)
{
    struct Row
    {
        const char* name;
        double m, k, x;
        double qPr, qAbs; // scripts/mie_reference.py (Qext - g Qsca); 0 where not checked
        double tolerance;
    };
    // clang-format off
    const Row rows[] = {
        {"weak contrast", 1.0001, 0.0,    1000.0,  1.4767021064499336374e-7,  0.0, 1e-10},
        {"weak contrast", 1.0001, 0.0,    10000.0, 1.9469168492566254169e-7,  0.0, 1e-10},
        {"huge index",    3.0,    1000.0, 1e-6,    0.0, 7.2798991853126260906e-14, 1e-12},
        {"huge index",    3.0,    1000.0, 0.01,    0.0, 1.4400797606080963729e-05, 1e-12},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Result result;
        ASSERT_TRUE(compute(sphere(row.m, row.k, row.x), result).ok());
        if (row.qPr != 0.0) {
            EXPECT_NEAR(result.qPr, row.qPr, row.tolerance * row.qPr);
        }
        if (row.qAbs != 0.0) {
            EXPECT_NEAR(result.qAbs, row.qAbs, row.tolerance * row.qAbs);
        }
    }
}

// An absorbing sphere of the medium's own m and the smallest k a double holds: Qsca falls below
// the smallest double, Qext = Qabs = 8 k x / 3 (that of a tenuous sphere) lands on the nearest
// subnormal double, and the albedo is that limit's, 0, not 0 / 0.
TEST(MieScalars, EfficienciesBelowTheSmallestDoubleLeaveAnAlbedoOfZero)
{
    const double k = std::numeric_limits<double>::denorm_min();
    Input input = sphere(1.0, k, 1.0000076293945312);
    input.normalization = PhaseNormalization::Albedo;
    Result result;
    ASSERT_TRUE(compute(input, result).ok());
    EXPECT_EQ(result.qSca, 0.0);
    EXPECT_NEAR(result.qExt, 8.0 / 3.0 * 1.0000076293945312 * k, k);
    EXPECT_EQ(result.qAbs, result.qExt);
    EXPECT_EQ(result.albedo, 0.0);
    EXPECT_EQ(result.phaseIntegral, 0.0);
}

TEST(MieNames, NormalizationNamesRoundTrip)
{
    for (const PhaseNormalization normalization : allPhaseNormalizations())
        EXPECT_EQ(parsePhaseNormalization(phaseNormalizationName(normalization)), normalization);
    EXPECT_EQ(phaseNormalizationName(PhaseNormalization::FourPi), "4pi");
    EXPECT_EQ(phaseNormalizationName(PhaseNormalization::BohrenHuffman), "bohren-huffman");
    // A spelling that is not a known name gives an empty optional and does not fall back to a
    // default.
    EXPECT_FALSE(parsePhaseNormalization("One").has_value());
}

} // namespace
} // namespace orvane::mie
