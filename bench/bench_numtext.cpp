// formatReal on the values a run writes: efficiencies and phase-function values in the long
// exponent form, angles in the fixed form, and graph labels that are not singles.

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "numtext/number_text.h"

#include <benchmark/benchmark.h>

namespace orvane {
namespace {

// Phase-function-like singles spread over five decades, as in a table of 181 angles.
std::vector<float> phaseValues()
{
    std::vector<float> values;
    for (int j = 0; j < 181; ++j) {
        const float c = std::cos(static_cast<float>(j) * 3.14159265f / 180.0f);
        values.push_back(0.02f + 80.0f * std::pow(c * c, 20.0f) + 0.3f * c);
    }
    return values;
}

std::vector<float> angleValues()
{
    std::vector<float> values;
    for (int j = 0; j < 181; ++j)
        values.push_back(static_cast<float>(j));
    return values;
}

template <typename Value>
void formatAll(benchmark::State& state, const std::vector<Value>& values, int width, int decimals)
{
    for (auto _ : state)
        for (const Value value : values)
            benchmark::DoNotOptimize(formatReal(value, width, decimals));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}

void BM_LongExponentForm(benchmark::State& state) { formatAll(state, phaseValues(), 12, -1); }

void BM_ShortExponentForm(benchmark::State& state)
{
    const std::vector<float> values = phaseValues();
    for (auto _ : state)
        for (const float value : values)
            benchmark::DoNotOptimize(shortenExponent(formatReal(value, 12, -1)));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}

void BM_AllEighteenDigits(benchmark::State& state) { formatAll(state, phaseValues(), 26, -1); }

void BM_FixedTwoDecimals(benchmark::State& state) { formatAll(state, angleValues(), 7, 2); }

// Axis labels computed in extended precision take the C library's conversion.
void BM_ExtendedLabel(benchmark::State& state)
{
    std::vector<long double> values;
    for (int i = 0; i < 181; ++i)
        values.push_back(std::exp(static_cast<long double>(i % 11 - 5) / 0.4342944819L));
    formatAll(state, values, 8, -1);
}

BENCHMARK(BM_LongExponentForm);
BENCHMARK(BM_ShortExponentForm);
BENCHMARK(BM_AllEighteenDigits);
BENCHMARK(BM_FixedTwoDecimals);
BENCHMARK(BM_ExtendedLabel);

} // namespace
} // namespace orvane
