#include <string>

#include "mainwindow/results_file.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temporary_folder.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

namespace fs = std::filesystem;

using test::readFileBytes;
using test::writeFileBytes;

class ResultsFileTest : public ::testing::Test
{
protected:
    test::TemporaryFolder m_folder;
    const fs::path m_dir = m_folder.path();
};

TEST_F(ResultsFileTest, EmptiesAnOldFileWritesCrLfLinesAndIsDeletedAtTheEnd)
{
    writeFileBytes(m_dir / "orvane.tmp", "left over from a crash\r\n");
    {
        ResultsFile file;
        ASSERT_TRUE(file.open(m_dir)) << file.error();
        EXPECT_EQ(file.path(), m_dir / "orvane.tmp");
        EXPECT_EQ(readFileBytes(file.path()), "");
        EXPECT_TRUE(file.writeLine(" ===="));
        EXPECT_TRUE(file.writeLine(""));
        EXPECT_TRUE(file.flush());
        EXPECT_EQ(readFileBytes(file.path()), " ====\r\n\r\n");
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
        EXPECT_EQ(readFileBytes(first.path()), "first\r\n");
        EXPECT_EQ(readFileBytes(second.path()), "second\r\n");
    }
    EXPECT_FALSE(fs::exists(m_dir / "orvane-2.tmp"));
    EXPECT_EQ(readFileBytes(first.path()), "first\r\n");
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
    writeFileBytes(m_dir / "saved.txt", "an older save");
    ASSERT_TRUE(file.copyTo(m_dir / "saved.txt")) << file.error();
    EXPECT_EQ(readFileBytes(m_dir / "saved.txt"), expected);
    EXPECT_EQ(readFileBytes(file.path()), expected);
    // Nothing but the results file and the copy is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 2);

    file.writeLine("after the copy");
    file.flush();
    EXPECT_EQ(readFileBytes(file.path()), expected + "after the copy\r\n");
    ASSERT_TRUE(file.clear());
    EXPECT_EQ(readFileBytes(file.path()), "");
    file.writeLine("next");
    file.flush();
    EXPECT_EQ(readFileBytes(file.path()), "next\r\n");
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
    EXPECT_EQ(readFileBytes(good.path()), "kept\r\n");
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
