// The fast digit conversion of formatReal against the reference conversion, byte for byte.
// The width 26 exponent form shows all 18 digits and the exponent unrounded, so it pins down the
// digit string itself; the other forms check the rounding and layout built on top of it.

#include <atomic>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "numtext/number_text.h"
#include "tests/numtext/format_reference.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

struct Format
{
    int width;
    int decimals;
};

constexpr Format AllDigits{26, -1};

// Every digit count of the exponent form and every decimal count of the fixed form.
std::vector<Format> everyFormat()
{
    std::vector<Format> formats;
    for (int width = 10; width <= 27; ++width)
        formats.push_back({width, -1});
    for (int decimals = 0; decimals <= 19; ++decimals)
        formats.push_back({0, decimals});
    formats.push_back({7, 2});
    return formats;
}

std::string describe(long double value, Format format)
{
    std::string text = "value ";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.25Lg", value);
    text += buffer;
    const float single = static_cast<float>(value);
    if (static_cast<long double>(single) == value) {
        std::snprintf(buffer, sizeof buffer, " (bits 0x%08x)",
                      std::bit_cast<std::uint32_t>(single));
        text += buffer;
    }
    return text + ", width " + std::to_string(format.width) + ", decimals " +
           std::to_string(format.decimals);
}

// Counts differences; reports the first few.
class Comparison
{
public:
    void check(long double value, Format format)
    {
        const std::string fast = formatReal(value, format.width, format.decimals);
        const std::string reference =
            test::referenceFormatReal(value, format.width, format.decimals);
        if (fast == reference)
            return;
        if (++m_differences <= 10)
            ADD_FAILURE() << describe(value, format) << ": \"" << fast << "\", reference \""
                          << reference << "\"";
    }

private:
    int m_differences = 0;
};

// Values where digit strings carry, binary and decimal exponents change, and the ends of the
// single and extended ranges.
std::vector<long double> edgeValues()
{
    std::vector<long double> values = {
        0.0f, -0.0f, 1.42f, 0.01f, 0.002f, -15.0f, 0.125f, -0.125f, 2.5f, 0.5f, 0.4f, 99.5f,
        9.9995f, 9.9994f, 0.096f, 0.005f, 0.0625f, 123456.789f, 1e35f, 1e36f, -1e37f,
        std::numeric_limits<float>::denorm_min(), FLT_MIN, FLT_MAX,
        std::nextafter(FLT_MIN, 0.0f), // largest subnormal
        // Singles whose exact expansion has 19 digits ending in 5, so the eighteen digits are a
        // tie: 10487 / 2^20 = 0.01000118255615234375 (odd eighteenth digit), 6553601 / 2^16 =
        // 100.0000152587890625 and 2^-27 (even).
        std::bit_cast<float>(0x3c23dc00u), std::bit_cast<float>(0x42c80002u),
        std::bit_cast<float>(0x32000000u),
        // Not singles: the conversion falls back to the extended value.
        0.005L, 1e36L, 1.0L / 3, 0.1, LDBL_MAX, std::numeric_limits<long double>::denorm_min(),
        std::nextafter(static_cast<long double>(FLT_MAX), 0.0L)};
    for (int e = -149; e <= 127; ++e) {
        const float power = std::ldexp(1.0f, e);
        values.insert(values.end(), {power, std::nextafter(power, 0.0f),
                                     std::nextafter(power, INFINITY), -power});
    }
    for (int e = -45; e <= 38; ++e) {
        const float power = std::pow(10.0f, static_cast<float>(e));
        if (!std::isfinite(power))
            continue;
        values.insert(values.end(),
                      {power, std::nextafter(power, 0.0f), std::nextafter(power, INFINITY)});
        // Halves of the last shown place of the long form and of two decimals.
        for (const long double half : {5.0005L, 9.9995L, 1.0005L, 0.005L, 0.015L})
            values.push_back(static_cast<float>(half * power));
    }
    return values;
}

TEST(FormatRealAgainstReference, EdgeValuesInEveryForm)
{
    Comparison comparison;
    const std::vector<Format> formats = everyFormat();
    for (const long double value : edgeValues())
        for (const Format format : formats)
            comparison.check(value, format);
}

// An optimised build compares millions of patterns; an unoptimised one (sanitizers, debugging)
// a tenth, enough to find memory and undefined-behaviour faults on every path.
#ifdef NDEBUG
constexpr int RandomPatterns = 1'500'000;
#else
constexpr int RandomPatterns = 150'000;
#endif

TEST(FormatRealAgainstReference, RandomSingleBitPatterns)
{
    std::mt19937 random(20240517);
    Comparison comparison;
    for (int i = 0; i < RandomPatterns; ++i)
        comparison.check(std::bit_cast<float>(static_cast<std::uint32_t>(random())), AllDigits);
    const Format layouts[] = {{12, -1}, {7, 2}, {5, 1}, {0, 18}};
    for (int i = 0; i < RandomPatterns / 40; ++i) {
        const float value = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
        for (const Format format : layouts)
            comparison.check(value, format);
    }
}

// All 2^32 patterns; minutes on many cores, so run by hand:
//   numtext_tests --gtest_also_run_disabled_tests --gtest_filter='*EveryBitPattern*'
TEST(FormatRealAgainstReference, DISABLED_EveryBitPattern)
{
    const Format formats[] = {AllDigits, {12, -1}, {7, 2}};
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    std::atomic<std::uint64_t> differences{0};
    std::mutex firstMutex;
    std::vector<std::string> first;
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            for (std::uint64_t bits = t; bits <= UINT32_MAX; bits += threads) {
                const float value = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
                for (const Format format : formats) {
                    if (formatReal(value, format.width, format.decimals) ==
                        test::referenceFormatReal(value, format.width, format.decimals))
                        continue;
                    ++differences;
                    const std::lock_guard lock(firstMutex);
                    if (first.size() < 10)
                        first.push_back(describe(value, format));
                }
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(differences.load(), 0u);
    for (const std::string& text : first)
        ADD_FAILURE() << text;
}

} // namespace
} // namespace orvane
