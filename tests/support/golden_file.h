#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace orvane::test {

// Golden files hold the exact bytes a test expects (carriage returns, zero characters and
// trailing blanks included) and live under tests/golden/, whose path is built into this
// library (the compile definition ORVANE_TEST_GOLDEN_DIR of tests/support/CMakeLists.txt).
//
// They are compared as raw bytes. On a mismatch the actual bytes are written to
// "<golden>.actual" beside the golden file, and the failure names the first differing line and
// column. They are written only when ORVANE_REGEN_GOLDEN=1 is set, which scripts/regen-golden.sh
// does; CI never sets it.

// text with its control characters made visible: \r, \n, \t and \0 as those escapes.
std::string controlsShown(std::string_view text);

// The golden file at relative (e.g. "run/mode3_short.txt") under the golden directory.
std::filesystem::path goldenPath(std::string_view relative);

// Where two texts first differ, both 1-based; line counts line feeds, column counts bytes of
// that line. equal is set when the texts are identical.
struct FirstDifference
{
    bool equal = true;
    std::size_t line = 0;
    std::size_t column = 0;
};
FirstDifference firstDifference(std::string_view expected, std::string_view actual);

// Compares actual with the golden file as raw bytes (see above). With ORVANE_REGEN_GOLDEN=1 it
// writes the golden file instead and succeeds.
::testing::AssertionResult matchesGoldenFile(const std::filesystem::path& golden,
                                             std::string_view actual);

} // namespace orvane::test
