#pragma once

#include <string_view>

namespace orvane {

// Whether two names are equal when ASCII letters are compared without regard to case, as
// resource, section and key names are; independent of the locale.
inline bool sameNameIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

} // namespace orvane
