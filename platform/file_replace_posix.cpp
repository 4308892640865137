// The file service on a POSIX system. Every name is looked up once: the folder is opened, and
// what stands in it is examined, opened, exchanged or removed through that descriptor and the
// name in it (fstatat, openat with O_NOFOLLOW, renameat2), so that no check and no write can
// disagree about the file they mean while other processes rename things in the folder.

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <vector>

#include "file_replace.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane {

namespace fs = std::filesystem;

// ---- OpenFile -----------------------------------------------------------------------------------

OpenFile::~OpenFile() { close(); }

OpenFile& OpenFile::operator=(OpenFile&& other) noexcept
{
    if (this != &other) {
        close();
        m_fd = other.release();
    }
    return *this;
}

int OpenFile::release()
{
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

void OpenFile::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool OpenFile::writeAll(std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t done = ::write(m_fd, bytes.data(), bytes.size());
        if (done < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (done == 0) {
            errno = ENOSPC;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(done));
    }
    return true;
}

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

// ---- Names in open folders ----------------------------------------------------------------------

namespace {

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A folder opened only to look names up in it.
OpenFile openFolder(int base, const std::string& path)
{
    return OpenFile(::openat(base, path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

// A path split into the folder to open and the name in it:
//   "/a/b/c.txt" -> "/a/b", "c.txt"; "c.txt" -> ".", "c.txt"; "/a/b/" -> "/a/b/", "." (the folder)
struct SplitPath
{
    std::string folder;
    std::string name;
};

SplitPath splitPath(const std::string& path)
{
    const fs::path p(path);
    const fs::path name = p.filename();
    if (name.empty() || name == "." || name == "..")
        return {path, std::string(1, '.')};
    const fs::path folder = p.parent_path();
    return {folder.empty() ? std::string(1, '.') : folder.string(), name.string()};
}

// What a save target leads to, found once: the folder that holds the file (links followed) and
// the name in it.
struct Resolved
{
    OpenFile folder;
    std::string name;
    bool exists = false;       // something other than a link stands at name
    bool danglingLink = false; // name is the target's own link, which leads nowhere
    struct stat st
    {};                  // of what stands at name, not followed
    int error = 0;       // it could not be looked at
    int folderError = 0; // the target's folder is missing
};

Resolved resolve(const fs::path& target)
{
    Resolved r;
    SplitPath split = splitPath(target.string());
    r.name = std::move(split.name);
    r.folder = openFolder(AT_FDCWD, split.folder);
    if (!r.folder.isOpen()) {
        (errno == ENOENT ? r.folderError : r.error) = errno;
        return r;
    }
    if (::fstatat(r.folder.descriptor(), r.name.c_str(), &r.st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT)
            r.error = errno;
        return r;
    }
    if (!S_ISLNK(r.st.st_mode)) {
        r.exists = true;
        return r;
    }
    // Each link is read once and its folder opened once; the chain ends at the first name that
    // is not a link.
    OpenFile here;
    int base = r.folder.descriptor();
    std::string at = r.name;
    std::vector<char> text(PATH_MAX + 1);
    for (int hop = 0; hop < 40; ++hop) {
        const ssize_t length = ::readlinkat(base, at.c_str(), text.data(), text.size());
        if (length < 0 || static_cast<std::size_t>(length) >= text.size()) {
            r.error = length < 0 ? errno : ENAMETOOLONG;
            return r;
        }
        const std::string linked(text.data(), static_cast<std::size_t>(length));
        const SplitPath step = splitPath(linked);
        const std::string& nextName = step.name;
        OpenFile next =
            openFolder(!linked.empty() && linked.front() == '/' ? AT_FDCWD : base, step.folder);
        struct stat st
        {};
        if (!next.isOpen() ||
            ::fstatat(next.descriptor(), nextName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            // A link that leads nowhere is replaced by the file itself.
            if (errno == ENOENT)
                r.danglingLink = true;
            else
                r.error = errno;
            return r;
        }
        here = std::move(next);
        base = here.descriptor();
        at = nextName;
        if (!S_ISLNK(st.st_mode)) {
            r.folder = std::move(here);
            r.name = std::move(at);
            r.st = st;
            r.exists = true;
            return r;
        }
    }
    r.error = ELOOP;
    return r;
}

std::string kindRefusal(const fs::path& target, mode_t mode)
{
    const std::string name = target.string();
    if (S_ISDIR(mode))
        return name + " is a folder, not a file";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return name + " is a device, not a regular file";
    if (S_ISFIFO(mode))
        return name + " is a FIFO (named pipe), not a regular file";
    if (S_ISSOCK(mode))
        return name + " is a socket, not a regular file";
    return name + " is not a regular file";
}

std::string heldRefusal(const fs::path& target)
{
    return target.string() +
           " is held by a running program (an Orvane keeps its results there, under this name "
           "or another)";
}

// Why what r found may not be written, or empty.
std::string refusalOf(const fs::path& target, const Resolved& r)
{
    if (!r.exists)
        return {};
    if (!S_ISREG(r.st.st_mode))
        return kindRefusal(target, r.st.st_mode);
    // No write permission at all counts for every user, root too.
    if ((r.st.st_mode & 0222) == 0 || ::faccessat(r.folder.descriptor(), r.name.c_str(), W_OK,
                                                  AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0)
        return target.string() + " is write-protected";
    return {};
}

// Opens the regular file at name in folder without following a link or waiting, and only when
// it is the file expected describes; else closed, with errno ESTALE when another stands there.
OpenFile openChecked(int folder, const std::string& name, const struct stat& expected, int access)
{
    OpenFile file(
        ::openat(folder, name.c_str(), access | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    if (!file.isOpen())
        return file;
    struct stat now
    {};
    if (::fstat(file.descriptor(), &now) != 0 || !S_ISREG(now.st_mode) ||
        !sameFile(now, expected)) {
        file.close();
        errno = ESTALE;
        return file;
    }
    ::fcntl(file.descriptor(), F_SETFL, ::fcntl(file.descriptor(), F_GETFL) & ~O_NONBLOCK);
    return file;
}

// Opens the checked file for a look at its lock: for reading, or for writing where it may only
// be written.
OpenFile openForLock(const Resolved& r)
{
    OpenFile file = openChecked(r.folder.descriptor(), r.name, r.st, O_RDONLY);
    if (!file.isOpen() && errno == EACCES)
        file = openChecked(r.folder.descriptor(), r.name, r.st, O_WRONLY);
    return file;
}

// Whether another open file holds a work file's lock on the same file. Taken shared, the lock
// stays with file (a work file can then not be made of it) until file is closed.
bool heldByLock(const OpenFile& file)
{
    return ::flock(file.descriptor(), LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
}

bool exchangeUnsupported(int code)
{
    return code == EINVAL || code == ENOSYS || code == EOPNOTSUPP;
}

// A short name for a temporary file, so that a target whose name is as long as names may be
// still works: ".orvane-" and eight hexadecimal digits.
std::string temporaryName()
{
    static std::atomic<std::uint32_t> counter{0};
    const auto now =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    std::uint64_t mixed = (now ^ (static_cast<std::uint64_t>(::getpid()) << 20) ^
                           (static_cast<std::uint64_t>(counter++) << 40)) *
                          0x9E3779B97F4A7C15ULL;
    std::array<char, 9> digits{};
    std::snprintf(digits.data(), digits.size(), "%08x", static_cast<unsigned>(mixed >> 32));
    return ".orvane-" + std::string(digits.data());
}

} // namespace

// ---- Work files ---------------------------------------------------------------------------------

WorkFileOpening openWorkFile(const fs::path& path)
{
    WorkFileOpening result;
    using Outcome = WorkFileOpening::Outcome;
    const SplitPath split = splitPath(path.string());
    const std::string& name = split.name;
    const OpenFile folder = openFolder(AT_FDCWD, split.folder);
    if (!folder.isOpen()) {
        result.error = errno;
        return result;
    }
    const int dir = folder.descriptor();
    struct stat before
    {};
    const bool existed = ::fstatat(dir, name.c_str(), &before, AT_SYMLINK_NOFOLLOW) == 0;
    if (!existed && errno != ENOENT) {
        result.outcome = Outcome::Taken;
        result.error = errno;
        return result;
    }
    // Only a regular file of this user is opened at all: opening a device or a FIFO can have
    // effects of its own, a link may lead anywhere, and a file with a second name is somebody's.
    if (existed &&
        (!S_ISREG(before.st_mode) || before.st_uid != ::geteuid() || before.st_nlink != 1)) {
        result.outcome = Outcome::Taken;
        return result;
    }
    const int flags =
        O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | (existed ? 0 : O_CREAT | O_EXCL);
    const int fd = ::openat(dir, name.c_str(), flags, 0666);
    if (fd < 0) {
        result.error = errno;
        // Made by someone else meanwhile, or in the way: another name will do. A file that
        // cannot be created where nothing stands means the folder refuses files.
        result.outcome =
            existed || errno == EEXIST || errno == ELOOP ? Outcome::Taken : Outcome::Failed;
        return result;
    }
    OpenFile file(fd);
    struct stat opened
    {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_uid != ::geteuid() ||
        (existed && !sameFile(before, opened))) {
        result.outcome = Outcome::Taken;
        return result;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        result.error = errno;
        result.outcome = errno == EWOULDBLOCK ? Outcome::Taken : Outcome::Failed;
        return result;
    }
    // Under the lock: the name must still lead to this very file, its only name. A program that
    // opened it before another one moved it aside finds the name leading elsewhere now.
    struct stat named
    {};
    struct stat locked
    {};
    if (::fstatat(dir, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        ::fstat(fd, &locked) != 0 || !sameFile(named, locked) || locked.st_nlink != 1) {
        result.outcome = Outcome::Taken;
        return result;
    }
    // O_NONBLOCK only kept the open from waiting; a regular file never blocks anyway.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    result.outcome = Outcome::Opened;
    result.leftoverSize = static_cast<std::uint64_t>(locked.st_size);
    result.leftoverWritten = locked.st_mtime;
    result.file = std::move(file);
    return result;
}

bool lockedByRunningProgram(const fs::path& path)
{
    const Resolved r = resolve(path);
    if (r.error != 0 || !r.exists || !S_ISREG(r.st.st_mode))
        return false;
    const OpenFile file = openForLock(r);
    // A lock of its own open file conflicts with any program's lock, this one's included.
    return file.isOpen() && heldByLock(file);
}

bool renameWithoutReplacing(const fs::path& from, const fs::path& to, const OpenFile* file)
{
    if (file != nullptr) {
        struct stat named
        {};
        struct stat open
        {};
        if (::lstat(from.c_str(), &named) != 0 || ::fstat(file->descriptor(), &open) != 0 ||
            !sameFile(named, open)) {
            errno = ESTALE;
            return false;
        }
    }
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (!exchangeUnsupported(errno))
        return false;
    // A second name, then the first one dropped: link() never replaces what exists.
    if (::link(from.c_str(), to.c_str()) != 0)
        return false;
    if (::unlink(from.c_str()) != 0) {
        const int code = errno;
        ::unlink(to.c_str());
        errno = code;
        return false;
    }
    return true;
}

bool leadsToFile(const fs::path& path, const OpenFile& file)
{
    struct stat named
    {};
    struct stat open
    {};
    return file.isOpen() && ::stat(path.c_str(), &named) == 0 &&
           ::fstat(file.descriptor(), &open) == 0 && sameFile(named, open);
}

bool removeIfSameFile(const fs::path& path, const OpenFile& file)
{
    const SplitPath split = splitPath(path.string());
    const std::string& name = split.name;
    const OpenFile folder = openFolder(AT_FDCWD, split.folder);
    struct stat named
    {};
    struct stat open
    {};
    if (!folder.isOpen() || !file.isOpen() ||
        ::fstatat(folder.descriptor(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        ::fstat(file.descriptor(), &open) != 0 || !sameFile(named, open))
        return false;
    return ::unlinkat(folder.descriptor(), name.c_str(), 0) == 0;
}

// ---- Saves --------------------------------------------------------------------------------------

std::string saveRefusal(const fs::path& target)
{
    const Resolved r = resolve(target);
    if (r.error != 0)
        return "cannot use " + target.string() + ": " + systemErrorText(r.error);
    if (std::string refusal = refusalOf(target, r); !refusal.empty())
        return refusal;
    if (r.exists) {
        const OpenFile file = openForLock(r);
        if (file.isOpen() && heldByLock(file))
            return heldRefusal(target);
    }
    return {};
}

FileReplacement::FileReplacement(const fs::path& target) : m_target(target)
{
    Resolved r = resolve(target);
    if (r.error != 0) {
        fail("cannot use " + target.string(), r.error);
        return;
    }
    if (std::string refusal = refusalOf(target, r); !refusal.empty()) {
        m_error = std::move(refusal);
        return;
    }
    const std::string cannotCreate = "cannot create a file in the folder of " + target.string();
    if (r.folderError != 0) {
        fail(cannotCreate, r.folderError);
        return;
    }
    const bool existing = r.exists;
    if (existing) {
        m_held = openForLock(r);
        if (!m_held.isOpen()) {
            if (errno == ESTALE)
                m_error = target.string() + " changed while it was being opened";
            else
                fail("cannot use " + target.string(), errno);
            return;
        }
        if (heldByLock(m_held)) {
            m_error = heldRefusal(target);
            return;
        }
    }
    m_folder = std::move(r.folder);
    m_name = r.name;
    m_existing = r.exists || r.danglingLink;
    m_device = r.st.st_dev;
    m_inode = r.st.st_ino;
    const int dir = m_folder.descriptor();

    // Renaming over the file would give it this user as owner and break its other links.
    const int folderError = ::faccessat(dir, ".", W_OK | X_OK, AT_EACCESS) == 0 ? 0 : errno;
    bool replaceable = folderError == 0;
    if (existing) {
        replaceable = replaceable && r.st.st_nlink == 1 && r.st.st_uid == ::geteuid();
        m_keepMode = static_cast<int>(r.st.st_mode & 07777);
    }
    if (replaceable) {
        int fd = -1;
        int code = 0;
        for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
            std::string candidate = temporaryName();
            // Mode 0666: the kernel applies the umask, as for any file the user makes.
            fd = ::openat(dir, candidate.c_str(),
                          O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
            code = errno;
            if (fd >= 0)
                m_temporary = std::move(candidate);
            else if (code != EEXIST)
                break;
        }
        if (fd >= 0) {
            m_file = OpenFile(fd);
            // The file's group stays too; where it cannot, the file is written in place.
            if (existing && r.st.st_gid != ::getegid() &&
                ::fchown(fd, static_cast<uid_t>(-1), r.st.st_gid) != 0) {
                abandon();
                replaceable = false;
            }
        } else if (!existing) {
            fail(cannotCreate, code);
            return;
        } else {
            replaceable = false;
        }
    }
    if (replaceable)
        return;
    if (!existing) {
        fail(cannotCreate, folderError);
        return;
    }
    m_inPlace = true;
    m_file = openChecked(dir, m_name, r.st, O_WRONLY);
    if (!m_file.isOpen()) {
        if (errno == ESTALE)
            m_error = target.string() + " changed while it was being opened";
        else
            fail("cannot write " + target.string(), errno);
        return;
    }
    // The lock goes with the file written; a shared lock of this program's own is no conflict.
    if (heldByLock(m_file)) {
        m_file.close();
        m_error = heldRefusal(target);
        return;
    }
    m_held.close();
}

bool FileReplacement::reserve(std::uint64_t size)
{
    if (!ok() || m_prepared || m_done)
        return false;
    // A limit on the size of the files this process writes (ulimit -f) is no lack of space to
    // the file system, but the writes would fail past it all the same.
    struct rlimit limit
    {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        size > limit.rlim_cur)
        return fail("cannot write " + m_target.string(), EFBIG);
    if (size == 0 ||
        ::fallocate(m_file.descriptor(), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) == 0)
        return true;
    // A file system that cannot reserve space is written as it goes; damaged() then tells.
    if (exchangeUnsupported(errno))
        return true;
    return fail("cannot write " + m_target.string(), errno);
}

bool FileReplacement::prepare()
{
    if (m_prepared)
        return ok();
    if (!ok() || m_done)
        return false;
    const std::string written = "cannot write " + m_target.string();
    if (!m_inPlace) {
        if (m_keepMode >= 0 && ::fchmod(m_file.descriptor(), static_cast<mode_t>(m_keepMode)) != 0)
            return fail(written, errno);
        // On the disk before it takes the old file's name, so a crash cannot leave an empty file.
        if (!m_file.sync())
            return fail(written, errno);
    }
    m_prepared = true;
    return true;
}

bool FileReplacement::commit()
{
    if (m_done)
        return ok();
    if (m_switched) {
        // The old file kept aside goes now, only while it is still the one displaced.
        struct stat aside
        {};
        if (!m_aside.empty() &&
            ::fstatat(m_folder.descriptor(), m_aside.c_str(), &aside, AT_SYMLINK_NOFOLLOW) == 0 &&
            aside.st_dev == m_device && aside.st_ino == m_inode)
            ::unlinkat(m_folder.descriptor(), m_aside.c_str(), 0);
        finish();
        return true;
    }
    if (!prepare())
        return false;
    if (m_inPlace) {
        const std::string written = "cannot write " + m_target.string();
        if (m_file.size() != static_cast<long long>(m_written))
            m_touched = true;
        if (!m_file.truncate(m_written) || !m_file.sync())
            return fail(written, errno);
        finish();
        return true;
    }
    if (!replaceName(false))
        return false;
    finish();
    return true;
}

bool FileReplacement::switchOver()
{
    if (m_switched || m_done)
        return ok();
    if (!prepare())
        return false;
    if (m_inPlace)
        return commit();
    if (!replaceName(true))
        return false;
    m_temporary.clear();
    m_switched = true;
    return true;
}

bool FileReplacement::revert()
{
    if (!m_switched) {
        if (m_done && m_inPlace)
            m_error = m_target.string() + " was written in place: its old content is gone";
        else if (m_done)
            m_error = m_target.string() + " is replaced already";
        return false;
    }
    const int dir = m_folder.descriptor();
    const char* name = m_name.c_str();
    struct stat mine
    {};
    struct stat there
    {};
    const bool oursThere = ::fstat(m_file.descriptor(), &mine) == 0 &&
                           ::fstatat(dir, name, &there, AT_SYMLINK_NOFOLLOW) == 0 &&
                           sameFile(mine, there);
    bool back = false;
    if (!oursThere) {
        m_error = m_target.string() + " changed after it was saved: it is left as it is";
        if (!m_aside.empty())
            m_error += ", and its old content is kept beside it as " + m_aside;
    } else if (!m_reversible) {
        m_error = "the old " + m_target.string() + " cannot be put back on this file system";
    } else if (m_aside.empty()) {
        back = ::unlinkat(dir, name, 0) == 0;
        if (!back)
            fail("cannot remove " + m_target.string(), errno);
    } else {
        // The old file and the new one change places, and the new one goes; without exchanges
        // the old file's second name is renamed over the new one.
        if (::renameat2(dir, m_aside.c_str(), dir, name, RENAME_EXCHANGE) == 0) {
            struct stat aside
            {};
            if (::fstatat(dir, m_aside.c_str(), &aside, AT_SYMLINK_NOFOLLOW) == 0 &&
                sameFile(aside, mine))
                ::unlinkat(dir, m_aside.c_str(), 0);
            back = true;
        } else if (exchangeUnsupported(errno)) {
            back = ::renameat(dir, m_aside.c_str(), dir, name) == 0;
        }
        if (!back)
            fail("cannot put back the old " + m_target.string(), errno);
    }
    if (back)
        m_aside.clear();
    finish();
    return back;
}

void FileReplacement::finish()
{
    m_temporary.clear();
    m_file.close();
    m_held.close();
    m_switched = false;
    m_done = true;
}

bool FileReplacement::replaceName(bool keepOld)
{
    const int dir = m_folder.descriptor();
    const char* temporary = m_temporary.c_str();
    const char* name = m_name.c_str();
    const std::string cannotReplace = "cannot replace " + m_target.string();
    const std::string changed = m_target.string() + " changed while it was being saved";
    struct stat mine
    {};
    if (::fstat(m_file.descriptor(), &mine) != 0)
        return fail(cannotReplace, errno);
    if (m_existing) {
        // An exchange, then a look at what it displaced: only the file checked is dropped (or
        // kept aside under the temporary name).
        if (::renameat2(dir, temporary, dir, name, RENAME_EXCHANGE) == 0) {
            struct stat displaced
            {};
            if (::fstatat(dir, temporary, &displaced, AT_SYMLINK_NOFOLLOW) == 0 &&
                displaced.st_dev == m_device && displaced.st_ino == m_inode) {
                if (keepOld)
                    m_aside = m_temporary;
                else
                    ::unlinkat(dir, temporary, 0);
                m_reversible = keepOld;
                return true;
            }
            // Something else had taken the name: it gets it back, and the new file goes.
            struct stat there
            {};
            if (::fstatat(dir, name, &there, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(there, mine))
                ::renameat2(dir, temporary, dir, name, RENAME_EXCHANGE);
            m_error = changed + ": it is left as it was";
            return false;
        }
        if (errno != ENOENT) {
            if (!exchangeUnsupported(errno))
                return fail(cannotReplace, errno);
            // Without exchanges on this file system the look comes just before the rename; the
            // old file is kept by a second name where one is wanted and the system links.
            struct stat there
            {};
            if (::fstatat(dir, name, &there, AT_SYMLINK_NOFOLLOW) != 0 ||
                there.st_dev != m_device || there.st_ino != m_inode) {
                m_error = changed + ": it is left as it was";
                return false;
            }
            std::string aside;
            for (int attempt = 0; keepOld && aside.empty() && attempt < 100; ++attempt) {
                std::string candidate = temporaryName();
                if (::linkat(dir, name, dir, candidate.c_str(), 0) == 0)
                    aside = std::move(candidate);
                else if (errno != EEXIST)
                    break;
            }
            struct stat kept
            {};
            if (!aside.empty() && (::fstatat(dir, aside.c_str(), &kept, AT_SYMLINK_NOFOLLOW) != 0 ||
                                   kept.st_dev != m_device || kept.st_ino != m_inode)) {
                ::unlinkat(dir, aside.c_str(), 0);
                m_error = changed + ": it is left as it was";
                return false;
            }
            if (::renameat(dir, temporary, dir, name) != 0) {
                const int code = errno;
                if (!aside.empty())
                    ::unlinkat(dir, aside.c_str(), 0);
                return fail(cannotReplace, code);
            }
            m_reversible = !aside.empty();
            m_aside = std::move(aside);
            return true;
        }
        // Gone meanwhile: the new file takes the free name, as for a new file.
    }
    m_reversible = keepOld;
    if (::renameat2(dir, temporary, dir, name, RENAME_NOREPLACE) == 0)
        return true;
    m_reversible = false;
    if (errno == EEXIST) {
        m_error = changed + ": another file took its name, which is left as it is";
        return false;
    }
    if (!exchangeUnsupported(errno))
        return fail(cannotReplace, errno);
    if (::linkat(dir, temporary, dir, name, 0) != 0) {
        if (errno == EEXIST) {
            m_error = changed + ": another file took its name, which is left as it is";
            return false;
        }
        return fail(cannotReplace, errno);
    }
    ::unlinkat(dir, temporary, 0);
    m_reversible = keepOld;
    return true;
}

FileReplacement::~FileReplacement()
{
    if (m_switched)
        revert();
    abandon();
}

void FileReplacement::abandon()
{
    if (!m_temporary.empty() && m_file.isOpen()) {
        // Only the temporary file itself: whatever else came to stand under its name stays.
        struct stat mine
        {};
        struct stat named
        {};
        if (::fstat(m_file.descriptor(), &mine) == 0 &&
            ::fstatat(m_folder.descriptor(), m_temporary.c_str(), &named, AT_SYMLINK_NOFOLLOW) ==
                0 &&
            sameFile(mine, named))
            ::unlinkat(m_folder.descriptor(), m_temporary.c_str(), 0);
    }
    m_temporary.clear();
    m_file.close();
    m_held.close();
}

// ---- Reading ------------------------------------------------------------------------------------

SmallFileRead readSmallFile(const fs::path& path, std::size_t limit)
{
    SmallFileRead result;
    using Outcome = SmallFileRead::Outcome;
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
    const long long size = file.size();
    if (size < 0) {
        result.error = errno;
        return result;
    }
    if (static_cast<std::uint64_t>(size) > limit) {
        result.outcome = Outcome::TooLarge;
        return result;
    }
    // Read to the end, never past the limit: the file may grow meanwhile.
    std::vector<char> buffer(std::min<std::size_t>(limit, 64 * 1024) + 1);
    std::uint64_t offset = 0;
    for (;;) {
        const long long got = file.readAt(buffer.data(), buffer.size(), offset);
        if (got < 0) {
            result.error = errno;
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
