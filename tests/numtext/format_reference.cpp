/*
 * Turns a long double into padded text by decimal arithmetic on a digit string. The entry point at
 * the end picks a word for non-finite values, the exponent form or the fixed form. Both number
 * forms take 18 digits from the standard library, round that string to the digits shown, and then
 * lay it out. A value is thus rounded twice, first to 18 digits and then half up in decimal.
 */
#include "tests/numtext/format_reference.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <version>

#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
#include <charconv>
#define ORVANE_REFERENCE_FLOAT_TO_CHARS 1
#endif

namespace orvane::test {

namespace {

constexpr int SignificantDigits = 18;
constexpr int MaxDecimals = 18;

// Never cuts: text longer than the width comes back whole. The sign test must come first, as a
// negative width would turn into a huge size.
std::string padLeft(std::string text, int width)
{
    if (width > 0 && text.size() < static_cast<std::size_t>(width))
        text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
    return text;
}

// The value is digits[0].digits[1]... times 10^exponent: 123.45 has digits starting 12345 and
// exponent 2. An empty string stands for zero.
struct DecimalDigits
{
    std::string digits;
    int exponent = 0;
};

DecimalDigits decimalDigits(long double magnitude)
{
    DecimalDigits result;
    if (magnitude == 0)
        return result;
    char buffer[64];
#ifdef ORVANE_REFERENCE_FLOAT_TO_CHARS
    // One digit before the point and 17 after make 18. std::to_chars writes no terminator, so one
    // byte is held back for it.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer - 1, magnitude,
                                   std::chars_format::scientific, SignificantDigits - 1);
    *end.ptr = '\0';
#else
    std::snprintf(buffer, sizeof buffer, "%.*Le", SignificantDigits - 1, magnitude);
#endif
    const char* p = buffer;
    for (; *p != '\0' && *p != 'e' && *p != 'E'; ++p)
        if (*p >= '0' && *p <= '9')
            result.digits.push_back(*p);
    if (*p != '\0')
        result.exponent = std::atoi(p + 1);
    return result;
}

void roundDigits(DecimalDigits& d, int kept)
{
    if (kept >= static_cast<int>(d.digits.size()))
        return;
    // Even the first digit lies past the rounding place, so nothing is left: 0.001 to one decimal
    // has kept = -3 + 1 + 1 = -1.
    if (kept < 0) {
        d.digits.clear();
        return;
    }
    const bool roundUp = d.digits[static_cast<std::size_t>(kept)] >= '5';
    d.digits.resize(static_cast<std::size_t>(kept));
    if (!roundUp)
        return;
    for (std::size_t i = d.digits.size(); i-- > 0;) {
        if (d.digits[i] != '9') {
            ++d.digits[i];
            return;
        }
        d.digits[i] = '0';
    }
    // The carry ran off the front: 9.99 to two digits goes from 99 to 00, then to 1 with exponent
    // 1. With kept 0, 0.06 to one decimal becomes 0.1 here. The string may now be shorter than
    // kept; digitAt supplies the zeros.
    d.digits.assign(1, '1');
    ++d.exponent;
}

char digitAt(const DecimalDigits& d, long index)
{
    if (index < 0 || index >= static_cast<long>(d.digits.size()))
        return '0';
    return d.digits[static_cast<std::size_t>(index)];
}

std::string exponentForm(long double value, int significant)
{
    DecimalDigits d = decimalDigits(std::fabs(value));
    roundDigits(d, significant);

    std::string text;
    text.push_back(std::signbit(value) ? '-' : ' ');
    text.push_back(digitAt(d, 0));
    if (significant > 1) {
        text.push_back('.');
        for (int i = 1; i < significant; ++i)
            text.push_back(digitAt(d, i));
    }
    text.push_back('E');
    text.push_back(d.exponent < 0 ? '-' : '+');
    char exponent[16];
    std::snprintf(exponent, sizeof exponent, "%04d", std::abs(d.exponent));
    text += exponent;
    return text;
}

std::string fixedForm(long double value, int decimals)
{
    DecimalDigits d = decimalDigits(std::fabs(value));
    // Digits before the point plus decimals: 123.45 to one decimal keeps 2 + 1 + 1 = 4 and gives
    // 123.5. The exponent must be read again afterwards, since a carry can raise it.
    roundDigits(d, d.digits.empty() ? 0 : d.exponent + 1 + decimals);

    std::string text;
    if (std::signbit(value))
        text.push_back('-');
    if (d.digits.empty() || d.exponent < 0) {
        text.push_back('0');
    } else {
        for (int p = d.exponent; p >= 0; --p)
            text.push_back(digitAt(d, d.exponent - p));
    }
    if (decimals > 0) {
        text.push_back('.');
        for (int p = -1; p >= -decimals; --p)
            text.push_back(d.digits.empty() ? '0' : digitAt(d, static_cast<long>(d.exponent) - p));
    }
    return text;
}

std::string nonFiniteWord(long double value)
{
    if (std::isnan(value))
        return "NaN";
    return std::signbit(value) ? "-Inf" : "Inf";
}

} // namespace

std::string referenceFormatReal(long double value, int width, int decimals)
{
    // Sign, point, E, exponent sign and four exponent digits take 8 columns, so width 12 shows 4
    // digits.
    const int significant = std::clamp(width - 8, 2, SignificantDigits);
    if (!std::isfinite(value)) {
        const int naturalWidth = decimals < 0 ? significant + 8 : 0;
        return padLeft(nonFiniteWord(value), std::max(width, naturalWidth));
    }
    if (decimals < 0)
        return padLeft(exponentForm(value, significant), width);
    // Fixed form would need at least 37 digits before the point, with only 18 known. All 18 are
    // shown instead, in 26 columns even if the width is smaller.
    if (std::fabs(value) >= 1e36L)
        return padLeft(exponentForm(value, SignificantDigits), width);
    return padLeft(fixedForm(value, std::min(decimals, MaxDecimals)), width);
}

} // namespace orvane::test
