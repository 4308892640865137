// File faults: the results file and saves on full, read-only and vanishing places, and a save
// whose process is killed half way. Nothing already saved or still to be saved may be lost,
// and every failure says which file and why.

#include <csignal>
#include <string>
#include <vector>

#include "failing_places.h"
#include "mainwindow/results_file.h"
#include "platform/file_replace.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orvane {
namespace {

namespace fs = std::filesystem;
using test::entryNames;
using test::readFileBytes;
using test::writeFileBytes;

// Lines as the run writes them: 78 characters and CR LF.
std::string resultLines(ResultsFile& file, int count)
{
    std::string expected;
    for (int i = 0; i < count; ++i) {
        std::string line(1, ' ');
        line += std::to_string(i);
        line.resize(78, '=');
        EXPECT_TRUE(file.writeLine(line)) << file.error();
        expected += line + "\r\n";
    }
    EXPECT_TRUE(file.flush()) << file.error();
    return expected;
}

class FileFaults : public ::testing::Test
{
protected:
    test::TemporaryFolder m_temp;
};

TEST_F(FileFaults, ResultsFileInAReadOnlyFolderIsReportedAndNothingClaimsToBeWritten)
{
    const auto readOnly = test::ReadOnlyFolder::make(m_temp.path(), "", "");
    if (!readOnly)
        GTEST_SKIP() << "no read-only folder can be had here";
    ResultsFile file;
    EXPECT_FALSE(file.open(readOnly->folder()));
    EXPECT_FALSE(file.isOpen());
    EXPECT_NE(file.error().find((readOnly->folder() / "orvane.tmp").string()), std::string::npos)
        << file.error();
    EXPECT_FALSE(file.writeLine("a line"));
    EXPECT_TRUE(file.incomplete());
    EXPECT_FALSE(file.copyTo(m_temp.path() / "saved.txt"));
    EXPECT_FALSE(fs::exists(m_temp.path() / "saved.txt"));
}

TEST_F(FileFaults, ResultsFileOnAFullDiskStopsAtTheFirstLostLineAndRecoversAfterASave)
{
    test::LimitedSpace space(m_temp.path(), 64 * 1024);
    ResultsFile file;
    ASSERT_TRUE(file.open(space.folder())) << file.error();
    space.engage();
    std::string offered; // every line handed to the file, the one that failed included
    int lines = 0;
    for (; lines < 10000; ++lines) {
        std::string line = "line ";
        line += std::to_string(lines);
        offered += line + "\r\n";
        if (!file.writeLine(line))
            break;
    }
    ASSERT_LT(lines, 10000) << "the disk never filled";
    EXPECT_NE(file.error().find("cannot write"), std::string::npos) << file.error();
    EXPECT_NE(file.error().find(space.failureReason()), std::string::npos) << file.error();
    EXPECT_TRUE(file.incomplete());
    // Once a line is lost, none after it is written, so the file never holds a table with a
    // hole in it.
    EXPECT_FALSE(file.writeLine("x"));
    EXPECT_FALSE(file.flush());
    space.release();
    // What reached the disk is the lines in their order, up to where the room ran out.
    const std::string onDisk = readFileBytes(file.path());
    EXPECT_FALSE(onDisk.empty());
    EXPECT_TRUE(offered.starts_with(onDisk));

    // The save empties it: it takes lines again.
    ASSERT_TRUE(file.clear()) << file.error();
    EXPECT_FALSE(file.incomplete());
    space.engage();
    EXPECT_TRUE(file.writeLine("after the save")) << file.error();
    EXPECT_TRUE(file.flush()) << file.error();
    space.release();
    EXPECT_EQ(readFileBytes(file.path()), "after the save\r\n");
}

TEST_F(FileFaults, SaveIntoAReadOnlyFolderKeepsTheOldFileAndTheResults)
{
    const auto readOnly = test::ReadOnlyFolder::make(m_temp.path(), "saved.txt", "old results\r\n");
    if (!readOnly)
        GTEST_SKIP() << "no read-only folder can be had here";
    ResultsFile file;
    ASSERT_TRUE(file.open(m_temp.path()));
    const std::string expected = resultLines(file, 20);
    EXPECT_FALSE(file.copyTo(readOnly->folder() / "saved.txt"));
    EXPECT_NE(file.error().find("saved.txt"), std::string::npos) << file.error();
    EXPECT_EQ(readFileBytes(readOnly->folder() / "saved.txt"), "old results\r\n");
    EXPECT_EQ(readFileBytes(file.path()), expected);
    EXPECT_FALSE(file.incomplete());
}

TEST_F(FileFaults, SaveThatFillsTheDiskHalfWayKeepsTheOldFileAndTheResults)
{
    test::LimitedSpace space(m_temp.path(), 64 * 1024);
    const fs::path target = space.folder() / "saved.txt";
    writeFileBytes(target, "old results\r\n");
    ResultsFile file;
    ASSERT_TRUE(file.open(m_temp.path()));
    // About 160 KB of results: far more than the disk takes.
    const std::string expected = resultLines(file, 2000);

    space.engage();
    EXPECT_FALSE(file.copyTo(target));
    space.release();
    EXPECT_NE(file.error().find("saved.txt"), std::string::npos) << file.error();
    EXPECT_NE(file.error().find(space.failureReason()), std::string::npos) << file.error();
    EXPECT_EQ(readFileBytes(target), "old results\r\n");
    // No half-written copy is left behind.
    EXPECT_EQ(entryNames(space.folder()), std::vector<std::string>{"saved.txt"});
    EXPECT_EQ(readFileBytes(file.path()), expected);

    // With room again the same results save whole.
    ASSERT_TRUE(file.copyTo(m_temp.path() / "elsewhere.txt")) << file.error();
    EXPECT_EQ(readFileBytes(m_temp.path() / "elsewhere.txt"), expected);
}

// A target with a second link is written in place; on a disk without room for the results it
// keeps its old content whole, and nothing claims it was damaged.
TEST_F(FileFaults, SaveInPlaceOntoAFullDiskKeepsTheOldFileWhole)
{
    test::LimitedSpace space(m_temp.path(), 64 * 1024);
    const fs::path target = space.folder() / "saved.txt";
    writeFileBytes(target, "old results\r\n");
    fs::create_hard_link(target, space.folder() / "second name.txt");
    ResultsFile file;
    ASSERT_TRUE(file.open(m_temp.path()));
    const std::string expected = resultLines(file, 2000);

    space.engage();
    EXPECT_FALSE(file.copyTo(target));
    space.release();
    EXPECT_NE(file.error().find(space.failureReason()), std::string::npos) << file.error();
    EXPECT_FALSE(file.targetDamaged());
    EXPECT_EQ(readFileBytes(target), "old results\r\n");
    EXPECT_EQ(fs::hard_link_count(target), 2u);
    EXPECT_EQ(readFileBytes(file.path()), expected);
}

TEST_F(FileFaults, SaveWhoseProcessIsKilledHalfWayLeavesTheOldFileAndTheResults)
{
    const fs::path target = m_temp.path() / "saved.txt";
    writeFileBytes(target, "old results\r\n");
    const fs::path results = m_temp.path() / "results";
    fs::create_directories(results);
    ResultsFile file;
    ASSERT_TRUE(file.open(results)) << file.error();
    const std::string expected = resultLines(file, 2000);
    const std::string half = expected.substr(0, expected.size() / 2);

    // The child saves as a save does, through the file service, and is killed after writing
    // half the results and before the commit: no destructor, no clean-up, nothing flushed.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        FileReplacement replacement(target);
        if (!replacement.ok() || !replacement.write(half))
            ::_exit(1);
        ::raise(SIGKILL);
        ::_exit(2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the child did not reach the kill (status " << status << ")";

    EXPECT_EQ(readFileBytes(target), "old results\r\n");
    EXPECT_EQ(readFileBytes(file.path()), expected);
    // The half-written copy stays as a temporary file beside the target, never under its name.
    std::vector<std::string> others;
    for (const std::string& name : entryNames(m_temp.path()))
        if (name != "saved.txt" && name != "results")
            others.push_back(name);
    ASSERT_EQ(others.size(), 1u);
    EXPECT_EQ(readFileBytes(m_temp.path() / others.front()), half);

    // The next save is not hindered by what the killed one left.
    ASSERT_TRUE(file.copyTo(target)) << file.error();
    EXPECT_EQ(readFileBytes(target), expected);
}

} // namespace
} // namespace orvane
