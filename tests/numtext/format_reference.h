#pragma once

#include <string>

namespace orvane::test {

// formatReal as it was first written: the 18 digits come from the C library's conversion of the
// long double, and every step builds strings. Slow but plainly right; the fast conversion in
// number_text.cpp must give the same bytes for every value.
std::string referenceFormatReal(long double value, int width, int decimals);

} // namespace orvane::test
