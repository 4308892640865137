/*
 * Compares an allocation counter read just before and just after each engine call, with one engine
 * per available instruction set serving all the spheres in turn.
 */
#include <cstdint>

#include "engine/angle_grid.h"
#include "engine/mie_engine.h"
#include "tests/support/allocation_count.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

// The engine works in fixed storage: no call allocates, whatever the sphere, the angle count,
// the number of batches or the outcome.
TEST(MieEngineStorage, NoCallAllocates)
{
    struct Row
    {
        float m, k, x;
        std::int16_t angles;
    };
    // In order: the dipole branch (x up to 0.01), one batch, two batches, three batches with no
    // angles, a continued fraction that runs to its limit and fails, and a negative x that is
    // rejected.
    const Row rows[] = {{1.5f, 0.01f, 0.005f, 181},   {1.42f, 0.002f, 10.0f, 37},
                        {1.33f, 0.001f, 400.0f, 181}, {0.5f, 0.0f, 400.0f, 0},
                        {1.5f, 0.0f, 15000.0f, 37},   {1.5f, 0.0f, -1.0f, 2}};
    for (const SimdPath path : {SimdPath::Baseline, SimdPath::Avx2}) {
        if (!simdPathAvailable(path))
            continue;
        MieEngine engine;
        ASSERT_TRUE(engine.setSimdPath(path));
        for (const Row& row : rows) {
            SCOPED_TRACE(testing::Message() << "m " << row.m << " k " << row.k << " x " << row.x
                                            << " path " << static_cast<int>(path));
            float step = 0;
            AngleArray degrees{}, cosine{}, phase{};
            buildAngleGrid(row.angles, degToRad(), step, degrees, cosine, phase);
            float qExt = 0, qSca = 0, qBak = 0, qAbs = 0;
            std::int16_t error = 0;
            // Read only after the trace message and the grid are built, since streaming the
            // message may itself allocate and would otherwise be charged to the engine.
            const long before = test::allocationCount();
            engine.mieg8p(row.m, row.k, row.x, qExt, qSca, qBak, qAbs, phase, cosine, row.angles,
                          error);
            // The error value is left unchecked because the last two rows fail by design and must
            // hold the count as well.
            EXPECT_EQ(test::allocationCount(), before);
        }
    }
}

} // namespace
} // namespace orvane
