// The number texts: parseReal and parseCount on any text, the 14-character field reading, and
// formatReal of any single (infinities and NaN included) at any width and number of decimals.
//
// Input: 4 bytes of a float's bit pattern, a width byte, a decimals byte, then the text.

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "numtext/number_text.h"

namespace {

using namespace orvane;
using fuzz::printable;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c)
{
    if (isDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// What a text must give by the grammar, worked out here on its own.
struct Expected
{
    bool valid = false;
    std::size_t errorIndex = 0; // 0-based index of the first character that does not fit
    std::string mantissa;       // sign, digits and point as written
    bool mantissaHasDigit = false;
    long long exponent = 0;
};

// [blanks][+|-][digits][.[digits]][(E|e)[+|-](digits | $hexdigits)], exponent magnitude < 4999.
Expected expectedReal(std::string_view t)
{
    Expected e;
    std::size_t i = 0;
    while (i < t.size() && t[i] == ' ')
        ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        e.mantissa += t[i++];
    const std::size_t start = i;
    for (bool point = false; i < t.size(); ++i) {
        if (isDigit(t[i])) {
            e.mantissaHasDigit = true;
        } else if (t[i] == '.' && !point) {
            point = true;
        } else {
            break;
        }
        e.mantissa += t[i];
    }
    if (i == start) {
        e.errorIndex = i;
        return e;
    }
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        bool negative = false;
        if (i < t.size() && (t[i] == '+' || t[i] == '-'))
            negative = t[i++] == '-';
        const bool hex = i < t.size() && t[i] == '$';
        if (hex)
            ++i;
        const std::size_t digits = i;
        for (; i < t.size(); ++i) {
            const int d = hex ? hexValue(t[i]) : (isDigit(t[i]) ? t[i] - '0' : -1);
            if (d < 0)
                break;
            e.exponent = e.exponent * (hex ? 16 : 10) + d;
            if (e.exponent >= 4999) {
                e.errorIndex = i;
                return e;
            }
        }
        if (i == digits) {
            e.errorIndex = i;
            return e;
        }
        if (negative)
            e.exponent = -e.exponent;
    }
    if (i < t.size()) {
        e.errorIndex = i;
        return e;
    }
    e.valid = true;
    return e;
}

void checkParseReal(std::string_view text)
{
    const ParsedReal parsed = parseReal(text);
    const Expected expected = expectedReal(text);
    const std::string shown = printable(text);
    if (!expected.valid) {
        ORVANE_FUZZ_CHECK(parsed.errorPosition == static_cast<int>(expected.errorIndex) + 1,
                          shown + " position " + std::to_string(parsed.errorPosition));
        ORVANE_FUZZ_CHECK(parsed.value == 0, shown);
        return;
    }
    long double reference = 0;
    if (expected.mantissaHasDigit) {
        // strtold reads the point itself, so this is another road to the same value.
        const std::string decimal = expected.mantissa + "e" + std::to_string(expected.exponent);
        reference = std::strtold(decimal.c_str(), nullptr);
    } else if (expected.mantissa.front() == '-') {
        reference = -0.0L;
    }
    if (std::isinf(reference)) {
        // Beyond the extended range: the number as a whole is refused.
        const std::size_t signAt = text.find_first_not_of(' ');
        const bool signed_ = text[signAt] == '+' || text[signAt] == '-';
        ORVANE_FUZZ_CHECK(parsed.errorPosition == static_cast<int>(signAt + signed_) + 1,
                          shown + " position " + std::to_string(parsed.errorPosition));
        ORVANE_FUZZ_CHECK(parsed.value == 0, shown);
        return;
    }
    ORVANE_FUZZ_CHECK(parsed.errorPosition == 0,
                      shown + " position " + std::to_string(parsed.errorPosition));
    ORVANE_FUZZ_CHECK(parsed.value == reference &&
                          std::signbit(parsed.value) == std::signbit(reference),
                      shown + " gives " + formatReal(parsed.value, 30, -1));
}

void checkParseCount(std::string_view text)
{
    const ParsedCount parsed = parseCount(text);
    const std::string shown = printable(text);
    // The grammar: [blanks][+|-](digits | $hexdigits).
    std::size_t i = text.find_first_not_of(' ');
    if (i == std::string_view::npos)
        i = text.size();
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    const bool hex = i < text.size() && text[i] == '$';
    if (hex)
        ++i;
    const std::size_t digits = i;
    unsigned long long magnitude = 0;
    bool overflow = false;
    for (; i < text.size() && !overflow; ++i) {
        const int d = hex ? hexValue(text[i]) : (isDigit(text[i]) ? text[i] - '0' : -1);
        if (d < 0)
            break;
        magnitude = magnitude * (hex ? 16 : 10) + static_cast<unsigned>(d);
        overflow = magnitude > (hex ? 0xFFFFFFFFull : 2147483647ull);
    }
    if (overflow || i == digits || i < text.size()) {
        const std::size_t at = overflow ? i - 1 : i;
        ORVANE_FUZZ_CHECK(parsed.errorPosition == static_cast<int>(at) + 1,
                          shown + " position " + std::to_string(parsed.errorPosition));
        ORVANE_FUZZ_CHECK(parsed.value == 0, shown);
        return;
    }
    const auto bits = static_cast<std::uint32_t>(negative ? 0 - magnitude : magnitude);
    ORVANE_FUZZ_CHECK(parsed.errorPosition == 0 && parsed.value == static_cast<std::int32_t>(bits),
                      shown + " gives " + std::to_string(parsed.value));
}

void checkFieldReading(std::string_view text)
{
    const std::string read = removeBlanks(text, 14);
    ORVANE_FUZZ_CHECK(read.size() <= 14 && read.find(' ') == std::string::npos, printable(text));
    const float value = fieldValueFromText(text);
    ORVANE_FUZZ_CHECK(std::isfinite(value), printable(text));
    const ParsedReal parsed = parseReal(read);
    // Either the number, rounded to single, or 0 for a text that is not one (or too large).
    ORVANE_FUZZ_CHECK(value == 0 ||
                          (parsed.errorPosition == 0 && value == static_cast<float>(parsed.value)),
                      printable(text));
    if (parsed.errorPosition == 0 && std::fabs(parsed.value) <= FLT_MAX)
        ORVANE_FUZZ_CHECK(value == static_cast<float>(parsed.value), printable(text));
    const ParsedCount count = parseCount(read);
    ORVANE_FUZZ_CHECK(fieldCountFromText(text) == count.value, printable(text));
}

// The exponent form keeps its width, parses back within half a unit of its last digit, and at
// nine or more digits gives back the very single; its shortened form is two characters
// narrower and means the same.
void checkExponentForm(float value, int width, int decimals)
{
    const std::string text = formatReal(value, width, decimals);
    const int significant = width - 8 < 2 ? 2 : (width - 8 > 18 ? 18 : width - 8);
    const std::string shown = printable(text) + " for width " + std::to_string(width);
    ORVANE_FUZZ_CHECK(text.size() == static_cast<std::size_t>(std::max(width, significant + 8)),
                      shown);
    const std::string shortened = shortenExponent(text);
    ORVANE_FUZZ_CHECK(shortened.size() == text.size() - 2, printable(shortened));
    if (!std::isfinite(value)) {
        const std::string word = std::isnan(value) ? "NaN" : (value < 0 ? "-Inf" : "Inf");
        ORVANE_FUZZ_CHECK(text.find_first_not_of(' ') == text.size() - word.size() &&
                              text.ends_with(word),
                          shown);
        return;
    }
    const ParsedReal back = parseReal(text);
    ORVANE_FUZZ_CHECK(back.errorPosition == 0, shown);
    ORVANE_FUZZ_CHECK(std::signbit(back.value) == std::signbit(value), shown);
    const ParsedReal shortBack = parseReal(shortened);
    ORVANE_FUZZ_CHECK(shortBack.errorPosition == 0 && shortBack.value == back.value,
                      printable(shortened));
    if (value != 0) {
        // Half a unit in the last digit shown, against the value's own leading digit.
        const long double v = std::fabs(static_cast<long double>(value));
        const long double unit = std::pow(10.0L, std::floor(std::log10(v)) - (significant - 1));
        // The digits are rounded twice (to 18 digits, then to those shown), and the long
        // double read back carries a rounding of its own.
        const long double bound = 0.5L * unit * (1 + 1e-12L) + v * (0.5e-17L + 0x1p-63L);
        ORVANE_FUZZ_CHECK(std::fabs(back.value - value) <= bound, shown);
        if (significant >= 9)
            ORVANE_FUZZ_CHECK(static_cast<float>(back.value) == value, shown);
    } else {
        ORVANE_FUZZ_CHECK(back.value == 0, shown);
    }
}

// The fixed form: "-" only for a negative value, the integer digits, and exactly decimals
// digits after the point; it parses back to within half a unit of the last decimal.
void checkFixedForm(float value, int width, int decimals)
{
    const std::string text = formatReal(value, width, decimals);
    const std::string shown = printable(text) + " for width " + std::to_string(width) +
                              " decimals " + std::to_string(decimals);
    ORVANE_FUZZ_CHECK(text.size() >= static_cast<std::size_t>(std::max(width, 1)), shown);
    if (!std::isfinite(value)) {
        const std::string word = std::isnan(value) ? "NaN" : (value < 0 ? "-Inf" : "Inf");
        ORVANE_FUZZ_CHECK(text.size() == static_cast<std::size_t>(
                                             std::max(width, static_cast<int>(word.size()))) &&
                              text.ends_with(word),
                          shown);
        return;
    }
    if (std::fabs(static_cast<long double>(value)) >= 1e36L) {
        ORVANE_FUZZ_CHECK(text.size() == static_cast<std::size_t>(std::max(width, 26)), shown);
        return;
    }
    const std::size_t start = text.find_first_not_of(' ');
    ORVANE_FUZZ_CHECK(start == 0 || text.size() == static_cast<std::size_t>(width), shown);
    const int shownDecimals = decimals > 18 ? 18 : decimals;
    const std::size_t point = text.find('.');
    if (shownDecimals == 0)
        ORVANE_FUZZ_CHECK(point == std::string::npos, shown);
    else
        ORVANE_FUZZ_CHECK(point != std::string::npos &&
                              text.size() - point - 1 == static_cast<std::size_t>(shownDecimals),
                          shown);
    const ParsedReal back = parseReal(text);
    ORVANE_FUZZ_CHECK(back.errorPosition == 0, shown);
    const long double v = static_cast<long double>(value);
    // The digits are those of an 18-digit rounding of the value, then cut to the decimals.
    const long double bound =
        0.5L * std::pow(10.0L, -shownDecimals) * (1 + 1e-12L) + std::fabs(v) * 1e-17L;
    ORVANE_FUZZ_CHECK(std::fabs(back.value - v) <= bound, shown);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::InputReader input(data, size);
    const float value = input.floatFromBits(input.u32());
    const int width = static_cast<int>(input.byte() % 45) - 4;    // -4 .. 40
    const int decimals = static_cast<int>(input.byte() % 26) - 4; // -4 .. 21
    const std::string text = input.rest();

    checkParseReal(text);
    checkParseCount(text);
    checkFieldReading(text);
    if (decimals < 0)
        checkExponentForm(value, width, decimals);
    else
        checkFixedForm(value, width, decimals);
    // The forms the program uses everywhere.
    checkExponentForm(value, 12, -1);
    checkFixedForm(value, 7, 2);
    return 0;
}
