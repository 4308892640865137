#include "mie/mie.h"

#include <gtest/gtest.h>

namespace orvane::mie {
namespace {

TEST(Mie, WaterDropletOfSizeTenScattersForward)
{
    Input input;
    input.m = 1.33;
    input.x = 10.0;
    Result result;
    const Status status = compute(input, result);
    ASSERT_TRUE(status.ok()) << status.message();
    EXPECT_EQ(result.qAbs, 0.0);
    EXPECT_NEAR(result.qExt, result.qSca, 1e-12);
    EXPECT_GT(result.g, 0.6);
    EXPECT_LT(result.g, 0.9);
}

TEST(Mie, NormalizationNamesRoundTrip)
{
    for (const PhaseNormalization normalization : allPhaseNormalizations())
        EXPECT_EQ(parsePhaseNormalization(phaseNormalizationName(normalization)), normalization);
    EXPECT_FALSE(parsePhaseNormalization("One").has_value());
}

} // namespace
} // namespace orvane::mie
