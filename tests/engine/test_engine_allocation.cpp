#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "engine/angle_grid.h"
#include "engine/mie_engine.h"

#include <gtest/gtest.h>

// Every allocation of this test program passes through here, so a test can tell whether code
// it calls allocates.
namespace {
std::atomic<long> allocations{0};
}

void* operator new(std::size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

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
            const long before = allocations.load();
            engine.mieg8p(row.m, row.k, row.x, qExt, qSca, qBak, qAbs, phase, cosine, row.angles,
                          error);
            EXPECT_EQ(allocations.load(), before);
        }
    }
}

} // namespace
} // namespace orvane
