#include <array>

#include <gtest/gtest.h>

namespace {

// The engine evaluates each formula in double and rounds it to single on assignment, then
// widens the single again for the next formula. GCC 12's basic-block vectoriser removes
// that rounding in code of this shape (two lanes of x = float(x * c + b) in a loop), so the
// project builds without it. This catches a compiler or flag change that brings it back.
[[gnu::noinline]] std::array<double, 2> roundedRecurrence(int orders, const double* c,
                                                          std::array<double, 2> x,
                                                          const std::array<double, 2>& b)
{
    for (int i = 0; i < orders; ++i)
        for (int l = 0; l < 2; ++l)
            x[l] = static_cast<float>(x[l] * c[i] + b[l]);
    return x;
}

TEST(SingleRounding, SurvivesTheOptimiser)
{
    const double c[3] = {1.1, 1.3, 1.7};
    const std::array<double, 2> start = {1.0 / 3, 2.0 / 3};
    const std::array<double, 2> b = {0.1, 0.2};
    const std::array<double, 2> x = roundedRecurrence(3, c, start, b);
    for (int l = 0; l < 2; ++l) {
        double expected = start[static_cast<std::size_t>(l)];
        for (const double ci : c)
            expected = static_cast<float>(expected * ci + b[static_cast<std::size_t>(l)]);
        EXPECT_EQ(x[static_cast<std::size_t>(l)], expected) << "lane " << l;
        EXPECT_EQ(x[static_cast<std::size_t>(l)],
                  static_cast<float>(x[static_cast<std::size_t>(l)]));
    }
}

} // namespace
