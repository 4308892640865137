/*
 * Checks the golden file helpers: where two texts first differ, and what a comparison leaves on
 * disk. The comparison tests share a fixture that gives each its own folder and starts with the
 * regeneration variable unset. They write a golden file, compare text with it, then look at both
 * the verdict and the files.
 */
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/support/file_bytes.h"
#include "tests/support/golden_file.h"

#include <gtest/gtest.h>

namespace orvane::test {
namespace {

// A null value removes the variable. On Windows that is done by setting it to an empty string.
void setRegen(const char* value)
{
#ifdef _WIN32
    _putenv_s("ORVANE_REGEN_GOLDEN", value != nullptr ? value : "");
#else
    if (value != nullptr)
        setenv("ORVANE_REGEN_GOLDEN", value, 1);
    else
        unsetenv("ORVANE_REGEN_GOLDEN");
#endif
}

TEST(GoldenFile, FirstDifferenceNamesLineAndColumn)
{
    struct Row
    {
        const char* name;
        std::string expected;
        std::string actual;
        bool equal;
        std::size_t line;
        std::size_t column;
    };
    // clang-format off
    const Row rows[] = {
        {"identical",          "ab\r\ncd\r\n", "ab\r\ncd\r\n", true,  0, 0},
        {"second line",        "ab\r\ncd\r\n", "ab\r\ncx\r\n", false, 2, 2},
        {"carriage return",    "ab\r\ncd\r\n", "ab\ncd\n",     false, 1, 3},
        {"trailing blank",     "ab \r\n",      "ab\r\n",       false, 1, 3},
        {"actual longer",      "ab\r\n",       "ab\r\ncd",     false, 2, 1},
        {"actual shorter",     "ab\r\ncd",     "ab\r\n",       false, 2, 1},
        {"zero character",     std::string("a\0b", 3), std::string("a\0c", 3), false, 1, 3},
    };
    // clang-format on
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto difference = firstDifference(row.expected, row.actual);
        EXPECT_EQ(difference.equal, row.equal);
        EXPECT_EQ(difference.line, row.line);
        EXPECT_EQ(difference.column, row.column);
    }
}

struct GoldenFileCompare : ::testing::Test
{
    std::filesystem::path dir;
    std::filesystem::path golden;
    std::filesystem::path actual;

    void SetUp() override
    {
        // The test's name is part of the path, so tests of this fixture do not share a folder.
        dir = std::filesystem::path(::testing::TempDir()) /
              ("golden-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what a run that ended before TearDown may have left.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        golden = dir / "table.txt";
        actual = dir / "table.txt.actual";
        // A value inherited from the environment could otherwise make a comparison rewrite the
        // golden file.
        setRegen(nullptr);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // Binary mode keeps "\r\n" as written on every platform. The temporary stream closes at the
    // end of the statement, so the bytes are on disk before the comparison reads them.
    void write(const std::string& bytes) { std::ofstream(golden, std::ios::binary) << bytes; }
};

TEST_F(GoldenFileCompare, MismatchWritesActualAndReportsThePlace)
{
    write("one\r\ntwo\r\n");
    // The extra blank follows "two", so it is the fourth character of the second line.
    const auto result = matchesGoldenFile(golden, "one\r\ntwo \r\n");
    EXPECT_FALSE(result);
    EXPECT_NE(std::string(result.message()).find("line 2, column 4"), std::string::npos)
        << result.message();
    EXPECT_EQ(readFileBytes(actual), "one\r\ntwo \r\n");

    // A later match removes the stale output.
    EXPECT_TRUE(matchesGoldenFile(golden, "one\r\ntwo\r\n"));
    EXPECT_FALSE(std::filesystem::exists(actual));
}

TEST_F(GoldenFileCompare, MissingGoldenFileFailsAndKeepsTheOutput)
{
    // With no golden file the output is kept beside its place, but the golden file itself is not
    // created.
    EXPECT_FALSE(matchesGoldenFile(golden, "new\r\n"));
    EXPECT_FALSE(std::filesystem::exists(golden));
    EXPECT_EQ(readFileBytes(actual), "new\r\n");
}

TEST_F(GoldenFileCompare, RegenerationWritesOnlyWhenAsked)
{
    write("old\r\n");
    // Being set is not enough: "yes" leaves the old bytes alone, while "1" below replaces them and
    // counts as a match.
    setRegen("yes");
    EXPECT_FALSE(matchesGoldenFile(golden, "new\r\n"));
    EXPECT_EQ(readFileBytes(golden), "old\r\n");

    setRegen("1");
    EXPECT_TRUE(matchesGoldenFile(golden, "new\r\n"));
    setRegen(nullptr);
    EXPECT_EQ(readFileBytes(golden), "new\r\n");
}

} // namespace
} // namespace orvane::test
