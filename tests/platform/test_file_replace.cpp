// The file service on real files: what a save replaces and how, what it refuses, the work file
// that is never reached through a link, and reads that never block or swallow a huge file.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_replace.h"
#include "tests/support/file_bytes.h"
#include "tests/support/other_user.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace orvane {
namespace {

namespace fs = std::filesystem;

using test::readFileBytes;
using test::writeFileBytes;

// Uses lstat, so a link is described itself and not what it leads to. On failure the test is
// marked failed and a zeroed struct comes back.
struct stat statOf(const fs::path& path)
{
    struct stat st
    {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

class FileReplaceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the unique name over the X characters in place, so the pattern has to be
        // a modifiable string and is read back afterwards.
        std::string pattern = (fs::temp_directory_path() / "orvane-replace-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        // Another user must reach the folders below.
        fs::permissions(m_dir,
                        fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    }
    void TearDown() override
    {
        // The error codes keep cleanup from throwing over a single entry. Folders get their owner
        // rights back first, since remove_all could not empty one that a test made read-only.
        // Links are skipped because changing permissions through them would touch their targets.
        std::error_code ec;
        for (const auto& entry : fs::recursive_directory_iterator(m_dir, ec))
            if (entry.is_directory(ec) && !entry.is_symlink(ec))
                fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(m_dir, ec);
    }
    fs::path m_dir;
};

// Every kind of thing a save may meet at its target, and what becomes of it.
TEST_F(FileReplaceTest, SavesOnlyOntoRegularFilesAndReplacesThemWhole)
{
    struct Row
    {
        const char* name;
        std::function<void(const fs::path&)> make; // makes the target
        std::string refusal;                       // part of the refusal, or empty
        bool exists;                               // asked about before it is replaced
    };
    const std::vector<Row> rows = {
        {"nothing there", [](const fs::path&) {}, "", false},
        {"a file", [](const fs::path& p) { writeFileBytes(p, "old"); }, "", true},
        {"a dangling link",
         [&](const fs::path& p) { fs::create_symlink(m_dir / "nowhere.txt", p); }, "", true},
        {"a FIFO", [](const fs::path& p) { ::mkfifo(p.c_str(), 0666); },
         " is a FIFO (named pipe), not a regular file", true},
        {"a socket",
         [](const fs::path& p) {
             // Binding creates the socket's entry in the file system, and that entry stays after
             // the descriptor is closed, so the save meets a socket nobody listens on.
             const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             // Copying at most one character less than the array holds leaves the last byte of the
             // zeroed struct as the terminator.
             p.string().copy(address.sun_path, sizeof address.sun_path - 1);
             ::bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address);
             ::close(s);
         },
         " is a socket, not a regular file", true},
        {"a folder", [](const fs::path& p) { fs::create_directory(p); }, " is a folder, not a file",
         true},
        {"a write-protected file",
         [](const fs::path& p) {
             // This row has no exception for root, who may write to such a file regardless. The
             // refusal therefore has to rest on the permission bits, not on whether opening the
             // file for writing succeeds.
             writeFileBytes(p, "old");
             fs::permissions(p, fs::perms::owner_read | fs::perms::group_read |
                                    fs::perms::others_read);
         },
         " is write-protected", true},
        {"a link to a FIFO",
         [&](const fs::path& p) {
             ::mkfifo((m_dir / "fifo-behind").c_str(), 0666);
             fs::create_symlink(m_dir / "fifo-behind", p);
         },
         " is a FIFO (named pipe), not a regular file", true},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path target = m_dir / ("target-" + std::to_string(++n));
        row.make(target);
        // A dangling link counts as existing, because something at that name is about to be
        // replaced even though it leads nowhere.
        EXPECT_EQ(saveTargetExists(target), row.exists);
        const std::string refusal = saveRefusal(target);
        std::string error;
        const bool saved = replaceFileContent(target, "new content\r\n", error);
        if (row.refusal.empty()) {
            EXPECT_EQ(refusal, "");
            ASSERT_TRUE(saved) << error;
            // symlink_status does not follow links, so this also proves that the dangling link
            // itself gave way to a regular file.
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target)));
            EXPECT_EQ(readFileBytes(target), "new content\r\n");
        } else {
            EXPECT_EQ(refusal, target.string() + row.refusal);
            EXPECT_FALSE(saved);
            // The save has to give the same words as the question asked beforehand, so both ways
            // of finding out agree.
            EXPECT_EQ(error, refusal);
            // The type is tested first so that the read is skipped for the FIFO rows; opening a
            // FIFO for reading would block with no writer.
            EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(target)) &&
                         readFileBytes(target) == "new content\r\n");
        }
    }
    EXPECT_FALSE(fs::exists(m_dir / "nowhere.txt")) << "a dangling link is not followed";
    // Nothing but the targets (and the FIFO behind a link) is left: no temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()),
              static_cast<long>(rows.size()) + 1);
}

TEST_F(FileReplaceTest, DevicesAreRefusedAndStayDevices)
{
    // A null device anyone may look at, and (as root) a full-disk device of our own making.
    EXPECT_EQ(saveRefusal("/dev/null"), "/dev/null is a device, not a regular file");
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can make a device node to save onto";
    const fs::path device = m_dir / "full";
    // Writing to this device fails for lack of space, so a save that opened it would report
    // another error than the refusal expected below. Replacing it by a rename would show up as a
    // regular file in the last check.
    ASSERT_EQ(::mknod(device.c_str(), S_IFCHR | 0666, ::makedev(1, 7)), 0);
    std::string error;
    EXPECT_FALSE(replaceFileContent(device, "results", error));
    EXPECT_EQ(error, device.string() + " is a device, not a regular file");
    EXPECT_TRUE(S_ISCHR(statOf(device).st_mode));
}

// A save races a process that keeps swapping what stands at its target: a link to a file it may
// replace, a link to a write-protected file, a link to a FIFO, a FIFO itself. Whatever moment
// the swap lands on, the save replaces the allowed file or nothing: the protected file keeps its
// bytes and mode, and every FIFO and link is still there as it was made. The swapper exchanges
// names (it never destroys anything itself), and both sides are bounded in time.
TEST_F(FileReplaceTest, ASwapDuringSavesNeverLeadsThemToAFileTheyMustNotReplace)
{
    struct Row
    {
        const char* name;
        bool targetIsLink; // out.txt starts as a link to the allowed file, else as that file
    };
    const Row rows[] = {{"links swapped over a link", true},
                        {"a FIFO swapped for the file", false}};
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path base = m_dir / ("race-" + std::to_string(++n));
        const fs::path work = base / "work";
        const fs::path safe = base / "safe";
        const fs::path guard = base / "guard";
        for (const fs::path& folder : {work, safe, guard})
            fs::create_directories(folder);
        const fs::path allowed = row.targetIsLink ? safe / "allowed.txt" : work / "out.txt";
        writeFileBytes(allowed, "allowed");
        writeFileBytes(guard / "protected.txt", "protected");
        fs::permissions(guard / "protected.txt", fs::perms::owner_read | fs::perms::group_read);
        ASSERT_EQ(::mkfifo((guard / "fifo").c_str(), 0600), 0);
        ASSERT_EQ(::mkfifo((work / "spare-fifo").c_str(), 0600), 0);
        std::vector<std::string> spares{"spare-fifo"};
        if (row.targetIsLink) {
            fs::create_symlink(allowed, work / "out.txt");
            fs::create_symlink(guard / "protected.txt", work / "spare-protected");
            fs::create_symlink(guard / "fifo", work / "spare-guarded-fifo");
            spares.insert(spares.end(), {"spare-protected", "spare-guarded-fifo"});
        }
        const auto protectedBefore = statOf(guard / "protected.txt");
        const auto fifoBefore = statOf(guard / "fifo");
        const auto spareFifoBefore = statOf(work / "spare-fifo");

        std::atomic<bool> stop{false};
        std::atomic<long> swaps{0};
        std::thread swapper([&] {
            const std::string out = (work / "out.txt").string();
            for (std::size_t i = 0; !stop.load(); ++i) {
                const std::string spare = (work / spares[i % spares.size()]).string();
                // Out and back again, so that the target spends about half its time swapped.
                if (::renameat2(AT_FDCWD, out.c_str(), AT_FDCWD, spare.c_str(), RENAME_EXCHANGE) ==
                    0)
                    ++swaps;
                ::renameat2(AT_FDCWD, out.c_str(), AT_FDCWD, spare.c_str(), RENAME_EXCHANGE);
                // A pause now and then lets whole saves through between the swaps too.
                if (i % 8 == 7)
                    std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
        });
        // Saves for 800 ms (at most 5000), and on a busy machine on until one got through
        // between the swaps and the swaps ran, for up to 30 s.
        const auto start = std::chrono::steady_clock::now();
        const auto deadline = start + std::chrono::milliseconds(800);
        const auto lastChance = start + std::chrono::seconds(30);
        int saves = 0;
        int saved = 0;
        for (;;) {
            const auto now = std::chrono::steady_clock::now();
            const bool enough = now >= deadline || saves >= 5000;
            if (enough && ((saved > 0 && swaps.load() > 0) || now >= lastChance))
                break;
            std::string error;
            saved += replaceFileContent(work / "out.txt", "saved " + std::to_string(++saves), error)
                         ? 1
                         : 0;
        }
        stop = true;
        swapper.join();
        EXPECT_GT(swaps.load(), 0);
        EXPECT_GT(saved, 0) << "no save got through: the race was not run";

        const auto protectedAfter = statOf(guard / "protected.txt");
        EXPECT_EQ(readFileBytes(guard / "protected.txt"), "protected");
        EXPECT_EQ(protectedAfter.st_ino, protectedBefore.st_ino);
        EXPECT_EQ(protectedAfter.st_mode, protectedBefore.st_mode);
        EXPECT_TRUE(S_ISFIFO(statOf(guard / "fifo").st_mode));
        EXPECT_EQ(statOf(guard / "fifo").st_ino, fifoBefore.st_ino);
        // The FIFO and the links are all there under some name. Where links were swapped the
        // saves never wrote into the work folder: nothing else is there, no temporary file
        // either. Where the file itself was swapped, a save that found another file in its
        // place left that where the swaps took it; regular files only hold what was saved.
        int fifos = 0;
        int links = 0;
        int files = 0;
        for (const auto& entry : fs::directory_iterator(work)) {
            const struct stat st = statOf(entry.path());
            fifos += S_ISFIFO(st.st_mode) && st.st_ino == spareFifoBefore.st_ino ? 1 : 0;
            links += S_ISLNK(st.st_mode) ? 1 : 0;
            if (S_ISREG(st.st_mode)) {
                ++files;
                const std::string bytes = readFileBytes(entry.path());
                EXPECT_TRUE(bytes == "allowed" || bytes.rfind("saved ", 0) == 0) << bytes;
            }
        }
        EXPECT_EQ(fifos, 1);
        EXPECT_EQ(links, row.targetIsLink ? 3 : 0);
        EXPECT_EQ(files > 0, !row.targetIsLink);
        if (row.targetIsLink) {
            EXPECT_EQ(std::distance(fs::directory_iterator(work), fs::directory_iterator()),
                      static_cast<long>(spares.size()) + 1);
            EXPECT_EQ(std::distance(fs::directory_iterator(safe), fs::directory_iterator()), 1);
            EXPECT_TRUE(fs::is_regular_file(allowed));
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(guard), fs::directory_iterator()), 2);
    }
}

TEST_F(FileReplaceTest, AReplacedFileKeepsItsPermissionsAndALinkKeepsLeadingToIt)
{
    const fs::path file = m_dir / "data.txt";
    writeFileBytes(file, "old");
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const fs::path link = m_dir / "link.txt";
    fs::create_symlink(file, link);
    std::string error;
    ASSERT_TRUE(replaceFileContent(link, "new", error)) << error;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(readFileBytes(file), "new");
    // The mask removes the file type bits and keeps the permissions. Owner read and write plus
    // group read are 0400 + 0200 + 0040 = 0640.
    EXPECT_EQ(statOf(file).st_mode & 07777, 0640u);
}

TEST_F(FileReplaceTest, ALongNameThatIsLegalCanBeSaved)
{
    // Common file systems allow 255 bytes in a name, so 250 leaves no room for a temporary name
    // made by adding a longer suffix to the target's. The second save below covers the case where
    // the target already exists.
    const fs::path target = m_dir / std::string(250, 'r');
    std::string error;
    ASSERT_TRUE(replaceFileContent(target, "results", error)) << error;
    EXPECT_EQ(readFileBytes(target), "results");
    writeFileBytes(target, "a much longer old content");
    ASSERT_TRUE(replaceFileContent(target, "again", error)) << error;
    EXPECT_EQ(readFileBytes(target), "again");
}

TEST_F(FileReplaceTest, HardLinksAreWrittenInPlaceAndStayLinked)
{
    const fs::path file = m_dir / "a.txt";
    const fs::path other = m_dir / "b.txt";
    // The old content is longer on purpose: writing in place has to cut the file to the new
    // length, or the old tail would follow "short".
    writeFileBytes(file, "a long old content that is longer than the new one");
    fs::create_hard_link(file, other);
    const ino_t inode = statOf(file).st_ino;
    // Renaming a new file over a.txt would give it a new inode and leave b.txt with the old
    // content. The replacement therefore writes into the existing file, which the unchanged inode
    // and the link count of 2 confirm. The calls go in order: check ok, write, commit.
    FileReplacement replacement(file);
    ASSERT_TRUE(replacement.ok()) << replacement.error();
    EXPECT_TRUE(replacement.inPlace());
    ASSERT_TRUE(replacement.write("short"));
    ASSERT_TRUE(replacement.commit()) << replacement.error();
    EXPECT_EQ(readFileBytes(other), "short");
    EXPECT_EQ(statOf(file).st_ino, inode);
    EXPECT_EQ(statOf(file).st_nlink, 2u);
}

TEST_F(FileReplaceTest, AnAbandonedReplacementLeavesTheOldFileAndNoTemporaryFile)
{
    const fs::path file = m_dir / "kept.txt";
    writeFileBytes(file, "old");
    {
        // The inner block ends the object's life without a commit, and its destructor has to drop
        // the partial content.
        FileReplacement replacement(file);
        ASSERT_TRUE(replacement.write("half of the new"));
    }
    EXPECT_EQ(readFileBytes(file), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 1);
}

// A switched-over replacement is the new file under the name until commit() drops the old one;
// revert() (or the end of an uncommitted replacement) puts back what stood there: the old file,
// a link that led nowhere, or no file. No temporary name is left behind either way.
TEST_F(FileReplaceTest, ASwitchOverIsUndoneByRevertOrItsEndAndKeptByCommit)
{
    enum class Old
    {
        File,
        DanglingLink,
        Nothing,
    };
    enum class End
    {
        Commit,
        Revert,
        Destroy,
    };
    struct Row
    {
        const char* name;
        Old old;
        End end;
    };
    const Row rows[] = {
        {"a file, committed", Old::File, End::Commit},
        {"a file, reverted", Old::File, End::Revert},
        {"a file, left uncommitted", Old::File, End::Destroy},
        {"a dangling link, committed", Old::DanglingLink, End::Commit},
        {"a dangling link, reverted", Old::DanglingLink, End::Revert},
        {"no file, reverted", Old::Nothing, End::Revert},
        {"no file, left uncommitted", Old::Nothing, End::Destroy},
    };
    const fs::path file = m_dir / "pair.png";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove(file);
        if (row.old == Old::File)
            writeFileBytes(file, "old");
        if (row.old == Old::DanglingLink)
            fs::create_symlink("nowhere/at/all", file);
        const ino_t oldInode = row.old == Old::Nothing ? 0 : statOf(file).st_ino;
        {
            FileReplacement replacement(file);
            ASSERT_TRUE(replacement.write("new"));
            ASSERT_TRUE(replacement.switchOver()) << replacement.error();
            EXPECT_TRUE(replacement.reversible());
            EXPECT_EQ(readFileBytes(file), "new");
            if (row.end == End::Commit) {
                EXPECT_TRUE(replacement.commit());
            } else if (row.end == End::Revert) {
                EXPECT_TRUE(replacement.revert()) << replacement.error();
            }
        }
        if (row.end == End::Commit) {
            EXPECT_EQ(readFileBytes(file), "new");
        } else if (row.old == Old::Nothing) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(file)));
        } else {
            EXPECT_EQ(statOf(file).st_ino, oldInode);
            if (row.old == Old::File) {
                EXPECT_EQ(readFileBytes(file), "old");
            }
        }
        const auto names = std::distance(fs::directory_iterator(m_dir), fs::directory_iterator());
        EXPECT_EQ(names, row.end != End::Commit && row.old == Old::Nothing ? 0 : 1);
    }
}

// The second of two files fails as it takes its name (a folder came to stand there): the first,
// switched over already, gets its old content back.
TEST_F(FileReplaceTest, TwoFilesAreReplacedBothOrNeither)
{
    const fs::path first = m_dir / "q.png";
    const fs::path second = m_dir / "q@4x.png";
    writeFileBytes(first, "old small");
    writeFileBytes(second, "old large");
    {
        FileReplacement small(first);
        FileReplacement large(second);
        ASSERT_TRUE(small.write("new small") && large.write("new large"));
        ASSERT_TRUE(small.prepare() && large.prepare());
        fs::remove(second);
        fs::create_directory(second);
        ASSERT_TRUE(small.switchOver());
        EXPECT_FALSE(large.switchOver());
        EXPECT_EQ(large.error(), second.string() + " changed while it was being saved: it is "
                                                   "left as it was");
        EXPECT_TRUE(small.revert()) << small.error();
    }
    EXPECT_EQ(readFileBytes(first), "old small");
    EXPECT_TRUE(fs::is_directory(second));
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 2);
}

// Files replaced together: all take their new content, or, when one cannot take its name after
// another has (here a link that leads to the first file, which the first has just replaced),
// the one switched over is put back and the message says that all are left as they were.
TEST_F(FileReplaceTest, FilesReplacedTogetherAreAllNewOrAllOld)
{
    const fs::path results = m_dir / "e.csv";
    const fs::path phase = m_dir / "e-phase.csv";
    const fs::path link = m_dir / "link.csv";
    writeFileBytes(results, "old results");
    writeFileBytes(phase, "old phase");
    fs::create_symlink("e.csv", link);
    const auto names = [&] {
        std::vector<std::string> found;
        for (const fs::directory_entry& entry : fs::directory_iterator(m_dir))
            found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    };
    const std::vector<std::string> before = names();

    std::string error;
    EXPECT_FALSE(
        replaceFilesTogether({results, link}, {"new results", "new phase"}, "the export", error));
    EXPECT_EQ(error, link.string() + " changed while it was being saved: it is left as it was.\n" +
                         results.string() + " and " + link.string() + " are left as they were");
    EXPECT_EQ(readFileBytes(results), "old results");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(names(), before);

    EXPECT_TRUE(
        replaceFilesTogether({results, phase}, {"new results", "new phase"}, "the export", error))
        << error;
    EXPECT_EQ(readFileBytes(results), "new results");
    EXPECT_EQ(readFileBytes(phase), "new phase");
    EXPECT_EQ(names(), before);
}

// Another user's file in a folder anyone may write, saved by root: the owner stays.
TEST_F(FileReplaceTest, AnotherUsersFileKeepsItsOwner)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make a file of another user";
    const fs::path shared = m_dir / "shared";
    fs::create_directory(shared);
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    const fs::path file = shared / "theirs.txt";
    writeFileBytes(file, "their old content");
    ASSERT_EQ(::chown(file.c_str(), test::OtherUserId, test::OtherGroupId), 0);
    std::string error;
    ASSERT_TRUE(replaceFileContent(file, "new", error)) << error;
    EXPECT_EQ(readFileBytes(file), "new");
    // A new file made by root would belong to root, so the save has to keep or restore both owner
    // and group.
    EXPECT_EQ(statOf(file).st_uid, test::OtherUserId);
    EXPECT_EQ(statOf(file).st_gid, test::OtherGroupId);
}

// A user's writable file in a folder the user may not write: written in place.
TEST_F(FileReplaceTest, AWritableFileInAReadOnlyFolderIsWrittenInPlace)
{
    const fs::path folder = m_dir / "read-only";
    fs::create_directory(folder);
    const fs::path file = folder / "mine.txt";
    writeFileBytes(file, "old content");
    // Joins three checks into one result, in an order that matters: the existing file is saved, a
    // new file in the same folder is refused, and the error, set by that second call, names the
    // folder as the reason.
    const auto save = [&] {
        std::string error;
        return replaceFileContent(file, "new", error) && readFileBytes(file) == "new" &&
               !replaceFileContent(folder / "new.txt", "x", error) &&
               error.find("cannot create a file in the folder of") != std::string::npos;
    };
    // Folder permissions do not hold root back, so as root the save has to run as another user.
    // That user must own the file to write it, and gets the folder without write permission.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(folder.c_str(), test::OtherUserId, test::OtherGroupId), 0);
        ASSERT_EQ(::chown(file.c_str(), test::OtherUserId, test::OtherGroupId), 0);
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
        EXPECT_EQ(test::asOtherUser(save), true);
    } else {
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_TRUE(save());
    }
    EXPECT_EQ(readFileBytes(file), "new");
    // The original file is the one entry left: neither new.txt nor a temporary file was made.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST_F(FileReplaceTest, WorkFilesAreOwnRegularFilesNeverReachedThroughALink)
{
    const fs::path victim = m_dir / "victim.txt";
    writeFileBytes(victim, "precious");
    struct Row
    {
        const char* name;
        std::function<void(const fs::path&)> make;
        // Giving a file to another user needs root, so the row is skipped for anyone else.
        bool rootOnly;
    };
    const std::vector<Row> rows = {
        {"a link", [&](const fs::path& p) { fs::create_symlink(victim, p); }, false},
        {"a dangling link", [&](const fs::path& p) { fs::create_symlink(m_dir / "gone", p); },
         false},
        {"a folder", [](const fs::path& p) { fs::create_directory(p); }, false},
        {"a FIFO", [](const fs::path& p) { ::mkfifo(p.c_str(), 0666); }, false},
        {"another user's file",
         [](const fs::path& p) {
             writeFileBytes(p, "theirs");
             EXPECT_EQ(::chown(p.c_str(), test::OtherUserId, test::OtherGroupId), 0);
         },
         true},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.rootOnly && ::geteuid() != 0)
            continue;
        const fs::path name = m_dir / ("work-" + std::to_string(++n));
        row.make(name);
        const WorkFileOpening opening = openWorkFile(name);
        // Whatever already holds the name, the answer is Taken with no open file, and nothing is
        // written through it. The checks after the loop confirm this for both links: the victim
        // keeps its content, and the dangling link's target is not created.
        EXPECT_EQ(opening.outcome, WorkFileOpening::Outcome::Taken);
        EXPECT_FALSE(opening.file.isOpen());
    }
    EXPECT_EQ(readFileBytes(victim), "precious");
    EXPECT_FALSE(fs::exists(m_dir / "gone"));

    // A fresh name is made and locked; a second opening finds it taken.
    const fs::path fresh = m_dir / "fresh.tmp";
    // The result is kept in a variable because it owns the open file, and the lock has to be held
    // while the next two checks run. The second opening comes from this same process and still
    // finds the name taken.
    const WorkFileOpening first = openWorkFile(fresh);
    ASSERT_EQ(first.outcome, WorkFileOpening::Outcome::Opened);
    EXPECT_TRUE(lockedByRunningProgram(fresh));
    EXPECT_EQ(openWorkFile(fresh).outcome, WorkFileOpening::Outcome::Taken);
    // A missing folder is Failed and not Taken, since no other name in that folder would work
    // either.
    EXPECT_EQ(openWorkFile(m_dir / "no folder" / "x.tmp").outcome,
              WorkFileOpening::Outcome::Failed);
}

TEST_F(FileReplaceTest, RenameWithoutReplacingNeverReplaces)
{
    writeFileBytes(m_dir / "a", "a");
    writeFileBytes(m_dir / "b", "b");
    EXPECT_FALSE(renameWithoutReplacing(m_dir / "a", m_dir / "b"));
    // errno is read right after the failed call, before the file reads below can change it. EEXIST
    // tells an occupied name from other failures; a plain rename would have replaced b.
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(readFileBytes(m_dir / "b"), "b");
    EXPECT_TRUE(renameWithoutReplacing(m_dir / "a", m_dir / "c"));
    EXPECT_FALSE(fs::exists(m_dir / "a"));
    EXPECT_EQ(readFileBytes(m_dir / "c"), "a");
}

// The limit is inclusive: 4096 bytes are read whole, while 4097 give TooLarge with empty content
// rather than the first part. The FIFO would block an ordinary open for reading, as nobody writes
// to it, and /dev/zero would never reach an end, so both have to be recognized by type.
TEST_F(FileReplaceTest, SmallFileReadsNeverBlockAndNeverTakeMoreThanTheLimit)
{
    using Outcome = SmallFileRead::Outcome;
    writeFileBytes(m_dir / "small", "[orvane]\nx=1\n");
    writeFileBytes(m_dir / "large", std::string(4097, 'x'));
    writeFileBytes(m_dir / "exact", std::string(4096, 'x'));
    ::mkfifo((m_dir / "fifo").c_str(), 0666);
    struct Row
    {
        const char* name;
        fs::path path;
        Outcome outcome;
        std::size_t size;
    };
    const Row rows[] = {
        {"small file", m_dir / "small", Outcome::Read, 13},
        {"at the limit", m_dir / "exact", Outcome::Read, 4096},
        {"over the limit", m_dir / "large", Outcome::TooLarge, 0},
        {"missing", m_dir / "missing", Outcome::Missing, 0},
        {"FIFO, nobody writing", m_dir / "fifo", Outcome::NotRegular, 0},
        {"endless device", "/dev/zero", Outcome::NotRegular, 0},
        {"folder", m_dir, Outcome::NotRegular, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const SmallFileRead read = readSmallFile(row.path, 4096);
        EXPECT_EQ(read.outcome, row.outcome);
        EXPECT_EQ(read.content.size(), row.size);
    }
}

} // namespace
} // namespace orvane
