#include "mie/distribution.h"

#include <gtest/gtest.h>

namespace orvane::mie {
namespace {
TEST(Distribution, Smoke)
{
  for (double tol : {1e-3, 1e-4, 1e-5, 1e-6}) {
    const auto d = SizeDistribution::logNormal(5.0, 1.5);
    DistributionInput in;
    in.m = 1.333;
    in.k = 1.96e-9;
    DistributionResult r;
    in.tolerance = tol;
    auto st = computeDistribution(d, in, r);
    ASSERT_TRUE(st.ok()) << st.message;
    std::printf("cext %.12g qext %.12g g %.12g n=%d eval=%d err=%g conv=%d reff=%g veff=%g [%g,%g]\n", r.cExt, r.qExt, r.g,
                r.sizeCount, r.evaluationCount, r.relativeError, r.converged, r.effectiveRadius,
                r.effectiveVariance, r.radiusMin, r.radiusMax);
}}
} // namespace
} // namespace orvane::mie
