/*
 * Appends numbers to a string with std::to_chars, whose output does not depend on the locale.
 */
#include "batch/number_text.h"

#include <charconv>
#include <cmath>

namespace orvane::batch {

void appendDouble(std::string& out, double v)
{
    // The longest text, such as -1.7976931348623157e+308, has 24 characters and fits.
    char buffer[32];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, 17);
    out.append(buffer, result.ptr);
}

void appendSingle(std::string& out, float v)
{
    // Handled apart because to_chars may write a NaN's sign, as in "-nan".
    if (std::isnan(v)) {
        out += "nan";
        return;
    }
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(v),
                                      std::chars_format::general, 9);
    out.append(buffer, result.ptr);
}

void appendShortest(std::string& out, double v)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    out.append(buffer, result.ptr);
}

} // namespace orvane::batch
