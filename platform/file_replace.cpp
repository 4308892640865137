/*
 * Saves files by swapping in finished new content, opens work files under a lock, and reads small
 * files up to a size limit. OpenFile owns a descriptor and does the reading and writing for the
 * rest. A save has a fixed order: the FileReplacement constructor inspects the target and opens a
 * temporary file beside it, write adds bytes, and commit flushes, closes and renames. On POSIX
 * systems an existing file that cannot be swapped this way is overwritten in place. Causes of
 * failure travel in errno, so it has to be read before another call changes it.
 */
#include "file_replace.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace orvane {

namespace fs = std::filesystem;

// The code is an errno value, not a Windows error number, which is why the Windows branches
// translate their failures to EEXIST or EACCES first.
std::string systemErrorText(int code)
{
    return std::error_code(code, std::generic_category()).message();
}

// ---- OpenFile -----------------------------------------------------------------------------------

OpenFile::~OpenFile() { close(); }

// Releasing the other object first leaves one owner, so the descriptor is not closed twice.
// Without the self test, assigning an object to itself would close its own file.
OpenFile& OpenFile::operator=(OpenFile&& other) noexcept
{
    if (this != &other) {
        close();
        m_fd = other.release();
    }
    return *this;
}

// The caller takes over closing the descriptor; -1 marks this object as empty, and close() then
// does nothing.
int OpenFile::release()
{
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

#ifdef _WIN32

void OpenFile::close()
{
    // Descriptor 0 is valid, so the test is >= 0. Resetting to -1 makes a second close harmless.
    if (m_fd >= 0)
        _close(m_fd);
    m_fd = -1;
}

namespace {
long long writeSome(int fd, std::string_view bytes)
{
    // _write takes an unsigned count and returns an int, so one call is capped at 1 GiB to keep
    // the result positive. writeAll loops over the rest.
    return _write(fd, bytes.data(),
                  static_cast<unsigned>(std::min<std::size_t>(bytes.size(), 1 << 30)));
}
} // namespace

long long OpenFile::readAt(char* data, std::size_t size, std::uint64_t offset) const
{
    // There is no pread here, so reading moves the file position that the next write would use.
    if (_lseeki64(m_fd, static_cast<long long>(offset), SEEK_SET) < 0)
        return -1;
    return _read(m_fd, data, static_cast<unsigned>(std::min<std::size_t>(size, 1 << 30)));
}

bool OpenFile::truncate(std::uint64_t length)
{
    // Seeking to the new end matters: after cutting 100 bytes to 40 with the position still at
    // 100, the next write would leave a gap of 60 zero bytes.
    return _chsize_s(m_fd, static_cast<long long>(length)) == 0 &&
           _lseeki64(m_fd, static_cast<long long>(length), SEEK_SET) >= 0;
}

long long OpenFile::size() const
{
    struct _stat64 st
    {};
    return _fstat64(m_fd, &st) == 0 ? st.st_size : -1;
}

bool OpenFile::sync() { return _commit(m_fd) == 0; }

#else

void OpenFile::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

namespace {
long long writeSome(int fd, std::string_view bytes)
{
    return ::write(fd, bytes.data(), bytes.size());
}
} // namespace

// pread leaves the file position alone, so reads do not disturb where the next write goes. A
// signal that interrupts the call only causes a retry; 0 means the end of the file, and -1 leaves
// the cause in errno.
long long OpenFile::readAt(char* data, std::size_t size, std::uint64_t offset) const
{
    for (;;) {
        const ssize_t got = ::pread(m_fd, data, size, static_cast<off_t>(offset));
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

bool OpenFile::truncate(std::uint64_t length)
{
    return ::ftruncate(m_fd, static_cast<off_t>(length)) == 0 &&
           ::lseek(m_fd, static_cast<off_t>(length), SEEK_SET) >= 0;
}

long long OpenFile::size() const
{
    struct stat st
    {};
    return ::fstat(m_fd, &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

bool OpenFile::sync() { return ::fsync(m_fd) == 0; }

#endif

// One system call may accept only part of the bytes: if 4 of 10 are taken, the next round offers
// the remaining 6. Empty input succeeds without a call. After a failure, the earlier parts may
// already be in the file.
bool OpenFile::writeAll(std::string_view bytes)
{
    while (!bytes.empty()) {
        const long long done = writeSome(m_fd, bytes);
        if (done < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // Zero bytes accepted without an error would repeat forever, so it is reported as a full
        // disk.
        if (done == 0) {
            errno = ENOSPC;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(done));
    }
    return true;
}

// ---- Work files -------------------------------------------------------------------------------

#ifdef _WIN32

WorkFileOpening openWorkFile(const fs::path& path)
{
    // Denying other writers is the lock: a second program cannot open the file for writing.
    WorkFileOpening result;
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    // This has to be known before the open below, which creates a missing file. The status is that
    // of the name itself, so a link is not regular and counts as taken.
    const bool existed = fs::exists(status);
    if (existed && !fs::is_regular_file(status)) {
        result.outcome = WorkFileOpening::Outcome::Taken;
        return result;
    }
    int fd = -1;
    // Without _O_EXCL or _O_TRUNC, an existing file opens with its content intact, so leftovers of
    // an earlier run can be measured below.
    const errno_t e = _wsopen_s(&fd, path.c_str(), _O_RDWR | _O_CREAT | _O_BINARY, _SH_DENYWR,
                                _S_IREAD | _S_IWRITE);
    if (e != 0) {
        // Taken tells the caller that this name is unusable, while Failed means that a new file
        // could not be created for some other reason.
        result.outcome = existed || e == EACCES ? WorkFileOpening::Outcome::Taken
                                                : WorkFileOpening::Outcome::Failed;
        result.error = e;
        return result;
    }
    result.file = OpenFile(fd);
    const long long size = result.file.size();
    // Describes what the file held before this run; a size that cannot be read counts as 0.
    result.leftoverSize = size > 0 ? static_cast<std::uint64_t>(size) : 0;
    struct _stat64 st
    {};
    if (_fstat64(fd, &st) == 0)
        result.leftoverWritten = st.st_mtime;
    result.outcome = WorkFileOpening::Outcome::Opened;
    return result;
}

bool lockedByRunningProgram(const fs::path& path)
{
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(path, ec)))
        return false;
    int fd = -1;
    // Asks for write access while denying nothing itself, so it collides with the _SH_DENYWR of
    // openWorkFile. Without _O_CREAT the probe cannot create the file.
    if (_wsopen_s(&fd, path.c_str(), _O_WRONLY | _O_BINARY, _SH_DENYNO, _S_IREAD | _S_IWRITE) ==
        0) {
        _close(fd);
        return false;
    }
    return errno == EACCES;
}

bool renameWithoutReplacing(const fs::path& from, const fs::path& to)
{
    // Without MOVEFILE_REPLACE_EXISTING an existing target makes the move fail.
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH) != 0)
        return true;
    // EEXIST lets the caller tell an occupied name from other failures, which are all reported as
    // EACCES.
    errno = GetLastError() == ERROR_ALREADY_EXISTS || GetLastError() == ERROR_FILE_EXISTS ? EEXIST
                                                                                          : EACCES;
    return false;
}

#else

namespace {

// Device and inode number together identify a file whatever its name; an inode number alone can
// repeat on another file system.
bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

// Looks at the name, opens it, then checks the opened file against the first look, because the
// name may come to mean another file between the two calls. The lock comes last and lasts as long
// as the descriptor, so the caller must keep result.file open while it uses the work file.
WorkFileOpening openWorkFile(const fs::path& path)
{
    WorkFileOpening result;
    using Outcome = WorkFileOpening::Outcome;
    struct stat before
    {};
    const bool existed = ::lstat(path.c_str(), &before) == 0;
    // Only ENOENT means that the name is free. After any other error nothing is known about it, so
    // it is treated as taken.
    if (!existed && errno != ENOENT) {
        result.outcome = Outcome::Taken;
        result.error = errno;
        return result;
    }
    // Only a regular file of this user is opened at all: opening a device or a FIFO can have
    // effects of its own, and a link may lead anywhere.
    if (existed && (!S_ISREG(before.st_mode) || before.st_uid != ::geteuid())) {
        result.outcome = Outcome::Taken;
        return result;
    }
    // O_EXCL makes the open fail with EEXIST if a file appeared after the lstat. When a file was
    // seen, O_CREAT is left out, so one deleted meanwhile is not silently made anew. O_NOFOLLOW
    // turns a link put there meanwhile into ELOOP.
    const int flags =
        O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | (existed ? 0 : O_CREAT | O_EXCL);
    const int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) {
        result.error = errno;
        // Made by someone else meanwhile, or in the way: another name will do. A file that
        // cannot be created where nothing stands means the folder refuses files.
        result.outcome =
            existed || errno == EEXIST || errno == ELOOP ? Outcome::Taken : Outcome::Failed;
        return result;
    }
    OpenFile file(fd);
    struct stat now
    {};
    // These facts come from the descriptor, so they hold for the file in hand whatever happens to
    // the name. On a mismatch the local OpenFile closes it on return.
    if (::fstat(fd, &now) != 0 || !S_ISREG(now.st_mode) || now.st_uid != ::geteuid() ||
        (existed && !sameFile(before, now))) {
        result.outcome = Outcome::Taken;
        return result;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        result.error = errno;
        // EWOULDBLOCK means another open file holds the lock; other errors mean that locking
        // itself did not work.
        result.outcome = errno == EWOULDBLOCK ? Outcome::Taken : Outcome::Failed;
        return result;
    }
    // O_NONBLOCK only kept the open from waiting; a regular file never blocks anyway.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    result.outcome = Outcome::Opened;
    result.leftoverSize = static_cast<std::uint64_t>(now.st_size);
    result.leftoverWritten = now.st_mtime;
    result.file = std::move(file);
    return result;
}

bool lockedByRunningProgram(const fs::path& path)
{
    struct stat st
    {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    // A file that is missing, not regular or cannot be opened counts as not locked. If the probe
    // gets its shared lock, the lock goes when this local object closes.
    OpenFile file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (!file.isOpen())
        return false;
    // A lock of its own open file conflicts with any program's lock, this one's included.
    return ::flock(file.descriptor(), LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
}

bool renameWithoutReplacing(const fs::path& from, const fs::path& to)
{
    // A second name, then the first one dropped: link() never replaces what exists.
    if (::link(from.c_str(), to.c_str()) != 0)
        return false;
    // Until this succeeds the file has both names. If the old one cannot be dropped, the new one
    // is taken back, so a failure leaves the file under its first name. Hard links need both paths
    // on the same file system.
    if (::unlink(from.c_str()) != 0) {
        // The second unlink may overwrite errno, so the cause of the first failure is kept and put
        // back.
        const int code = errno;
        ::unlink(to.c_str());
        errno = code;
        return false;
    }
    return true;
}

#endif

// ---- Saves --------------------------------------------------------------------------------------

bool saveTargetExists(const fs::path& target)
{
    std::error_code ec;
    // The link itself is looked at, so a dangling link counts as existing. A target that cannot be
    // examined gives false.
    return fs::exists(fs::symlink_status(target, ec));
}

namespace {

// What stands at a save target, a link followed to its file.
struct TargetFacts
{
    bool exists = false;
    fs::path destination; // the file to replace
    // A complete message when the target must not be written, empty otherwise; unlike error, it
    // needs no system text added.
    std::string refusal;
    int error = 0; // the target could not be looked at
#ifndef _WIN32
    // Describes the file to replace, not the link to it, and has meaning only when exists is true.
    struct stat st
    {};
#endif
};

// The message names the target as the user gave it, even if the refused object is reached through
// a link.
std::string kindRefusal(const fs::path& target, fs::file_type type)
{
    const std::string name = target.string();
    switch (type) {
    case fs::file_type::directory:
        return name + " is a folder, not a file";
    case fs::file_type::character:
    case fs::file_type::block:
        return name + " is a device, not a regular file";
    case fs::file_type::fifo:
        return name + " is a FIFO (named pipe), not a regular file";
    case fs::file_type::socket:
        return name + " is a socket, not a regular file";
    default:
        return name + " is not a regular file";
    }
}

#ifdef _WIN32

TargetFacts inspectTarget(const fs::path& target)
{
    TargetFacts facts;
    std::error_code ec;
    facts.destination = target;
    const fs::file_status status = fs::status(target, ec);
    facts.exists = fs::exists(status);
    if (!facts.exists)
        return facts;
    if (!fs::is_regular_file(status)) {
        facts.refusal = kindRefusal(target, status.type());
        return facts;
    }
    // The read-only attribute of Windows shows up here as missing write permission.
    if ((status.permissions() & fs::perms::owner_write) == fs::perms::none)
        facts.refusal = target.string() + " is write-protected";
    return facts;
}

#else

fs::file_type typeOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return fs::file_type::directory;
    if (S_ISCHR(mode))
        return fs::file_type::character;
    if (S_ISBLK(mode))
        return fs::file_type::block;
    if (S_ISFIFO(mode))
        return fs::file_type::fifo;
    if (S_ISSOCK(mode))
        return fs::file_type::socket;
    return S_ISREG(mode) ? fs::file_type::regular : fs::file_type::unknown;
}

// Three results are possible: error for a target that could not be examined, refusal for one that
// must not be written, or neither. In the last case exists tells a replacement from a new file.
TargetFacts inspectTarget(const fs::path& target)
{
    TargetFacts facts;
    facts.destination = target;
    struct stat link
    {};
    if (::lstat(target.c_str(), &link) != 0) {
        // ENOENT is the normal case of a new file and leaves error at 0.
        if (errno != ENOENT)
            facts.error = errno;
        return facts;
    }
    if (S_ISLNK(link.st_mode)) {
        if (::stat(target.c_str(), &facts.st) != 0) {
            // A dangling link is replaced by the file; any other trouble is reported.
            if (errno != ENOENT)
                facts.error = errno;
            return facts;
        }
        std::error_code ec;
        // The rename in commit must hit the file and not the link: with /a/link pointing to
        // /b/data, the destination becomes /b/data, and the temporary file is made in /b.
        const fs::path resolved = fs::canonical(target, ec);
        if (ec) {
            facts.error = ec.value();
            return facts;
        }
        facts.destination = resolved;
    } else {
        facts.st = link;
    }
    facts.exists = true;
    if (!S_ISREG(facts.st.st_mode)) {
        facts.refusal = kindRefusal(target, typeOf(facts.st.st_mode));
        return facts;
    }
    // No write permission at all counts for every user, root too.
    if (::faccessat(AT_FDCWD, facts.destination.c_str(), W_OK, AT_EACCESS) != 0 ||
        (facts.st.st_mode & 0222) == 0)
        facts.refusal = target.string() + " is write-protected";
    return facts;
}

int currentFileMode()
{
    // umask can be read only by setting it, so the old mask is put back at once. A mask of 022
    // gives 0666 & ~022 = 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<int>(0666 & ~mask);
}

#endif

} // namespace

// An empty result means no objection was found. This is only a look ahead; the FileReplacement
// constructor inspects the target again.
std::string saveRefusal(const fs::path& target)
{
    const TargetFacts facts = inspectTarget(target);
    if (facts.error != 0)
        return "cannot use " + target.string() + ": " + systemErrorText(facts.error);
    return facts.refusal;
}

bool FileReplacement::fail(std::string what, int code)
{
    // The first failure is kept, since later ones tend to follow from it. The result is always
    // false, so callers can return the call directly.
    if (m_error.empty())
        m_error = std::move(what) + ": " + systemErrorText(code);
    return false;
}

#ifdef _WIN32

FileReplacement::FileReplacement(const fs::path& target) : m_target(target)
{
    const TargetFacts facts = inspectTarget(target);
    if (!facts.refusal.empty()) {
        m_error = facts.refusal;
        return;
    }
    m_destination = facts.destination;
    // For process 4120 the names tried are .orvane-4120-0, .orvane-4120-1 and so on. _O_EXCL
    // passes over names already in use; any other error ends the search, since another name would
    // not help. The folder is the target's own, so the final move stays on one volume.
    for (int attempt = 0; attempt < 100 && !m_file.isOpen(); ++attempt) {
        fs::path candidate =
            m_destination.parent_path() / (L".orvane-" + std::to_wstring(GetCurrentProcessId()) +
                                           L"-" + std::to_wstring(attempt));
        int fd = -1;
        if (_wsopen_s(&fd, candidate.c_str(), _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY, _SH_DENYRW,
                      _S_IREAD | _S_IWRITE) == 0) {
            m_file = OpenFile(fd);
            m_temporary = candidate;
        } else if (errno != EEXIST) {
            break;
        }
    }
    if (!m_file.isOpen())
        fail("cannot create a file in the folder of " + target.string(), errno);
}

bool FileReplacement::commit()
{
    // A repeated commit after success returns true again without touching the file; after a
    // failure it returns false.
    if (m_done || !ok())
        return ok() && m_done;
    if (!m_file.sync())
        return fail("cannot write " + m_target.string(), errno);
    // The file was opened with sharing denied, so it must be closed before it can be moved.
    m_file.close();
    if (MoveFileExW(m_temporary.c_str(), m_destination.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0)
        return fail("cannot replace " + m_target.string(), EACCES);
    // Cleared only after the move: after a failure abandon() still needs the name to delete the
    // file.
    m_temporary.clear();
    m_done = true;
    return true;
}

#else

// Chooses between two ways of saving. A new file, or one that this user owns under a single name
// in a writable folder, gets a temporary file; other existing files are opened for writing in
// place. A failure is left in m_error, and write and commit then return false.
FileReplacement::FileReplacement(const fs::path& target) : m_target(target)
{
    const TargetFacts facts = inspectTarget(target);
    if (facts.error != 0) {
        fail("cannot use " + target.string(), facts.error);
        return;
    }
    if (!facts.refusal.empty()) {
        m_error = facts.refusal;
        return;
    }
    m_destination = facts.destination;
    // A bare name such as data.txt has an empty parent path, which stands for the current folder.
    fs::path folder = m_destination.parent_path();
    if (folder.empty())
        folder = ".";

    // Renaming over the file would give it this user as owner and break its other links.
    const int folderError =
        ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0 ? 0 : errno;
    bool replaceable = folderError == 0;
    if (facts.exists) {
        replaceable = replaceable && facts.st.st_nlink == 1 && facts.st.st_uid == ::geteuid();
        // mkostemp creates the file with mode 0600, so the wanted mode is remembered for commit: a
        // file with 0640 keeps 0640, a new one gets the usual default.
        m_keepMode = static_cast<int>(facts.st.st_mode & 07777);
    } else {
        m_keepMode = currentFileMode();
    }
    if (replaceable) {
        // A short name, so that a target whose name is as long as names may be still works.
        std::string pattern = (folder / ".orvane-XXXXXX").string();
        // mkostemp writes the chosen letters into pattern itself, which afterwards holds the real
        // name.
        const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd >= 0) {
            m_file = OpenFile(fd);
            m_temporary = pattern;
            // The file's group stays too; where it cannot, the file is written in place.
            if (facts.exists && facts.st.st_gid != ::getegid() &&
                ::fchown(fd, static_cast<uid_t>(-1), facts.st.st_gid) != 0) {
                // Closes and deletes the temporary file, so that the in-place way below starts
                // with neither a descriptor nor a name to remove.
                abandon();
                replaceable = false;
            }
        } else if (!facts.exists) {
            fail("cannot create a file in the folder of " + target.string(), errno);
            return;
        } else {
            replaceable = false;
        }
    }
    if (replaceable)
        return;
    // A new file has nothing to be written into, so a folder that refuses files ends the save
    // here, with the cause found above.
    if (!facts.exists) {
        fail("cannot create a file in the folder of " + target.string(), folderError);
        return;
    }
    // Opened without O_TRUNC, so the old content stays until write covers it, and commit cuts off
    // what remains.
    m_inPlace = true;
    const int fd = ::open(m_destination.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        fail("cannot write " + target.string(), errno);
        return;
    }
    m_file = OpenFile(fd);
    struct stat opened
    {};
    // The name may have been given to another file since inspectTarget looked, so device and inode
    // must still match before a byte is written.
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_dev != facts.st.st_dev ||
        opened.st_ino != facts.st.st_ino) {
        m_file.close();
        m_error = target.string() + " changed while it was being opened";
        return;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
}

bool FileReplacement::commit()
{
    if (m_done || !ok())
        return ok() && m_done;
    const std::string written = "cannot write " + m_target.string();
    if (m_inPlace) {
        // New text shorter than the old leaves a tail: 40 bytes written over 100 are cut to 40
        // here.
        if (!m_file.truncate(m_written))
            return fail(written, errno);
    } else if (m_keepMode >= 0 &&
               ::fchmod(m_file.descriptor(), static_cast<mode_t>(m_keepMode)) != 0) {
        return fail(written, errno);
    }
    // On the disk before it takes the old file's name, so a crash cannot leave an empty file.
    if (!m_file.sync())
        return fail(written, errno);
    // The descriptor is done with before the rename; m_done then makes later writes fail.
    m_file.close();
    if (!m_inPlace) {
        if (::rename(m_temporary.c_str(), m_destination.c_str()) != 0)
            return fail("cannot replace " + m_target.string(), errno);
        m_temporary.clear();
    }
    m_done = true;
    return true;
}

#endif

// After a successful commit nothing is left to do; otherwise the temporary file is deleted, and a
// target that was to be replaced by renaming keeps its old content.
FileReplacement::~FileReplacement() { abandon(); }

void FileReplacement::abandon()
{
    // Closing comes first because Windows does not delete a file that is open without delete
    // sharing.
    m_file.close();
    if (!m_temporary.empty()) {
        std::error_code ec;
        fs::remove(m_temporary, ec);
        m_temporary.clear();
    }
}

// May be called repeatedly, each call continuing after the last. Once something has failed or the
// save is committed, it returns false and writes nothing.
bool FileReplacement::write(std::string_view bytes)
{
    if (!ok() || m_done)
        return false;
    if (!m_file.writeAll(bytes))
        return fail("cannot write " + m_target.string(), errno);
    // Counts only calls that succeeded in full; the in-place commit uses the total as the file's
    // final length.
    m_written += bytes.size();
    return true;
}

// error is set only on failure. If write fails, commit is skipped and the destructor clears up.
bool replaceFileContent(const fs::path& target, std::string_view content, std::string& error)
{
    FileReplacement replacement(target);
    if (replacement.write(content) && replacement.commit())
        return true;
    error = replacement.error();
    return false;
}

// ---- Reading ------------------------------------------------------------------------------------

SmallFileRead readSmallFile(const fs::path& path, std::size_t limit)
{
    SmallFileRead result;
    using Outcome = SmallFileRead::Outcome;
#ifdef _WIN32
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (!fs::exists(status)) {
        result.outcome = Outcome::Missing;
        return result;
    }
    if (!fs::is_regular_file(status)) {
        result.outcome = Outcome::NotRegular;
        return result;
    }
    int fd = -1;
    if (_wsopen_s(&fd, path.c_str(), _O_RDONLY | _O_BINARY, _SH_DENYNO, 0) != 0) {
        result.error = errno;
        return result;
    }
    OpenFile file(fd);
#else
    // Links are followed here. O_NONBLOCK keeps a FIFO without a writer from stalling the open,
    // and O_NOCTTY keeps a terminal from becoming the controlling one; both are then turned away
    // as not regular.
    OpenFile file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!file.isOpen()) {
        result.error = errno;
        result.outcome = errno == ENOENT || errno == ENOTDIR ? Outcome::Missing : Outcome::Failed;
        return result;
    }
    struct stat st
    {};
    if (::fstat(file.descriptor(), &st) != 0) {
        result.error = errno;
        return result;
    }
    if (!S_ISREG(st.st_mode)) {
        result.outcome = Outcome::NotRegular;
        return result;
    }
#endif
    const long long size = file.size();
    if (size < 0) {
        result.error = errno;
        return result;
    }
    // Refuses a large file before reading any of it; a size equal to the limit is accepted.
    if (static_cast<std::uint64_t>(size) > limit) {
        result.outcome = Outcome::TooLarge;
        return result;
    }
    // Read to the end, never past the limit: the file may grow meanwhile.
    std::vector<char> buffer(std::min<std::size_t>(limit, 64 * 1024) + 1);
    std::uint64_t offset = 0;
    for (;;) {
        // The buffer's extra byte reveals growth. With a limit of 1000 it holds 1001 bytes, so a
        // file that has meanwhile grown to 5000 yields 1001 and is refused below, while exactly
        // 1000 passes.
        const long long got = file.readAt(buffer.data(), buffer.size(), offset);
        if (got < 0) {
            result.error = errno;
            // Content is handed out whole or not at all, so the parts already read are dropped.
            result.content.clear();
            return result;
        }
        if (got == 0)
            break;
        result.content.append(buffer.data(), static_cast<std::size_t>(got));
        offset += static_cast<std::uint64_t>(got);
        if (result.content.size() > limit) {
            result.content.clear();
            result.outcome = Outcome::TooLarge;
            return result;
        }
    }
    result.outcome = Outcome::Read;
    return result;
}

} // namespace orvane
