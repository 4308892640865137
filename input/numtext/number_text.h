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
// [blanks][+|-][digits][.[digits]][(E|e)[+|-]digits], at least one digit or point before the
// exponent, nothing after it; the exponent lies strictly between -4999 and 4999.
ParsedReal parseReal(std::string_view text);

struct ParsedCount
{
    std::int32_t value = 0; // 0 on failure
    int errorPosition = 0;
};
// [blanks][+|-](digits | $hexdigits), fitting 32 bits.
ParsedCount parseCount(std::string_view text);

// The conversion of a dialog field holding text: its first 14 characters, blanks removed,
// read with parseReal and rounded to single precision; a text that is not a number gives 0.
float fieldValueFromText(std::string_view text);
// The same with parseCount; a text that is not an integer gives 0.
std::int32_t fieldCountFromText(std::string_view text);

// decimals >= 0: fixed form with that many decimals; decimals < 0: exponent form with
// width - 8 significant digits (2 to 18) and a four-digit exponent. Right-justified to
// width, never cut.
//   formatReal(1.42f, 12, -1) -> " 1.420E+0000"    formatReal(1.42f, 7, 2) -> "   1.42"
std::string formatReal(long double value, int width, int decimals);
// Drops the third- and second-to-last characters: " 1.420E+0000" -> " 1.420E+00".
std::string shortenExponent(std::string_view text);
// Decimal digits, "-" before a negative value, right-justified to width, never cut.
std::string formatCount(std::int32_t value, int width);

} // namespace orvane
