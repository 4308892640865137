#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "mie/mie.h"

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

namespace orvane::mie {
namespace {

// Once a workspace and a result have grown to the largest sphere and angle list, no call
// allocates: not for smaller spheres, shorter lists, moments, nor refused input.
TEST(MieStorage, NoCallAllocatesOnceGrown)
{
    const std::vector<double> grid = evenAngleGrid(181);
    const std::vector<double> few = {0.0, 45.5, 180.0};
    Workspace workspace;
    Result result;
    Input largest;
    largest.m = 1.33;
    largest.x = 2000.0;
    largest.angles = grid;
    largest.momentCount = 8;
    ASSERT_TRUE(compute(largest, workspace, result).ok());
    struct Row
    {
        double m, k, x;
        const std::vector<double>* angles;
        int moments;
    };
    const Row rows[] = {{1.5, 0.01, 0.1, &grid, 0},  {1.33, 0.0, 400.0, &grid, 0},
                        {1.5, 1.0, 1000.0, &few, 0}, {1.5, 0.0, 2000.0, nullptr, 0},
                        {1.5, 0.1, 100.0, &few, 8},  {1.5, 0.0, -1.0, &grid, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.m << " " << row.k << " " << row.x);
        Input input;
        input.m = row.m;
        input.k = row.k;
        input.x = row.x;
        if (row.angles)
            input.angles = *row.angles;
        input.momentCount = row.moments;
        const long before = allocations.load();
        (void)compute(input, workspace, result);
        EXPECT_EQ(allocations.load(), before);
    }
}

} // namespace
} // namespace orvane::mie
