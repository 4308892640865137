#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/angle_grid.h"
#include "engine/mie_engine.h"
#include "engine/phase_function.h"
#include "reference_mie.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

constexpr double Pi = 3.141592653589793;

struct Grid
{
    float angleStep = -1;
    AngleArray angleDegrees{};
    AngleArray angleCosine{};
    AngleArray phaseFunction{};

    explicit Grid(float fill = 0)
    {
        for (int j = 1; j <= MaxAngles; ++j) {
            angleDegrees[j] = fill;
            angleCosine[j] = fill;
            phaseFunction[j] = fill;
        }
    }
    void build(std::int16_t count)
    {
        buildAngleGrid(count, degToRad(), angleStep, angleDegrees, angleCosine, phaseFunction);
    }
};

TEST(AngleGrid, DegToRadIsTheSingleNearestPiOver180)
{
    EXPECT_EQ(degToRad(), 0.017453292519943295f);
}

TEST(AngleGrid, SpansZeroTo180DegreesInEqualSteps)
{
    struct Row
    {
        std::int16_t count;
        float step;
    };
    const Row rows[] = {{181, 1.0f}, {37, 5.0f}, {19, 10.0f}, {2, 180.0f}, {7, 30.0f}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.count);
        Grid grid(-9.0f);
        grid.build(row.count);
        EXPECT_EQ(grid.angleStep, row.step);
        for (int j = 1; j <= row.count; ++j) {
            EXPECT_EQ(grid.angleDegrees[j], static_cast<float>(j - 1) * row.step);
            EXPECT_EQ(grid.phaseFunction[j], 0.0f);
        }
        EXPECT_EQ(grid.angleCosine[1], 1.0f);
        EXPECT_EQ(grid.angleCosine[row.count], -1.0f);
        for (int j = row.count + 1; j <= MaxAngles; ++j) {
            EXPECT_EQ(grid.angleDegrees[j], -9.0f);
            EXPECT_EQ(grid.angleCosine[j], -9.0f);
            EXPECT_EQ(grid.phaseFunction[j], -9.0f);
        }
    }
}

TEST(AngleGrid, CosineAt90DegreesComesFromTheSingleDegToRad)
{
    Grid grid;
    grid.build(181);
    // cos(90 * 0.017453292f) = cos(1.5707963146...) = 1.2167E-08, not 0.
    EXPECT_NEAR(grid.angleCosine[91], 1.2167e-8f, 1e-11f);
    EXPECT_EQ(grid.angleCosine[61], 0.5f); // 60 degrees
}

TEST(AngleGrid, OddCountsDoNotFault)
{
    {
        SCOPED_TRACE("one angle stands at 0 degrees");
        Grid grid(-9.0f);
        grid.build(1);
        EXPECT_EQ(grid.angleStep, 0.0f);
        EXPECT_EQ(grid.angleDegrees[1], 0.0f);
        EXPECT_EQ(grid.angleCosine[1], 1.0f);
        EXPECT_EQ(grid.phaseFunction[1], 0.0f);
        EXPECT_EQ(grid.angleDegrees[2], -9.0f);
    }
    for (const std::int16_t count : {std::int16_t{0}, std::int16_t{-4}, std::int16_t{-32768}}) {
        SCOPED_TRACE(count);
        Grid grid(-9.0f);
        grid.build(count);
        EXPECT_EQ(grid.angleStep, -1.0f);
        EXPECT_EQ(grid.angleDegrees, Grid(-9.0f).angleDegrees);
        EXPECT_EQ(grid.phaseFunction, Grid(-9.0f).phaseFunction);
    }
    for (const std::int16_t count : {std::int16_t{182}, std::int16_t{32767}}) {
        SCOPED_TRACE(count);
        Grid grid(-9.0f);
        grid.build(count);
        Grid full;
        full.build(181);
        EXPECT_EQ(grid.angleStep, 1.0f);
        EXPECT_EQ(grid.angleCosine, full.angleCosine);
    }
}

TEST(NormalisePhaseFunction, ScalesOnlyTheEntriesInUse)
{
    AngleArray values{};
    for (int j = 1; j <= MaxAngles; ++j)
        values[j] = 2.0f;
    // scale = 1 / (pi * 0.5 * 2^2)
    normalisePhaseFunction(0.5f, 2.0f, 3, values);
    const float expected = static_cast<float>(2.0 * static_cast<float>(1.0 / (2.0 * Pi)));
    EXPECT_EQ(values[1], expected);
    EXPECT_EQ(values[3], expected);
    EXPECT_EQ(values[4], 2.0f);

    const AngleArray before = values;
    normalisePhaseFunction(0.5f, 2.0f, 0, values);
    normalisePhaseFunction(0.5f, 2.0f, -1, values);
    EXPECT_EQ(values, before);
}

// The engine's normalised phase function for one sphere on an n-angle grid.
struct Phase
{
    Grid grid;
    float qSca = 0;
    std::int16_t error = -1;

    Phase(MieEngine& engine, float m, float k, float x, std::int16_t angles)
    {
        grid.build(angles);
        float qExt = 0, qBak = 0, qAbs = 0;
        engine.mieg8p(m, k, x, qExt, qSca, qBak, qAbs, grid.phaseFunction, grid.angleCosine, angles,
                      error);
        normalisePhaseFunction(qSca, x, angles, grid.phaseFunction);
    }
    // 2 pi times the trapezoid sum over cos theta.
    double integral(int angles) const
    {
        double sum = 0;
        for (int j = 1; j < angles; ++j)
            sum += 0.5 * (static_cast<double>(grid.phaseFunction[j]) + grid.phaseFunction[j + 1]) *
                   (static_cast<double>(grid.angleCosine[j]) - grid.angleCosine[j + 1]);
        return 2 * Pi * sum;
    }
};

TEST(PhaseFunction, IntegratesToOneOverTheSphereOfDirections)
{
    struct Row
    {
        float m, k, x;
        double tolerance; // of the trapezoid rule on the 1 degree grid
    };
    const Row rows[] = {{1.5f, 0.01f, 0.005f, 1e-4},
                        {1.5f, 0.01f, 0.5f, 1e-4},
                        {1.33f, 0.0f, 3.0f, 1e-3},
                        {2.0f, 1.0f, 5.0f, 1e-3},
                        {1.42f, 0.002f, 10.0f, 5e-3}};
    MieEngine engine;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.x);
        Phase phase(engine, row.m, row.k, row.x, 181);
        ASSERT_EQ(phase.error, 0);
        EXPECT_NEAR(phase.integral(181), 1.0, row.tolerance);
    }
    SCOPED_TRACE("a finer grid integrates closer to 1");
    Phase coarse(engine, 1.42f, 0.002f, 10.0f, 37);
    Phase fine(engine, 1.42f, 0.002f, 10.0f, 181);
    EXPECT_LT(std::fabs(fine.integral(181) - 1), std::fabs(coarse.integral(37) - 1));
}

TEST(PhaseFunction, SmallSphereIsTheDipolePattern)
{
    MieEngine engine;
    for (const float x : {1e-4f, 0.003f, 0.01f}) {
        for (const float k : {0.0f, 0.5f, 4.0f}) {
            SCOPED_TRACE(testing::Message() << "x " << x << " k " << k);
            Phase phase(engine, 1.6f, k, x, 37);
            ASSERT_EQ(phase.error, 0);
            // 2.66667 in qSca instead of 8/3 shifts the values by about 1.25E-06.
            EXPECT_NEAR(phase.grid.phaseFunction[1], 3 / (8 * Pi), 1e-5 * 3 / (8 * Pi));
            EXPECT_NEAR(phase.grid.phaseFunction[19], 3 / (16 * Pi), 1e-5 * 3 / (16 * Pi));
            EXPECT_NEAR(phase.grid.phaseFunction[37], 3 / (8 * Pi), 1e-5 * 3 / (8 * Pi));
        }
    }
}

// Below about x = 1e-6 the intensities x^6 ... fall out of single precision (0 or subnormal)
// and the plain normalisation gives NaN or infinity; given the cosines it gives the dipole
// pattern there, as the formula does at every small x. Wherever the intensities are still
// normal singles it gives the plain normalisation's bits.
TEST(PhaseFunction, SpheresTooSmallForSinglesGetTheDipolePatternNeverNaN)
{
    MieEngine engine;
    for (const float m : {1.33f, 1.0001f}) {
        for (const float k : {0.0f, 0.5f}) {
            for (const float x : {1e-7f, 1e-8f, 1e-20f, 1e-30f, 1e-45f}) {
                SCOPED_TRACE(testing::Message() << "m " << m << " k " << k << " x " << x);
                Grid grid;
                grid.build(37);
                float qExt = 0, qSca = 0, qBak = 0, qAbs = 0;
                std::int16_t error = -1;
                engine.mieg8p(m, k, x, qExt, qSca, qBak, qAbs, grid.phaseFunction, grid.angleCosine,
                              37, error);
                ASSERT_EQ(error, 0);
                normalisePhaseFunction(qSca, x, 37, grid.phaseFunction, grid.angleCosine);
                for (int j = 1; j <= 37; ++j) {
                    const double mu = grid.angleCosine[j];
                    ASSERT_EQ(grid.phaseFunction[j],
                              static_cast<float>(3 * (1 + mu * mu) / (16 * Pi)))
                        << "angle " << j;
                }
            }
            for (const float x : {2e-5f, 1e-4f, 0.003f, 0.01f, 0.02f, 5.0f}) {
                SCOPED_TRACE(testing::Message() << "m " << m << " k " << k << " x " << x);
                Phase plain(engine, m, k, x, 37);
                Grid grid;
                grid.build(37);
                float qExt = 0, qSca = 0, qBak = 0, qAbs = 0;
                std::int16_t error = -1;
                engine.mieg8p(m, k, x, qExt, qSca, qBak, qAbs, grid.phaseFunction, grid.angleCosine,
                              37, error);
                normalisePhaseFunction(qSca, x, 37, grid.phaseFunction, grid.angleCosine);
                for (int j = 1; j <= 37; ++j) {
                    ASSERT_TRUE(std::isfinite(plain.grid.phaseFunction[j]));
                    ASSERT_EQ(grid.phaseFunction[j], plain.grid.phaseFunction[j]) << j;
                }
            }
        }
    }
}

TEST(PhaseFunction, SeriesJustAboveTheDipoleLimitAgreesWithIt)
{
    MieEngine engine;
    for (const float k : {0.0f, 0.01f, 1.0f}) {
        SCOPED_TRACE(k);
        Phase dipole(engine, 1.5f, k, 0.01f, 181);
        Phase series(engine, 1.5f, k, std::nextafter(0.01f, 1.0f), 181);
        Phase further(engine, 1.5f, k, 0.0105f, 181);
        ASSERT_EQ(dipole.error, 0);
        for (int j = 1; j <= 181; ++j) {
            EXPECT_NEAR(series.grid.phaseFunction[j] / dipole.grid.phaseFunction[j], 1.0, 0.04)
                << "angle " << j;
            EXPECT_NEAR(further.grid.phaseFunction[j] / dipole.grid.phaseFunction[j], 1.0, 0.04)
                << "angle " << j;
        }
    }
}

TEST(PhaseFunction, IntensitiesAgreeWithAnIndependentLongDoubleSeries)
{
    struct Row
    {
        const char* name;
        float m, k, x;
        double tolerance;
    };
    // clang-format off
    const Row rows[] = {
        {"default material",  1.42f, 0.002f, 10.0f,  2e-4},
        {"absorbing",         2.0f,  1.0f,   20.0f,  2e-4},
        {"k = 10",            1.5f,  10.0f,  60.0f,  2e-4},
        // Near 180 degrees a fraction that stopped on the real part of its first ratio
        // came out three times too big.
        {"m = k",             5.0f,  5.0f,   400.0f, 1e-3},
        {"water, large",      1.33f, 0.001f, 250.0f, 1e-2},
    };
    // clang-format on
    MieEngine engine;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Grid grid;
        grid.build(181);
        float qExt = 0, qSca = 0, qBak = 0, qAbs = 0;
        std::int16_t error = -1;
        engine.mieg8p(row.m, row.k, row.x, qExt, qSca, qBak, qAbs, grid.phaseFunction,
                      grid.angleCosine, 181, error);
        ASSERT_EQ(error, 0);
        std::vector<long double> cosines;
        for (int j = 1; j <= 181; ++j)
            cosines.push_back(grid.angleCosine[j]);
        const test::ReferenceResult ref = test::referenceMie(row.m, row.k, row.x, cosines);
        // Measured against the value at the same angle, but not below a floor of the
        // phase function's mean: deep minima have few significant digits.
        const double mean = static_cast<double>(ref.qSca) * row.x * row.x / 4;
        for (int j = 1; j <= 181; ++j) {
            const double r = static_cast<double>(ref.intensity[static_cast<std::size_t>(j - 1)]);
            EXPECT_NEAR(grid.phaseFunction[j], r, row.tolerance * std::max(r, 1e-2 * mean))
                << "angle " << j - 1;
        }
    }
}

// S11 / S11(0) of the sample run of BHMIE in C. F. Bohren and D. R. Huffman, Absorption and
// Scattering of Light by Small Particles (Wiley, 1983), Appendix A: m = 1.55, k = 0,
// x = 2 pi 0.525 / 0.6328, every 9 degrees, printed to six digits by a single-precision
// program. S11 is the engine's (|S1|^2 + |S2|^2) / 2, so the ratio is the same whether or not
// it is normalised; the smallest values are 1/440 of the forward one and still hold five
// digits in singles, so each angle allows 2E-5 of its value.
TEST(PhaseFunction, AgreesWithThePublishedSampleRun)
{
    // clang-format off
    const double s11n[21] = {
        0.100000E+01, 0.785390E+00, 0.356897E+00, 0.766119E-01, 0.355355E-01, 0.701845E-01,
        0.574313E-01, 0.219660E-01, 0.125959E-01, 0.173750E-01, 0.124601E-01, 0.679093E-02,
        0.954239E-02, 0.863419E-02, 0.227421E-02, 0.543998E-02, 0.160243E-01, 0.188852E-01,
        0.195254E-01, 0.301676E-01, 0.383189E-01,
    };
    // clang-format on
    MieEngine engine;
    Phase run(engine, 1.55f, 0.0f, 5.2128196685671347983f, 21);
    ASSERT_EQ(run.error, 0);
    ASSERT_EQ(run.grid.angleStep, 9.0f);
    for (int j = 1; j <= 21; ++j) {
        const double ratio = static_cast<double>(run.grid.phaseFunction[j]) /
                             static_cast<double>(run.grid.phaseFunction[1]);
        EXPECT_NEAR(ratio, s11n[j - 1], 2e-5 * s11n[j - 1]) << "angle " << 9 * (j - 1);
    }
}

} // namespace
} // namespace orvane
