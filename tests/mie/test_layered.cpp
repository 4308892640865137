// Layered spheres against reference values computed in arbitrary precision from the boundary
// conditions by scripts/layered_reference.py (tests/data/layered_reference.csv), on every
// instruction-set path; their refusals; one layer against the homogeneous call.

#include <algorithm>
#include <cmath>
#include <complex>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "orvane/mie/layered.h"
#include "orvane/mie/mie.h"

#include <gtest/gtest.h>

namespace orvane::mie {
namespace {

struct ReferenceAngle
{
    double degrees;
    std::complex<double> s1, s2; // Bohren and Huffman's convention (index m + ik)
    double s11, s12, s33, s34;
};

struct ReferenceSphere
{
    std::vector<Layer> layers;
    double qExt, qSca, qAbs, qBack, g;
    std::vector<ReferenceAngle> angles;
};

std::vector<double> numbersOf(const std::string& line)
{
    std::vector<double> values;
    std::stringstream stream(line);
    std::string field;
    std::getline(stream, field, ','); // the kind
    while (std::getline(stream, field, ','))
        values.push_back(std::stod(field));
    return values;
}

std::vector<ReferenceSphere> readReference()
{
    std::ifstream file(ORVANE_TEST_DATA_DIR "/layered_reference.csv");
    std::vector<ReferenceSphere> spheres;
    std::string line;
    while (std::getline(file, line)) {
        const std::vector<double> v = numbersOf(line);
        if (line.starts_with("sphere,")) {
            ReferenceSphere sphere;
            const auto count = static_cast<std::size_t>(v[0]);
            for (std::size_t l = 0; l < count; ++l)
                sphere.layers.push_back({v[1 + 3 * l], v[2 + 3 * l], v[3 + 3 * l]});
            const std::size_t at = 1 + 3 * count + 1; // past the layers and the term count
            sphere.qExt = v[at];
            sphere.qSca = v[at + 1];
            sphere.qAbs = v[at + 2];
            sphere.qBack = v[at + 3];
            sphere.g = v[at + 4];
            spheres.push_back(sphere);
        } else if (line.starts_with("angle,") && !spheres.empty()) {
            spheres.back().angles.push_back(
                {v[0], {v[1], v[2]}, {v[3], v[4]}, v[5], v[6], v[7], v[8]});
        }
    }
    return spheres;
}

std::string nameOf(const ReferenceSphere& sphere)
{
    std::ostringstream name;
    name.precision(17);
    for (const Layer& layer : sphere.layers)
        name << "(" << layer.m << ", " << layer.k << ", " << layer.x << ") ";
    return name.str();
}

void expectRelative(double actual, double expected, double tolerance, const char* what)
{
    EXPECT_LE(std::abs(actual - expected), tolerance * std::abs(expected))
        << what << ": " << actual << " against " << expected;
}

class LayeredAccuracy : public ::testing::TestWithParam<SimdPath>
{};

TEST_P(LayeredAccuracy, EveryReferenceSphere)
{
    if (!simdPathAvailable(GetParam()))
        GTEST_SKIP() << "this CPU lacks the path";
    const std::vector<ReferenceSphere> spheres = readReference();
    ASSERT_GE(spheres.size(), 25u);
    Workspace workspace;
    workspace.setSimdPath(GetParam());
    Result result;
    for (const ReferenceSphere& sphere : spheres) {
        SCOPED_TRACE(nameOf(sphere));
        std::vector<double> angles;
        for (const ReferenceAngle& angle : sphere.angles)
            angles.push_back(angle.degrees);
        LayeredInput input;
        input.layers = sphere.layers;
        input.angles = angles;
        const Status status = computeLayered(input, workspace, result);
        ASSERT_TRUE(status.ok()) << status.message();
        // Twelve significant digits in Qext, Qsca and g, ten in Qback and every angular value.
        expectRelative(result.qExt, sphere.qExt, 1e-12, "qext");
        expectRelative(result.qSca, sphere.qSca, 1e-12, "qsca");
        expectRelative(result.g, sphere.g, 1e-12, "g");
        expectRelative(result.qBack, sphere.qBack, 1e-10, "qback");
        EXPECT_LE(std::abs(result.qAbs - sphere.qAbs), 1e-12 * sphere.qExt) << "qabs";
        // And to 1e-10 of itself, as layered.h states for these cores, down to where the
        // reference's Qext - Qsca runs out of digits.
        EXPECT_LE(std::abs(result.qAbs - sphere.qAbs),
                  std::max(1e-10 * std::abs(sphere.qAbs), 1e-30 * sphere.qExt))
            << "qabs";
        bool absorbing = false;
        for (const Layer& layer : sphere.layers)
            absorbing = absorbing || layer.k != 0.0;
        if (!absorbing) {
            EXPECT_EQ(result.qAbs, 0.0);
            EXPECT_EQ(result.albedo, 1.0);
        }
        ASSERT_EQ(result.s1.size(), sphere.angles.size());
        for (std::size_t i = 0; i < sphere.angles.size(); ++i) {
            const ReferenceAngle& expected = sphere.angles[i];
            SCOPED_TRACE(expected.degrees);
            const double size = std::sqrt(expected.s11);
            // The library gives S1 and S2 for the index m - ik: the conjugates.
            EXPECT_LE(std::abs(std::conj(result.s1[i]) - expected.s1), 1e-10 * size) << "s1";
            EXPECT_LE(std::abs(std::conj(result.s2[i]) - expected.s2), 1e-10 * size) << "s2";
            expectRelative(result.s11[i], expected.s11, 1e-10, "s11");
            EXPECT_LE(std::abs(result.s12[i] - expected.s12), 1e-10 * expected.s11) << "s12";
            EXPECT_LE(std::abs(result.s33[i] - expected.s33), 1e-10 * expected.s11) << "s33";
            EXPECT_LE(std::abs(result.s34[i] + expected.s34), 1e-10 * expected.s11) << "s34";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, LayeredAccuracy,
                         ::testing::Values(SimdPath::Baseline, SimdPath::Avx2, SimdPath::Avx512),
                         [](const auto& path) {
                             return std::string(path.param == SimdPath::Baseline ? "Baseline"
                                                : path.param == SimdPath::Avx2   ? "Avx2"
                                                                                 : "Avx512");
                         });

// One layer, or layers all of one material, is the homogeneous sphere of the outer size, bit
// for bit, in every quantity; for the medium's own index that means exact zeros and the limit
// shape, not the round-off of the layer recursion.
TEST(Layered, OneMaterialGivesTheHomogeneousBits)
{
    struct Row
    {
        const char* name;
        std::vector<Layer> layers;
    };
    const std::vector<Row> rows = {
        {"one layer", {{1.5, 0.01, 42.0}}},
        {"three layers of one glass", {{1.5, 0.01, 5.0}, {1.5, 0.01, 20.0}, {1.5, 0.01, 42.0}}},
        {"the medium's own index", {{1.0, 0.0, 5.0}, {1.0, 0.0, 10.0}}},
    };
    const std::vector<double> angles = evenAngleGrid(37);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LayeredInput layered;
        layered.layers = row.layers;
        layered.angles = angles;
        layered.normalization = PhaseNormalization::FourPi;
        layered.momentCount = 12;
        Input input;
        input.m = row.layers.back().m;
        input.k = row.layers.back().k;
        input.x = row.layers.back().x;
        input.angles = angles;
        input.normalization = PhaseNormalization::FourPi;
        input.momentCount = 12;
        Result a, b;
        ASSERT_TRUE(computeLayered(layered, a).ok());
        ASSERT_TRUE(compute(input, b).ok());
        EXPECT_EQ(a.qExt, b.qExt);
        EXPECT_EQ(a.qSca, b.qSca);
        EXPECT_EQ(a.qBack, b.qBack);
        EXPECT_EQ(a.g, b.g);
        EXPECT_EQ(a.qPr, b.qPr);
        EXPECT_EQ(a.s1, b.s1);
        EXPECT_EQ(a.s2, b.s2);
        EXPECT_EQ(a.phase, b.phase);
        EXPECT_EQ(a.polarization, b.polarization);
        EXPECT_EQ(a.moments, b.moments);
    }
}

// A boundary between layers of one material is none, and the outer layers of the medium's own
// index are the medium: the sphere is the one inside them, its efficiencies referred to the
// outer size (times (x_inside / x_outer)^2), its amplitudes and shape its own. For a tiny
// contrast inside a shell of the medium, the layer recursion would leave an absolute floor of
// round-off in the coefficients; a layer of the index of its neighbour gives the bits of the
// merged layer.
TEST(Layered, LayersOfTheMediumOrOfTheirNeighboursIndexAreNoBoundary)
{
    struct Row
    {
        const char* name;
        std::vector<Layer> layers;
        std::vector<Layer> inside; // the sphere it is
    };
    const std::vector<Row> rows = {
        {"a tiny contrast in a shell of the medium",
         {{1.0, 1e-60, 1.0}, {1.0, 0.0, 2.0}},
         {{1.0, 1e-60, 1.0}}},
        {"a small core in two shells of the medium",
         {{1.5, 0.0, 1e-3}, {1.0, 0.0, 0.5}, {1.0, 0.0, 1.0}},
         {{1.5, 0.0, 1e-3}}},
        {"a core and a shell in a shell of the medium",
         {{1.5, 0.1, 2.0}, {1.33, 0.0, 5.0}, {1.0, 0.0, 10.0}},
         {{1.5, 0.1, 2.0}, {1.33, 0.0, 5.0}}},
        {"a layer of its neighbour's index",
         {{1.5, 0.0, 3.0}, {1.5, 0.0, 5.0}, {1.33, 0.0, 10.0}},
         {{1.5, 0.0, 5.0}, {1.33, 0.0, 10.0}}},
    };
    const std::vector<double> angles = {0.0, 30.0, 90.0, 150.0, 180.0};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto at = [&angles](const std::vector<Layer>& layers) {
            LayeredInput layered;
            layered.layers = layers;
            layered.angles = angles;
            layered.momentCount = 4;
            Result result;
            EXPECT_TRUE(computeLayered(layered, result).ok());
            return result;
        };
        const Result a = at(row.layers), b = at(row.inside);
        const double ratio = row.inside.back().x / row.layers.back().x;
        const double area = ratio * ratio;
        for (const auto& [actual, expected] :
             {std::pair{a.qExt, b.qExt * area}, std::pair{a.qSca, b.qSca * area},
              std::pair{a.qAbs, b.qAbs * area}, std::pair{a.qBack, b.qBack * area},
              std::pair{a.qPr, b.qPr * area}})
            EXPECT_NEAR(actual, expected, 1e-15 * std::abs(expected));
        EXPECT_EQ(a.g, b.g);
        EXPECT_EQ(a.albedo, b.albedo);
        EXPECT_EQ(a.s1, b.s1);
        EXPECT_EQ(a.s2, b.s2);
        EXPECT_EQ(a.phase, b.phase);
        EXPECT_EQ(a.polarization, b.polarization);
        EXPECT_EQ(a.moments, b.moments);
    }
}

// The per-angle lists asked for come with the bits of a call that asks for all, the others
// empty, for one layer (the homogeneous call) and for a core and shell.
TEST(Layered, OnlyTheListsAskedForAreFilled)
{
    const std::vector<double> angles = evenAngleGrid(37);
    const Layer core{1.75, 0.44, 5.0};
    const Layer shell{1.33, 0.0, 10.0};
    const std::vector<Layer> coreAndShell = {core, shell};
    for (const std::span<const Layer> layers :
         {std::span<const Layer>(&shell, 1), std::span<const Layer>(coreAndShell)}) {
        SCOPED_TRACE(layers.size());
        LayeredInput input;
        input.layers = layers;
        input.angles = angles;
        Result every, some;
        ASSERT_TRUE(computeLayered(input, every).ok());
        input.quantities = {false, false, true, true};
        ASSERT_TRUE(computeLayered(input, some).ok());
        EXPECT_EQ(some.phase, every.phase);
        EXPECT_EQ(some.polarization, every.polarization);
        EXPECT_TRUE(some.s1.empty() && some.s2.empty() && some.s11.empty() && some.s34.empty());
    }
}

// Everything the homogeneous call derives from the coefficients holds for a layered sphere
// too: the phase function in each normalisation integrates to its stated value (its moment
// chi_0 is 1 and chi_1 is g), and a core and shell of one index give the homogeneous sphere.
TEST(Layered, DerivedQuantitiesAndOneIndex)
{
    const Layer core{1.75, 0.44, 5.0};
    const Layer shell{1.33, 0.0, 10.0};
    const Layer layers[] = {core, shell};
    LayeredInput input;
    input.layers = layers;
    input.momentCount = 4;
    const std::vector<double> angles = evenAngleGrid(181);
    input.angles = angles;
    Result result;
    ASSERT_TRUE(computeLayered(input, result).ok());
    EXPECT_NEAR(result.moments[0], 1.0, 1e-13);
    EXPECT_NEAR(result.moments[1], result.g, 1e-13);
    EXPECT_NEAR(result.qPr, result.qExt - result.g * result.qSca, 1e-13);
    EXPECT_NEAR(result.albedo, result.qSca / result.qExt, 1e-15);
    EXPECT_EQ(result.phase.size(), 181u);

    const Layer same[] = {{1.33, 0.001, 30.0}, {1.33, 0.001, 60.0}, {1.33, 0.001, 61.0}};
    input.layers = same;
    input.momentCount = 0;
    Input homogeneous;
    homogeneous.m = 1.33;
    homogeneous.k = 0.001;
    homogeneous.x = 61.0;
    homogeneous.angles = angles;
    Result expected;
    ASSERT_TRUE(computeLayered(input, result).ok());
    ASSERT_TRUE(compute(homogeneous, expected).ok());
    EXPECT_NEAR(result.qExt, expected.qExt, 1e-13 * expected.qExt);
    EXPECT_NEAR(result.qSca, expected.qSca, 1e-13 * expected.qSca);
    EXPECT_NEAR(result.g, expected.g, 1e-13);
    for (std::size_t i = 0; i < angles.size(); ++i)
        EXPECT_NEAR(result.s11[i], expected.s11[i], 1e-10 * expected.s11[i]) << angles[i];
}

// The absorption of a core far smaller than its clear shell is a small part of the outer
// coefficients, held to a share of them: a soot core in a water droplet of x = 10, from a tenth
// down to a ten-thousandth of its radius, against scripts/layered_reference.py's arithmetic
// (40 digits). The loss grows as 1 / f with the core's share f of the volume; these hold to
// 1e-18 / f (or 1e-12), a thousandth of the bound the header states for any core.
TEST(Layered, AbsorbingCoreFarSmallerThanItsShell)
{
    struct Row
    {
        double coreX, qAbs;
    };
    // clang-format off
    const Row rows[] = {
        {1.0,   0.017106750275020838999},
        {0.1,   0.000017376680405855691629},
        {0.01,  1.7269138764922130637e-8},
        {0.001, 1.7267996370731235366e-11},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.coreX);
        const Layer layers[] = {{1.75, 0.44, row.coreX}, {1.33, 0.0, 10.0}};
        LayeredInput input;
        input.layers = layers;
        Result result;
        ASSERT_TRUE(computeLayered(input, result).ok());
        const double share = std::pow(row.coreX / 10.0, 3);
        EXPECT_NEAR(result.qAbs, row.qAbs, std::max(1e-12, 1e-18 / share) * row.qAbs);
    }
}

TEST(Layered, RefusesOutOfRangeInputWithItsReason)
{
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    const std::vector<Layer> tooMany(MaxLayerCount + 1, Layer{1.5, 0.0, 1.0});
    std::vector<Layer> increasing;
    for (int i = 0; i <= MaxLayerCount; ++i)
        increasing.push_back({1.5, 0.0, 1.0 + i});
    const std::vector<double> badAngle = {0.0, 190.0};
    struct Row
    {
        const char* name;
        std::vector<Layer> layers;
        const std::vector<double>* angles;
        ErrorCode code;
        int layer; // the layer at fault, from 1, or 0
    };
    // clang-format off
    const Row rows[] = {
        {"no layers",          {},                                         nullptr,   ErrorCode::NoLayers, 0},
        {"too many layers",    increasing,                                 nullptr,   ErrorCode::TooManyLayers, 0},
        {"equal sizes",        {{1.5, 0.0, 2.0}, {1.33, 0.0, 2.0}},        nullptr,   ErrorCode::LayersOutOfOrder, 2},
        {"sizes decreasing",   {{1.5, 0.0, 3.0}, {1.33, 0.0, 2.0}},        nullptr,   ErrorCode::LayersOutOfOrder, 2},
        {"core x zero",        {{1.5, 0.0, 0.0}, {1.33, 0.0, 2.0}},        nullptr,   ErrorCode::SizeNotPositive, 1},
        {"core x negative",    {{1.5, 0.0, -1.0}, {1.33, 0.0, 2.0}},       nullptr,   ErrorCode::SizeNotPositive, 1},
        {"outer x too large",  {{1.5, 0.0, 1.0}, {1.33, 0.0, 2e6}},        nullptr,   ErrorCode::SizeTooLarge, 2},
        {"shell k negative",   {{1.5, 0.0, 1.0}, {1.33, -0.1, 2.0}},       nullptr,   ErrorCode::AbsorptionNegative, 2},
        {"shell m NaN",        {{1.5, 0.0, 1.0}, {NaN, 0.0, 2.0}},         nullptr,   ErrorCode::NotFinite, 2},
        {"core m zero",        {{0.0, 1.0, 1.0}, {1.33, 0.0, 2.0}},        nullptr,   ErrorCode::IndexNotPositive, 1},
        {"angle out of range", {{1.5, 0.0, 1.0}, {1.33, 0.0, 2.0}},        &badAngle, ErrorCode::AngleOutOfRange, 0},
    };
    // clang-format on
    EXPECT_EQ(tooMany.size(), static_cast<std::size_t>(MaxLayerCount) + 1);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LayeredInput input;
        input.layers = row.layers;
        if (row.angles)
            input.angles = *row.angles;
        Result result;
        result.qExt = 1.0;
        int layer = -1;
        EXPECT_EQ(checkLayered(input, &layer).code, row.code);
        EXPECT_EQ(layer, row.layer);
        const Status status = computeLayered(input, result);
        EXPECT_EQ(status.code, row.code);
        EXPECT_FALSE(status.message().empty());
        EXPECT_EQ(result.qExt, 0.0);
        EXPECT_TRUE(result.s1.empty());
    }
    // Exactly MaxLayerCount layers are accepted.
    LayeredInput input;
    input.layers = std::span<const Layer>(increasing).first(MaxLayerCount);
    Result result;
    EXPECT_TRUE(computeLayered(input, result).ok());
}

// At the ends of what is accepted no value is a NaN or infinite: tiny and huge spheres, huge
// |m x|, metal-like and strongly absorbing layers, thin shells.
TEST(Layered, FiniteAtTheEnds)
{
    const std::vector<double> angles = {0.0, 45.0, 90.0, 180.0};
    const std::vector<std::vector<Layer>> cases = {
        {{1.5, 0.0, 1e-8}, {1.33, 0.0, 2e-8}},
        {{0.2, 3.0, 99990.0}, {1.33, 0.0, 100000.0}},
        {{1000.0, 1000.0, 5.0}, {1.5, 0.0, 10.0}},
        {{1.5, 0.0, 50.0}, {1e5, 1e5, 51.0}, {1.33, 0.0, 60.0}},
        {{1.2, 0.0, 1000.0}, {1.5, 1.0, 1001.0}, {1.33, 0.0, 20000.0}},
        {{1.33, 0.0, 9999.0}, {1.0, 0.0, 10000.0}},
    };
    Workspace workspace;
    Result result;
    for (const std::vector<Layer>& layers : cases) {
        SCOPED_TRACE(layers.back().x);
        LayeredInput input;
        input.layers = layers;
        input.angles = angles;
        ASSERT_TRUE(computeLayered(input, workspace, result).ok());
        for (const double value : {result.qExt, result.qSca, result.qAbs, result.qBack, result.g})
            EXPECT_TRUE(std::isfinite(value)) << value;
        EXPECT_GT(result.qExt, 0.0);
        EXPECT_GE(result.qAbs, -1e-12 * result.qExt);
        for (const double value : result.s11)
            EXPECT_TRUE(std::isfinite(value) && value >= 0.0) << value;
    }
}

} // namespace
} // namespace orvane::mie
