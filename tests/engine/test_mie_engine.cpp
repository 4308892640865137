#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/angle_grid.h"
#include "engine/mie_engine.h"
#include "reference_mie.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

// Everything one engine call reads and writes, with room to call it again.
struct Sphere
{
    float m = 1.5f;
    float k = 0.0f;
    float x = 1.0f;
    float qExt = -1, qSca = -1, qBak = -1, qAbs = -1;
    AngleArray phaseFunction{};
    AngleArray angleDegrees{};
    AngleArray angleCosine{};
    std::int16_t angleCount = 0;
    std::int16_t engineError = -1;

    Sphere(float index, float absorption, float size, std::int16_t angles = 0)
        : m(index), k(absorption), x(size)
    {
        setAngles(angles);
    }
    void setAngles(std::int16_t angles)
    {
        angleCount = angles;
        float step = 0;
        buildAngleGrid(angles, degToRad(), step, angleDegrees, angleCosine, phaseFunction);
    }
    void run(MieEngine& engine)
    {
        engine.mieg8p(m, k, x, qExt, qSca, qBak, qAbs, phaseFunction, angleCosine, angleCount,
                      engineError);
    }
};

TEST(MieEngineSeries, EndsAtTheOrdersAndBatchTopsOfTheReferenceRuns)
{
    struct Row
    {
        float m, k, x;
        int order;
        std::vector<int> tops;
    };
    // clang-format off
    const Row rows[] = {
        {1.42f, 0.002f, 10.0f,  18, {23}},
        {1.33f, 0.001f, 1.0f,   6,  {10}},
        {1.5f,  0.1f,   5.0f,   12, {17}},
        {2.0f,  1.0f,   20.0f,  31, {69}},
        {1.55f, 0.01f,  50.0f,  65, {86}},     // (m + k) x is just below 78 in singles
        {1.33f, 0.001f, 294.0f, 319, {400}},   // nstop exactly 400
        {1.5f,  10.0f,  400.0f, 429, {400, 800}}, // a second batch from order 401
        {1.5f,  0.01f,  0.02f,  3,  {9}},      // never before order 3
    };
    // clang-format on
    MieEngine engine;
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "m " << row.m << " k " << row.k << " x " << row.x);
        Sphere sphere(row.m, row.k, row.x, 37);
        sphere.run(engine);
        EXPECT_EQ(sphere.engineError, 0);
        EXPECT_EQ(engine.lastOrder(), row.order);
        EXPECT_EQ(std::vector<int>(engine.lastBatchTops().begin(), engine.lastBatchTops().end()),
                  row.tops);
    }
}

// Relative difference, or absolute where the reference is 0.
double relativeError(double value, long double reference)
{
    const double ref = static_cast<double>(reference);
    return ref == 0 ? std::fabs(value) : std::fabs(value - ref) / std::fabs(ref);
}

TEST(MieEngineSeries, EfficienciesAgreeWithAnIndependentLongDoubleSeries)
{
    struct Row
    {
        const char* name;
        float m, k, x;
    };
    // clang-format off
    const Row rows[] = {
        {"just above the dipole limit",   1.5f,  0.01f,  0.0101f},
        {"small, strongly absorbing",     1.5f,  1.0f,   0.02f},
        {"Rayleigh-Gans side",            1.05f, 0.0f,   1.0f},
        {"default material",              1.42f, 0.002f, 10.0f},
        {"water droplet",                 1.33f, 0.0f,   33.3f},
        {"metal-like",                    2.0f,  1.0f,   20.0f},
        {"index below 1",                 0.75f, 0.0f,   3.7f},
        {"high index",                    10.0f, 0.001f, 33.3f},
        {"large weak absorber",           1.55f, 0.01f,  100.0f},
        {"water, large",                  1.33f, 0.001f, 210.0f},
        {"high index, large",             5.0f,  0.001f, 333.0f},
        {"second batch",                  1.33f, 0.001f, 400.0f},
        {"k = 10",                        1.5f,  10.0f,  400.0f},
        {"k = 10, small",                 1.5f,  10.0f,  3.7f},
        // m = k: the real part of the first continued-fraction ratio is exactly 1, so a
        // fraction that tested only it stopped at once and gave qBak three times too big.
        {"m = k",                         5.0f,  5.0f,   400.0f},
        {"m = k, moderate",               1.0f,  1.0f,   50.0f},
    };
    // clang-format on
    MieEngine engine;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Sphere sphere(row.m, row.k, row.x);
        sphere.run(engine);
        ASSERT_EQ(sphere.engineError, 0);
        const test::ReferenceResult ref = test::referenceMie(row.m, row.k, row.x);
        EXPECT_LT(relativeError(sphere.qExt, ref.qExt), 1e-5) << sphere.qExt;
        EXPECT_LT(relativeError(sphere.qSca, ref.qSca), 1e-5) << sphere.qSca;
        // Absorption is a small difference for weak absorbers: measured against extinction.
        EXPECT_LT(std::fabs(sphere.qAbs - static_cast<double>(ref.qAbs)),
                  2e-6 * static_cast<double>(ref.qExt))
            << sphere.qAbs;
        // Backscatter is decided by the orders near x, where the real-argument functions
        // of the series lose digits; above x = 300 it may be off by a few parts in 1000.
        const double bakTolerance = row.x < 50 ? 1e-4 : row.x < 300 ? 1e-3 : 4e-3;
        EXPECT_LT(relativeError(sphere.qBak, ref.qBak), bakTolerance) << sphere.qBak;
    }
}

// Values from published tables, beside the long double series above: nobody here computed
// them. H. Du, "Mie-scattering calculation", Appl. Opt. 43, 1951 (2004), Table 1 (index m + ik
// there, k the magnitude as here), printed to seven digits; and C. F. Bohren and D. R. Huffman,
// Absorption and Scattering of Light by Small Particles (Wiley, 1983), Appendix A, the sample
// run of their BHMIE (radius 0.525, wavelength 0.6328, so x = 2 pi 0.525 / 0.6328), printed to
// six digits by a single-precision program. The engine sums in singles, up to 10,000 orders
// here: five digits and a half are what it holds, so each row allows 1E-5 of the value (the
// 7.4E-06 and 1.1E-05 efficiencies of the small spheres included), and the single-precision
// source 2E-5.
TEST(MieEngineSeries, EfficienciesAgreeWithPublishedTables)
{
    struct Row
    {
        const char* source;
        float m, k, x;
        double qExt, qSca, qBak; // qBak 0: not given
        double tolerance;
    };
    constexpr double Du = 1e-5;
    constexpr double BohrenHuffman = 2e-5;
    // clang-format off
    const Row rows[] = {
        {"Du 2004 a", 0.75f, 0.0f,    0.099f,   7.417859e-06, 7.417859e-06, 0, Du},
        {"Du 2004 b", 0.75f, 0.0f,    0.101f,   8.033538e-06, 8.033538e-06, 0, Du},
        {"Du 2004 c", 0.75f, 0.0f,    10.0f,    2.232265,     2.232265,     0, Du},
        {"Du 2004 d", 0.75f, 0.0f,    1000.0f,  1.997908,     1.997908,     0, Du},
        {"Du 2004 e", 1.33f, 1e-5f,   100.0f,   2.101321,     2.096594,     0, Du},
        {"Du 2004 f", 1.33f, 1e-5f,   10000.0f, 2.004089,     1.723857,     0, Du},
        {"Du 2004 g", 1.5f,  1.0f,    0.055f,   0.10149104,   1.131687e-05, 0, Du},
        {"Du 2004 h", 1.5f,  1.0f,    0.056f,   0.1033467,    1.216311e-05, 0, Du},
        {"Du 2004 i", 1.5f,  1.0f,    100.0f,   2.097502,     1.283697,     0, Du},
        {"Du 2004 j", 1.5f,  1.0f,    10000.0f, 2.004368,     1.236574,     0, Du},
        {"Du 2004 k", 10.0f, 10.0f,   1.0f,     2.532993,     2.049405,     0, Du},
        {"Du 2004 l", 10.0f, 10.0f,   100.0f,   2.071124,     1.836785,     0, Du},
        {"Du 2004 m", 10.0f, 10.0f,   10000.0f, 2.005914,     1.795393,     0, Du},
        {"Bohren and Huffman 1983, BHMIE sample run",
                      1.55f, 0.0f, 5.2128196685671347983f, 3.10543, 3.10543, 2.92534,
                                                                        BohrenHuffman},
    };
    // clang-format on
    MieEngine engine;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.source);
        Sphere sphere(row.m, row.k, row.x);
        sphere.run(engine);
        ASSERT_EQ(sphere.engineError, 0);
        EXPECT_LT(relativeError(sphere.qExt, row.qExt), row.tolerance) << sphere.qExt;
        EXPECT_LT(relativeError(sphere.qSca, row.qSca), row.tolerance) << sphere.qSca;
        if (row.qBak != 0) {
            EXPECT_LT(relativeError(sphere.qBak, row.qBak), row.tolerance) << sphere.qBak;
        }
    }
}

TEST(MieEngineSeries, NonAbsorbingSphereHasNoAbsorption)
{
    MieEngine engine;
    for (const float x : {0.5f, 10.0f, 150.0f}) {
        SCOPED_TRACE(x);
        Sphere sphere(1.33f, 0.0f, x);
        sphere.run(engine);
        ASSERT_EQ(sphere.engineError, 0);
        EXPECT_NEAR(sphere.qAbs, 0.0f, 2e-6f * sphere.qExt);
        EXPECT_NEAR(sphere.qExt, sphere.qSca, 2e-6f * sphere.qExt);
    }
}

TEST(MieEngineSeries, SphereOfTheSurroundingIndexEndsWithZeroBackscatter)
{
    // m = 1, k = 0: a_n and b_n are rounding noise and equal, so the backscatter sum is
    // exactly 0 at every order; the series must still end.
    MieEngine engine;
    Sphere sphere(1.0f, 0.0f, 10.0f);
    sphere.run(engine);
    EXPECT_EQ(sphere.engineError, 0);
    EXPECT_EQ(engine.lastOrder(), 3);
    EXPECT_EQ(sphere.qBak, 0.0f);
    EXPECT_LT(std::fabs(sphere.qExt), 1e-12f);
}

TEST(MieEngineTolerance, EntryKeepsOnlyValuesStrictlyBetweenTheBounds)
{
    struct Row
    {
        float stored;
        float used;
    };
    const Row rows[] = {
        {0.0f, 1.0E-6f},    {1.0E-7f, 1.0E-6f},
        {1.0E-6f, 1.0E-6f}, {5.0E-4f, 5.0E-4f},
        {1.0E-3f, 1.0E-6f}, {0.5f, 1.0E-6f},
        {-1.0f, 1.0E-6f},   {std::numeric_limits<float>::quiet_NaN(), 1.0E-6f},
    };
    MieEngine engine;
    EXPECT_EQ(engine.convergenceTolerance(), 0.0f);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stored);
        for (const float x : {0.005f, 5.0f}) {
            engine.setConvergenceTolerance(row.stored);
            Sphere sphere(1.5f, 0.1f, x);
            sphere.run(engine);
            EXPECT_EQ(sphere.engineError, 0);
            EXPECT_EQ(engine.convergenceTolerance(), row.used);
        }
    }
}

TEST(MieEngineTolerance, LooserToleranceEndsTheSeriesEarlier)
{
    MieEngine engine;
    Sphere sphere(1.42f, 0.002f, 10.0f);
    sphere.run(engine);
    const int strict = engine.lastOrder();
    engine.setConvergenceTolerance(5.0E-4f);
    sphere.run(engine);
    EXPECT_EQ(sphere.engineError, 0);
    EXPECT_LT(engine.lastOrder(), strict);
}

TEST(MieEngineSmallSphere, DipoleRelationsHoldUpToTheLimit)
{
    struct Row
    {
        float m, k, x;
    };
    // r = m^2 - k^2 - 1 <= 0 and k^2 >= m^2 + 2 included.
    const Row rows[] = {{1.5f, 0.01f, 0.01f},
                        {1.33f, 0.0f, 0.001f},
                        {0.5f, 0.1f, 0.005f},
                        {1.0f, 3.0f, 0.01f},
                        {20.0f, 0.5f, 1e-4f}};
    MieEngine engine;
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "m " << row.m << " k " << row.k << " x " << row.x);
        Sphere sphere(row.m, row.k, row.x, 181);
        sphere.run(engine);
        ASSERT_EQ(sphere.engineError, 0);
        EXPECT_EQ(engine.lastOrder(), 0);
        EXPECT_TRUE(engine.lastBatchTops().empty());
        EXPECT_EQ(sphere.qBak, static_cast<float>(1.5 * sphere.qSca));
        EXPECT_EQ(sphere.qExt, static_cast<float>(static_cast<double>(sphere.qAbs) + sphere.qSca));
        EXPECT_EQ(sphere.phaseFunction[1], 2 * sphere.phaseFunction[91]);
        EXPECT_EQ(sphere.phaseFunction[181], 2 * sphere.phaseFunction[91]);

        // The dipole formulas against the full series in long double: they leave out terms
        // of relative size |m~|^2 x^2.
        const test::ReferenceResult ref = test::referenceMie(row.m, row.k, row.x);
        const double dipoleError =
            1e-5 + 3.0 * (static_cast<double>(row.m) * row.m + static_cast<double>(row.k) * row.k) *
                       row.x * row.x;
        EXPECT_LT(relativeError(sphere.qSca, ref.qSca), dipoleError);
        if (row.k > 0) {
            EXPECT_LT(relativeError(sphere.qAbs, ref.qAbs), dipoleError);
        }
    }
}

TEST(MieEngineSmallSphere, EfficienciesAreContinuousAcrossTheLimit)
{
    MieEngine engine;
    Sphere below(1.5f, 0.01f, 0.01f);
    Sphere above(1.5f, 0.01f, std::nextafter(0.01f, 1.0f));
    below.run(engine);
    EXPECT_EQ(engine.lastOrder(), 0);
    above.run(engine);
    EXPECT_EQ(engine.lastOrder(), 3);
    EXPECT_NEAR(above.qExt / below.qExt, 1.0, 1e-4);
    EXPECT_NEAR(above.qAbs / below.qAbs, 1.0, 1e-4);
    EXPECT_NEAR(above.qSca / below.qSca, 1.0, 1e-3);
    EXPECT_NEAR(above.qBak / below.qBak, 1.0, 1e-3);
}

TEST(MieEngineAngles, AngleCountChangesNoEfficiencyAndNoEntryAboveIt)
{
    MieEngine engine;
    for (const float x : {0.005f, 7.5f, 300.0f}) {
        SCOPED_TRACE(x);
        Sphere none(1.42f, 0.002f, x, 0);
        Sphere all(1.42f, 0.002f, x, 181);
        Sphere some(1.42f, 0.002f, x, 181);
        some.angleCount = 17;
        for (int j = 1; j <= MaxAngles; ++j) {
            none.phaseFunction[j] = -7.0f;
            some.phaseFunction[j] = -7.0f;
        }
        none.run(engine);
        all.run(engine);
        some.run(engine);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(none.qExt), std::bit_cast<std::uint32_t>(all.qExt));
        EXPECT_EQ(std::bit_cast<std::uint32_t>(none.qSca), std::bit_cast<std::uint32_t>(all.qSca));
        EXPECT_EQ(std::bit_cast<std::uint32_t>(none.qAbs), std::bit_cast<std::uint32_t>(all.qAbs));
        EXPECT_EQ(std::bit_cast<std::uint32_t>(none.qBak), std::bit_cast<std::uint32_t>(all.qBak));
        for (int j = 1; j <= MaxAngles; ++j) {
            EXPECT_EQ(none.phaseFunction[j], -7.0f);
            if (j <= 17) {
                EXPECT_EQ(some.phaseFunction[j], all.phaseFunction[j]) << j;
            } else {
                EXPECT_EQ(some.phaseFunction[j], -7.0f) << j;
            }
        }
    }
}

TEST(MieEngineAngles, AngleCountOutsideTheGridActsAsTheNearestEnd)
{
    MieEngine engine;
    Sphere full(1.5f, 0.1f, 5.0f, 181);
    full.run(engine);
    Sphere over = full;
    over.angleCount = 1000;
    over.phaseFunction = AngleArray{};
    over.run(engine);
    EXPECT_EQ(over.engineError, 0);
    EXPECT_EQ(over.phaseFunction, full.phaseFunction);

    Sphere negative = full;
    negative.angleCount = -3;
    negative.phaseFunction = AngleArray{};
    negative.run(engine);
    EXPECT_EQ(negative.engineError, 0);
    EXPECT_EQ(negative.phaseFunction, AngleArray{});
    EXPECT_EQ(negative.qSca, full.qSca);
}

// Calls that must fail leave every output as it was, and the next call succeeds.
TEST(MieEngineFailure, FailedCallsLeaveTheOutputsAndTheNextCallSucceeds)
{
    const float big = std::numeric_limits<float>::max();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Row
    {
        const char* name;
        float m, k, x;
    };
    // clang-format off
    const Row rows[] = {
        {"continued fraction reaches sigma 20000", 1.5f, 0.0f,  15000.0f},
        {"largest m",                              big,  0.0f,  1.0f},
        {"largest k",                              1.5f, big,   1.0f},
        {"largest m and k, small sphere",          big,  big,   0.005f},
        {"m overflows the dipole terms",           1e20f, 0.0f, 0.005f},
        {"largest x",                              1.5f, 0.01f, big},
        {"x = 0",                                  1.5f, 0.01f, 0.0f},
        {"negative x",                             1.5f, 0.01f, -2.0f},
        {"m = 0",                                  0.0f, 0.01f, 2.0f},
        {"negative k",                             1.5f, -0.01f, 2.0f},
        {"m not a number",                         nan,  0.0f,  2.0f},
        {"x infinite",                             1.5f, 0.0f,  inf},
    };
    // clang-format on
    MieEngine engine;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Sphere sphere(row.m, row.k, row.x, 37);
        for (int j = 1; j <= MaxAngles; ++j)
            sphere.phaseFunction[j] = static_cast<float>(j);
        const AngleArray before = sphere.phaseFunction;
        sphere.run(engine);
        EXPECT_EQ(sphere.engineError, 1);
        EXPECT_EQ(sphere.qExt, -1.0f);
        EXPECT_EQ(sphere.qSca, -1.0f);
        EXPECT_EQ(sphere.qBak, -1.0f);
        EXPECT_EQ(sphere.qAbs, -1.0f);
        EXPECT_EQ(sphere.phaseFunction, before);

        Sphere next(1.42f, 0.002f, 10.0f, 37);
        next.run(engine);
        EXPECT_EQ(next.engineError, 0);
        EXPECT_EQ(engine.lastOrder(), 18);
    }
}

TEST(MieEngineSimd, EveryPathGivesTheSameBits)
{
    if (!simdPathAvailable(SimdPath::Avx2))
        GTEST_SKIP() << "this processor has no AVX2";
    struct Row
    {
        float m, k, x;
    };
    // One batch, two (the second filled with the first), three, a failure, the dipole branch.
    const Row rows[] = {{1.33f, 0.001f, 400.0f}, {1.42f, 0.002f, 10.0f},  {5.0f, 5.0f, 120.0f},
                        {1.5f, 10.0f, 37.0f},    {0.8f, 0.0f, 2.2f},      {1.5f, 0.01f, 0.02f},
                        {0.5f, 0.0f, 400.0f},    {1.33f, 0.001f, 373.0f}, {1.5f, 0.0f, 15000.0f},
                        {1.5f, 0.01f, 0.005f}};
    MieEngine baseline;
    MieEngine wide;
    ASSERT_TRUE(baseline.setSimdPath(SimdPath::Baseline));
    ASSERT_TRUE(wide.setSimdPath(SimdPath::Avx2));
    const auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
    for (const Row& row : rows) {
        for (const std::int16_t angles :
             {std::int16_t{181}, std::int16_t{37}, std::int16_t{6}, std::int16_t{0}}) {
            SCOPED_TRACE(testing::Message() << "m " << row.m << " k " << row.k << " x " << row.x
                                            << " angles " << angles);
            Sphere a(row.m, row.k, row.x, angles);
            Sphere b(row.m, row.k, row.x, angles);
            a.run(baseline);
            b.run(wide);
            EXPECT_EQ(a.engineError, b.engineError);
            EXPECT_EQ(baseline.lastOrder(), wide.lastOrder());
            EXPECT_EQ(bits(a.qExt), bits(b.qExt));
            EXPECT_EQ(bits(a.qSca), bits(b.qSca));
            EXPECT_EQ(bits(a.qAbs), bits(b.qAbs));
            EXPECT_EQ(bits(a.qBak), bits(b.qBak));
            for (int j = 1; j <= MaxAngles; ++j)
                ASSERT_EQ(bits(a.phaseFunction[j]), bits(b.phaseFunction[j])) << "angle " << j;
        }
    }
}

} // namespace
} // namespace orvane
