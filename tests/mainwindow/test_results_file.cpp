#include <fstream>
#include <iterator>
#include <string>

#include "mainwindow/results_file.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

class ResultsFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir =
            fs::temp_directory_path() /
            ("orvane-results-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    fs::path m_dir;
};

TEST_F(ResultsFileTest, EmptiesAnOldFileWritesCrLfLinesAndIsDeletedAtTheEnd)
{
    writeFile(m_dir / "orvane.tmp", "left over from a crash\r\n");
    {
        ResultsFile file;
        ASSERT_TRUE(file.open(m_dir)) << file.error();
        EXPECT_EQ(file.path(), m_dir / "orvane.tmp");
        EXPECT_EQ(readFile(file.path()), "");
        EXPECT_TRUE(file.writeLine(" ===="));
        EXPECT_TRUE(file.writeLine(""));
        EXPECT_TRUE(file.flush());
        EXPECT_EQ(readFile(file.path()), " ====\r\n\r\n");
        EXPECT_EQ(file.size(), 9u);
    }
    EXPECT_FALSE(fs::exists(m_dir / "orvane.tmp"));
}

TEST_F(ResultsFileTest, ASecondProgramInTheSameFolderGetsAFileOfItsOwn)
{
    ResultsFile first;
    ASSERT_TRUE(first.open(m_dir));
    first.writeLine("first");
    {
        ResultsFile second;
        ASSERT_TRUE(second.open(m_dir)) << second.error();
        EXPECT_EQ(second.path(), m_dir / "orvane-2.tmp");
        second.writeLine("second");
        first.flush();
        second.flush();
        EXPECT_EQ(readFile(first.path()), "first\r\n");
        EXPECT_EQ(readFile(second.path()), "second\r\n");
    }
    EXPECT_FALSE(fs::exists(m_dir / "orvane-2.tmp"));
    EXPECT_EQ(readFile(first.path()), "first\r\n");
}

TEST_F(ResultsFileTest, CopyReplacesTheTargetWholeAndLeavesTheResults)
{
    ResultsFile file;
    ASSERT_TRUE(file.open(m_dir));
    std::string expected;
    for (int i = 0; i < 5000; ++i) {
        std::string line = " line " + std::to_string(i) + std::string(60, '.');
        file.writeLine(line);
        expected += line + "\r\n";
    }
    writeFile(m_dir / "saved.txt", "an older save");
    ASSERT_TRUE(file.copyTo(m_dir / "saved.txt")) << file.error();
    EXPECT_EQ(readFile(m_dir / "saved.txt"), expected);
    EXPECT_EQ(readFile(file.path()), expected);
    // Nothing but the results file and the copy is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 2);

    file.writeLine("after the copy");
    file.flush();
    EXPECT_EQ(readFile(file.path()), expected + "after the copy\r\n");
    ASSERT_TRUE(file.clear());
    EXPECT_EQ(readFile(file.path()), "");
    file.writeLine("next");
    file.flush();
    EXPECT_EQ(readFile(file.path()), "next\r\n");
}

TEST_F(ResultsFileTest, FailuresAreReportedWithTheFileNameAndLoseNothing)
{
    ResultsFile file;
    EXPECT_FALSE(file.open(m_dir / "no such folder"));
    EXPECT_NE(file.error().find("orvane.tmp"), std::string::npos) << file.error();
    EXPECT_FALSE(file.writeLine("lost"));
    EXPECT_TRUE(file.incomplete());

    ResultsFile good;
    ASSERT_TRUE(good.open(m_dir));
    good.writeLine("kept");
    good.flush();
    EXPECT_FALSE(good.copyTo(m_dir / "missing" / "saved.txt"));
    EXPECT_NE(good.error().find("saved.txt"), std::string::npos) << good.error();
    EXPECT_EQ(readFile(good.path()), "kept\r\n");
    EXPECT_FALSE(good.incomplete());
}

TEST_F(ResultsFileTest, KnowsItsOwnFileUnderAnotherName)
{
    ResultsFile file;
    ASSERT_TRUE(file.open(m_dir));
    fs::create_directories(m_dir / "sub");
    EXPECT_TRUE(file.isSameFile(m_dir / "sub" / ".." / "orvane.tmp"));
    EXPECT_FALSE(file.isSameFile(m_dir / "other.txt"));
}

} // namespace
} // namespace orvane
