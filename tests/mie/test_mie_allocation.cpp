#include <vector>

#include "orvane/mie/layered.h"
#include "orvane/mie/mie.h"
#include "tests/support/allocation_count.h"

#include <gtest/gtest.h>

namespace orvane::mie {
namespace {

// What a workspace holds is the library's own: a user of the library can name none of it.
// clang-format off
template <typename W>
concept ShowsItsBuffers = requires(W& w) { w.buffers(); } || requires { typename W::Buffers; };
// clang-format on
static_assert(!ShowsItsBuffers<Workspace>);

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
        const long before = test::allocationCount();
        (void)compute(input, workspace, result);
        EXPECT_EQ(test::allocationCount(), before);
    }
}

// The same for layered spheres, after the largest (in orders and in layers) has been computed.
TEST(MieStorage, NoLayeredCallAllocatesOnceGrown)
{
    const std::vector<double> grid = evenAngleGrid(181);
    Workspace workspace;
    Result result;
    const std::vector<Layer> largest = {{0.2, 3.0, 500.0}, {1.5, 0.0, 900.0}, {1.33, 0.0, 1000.0}};
    LayeredInput input;
    input.layers = largest;
    input.angles = grid;
    input.momentCount = 8;
    ASSERT_TRUE(computeLayered(input, workspace, result).ok());
    const std::vector<std::vector<Layer>> rows = {
        {{1.75, 0.44, 5.0}, {1.33, 0.0, 10.0}},
        {{1.5, 0.0, 900.0}, {1.33, 0.01, 1000.0}},
        {{1.5, 0.0, 5.0}},
        {{1.5, 0.0, 5.0}, {1.33, 0.0, 4.0}},
    };
    for (const std::vector<Layer>& layers : rows) {
        SCOPED_TRACE(layers.back().x);
        input.layers = layers;
        const long before = test::allocationCount();
        (void)computeLayered(input, workspace, result);
        EXPECT_EQ(test::allocationCount(), before);
    }
}

} // namespace
} // namespace orvane::mie
