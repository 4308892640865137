// The library against published tables (/work/shared/reference/published_mie.csv, copied to
// tests/data/published_mie.csv), each value within the digits its source printed.

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "orvane/mie/mie.h"

#include <gtest/gtest.h>

namespace orvane::mie {
namespace {

// Splits one CSV line, with double-quoted fields that may hold commas.
std::vector<std::string> csvFields(const std::string& line)
{
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (const char c : line) {
        if (c == '"')
            quoted = !quoted;
        else if (c == ',' && !quoted)
            fields.emplace_back();
        else
            fields.back() += c;
    }
    return fields;
}

// Half a unit in the last digit of a printed number: "3.10543" -> 5e-6, "0.785390E+00" -> 5e-7,
// "7.417859e-06" -> 5e-13.
double halfUnitInLastPlace(const std::string& text)
{
    const std::size_t exponentAt = text.find_first_of("eE");
    const std::string mantissa = text.substr(0, exponentAt);
    const int exponent =
        exponentAt == std::string::npos ? 0 : std::stoi(text.substr(exponentAt + 1));
    const std::size_t point = mantissa.find('.');
    const int decimals =
        point == std::string::npos ? 0 : static_cast<int>(mantissa.size() - point - 1);
    return 0.5 * std::pow(10.0, exponent - decimals);
}

TEST(PublishedValues, EveryValueWithinItsPrintedDigits)
{
    std::ifstream file(ORVANE_TEST_DATA_DIR "/published_mie.csv");
    ASSERT_TRUE(file) << "published_mie.csv is missing";
    std::string line;
    std::getline(file, line); // the header
    int checked = 0;
    Result result;
    Result forward;
    while (std::getline(file, line)) {
        const std::vector<std::string> f = csvFields(line);
        ASSERT_GE(f.size(), 7u) << line;
        SCOPED_TRACE(line.substr(0, 80));
        const std::string& quantity = f[4];
        Input input;
        input.m = std::stod(f[1]);
        input.k = std::stod(f[2]);
        input.x = std::stod(f[3]);
        const std::vector<double> angle = {f[5].empty() ? 0.0 : std::stod(f[5])};
        const std::vector<double> zero = {0.0};
        input.angles = angle;
        ASSERT_TRUE(compute(input, result).ok());
        input.angles = zero;
        ASSERT_TRUE(compute(input, forward).ok());
        double actual = 0.0;
        if (quantity == "qext")
            actual = result.qExt;
        else if (quantity == "qsca")
            actual = result.qSca;
        else if (quantity == "qback")
            actual = result.qBack;
        else if (quantity == "s11n")
            actual = result.s11[0] / forward.s11[0];
        else if (quantity == "pol")
            actual = result.polarization[0];
        else if (quantity == "s33n")
            actual = result.s33[0] / result.s11[0];
        else if (quantity == "s34n")
            actual = result.s34[0] / result.s11[0];
        else
            FAIL() << "unknown quantity " << quantity;
        // A single-precision source holds its last printed digit to about one unit.
        const bool single = f.size() > 7 && f[7].find("single-precision") != std::string::npos;
        const double tolerance = halfUnitInLastPlace(f[6]) * (single ? 2.0 : 1.0);
        EXPECT_NEAR(actual, std::stod(f[6]), tolerance) << quantity;
        ++checked;
    }
    EXPECT_EQ(checked, 113);
}

} // namespace
} // namespace orvane::mie
