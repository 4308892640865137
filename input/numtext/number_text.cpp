#include "input/numtext/number_text.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <version>

#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
#include <charconv>
#define ORVANE_HAVE_FLOAT_TO_CHARS 1
#endif

namespace orvane {

namespace {

constexpr int SignificantDigits = 18;
constexpr int MaxDecimals = 18;
constexpr int ExponentLimit = 4999; // exponents must lie strictly inside (-4999, 4999)
constexpr std::size_t FieldLength = 14;

bool isDecimalDigit(char c) { return c >= '0' && c <= '9'; }

int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string padLeft(std::string text, int width)
{
    if (width > 0 && text.size() < static_cast<std::size_t>(width))
        text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
    return text;
}

// The magnitude of a finite value as 18 significant decimal digits, exactly rounded, and the
// decimal exponent of the first digit: 1.42f -> "141999995708465580", 0. Zero gives no digits
// and exponent 0.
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
#ifdef ORVANE_HAVE_FLOAT_TO_CHARS
    const auto end = std::to_chars(buffer, buffer + sizeof buffer - 1, magnitude,
                                   std::chars_format::scientific, SignificantDigits - 1);
    *end.ptr = '\0';
#else
    std::snprintf(buffer, sizeof buffer, "%.*Le", SignificantDigits - 1, magnitude);
#endif
    // "d.ddddddddddddddddde+XX"; the point is skipped whatever character the locale made it.
    const char *p = buffer;
    for (; *p != '\0' && *p != 'e' && *p != 'E'; ++p)
        if (isDecimalDigit(*p))
            result.digits.push_back(*p);
    if (*p != '\0')
        result.exponent = std::atoi(p + 1);
    return result;
}

// Cuts digits to the first `kept` digits (kept may be 0 or negative: nothing kept) and rounds
// half away from zero on the first dropped digit. A carry out of the first digit leaves "1"
// and raises the exponent by one.
void roundDigits(DecimalDigits &d, int kept)
{
    if (kept >= static_cast<int>(d.digits.size()))
        return;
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
    d.digits.assign(1, '1');
    ++d.exponent;
}

// Digit at index i of the digit string; digits beyond those held are "0".
char digitAt(const DecimalDigits &d, long index)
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
    // Keep every digit down to the last decimal: positions 10^exponent .. 10^-decimals.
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

// Non-finite values are written as words in the place the number would take: "Inf", "-Inf",
// "NaN".
std::string nonFiniteWord(long double value)
{
    if (std::isnan(value))
        return "NaN";
    return std::signbit(value) ? "-Inf" : "Inf";
}

bool isNonFiniteForm(std::string_view text)
{
    return text.size() >= 3 &&
           (text.substr(text.size() - 3) == "Inf" || text.substr(text.size() - 3) == "NaN");
}

} // namespace

std::string removeBlanks(std::string_view text, std::size_t count)
{
    std::string result;
    for (char c : text.substr(0, std::min(count, text.size())))
        if (c != ' ')
            result.push_back(c);
    return result;
}

ParsedReal parseReal(std::string_view text)
{
    const auto fail = [](std::size_t index) {
        return ParsedReal{0, static_cast<int>(std::min<std::size_t>(index + 1, INT32_MAX))};
    };
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';

    const std::size_t mantissaStart = i;
    std::string digits; // integer and fraction digits, the point left out
    long long fractionDigits = 0;
    while (i < n && isDecimalDigit(text[i]))
        digits.push_back(text[i++]);
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && isDecimalDigit(text[i])) {
            digits.push_back(text[i++]);
            ++fractionDigits;
        }
    }
    if (i == mantissaStart)
        return fail(i);

    long long exponent = 0;
    if (i < n && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        bool exponentNegative = false;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            exponentNegative = text[i++] == '-';
        const bool hex = i < n && text[i] == '$';
        if (hex)
            ++i;
        const std::size_t exponentDigits = i;
        for (; i < n; ++i) {
            const int digit =
                hex ? hexDigitValue(text[i]) : (isDecimalDigit(text[i]) ? text[i] - '0' : -1);
            if (digit < 0)
                break;
            exponent = exponent * (hex ? 16 : 10) + digit;
            if (exponent >= ExponentLimit)
                return fail(i);
        }
        if (i == exponentDigits)
            return fail(i);
        if (exponentNegative)
            exponent = -exponent;
    }
    if (i < n)
        return fail(i);

    long double magnitude = 0;
    if (digits.find_first_not_of('0') != std::string::npos) {
        // Digits with the point folded into the exponent, so no locale decides what a point is.
        digits += 'e';
        digits += std::to_string(exponent - fractionDigits);
        magnitude = std::strtold(digits.c_str(), nullptr);
        if (std::isinf(magnitude))
            return fail(mantissaStart); // beyond the extended range: the number as a whole
    }
    return ParsedReal{negative ? -magnitude : magnitude, 0};
}

ParsedCount parseCount(std::string_view text)
{
    const auto fail = [](std::size_t index) {
        return ParsedCount{0, static_cast<int>(std::min<std::size_t>(index + 1, INT32_MAX))};
    };
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    const bool hex = i < n && text[i] == '$';
    if (hex)
        ++i;
    // Decimal magnitudes up to 2147483647; hexadecimal up to 32 bits, taken as their two's
    // complement bit pattern ($FFFFFFFF is -1).
    const std::uint64_t limit = hex ? 0xFFFFFFFFu : 2147483647u;
    const std::size_t digitsStart = i;
    std::uint64_t magnitude = 0;
    for (; i < n; ++i) {
        const int digit =
            hex ? hexDigitValue(text[i]) : (isDecimalDigit(text[i]) ? text[i] - '0' : -1);
        if (digit < 0)
            break;
        magnitude = magnitude * (hex ? 16 : 10) + static_cast<std::uint64_t>(digit);
        if (magnitude > limit)
            return fail(i);
    }
    if (i == digitsStart || i < n)
        return fail(i);
    std::uint32_t bits = static_cast<std::uint32_t>(magnitude);
    if (negative)
        bits = 0u - bits;
    return ParsedCount{static_cast<std::int32_t>(bits), 0};
}

float fieldValueFromText(std::string_view text)
{
    const ParsedReal parsed = parseReal(removeBlanks(text, FieldLength));
    if (parsed.errorPosition != 0)
        return 0;
    // Values that would round to infinity in single precision cannot be held: they are taken
    // like a text that is not a number. The bound is the midpoint between the largest single
    // and 2^128; at and above it round-to-nearest gives infinity.
    const long double overflowBound =
        static_cast<long double>(FLT_MAX) + std::ldexp(static_cast<long double>(1), 103);
    if (std::fabs(parsed.value) >= overflowBound)
        return 0;
    return static_cast<float>(parsed.value);
}

std::int32_t fieldCountFromText(std::string_view text)
{
    return parseCount(removeBlanks(text, FieldLength)).value;
}

std::string formatReal(long double value, int width, int decimals)
{
    const int significant = std::clamp(width - 8, 2, SignificantDigits);
    if (!std::isfinite(value)) {
        // As wide as the number form would be, so fixed-width columns and the exponent forms
        // (and their shortened versions) keep their widths.
        const int naturalWidth = decimals < 0 ? significant + 8 : 0;
        return padLeft(nonFiniteWord(value), std::max(width, naturalWidth));
    }
    if (decimals < 0)
        return padLeft(exponentForm(value, significant), width);
    if (std::fabs(value) >= 1e36L)
        return padLeft(exponentForm(value, SignificantDigits), width);
    return padLeft(fixedForm(value, std::min(decimals, MaxDecimals)), width);
}

std::string shortenExponent(std::string_view text)
{
    if (isNonFiniteForm(text)) {
        // No exponent digits to drop: drop two blanks of the padding so the text is as wide as a
        // shortened number.
        std::size_t blanks = 0;
        while (blanks < 2 && blanks < text.size() && text[blanks] == ' ')
            ++blanks;
        return std::string(text.substr(blanks));
    }
    if (text.size() < 4)
        return std::string(text);
    std::string result(text.substr(0, text.size() - 4));
    result += text.substr(text.size() - 2);
    return result;
}

std::string formatCount(std::int32_t value, int width)
{
    return padLeft(std::to_string(value), width);
}

} // namespace orvane
