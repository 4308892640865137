/*
 * Formats floating-point values with std::to_chars in a stack buffer and appends the result, so
 * text already in the string stays. The 17- and 9-digit forms share one general routine.
 */
#include "numtext/plain_number.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace orvane {

void appendGeneral(std::string& out, double v, int digits)
{
    char buffer[40];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general,
                                      std::clamp(digits, 1, 17));
    out.append(buffer, result.ptr);
}

void appendDouble(std::string& out, double v) { appendGeneral(out, v, 17); }

void appendSingle(std::string& out, float v)
{
    // std::to_chars may add a sign to a NaN, so it is handled first.
    if (std::isnan(v)) {
        out += "nan";
        return;
    }
    appendGeneral(out, static_cast<double>(v), 9);
}

void appendShortest(std::string& out, double v)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    out.append(buffer, result.ptr);
}

} // namespace orvane
