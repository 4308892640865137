/*
 * Compares a test's output byte for byte with a stored file and turns a mismatch into a readable
 * failure. matchesGoldenFile either rewrites the golden file or reads it, asks firstDifference for
 * the position, and uses that line number to quote the same line from both texts. The regeneration
 * switch and the golden directory are looked up in the environment at each call.
 */
#include "tests/support/golden_file.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <system_error>

#include "tests/support/file_bytes.h"

namespace orvane::test {

namespace {

// Nothing but the exact value "1" turns this on; an empty value or "true" leaves the comparison in
// force.
bool regenerating()
{
    const char* value = std::getenv("ORVANE_REGEN_GOLDEN");
    return value != nullptr && std::string_view(value) == "1";
}

// Whether path could be made to hold bytes.
bool written(const std::filesystem::path& path, std::string_view bytes)
{
    try {
        writeFileBytes(path, bytes);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// One line of text for a failure message, control characters made visible.
std::string shownLine(std::string_view text, std::size_t line)
{
    std::size_t start = 0;
    for (std::size_t l = 1; l < line && start != std::string_view::npos; ++l) {
        start = text.find('\n', start);
        if (start != std::string_view::npos)
            ++start;
    }
    if (start == std::string_view::npos || start > text.size())
        return "<end of file>";
    const auto end = text.find('\n', start);
    // The line feed stays in the quoted part, so a line that lacks it looks different from one
    // that has it.
    const auto part =
        text.substr(start, end == std::string_view::npos ? text.size() - start : end + 1 - start);
    std::string shown = "\"";
    shown += controlsShown(part);
    shown += '"';
    return shown;
}

} // namespace

std::string controlsShown(std::string_view text)
{
    std::string shown;
    for (const char c : text) {
        switch (c) {
        case '\r':
            shown += "\\r";
            break;
        case '\n':
            shown += "\\n";
            break;
        case '\t':
            shown += "\\t";
            break;
        case '\0':
            shown += "\\0";
            break;
        default:
            shown += c;
            break;
        }
    }
    return shown;
}

std::filesystem::path goldenPath(std::string_view relative)
{
    const char* root = std::getenv("ORVANE_TEST_GOLDEN");
    const std::filesystem::path base = root != nullptr ? root : ORVANE_TEST_GOLDEN_DIR;
    return base / std::filesystem::path(relative);
}

FirstDifference firstDifference(std::string_view expected, std::string_view actual)
{
    // The four-iterator form stops at the end of the shorter text, so when one text is a prefix of
    // the other, the difference lies just past the prefix.
    const auto mismatch =
        std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end());
    if (mismatch.first == expected.end() && mismatch.second == actual.end())
        return {};
    const auto offset = static_cast<std::size_t>(mismatch.first - expected.begin());
    FirstDifference difference{false, 1, 1};
    for (std::size_t i = 0; i < offset; ++i) {
        if (expected[i] == '\n') {
            ++difference.line;
            difference.column = 1;
        } else {
            ++difference.column;
        }
    }
    return difference;
}

::testing::AssertionResult matchesGoldenFile(const std::filesystem::path& golden,
                                             std::string_view actual)
{
    if (regenerating()) {
        std::error_code error;
        // The error is not looked at, because a folder that could not be made shows up as a failed
        // write just below.
        std::filesystem::create_directories(golden.parent_path(), error);
        if (!written(golden, actual))
            return ::testing::AssertionFailure() << "cannot write golden file " << golden;
        return ::testing::AssertionSuccess();
    }

    auto actualPath = golden;
    actualPath += ".actual";
    std::error_code error;
    if (!std::filesystem::exists(golden, error)) {
        written(actualPath, actual);
        return ::testing::AssertionFailure()
               << "golden file " << golden << " is missing; the output is in " << actualPath
               << " (scripts/regen-golden.sh writes golden files)";
    }

    const std::string expected = readFileBytes(golden);
    const auto difference = firstDifference(expected, actual);
    if (difference.equal) {
        // Removes what an earlier failing run may have left, so that an .actual file does not
        // outlive the mismatch.
        std::filesystem::remove(actualPath, error);
        return ::testing::AssertionSuccess();
    }
    written(actualPath, actual);
    return ::testing::AssertionFailure()
           << golden.filename().string() << " differs at line " << difference.line << ", column "
           << difference.column << " (" << expected.size() << " bytes expected, " << actual.size()
           << " written to " << actualPath << ")\n"
           << "  expected: " << shownLine(expected, difference.line) << "\n"
           << "  actual:   " << shownLine(actual, difference.line);
}

} // namespace orvane::test
