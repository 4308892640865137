#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/angle_grid.h"
#include "engine/mie_engine.h"
#include "tests/support/golden_file.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

// Every bit the engine returns for a table of spheres, on every instruction set, against a
// golden file: a change that moves any result by one unit in the last place shows here. The
// rows span the regimes of the series: both sides of x = 0.01, one batch, nstop exactly 400,
// series that end below, at and just above the top of a batch while the batch above was
// filled with it, two and three batches, strong absorption, m = k, an index below 1, the looser
// tolerance, and failures. Each line holds the inputs, engineError, the order at which the series
// ended, the batch tops, the four efficiencies as the hexadecimal bits of the singles, and an
// FNV-1a digest of the bits of the angleCount intensities.
struct Row
{
    float m, k, x;
    std::int16_t angles;
    float tolerance; // stored before the call; 0 is the start-up value
};

// clang-format off
const Row Rows[] = {
    {1.5f,   0.01f,  0.01f,    181, 0},     // the last dipole size
    {1.5f,   0.01f,  0.0101f,  181, 0},     // the first series size
    {1.5f,   0.01f,  0.02f,    37,  0},
    {1.33f,  0.0f,   0.5f,     181, 0},
    {1.33f,  0.001f, 1.0f,     2,   0},
    {1.42f,  0.002f, 10.0f,    37,  0},
    {1.42f,  0.002f, 10.0f,    37,  5.0E-4f},
    {1.5f,   0.1f,   5.0f,     181, 0},
    {2.0f,   1.0f,   20.0f,    19,  0},
    {1.55f,  0.01f,  50.0f,    181, 0},
    {0.75f,  0.0f,   3.7f,     181, 0},
    {1.0f,   0.0f,   10.0f,    37,  0},     // ends at order 3 with a zero backscatter sum
    {1.0f,   1.0f,   50.0f,    37,  0},     // m = k
    {10.0f,  0.001f, 33.3f,    181, 0},
    {1.33f,  0.001f, 100.0f,   181, 0},
    {1.33f,  0.001f, 294.0f,   181, 0},     // nstop exactly 400
    {1.33f,  0.001f, 372.0f,   37,  0},     // ends at order 396, the batch above filled with it
    {1.33f,  0.001f, 373.0f,   181, 0},     // ends at order 400, the top of its batch
    {1.33f,  0.001f, 374.0f,   0,   0},     // ends one order into the second batch
    {1.33f,  0.001f, 400.0f,   181, 0},     // a second batch from order 401
    {1.33f,  0.001f, 400.0f,   0,   0},
    {1.5f,   10.0f,  400.0f,   37,  0},
    {5.0f,   5.0f,   400.0f,   181, 0},
    {0.5f,   0.0f,   400.0f,   37,  0},     // nstop 209: three batches
    {0.9f,   0.01f,  800.0f,   7,   0},
    {1.2f,   1.0f,   1200.0f,  0,   0},
    {1.5f,   0.0f,   15000.0f, 37,  0},     // the continued fraction reaches sigma = 20000
    {1.5f,   0.0f,   -1.0f,    37,  0},     // outside the guaranteed range
};
// clang-format on

std::uint64_t digest(const AngleArray& values, int count)
{
    std::uint64_t h = 14695981039346656037ull;
    for (int j = 1; j <= count; ++j) {
        const std::uint32_t bits =
            std::bit_cast<std::uint32_t>(values[static_cast<std::size_t>(j)]);
        for (int byte = 0; byte < 4; ++byte) {
            h ^= (bits >> (8 * byte)) & 0xffu;
            h *= 1099511628211ull;
        }
    }
    return h;
}

unsigned bits(float value) { return std::bit_cast<std::uint32_t>(value); }

std::string describeTable(SimdPath path)
{
    MieEngine engine;
    EXPECT_TRUE(engine.setSimdPath(path));
    std::string out;
    for (const Row& row : Rows) {
        float step = 0;
        AngleArray degrees{}, cosine{}, phase{};
        buildAngleGrid(row.angles, degToRad(), step, degrees, cosine, phase);
        float qExt = -1, qSca = -1, qBak = -1, qAbs = -1;
        std::int16_t error = -1;
        engine.setConvergenceTolerance(row.tolerance);
        engine.mieg8p(row.m, row.k, row.x, qExt, qSca, qBak, qAbs, phase, cosine, row.angles,
                      error);
        char text[160];
        std::snprintf(text, sizeof text, "m %.9g k %.9g x %.9g angles %d: error %d order %d tops",
                      static_cast<double>(row.m), static_cast<double>(row.k),
                      static_cast<double>(row.x), row.angles, error, engine.lastOrder());
        out.append(text);
        for (const int top : engine.lastBatchTops()) {
            std::snprintf(text, sizeof text, " %d", top);
            out.append(text);
        }
        std::snprintf(text, sizeof text, " | %08x %08x %08x %08x | %016llx\n", bits(qExt),
                      bits(qSca), bits(qAbs), bits(qBak),
                      static_cast<unsigned long long>(digest(phase, row.angles)));
        out.append(text);
    }
    return out;
}

TEST(MieEngineGolden, EveryBitOfATableOfSpheresOnEveryInstructionSet)
{
    const std::string baseline = describeTable(SimdPath::Baseline);
    EXPECT_TRUE(test::matchesGoldenFile(test::goldenPath("engine/sphere_bits.txt"), baseline));
    for (const SimdPath path : {SimdPath::Avx2}) {
        if (!simdPathAvailable(path))
            continue;
        SCOPED_TRACE(static_cast<int>(path));
        EXPECT_EQ(describeTable(path), baseline);
    }
}

} // namespace
} // namespace orvane
