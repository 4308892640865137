/*
 * Exercises ResultsFile on real files: a session's lines go to orvane.tmp in a chosen folder and
 * the file is gone when the session ends. A test opens one or more objects on a temporary folder,
 * writes lines, and compares the bytes that flush, copyTo or clear leave on disk. Several objects
 * in one process play the part of several programs competing for the same name. Scope matters
 * throughout: an inner block ends an object's life, so what follows the block checks what its
 * destructor removed or left alone.
 */
#include <atomic>
#include <chrono>
#include <ctime>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "mainwindow/results_file.h"
#include "platform/file_replace.h"
#include "tests/support/file_bytes.h"
#include "tests/support/other_user.h"
#include "tests/support/temporary_folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane {
namespace {

namespace fs = std::filesystem;

using test::readFileBytes;
using test::writeFileBytes;

class ResultsFileTest : public ::testing::Test
{
protected:
    test::TemporaryFolder m_folder;
    // Initialized from m_folder, so it must stay declared after it: members are constructed in
    // declaration order, and the path would otherwise be read from an object that does not exist
    // yet.
    const fs::path m_dir = m_folder.path();
};

TEST_F(ResultsFileTest, WritesCrLfLinesAndIsDeletedAtTheEnd)
{
    {
        ResultsFile file;
        ASSERT_TRUE(file.open(m_dir)) << file.error();
        EXPECT_EQ(file.path(), m_dir / "orvane.tmp");
        EXPECT_EQ(file.recoveredFile(), fs::path());
        EXPECT_EQ(readFileBytes(file.path()), "");
        EXPECT_TRUE(file.writeLine(" ===="));
        EXPECT_TRUE(file.writeLine(""));
        // Lines may still be in memory until here; reading the file back before a flush would
        // prove nothing about them.
        EXPECT_TRUE(file.flush());
        EXPECT_EQ(readFileBytes(file.path()), " ====\r\n\r\n");
        // Line ends count too: " ====" is 5 bytes plus CR LF, and the empty line is CR LF alone,
        // so 7 + 2 = 9.
        EXPECT_EQ(file.size(), 9u);
        EXPECT_EQ(file.linesOnDisk(), 2u);
    }
    // Checked outside the block because the destructor does the deleting; nothing in the block
    // removes the file explicitly.
    EXPECT_FALSE(fs::exists(m_dir / "orvane.tmp"));
}

// The results of a session that was killed are moved aside under a name that says when they
// were written, never over another file; an empty leftover is simply used.
TEST_F(ResultsFileTest, ALeftoverWithResultsIsMovedAsideAndTheSessionStartsEmpty)
{
    writeFileBytes(m_dir / "orvane.tmp", "left over from a crash\r\n");
    // Last written 2024-03-05 06:07:08 local time.
    std::tm written{};
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 2 mean March 2024, while tm_mday
    // counts from 1.
    written.tm_year = 124;
    written.tm_mon = 2;
    written.tm_mday = 5;
    written.tm_hour = 6;
    written.tm_min = 7;
    written.tm_sec = 8;
    // A negative value makes mktime work out whether daylight saving time applies, so the local
    // hour stays 6 in any time zone the test runs in.
    written.tm_isdst = -1;
    const timespec times[2] = {{std::mktime(&written), 0}, {std::mktime(&written), 0}};
    // Must come after the leftover is written, since writing sets the modification time to now and
    // the expected recovery name is built from this one.
    ASSERT_EQ(::utimensat(AT_FDCWD, (m_dir / "orvane.tmp").c_str(), times, 0), 0);
    // Takes the name the recovery would get first, so the leftover has to go to the same name with
    // "-2" added.
    writeFileBytes(m_dir / "orvane-recovered-20240305-060708.txt", "an earlier recovery");

    ResultsFile file;
    ASSERT_TRUE(file.open(m_dir)) << file.error();
    EXPECT_EQ(file.path(), m_dir / "orvane.tmp");
    EXPECT_EQ(readFileBytes(file.path()), "");
    EXPECT_EQ(file.recoveredFile(), m_dir / "orvane-recovered-20240305-060708-2.txt");
    EXPECT_EQ(readFileBytes(file.recoveredFile()), "left over from a crash\r\n");
    EXPECT_EQ(readFileBytes(m_dir / "orvane-recovered-20240305-060708.txt"), "an earlier recovery");
    // Frees orvane.tmp while the object is still in scope; otherwise the empty leftover below
    // would be written into a file that is still in use, and the next open would not find a plain
    // leftover.
    file.closeAndRemove();

    writeFileBytes(m_dir / "orvane.tmp", "");
    ResultsFile again;
    ASSERT_TRUE(again.open(m_dir));
    EXPECT_EQ(again.path(), m_dir / "orvane.tmp");
    EXPECT_EQ(again.recoveredFile(), fs::path());
}

// Whatever stands at the name and must not be written is left alone, and the next free name is
// taken, as a second program would.
TEST_F(ResultsFileTest, ANameInTheWayIsLeftAloneAndTheNextNameTaken)
{
    const fs::path victim = m_dir / "victim.txt";
    struct Row
    {
        const char* name;
        // An ASSERT inside one of these functions returns from that function alone, so a failed
        // plant is reported but the row still runs on.
        std::function<void(const fs::path&)> plant;
        // Giving a file to another user takes root, so such a row is passed over silently for
        // ordinary users.
        bool needsRoot;
    };
    const std::vector<Row> rows = {
        {"a link to another file", [&](const fs::path& p) { fs::create_symlink(victim, p); },
         false},
        {"a folder", [](const fs::path& p) { fs::create_directory(p); }, false},
        {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0666), 0); }, false},
        // A second name makes the file somebody's: results would go into that other name too.
        {"a hard link to an empty file",
         [&](const fs::path& p) {
             writeFileBytes(m_dir / "empty.txt", "");
             fs::create_hard_link(m_dir / "empty.txt", p);
         },
         false},
        {"a hard-linked leftover", [&](const fs::path& p) { fs::create_hard_link(victim, p); },
         false},
        {"another user's leftover",
         [](const fs::path& p) {
             writeFileBytes(p, "their results\r\n");
             ASSERT_EQ(::chown(p.c_str(), test::OtherUserId, test::OtherGroupId), 0);
         },
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.needsRoot && ::geteuid() != 0)
            continue;
        // Each row starts from an empty folder; a file from the row before would otherwise change
        // which name is free. remove_all deletes a planted link itself, not what it points to.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        writeFileBytes(victim, "precious");
        row.plant(m_dir / "orvane.tmp");
        // symlink_status does not follow links, so a planted link is recorded as a link. With
        // status the link row would compare the type of victim.txt and miss a link replaced by a
        // regular file.
        const auto planted = fs::symlink_status(m_dir / "orvane.tmp").type();
        {
            ResultsFile file;
            ASSERT_TRUE(file.open(m_dir)) << file.error();
            EXPECT_EQ(file.path(), m_dir / "orvane-2.tmp");
            EXPECT_EQ(file.recoveredFile(), fs::path());
            file.writeLine("results");
            ASSERT_TRUE(file.flush());
            EXPECT_EQ(readFileBytes(file.path()), "results\r\n");
        }
        // Two rows make orvane.tmp lead to this file, so anything written through the planted name
        // would show up here.
        EXPECT_EQ(readFileBytes(victim), "precious");
        EXPECT_EQ(fs::symlink_status(m_dir / "orvane.tmp").type(), planted);
        EXPECT_FALSE(fs::exists(m_dir / "orvane-2.tmp"));
    }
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
        // Both are flushed before either is read, so a line that landed in the wrong file would be
        // seen in one of the two comparisons.
        first.flush();
        second.flush();
        EXPECT_EQ(readFileBytes(first.path()), "first\r\n");
        EXPECT_EQ(readFileBytes(second.path()), "second\r\n");
    }
    EXPECT_FALSE(fs::exists(m_dir / "orvane-2.tmp"));
    // The second object has ended by now, and its clean-up must not have touched the first one's
    // file.
    EXPECT_EQ(readFileBytes(first.path()), "first\r\n");
}

// Another program's results file, reached by any name or link, is no save target; and a program
// removes at its end only its own file, by device and inode, never what now has its name.
TEST_F(ResultsFileTest, AnotherProgramsResultsAreNeverWrittenNorRemoved)
{
    ResultsFile first;
    ASSERT_TRUE(first.open(m_dir));
    first.writeLine("results of the first program");
    ASSERT_TRUE(first.flush());
    const std::string results = readFileBytes(first.path());
    fs::create_hard_link(first.path(), m_dir / "copy.txt");
    fs::create_symlink(first.path(), m_dir / "link.txt");
    fs::create_directory(m_dir / "elsewhere");
    for (const char* name : {"copy.txt", "link.txt"}) {
        SCOPED_TRACE(name);
        // Both names lead to the file that first holds open. It counts as held although the holder
        // is in this same process, because the lock belongs to the open file and not to the
        // process.
        EXPECT_TRUE(ResultsFile::heldByAnotherProgram(m_dir / name));
        EXPECT_TRUE(first.isSameFile(m_dir / name));
        std::string error;
        EXPECT_FALSE(replaceFileContent(m_dir / name, "a session's save", error));
        EXPECT_NE(error.find("is held by a running program"), std::string::npos) << error;
        ResultsFile other;
        // Opened in a folder of its own so that it gets a separate results file and the refusal
        // below comes from the target of the copy. It ends with each pass, leaving the name free
        // for the next.
        ASSERT_TRUE(other.open(m_dir / "elsewhere")) << other.error();
        other.writeLine("x");
        EXPECT_FALSE(other.copyTo(m_dir / name));
    }
    EXPECT_EQ(readFileBytes(first.path()), results);
    fs::remove(m_dir / "copy.txt");
    fs::remove(m_dir / "link.txt");

    // The user renames the file; a second program starts and takes the free name.
    fs::rename(first.path(), m_dir / "mycopy.txt");
    ResultsFile second;
    ASSERT_TRUE(second.open(m_dir));
    EXPECT_EQ(second.path(), m_dir / "orvane.tmp");
    // The name first was opened under now leads to the second program's file, so comparing names
    // would wrongly say yes here.
    EXPECT_FALSE(first.isSameFile(second.path()));
    second.writeLine("results of the second program");
    ASSERT_TRUE(second.flush());
    // Neither file may go: orvane.tmp is now another file, and the renamed one no longer stands at
    // the name first knew.
    first.closeAndRemove();
    EXPECT_EQ(readFileBytes(m_dir / "orvane.tmp"), "results of the second program\r\n");
    EXPECT_EQ(readFileBytes(m_dir / "mycopy.txt"), results);
}

// Programs started at the same moment in a folder with a leftover: the leftover is moved aside
// once, by one of them, and none takes another one's brand-new file for a leftover: each
// program's name still leads to its own file. Threads stand in for the programs (the locks are
// those of open files, so threads meet them as programs do); rounds for a bounded time.
TEST_F(ResultsFileTest, ProgramsStartingTogetherRecoverALeftoverOnceAndKeepTheirOwnFiles)
{
    constexpr int Programs = 6;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(800);
    int rounds = 0;
    // Stops at 300 rounds or after 800 ms, whichever comes first; the time is looked at between
    // rounds, so a round that has begun is finished.
    for (; rounds < 300 && std::chrono::steady_clock::now() < deadline; ++rounds) {
        const fs::path dir = m_dir / std::to_string(rounds);
        fs::create_directory(dir);
        writeFileBytes(dir / "orvane.tmp", "left over\r\n");
        // Sized before the threads start, so the elements never move and each thread touches just
        // its own.
        std::vector<ResultsFile> programs(Programs);
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < Programs; ++i)
            threads.emplace_back([&, i] {
                ++ready;
                // A starting gate: each thread counts itself in and spins until all six have, so
                // that the calls to open overlap as closely as possible.
                while (ready.load() < Programs) {
                }
                // The result is not looked at here; isOpen is checked after the joins, on the main
                // thread, where an ASSERT can end the test.
                programs[static_cast<std::size_t>(i)].open(dir);
            });
        for (std::thread& t : threads)
            t.join();
        int recovered = 0;
        std::set<fs::path> paths;
        for (const ResultsFile& program : programs) {
            ASSERT_TRUE(program.isOpen()) << program.error();
            EXPECT_TRUE(program.isSameFile(program.path())) << program.path();
            paths.insert(program.path());
            if (!program.recoveredFile().empty()) {
                ++recovered;
                EXPECT_EQ(readFileBytes(program.recoveredFile()), "left over\r\n");
            }
        }
        ASSERT_EQ(recovered, 1) << "round " << rounds;
        // A set drops duplicates, so two programs sharing a path would leave fewer than six
        // entries.
        ASSERT_EQ(paths.size(), static_cast<std::size_t>(Programs)) << "round " << rounds;
    }
    EXPECT_GT(rounds, 0);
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
    // There is no flush before this, so the copy has to include lines still waiting in memory, and
    // the results file itself must hold them all afterwards too.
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
    // Checks that writing restarts at the beginning: a kept file position would leave a gap of
    // zero bytes before "next".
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
    // A failed copy is the target's trouble; incomplete() concerns lines missing from the results,
    // as with the line refused above, and nothing is missing here.
    EXPECT_FALSE(good.incomplete());
}

TEST_F(ResultsFileTest, KnowsItsOwnFileUnderAnotherName)
{
    ResultsFile file;
    ASSERT_TRUE(file.open(m_dir));
    fs::create_directories(m_dir / "sub");
    // The folder sub has to exist, because the system resolves ".." by going through it; without
    // it the path would lead nowhere.
    EXPECT_TRUE(file.isSameFile(m_dir / "sub" / ".." / "orvane.tmp"));
    EXPECT_FALSE(file.isSameFile(m_dir / "other.txt"));
}

} // namespace
} // namespace orvane
