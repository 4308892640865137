#include "numtext/number_text.h"

#include <algorithm>
#include <bit>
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

// The magnitude of a finite value as 18 significant decimal digits, exactly rounded (a tie to
// the even digit), and the decimal exponent of the first digit: 1.42f -> 141999995708465576, 0.
// Zero gives the value 0 with no digits and exponent 0. Digit i of the string is digit
// count - 1 - i of value counting from the units; digits beyond count are "0".
struct DecimalDigits
{
    std::uint64_t value = 0;
    int count = 0;
    int exponent = 0;
};

__extension__ typedef unsigned __int128 Uint128;

constexpr std::uint64_t PowersOfTen[] = {1u,
                                         10u,
                                         100u,
                                         1000u,
                                         10000u,
                                         100000u,
                                         1000000u,
                                         10000000u,
                                         100000000u,
                                         1000000000u,
                                         10000000000u,
                                         100000000000u,
                                         1000000000000u,
                                         10000000000000u,
                                         100000000000000u,
                                         1000000000000000u,
                                         10000000000000000u,
                                         100000000000000000u,
                                         1000000000000000000u,
                                         10000000000000000000u};
constexpr std::uint64_t Lowest18Digits = PowersOfTen[SignificantDigits - 1];
constexpr std::uint64_t Beyond18Digits = PowersOfTen[SignificantDigits];

// A 192-bit unsigned integer, least significant limb first.
struct Wide
{
    std::uint64_t limb[3] = {};
};

constexpr Wide times(const Wide& x, std::uint64_t factor)
{
    Wide product;
    Uint128 carry = 0;
    for (int i = 0; i < 3; ++i) {
        carry += static_cast<Uint128>(x.limb[i]) * factor;
        product.limb[i] = static_cast<std::uint64_t>(carry);
        carry >>= 64;
    }
    return product;
}

// 5^0 .. 5^62; a positive single s lies in [10^-46, 10^39), so the scale 10^q that brings it
// to 18 integer digits has q <= 17 + 45 = 62, and m * 5^62 < 2^24 * 2^145 fits 192 bits.
constexpr int MaxPowerOfFive = 62;
struct PowersOfFive
{
    Wide power[MaxPowerOfFive + 1];
    constexpr PowersOfFive()
    {
        Wide p;
        p.limb[0] = 1;
        for (Wide& entry : power) {
            entry = p;
            p = times(p, 5);
        }
    }
};
constexpr PowersOfFive FivePowers;

// x >> n for 0 <= n < 192, of which the caller knows that it fits 128 bits, and whether any
// bit shifted out was set.
struct Shifted
{
    Uint128 value;
    bool sticky;
};
Shifted shiftRight(const Wide& x, int n)
{
    const int whole = n / 64;
    const int bits = n % 64;
    bool sticky = false;
    for (int i = 0; i < whole; ++i)
        sticky = sticky || x.limb[i] != 0;
    if (bits != 0)
        sticky = sticky || (x.limb[whole] & ((std::uint64_t{1} << bits) - 1)) != 0;
    std::uint64_t r[3] = {};
    for (int i = 0; i + whole < 3; ++i) {
        r[i] = x.limb[i + whole] >> bits;
        if (bits != 0 && i + whole + 1 < 3)
            r[i] |= x.limb[i + whole + 1] << (64 - bits);
    }
    return {(static_cast<Uint128>(r[1]) << 64) | r[0], sticky};
}

// floor(m * 2^e * 10^q) for a single's significand m < 2^24 and exponent e, where the caller
// knows the result is below 10^19, with where the dropped fraction lies against one half.
enum class Fraction
{
    Zero,
    BelowHalf,
    Half,
    AboveHalf
};
struct Scaled
{
    std::uint64_t floor;
    Fraction fraction;
};
Scaled scaleByPowerOfTen(std::uint32_t m, int e, int q)
{
    if (q < 0) {
        // Values of 10^17 and more: m * 2^e / (2^j * 5^j) with j = -q <= 22 < e, so the
        // dividend m * 2^(e - j) < 2^128 and the divisor 5^j < 2^52.
        const int j = -q;
        const Uint128 dividend = static_cast<Uint128>(m) << (e - j);
        const std::uint64_t divisor = FivePowers.power[j].limb[0];
        const auto remainder = static_cast<std::uint64_t>(dividend % divisor);
        const Fraction fraction = remainder == 0             ? Fraction::Zero
                                  : 2 * remainder < divisor  ? Fraction::BelowHalf
                                  : 2 * remainder == divisor ? Fraction::Half
                                                             : Fraction::AboveHalf;
        return {static_cast<std::uint64_t>(dividend / divisor), fraction};
    }
    // m * 10^q * 2^e = (m * 5^q) * 2^(q + e).
    const Wide x = times(FivePowers.power[q], m);
    const int shift = q + e;
    if (shift >= 0) // an integer below 10^19, so m * 5^q is too
        return {x.limb[0] << shift, Fraction::Zero};
    // One bit more than the floor: its lowest bit is the half, sticky the rest of the fraction.
    const Shifted withHalf = shiftRight(x, -shift - 1);
    const bool half = (withHalf.value & 1) != 0;
    const Fraction fraction = half ? (withHalf.sticky ? Fraction::AboveHalf : Fraction::Half)
                                   : (withHalf.sticky ? Fraction::BelowHalf : Fraction::Zero);
    return {static_cast<std::uint64_t>(withHalf.value >> 1), fraction};
}

// The 18 digits of a positive finite single from its bits, by exact integer arithmetic.
DecimalDigits singleDigits(float magnitude)
{
    const auto bits = std::bit_cast<std::uint32_t>(magnitude);
    const auto biased = static_cast<int>(bits >> 23);
    std::uint32_t m = bits & 0x7FFFFFu;
    int e = -149; // subnormal
    if (biased != 0) {
        m |= 0x800000u;
        e = biased - 150;
    }
    // magnitude lies in [2^(b-1), 2^b), so its decimal exponent is floor((b-1) * log10 2) or
    // one more. For |b - 1| <= 200, (b-1) * log10 2 stays more than 0.0018 away from every
    // integer and 78913 / 2^18 is within 0.000004 of log10 2, so the product floors alike.
    const int b = static_cast<int>(std::bit_width(m)) + e;
    int exponent = ((b - 1) * 78913) >> 18;
    Scaled scaled = scaleByPowerOfTen(m, e, SignificantDigits - 1 - exponent);
    if (scaled.floor >= Beyond18Digits) {
        ++exponent;
        scaled = scaleByPowerOfTen(m, e, SignificantDigits - 1 - exponent);
    }
    DecimalDigits result{scaled.floor, SignificantDigits, exponent};
    if (scaled.fraction == Fraction::AboveHalf ||
        (scaled.fraction == Fraction::Half && (scaled.floor & 1) != 0)) {
        if (++result.value == Beyond18Digits) {
            result.value = Lowest18Digits;
            ++result.exponent;
        }
    }
    return result;
}

// Values that are not singles (graph labels computed in extended precision) take the C
// library's conversion; "d.ddddddddddddddddde+XX", the point whatever the locale made it.
DecimalDigits extendedDigits(long double magnitude)
{
    char buffer[64];
#ifdef ORVANE_HAVE_FLOAT_TO_CHARS
    const auto end = std::to_chars(buffer, buffer + sizeof buffer - 1, magnitude,
                                   std::chars_format::scientific, SignificantDigits - 1);
    *end.ptr = '\0';
#else
    std::snprintf(buffer, sizeof buffer, "%.*Le", SignificantDigits - 1, magnitude);
#endif
    DecimalDigits result;
    result.count = SignificantDigits;
    const char* p = buffer;
    for (; *p != '\0' && *p != 'e' && *p != 'E'; ++p)
        if (isDecimalDigit(*p))
            result.value = result.value * 10 + static_cast<std::uint64_t>(*p - '0');
    if (*p != '\0')
        result.exponent = std::atoi(p + 1);
    return result;
}

DecimalDigits decimalDigits(long double magnitude)
{
    if (magnitude == 0)
        return {};
    if (magnitude <= FLT_MAX) {
        const auto single = static_cast<float>(magnitude);
        if (static_cast<long double>(single) == magnitude)
            return singleDigits(single);
    }
    return extendedDigits(magnitude);
}

// Cuts digits to the first `kept` digits (kept may be 0 or negative: nothing kept) and rounds
// half away from zero on the first dropped digit. A carry out of the first digit leaves "1"
// and raises the exponent by one.
void roundDigits(DecimalDigits& d, int kept)
{
    if (kept >= d.count)
        return;
    if (kept < 0) {
        d.value = 0;
        d.count = 0;
        return;
    }
    const std::uint64_t dropped = PowersOfTen[d.count - kept];
    const std::uint64_t rest = d.value % dropped;
    d.value /= dropped;
    d.count = kept;
    if (rest < dropped / 2) // the first dropped digit is below 5
        return;
    if (++d.value == PowersOfTen[kept]) {
        d.value = 1;
        d.count = 1;
        ++d.exponent;
    }
}

// The digit string of d, digits beyond those held written as "0", readable at any index.
class DigitString
{
public:
    explicit DigitString(const DecimalDigits& d) : m_count(d.count)
    {
        std::uint64_t value = d.value;
        for (int i = d.count; i-- > 0;) {
            m_digits[i] = static_cast<char>('0' + value % 10);
            value /= 10;
        }
    }
    char operator[](long index) const
    {
        return index < 0 || index >= m_count ? '0' : m_digits[static_cast<std::size_t>(index)];
    }
    bool empty() const { return m_count == 0; }

private:
    char m_digits[SignificantDigits] = {};
    int m_count;
};

// A text built in place; long enough for every form: the fixed form has at most a sign, 37
// integer digits (a value just below 1E36 rounding up), a point and 18 decimals; the exponent
// form at most 26 characters.
class TextBuffer
{
public:
    void push(char c) { m_text[m_size++] = c; }
    std::string_view view() const { return {m_text, m_size}; }

private:
    char m_text[64];
    std::size_t m_size = 0;
};

std::string padLeft(std::string_view text, int width)
{
    const std::size_t blanks = width > 0 && text.size() < static_cast<std::size_t>(width)
                                   ? static_cast<std::size_t>(width) - text.size()
                                   : 0;
    std::string result(blanks + text.size(), ' ');
    text.copy(result.data() + blanks, text.size());
    return result;
}

std::string exponentForm(long double value, int significant, int width)
{
    DecimalDigits d = decimalDigits(std::fabs(value));
    roundDigits(d, significant);
    const DigitString digits(d);

    TextBuffer text;
    text.push(std::signbit(value) ? '-' : ' ');
    text.push(digits[0]);
    if (significant > 1) {
        text.push('.');
        for (int i = 1; i < significant; ++i)
            text.push(digits[i]);
    }
    text.push('E');
    text.push(d.exponent < 0 ? '-' : '+');
    // At least four digits; the extended range needs no more.
    const int magnitude = std::abs(d.exponent);
    int place = 1000;
    while (place * 10 <= magnitude)
        place *= 10;
    for (; place > 0; place /= 10)
        text.push(static_cast<char>('0' + magnitude / place % 10));
    return padLeft(text.view(), width);
}

std::string fixedForm(long double value, int decimals, int width)
{
    DecimalDigits d = decimalDigits(std::fabs(value));
    // Keep every digit down to the last decimal: positions 10^exponent .. 10^-decimals.
    roundDigits(d, d.count == 0 ? 0 : d.exponent + 1 + decimals);
    const DigitString digits(d);

    TextBuffer text;
    if (std::signbit(value))
        text.push('-');
    if (digits.empty() || d.exponent < 0) {
        text.push('0');
    } else {
        for (int p = d.exponent; p >= 0; --p)
            text.push(digits[d.exponent - p]);
    }
    if (decimals > 0) {
        text.push('.');
        for (int p = -1; p >= -decimals; --p)
            text.push(digits[static_cast<long>(d.exponent) - p]);
    }
    return padLeft(text.view(), width);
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
        return exponentForm(value, significant, width);
    if (std::fabs(value) >= 1e36L)
        return exponentForm(value, SignificantDigits, width);
    return fixedForm(value, std::min(decimals, MaxDecimals), width);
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
