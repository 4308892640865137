#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvane {

// Conversions between numbers and the program's texts. Every number a user types, and every
// number the program shows, saves or prints, passes through these.

// The first count characters of text with every blank (character 32) left out.
std::string removeBlanks(std::string_view text, std::size_t count);

struct ParsedReal
{
    long double value = 0; // 0 on failure
    int errorPosition = 0; // 0 on success, else 1-based index of the first bad character
};
// [blanks][+|-][digits][.[digits]][(E|e)[+|-](digits | $hexdigits)], at least one digit or
// point before the exponent, nothing after it; the exponent lies strictly between -4999 and
// 4999 (the position is that of the exponent digit reaching 4999). The value is the exactly
// rounded long double, the sign applied last ("-0" is negative zero); a value beyond the
// long double range fails at the first character after the sign.
//   "5." -> 5   "." -> 0   "1.5x" -> fails at 4   "1E" -> fails at 3   "" -> fails at 1
ParsedReal parseReal(std::string_view text);

struct ParsedCount
{
    std::int32_t value = 0; // 0 on failure
    int errorPosition = 0;
};
// [blanks][+|-](digits | $hexdigits): decimal magnitudes up to 2147483647, hexadecimal values
// up to 32 bits taken as their bit pattern ($FFFFFFFF is -1). An overflow fails at the digit
// that causes it.   "$B5" -> 181   "1.5" -> fails at 2   "2147483648" -> fails at 10
ParsedCount parseCount(std::string_view text);

// The conversion of a dialog field holding text: its first 14 characters, blanks removed,
// read with parseReal and rounded to single precision; a text that is not a number gives 0,
// and so does a number that would round to infinity as a single (1E39).
float fieldValueFromText(std::string_view text);
// The same with parseCount; a text that is not an integer gives 0.
std::int32_t fieldCountFromText(std::string_view text);

// decimals >= 0: fixed form with that many decimals; decimals < 0: exponent form with
// width - 8 significant digits (2 to 18) and a four-digit exponent. The digits are the 18
// significant digits of the value as passed, rounded half away from zero on that digit string.
// Fixed form has at most 18 decimals; magnitudes of 1E36 and above take the exponent form with
// 18 digits. Right-justified to width, never cut. Infinities and NaN are written "Inf", "-Inf",
// "NaN", right-justified to the width the number would have taken.
//   formatReal(1.42f, 12, -1) -> " 1.420E+0000"    formatReal(1.42f, 7, 2) -> "   1.42"
//   formatReal(0.01f, 12, -1) -> " 1.000E-0002"    formatReal(0.125f, 0, 2) -> "0.13"
std::string formatReal(long double value, int width, int decimals);
// Drops the third- and second-to-last characters: " 1.420E+0000" -> " 1.420E+00". For the
// texts of non-finite values it drops two blanks of the padding instead, so the shortened text
// has the same width: "         Inf" -> "       Inf".
std::string shortenExponent(std::string_view text);
// Decimal digits, "-" before a negative value, right-justified to width, never cut.
std::string formatCount(std::int32_t value, int width);

} // namespace orvane
