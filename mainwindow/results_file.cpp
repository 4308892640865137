#include "results_file.h"

#include <cerrno>
#include <cstring>
#include <string>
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

namespace {

std::string errnoText(int code) { return std::error_code(code, std::generic_category()).message(); }

#ifdef _WIN32
int openLocked(const std::filesystem::path& path, bool& lockedByOther)
{
    // Denying other writers is the lock: a second program cannot open the file for writing.
    int fd = -1;
    errno_t e = _wsopen_s(&fd, path.c_str(), _O_RDWR | _O_CREAT | _O_BINARY, _SH_DENYWR,
                          _S_IREAD | _S_IWRITE);
    lockedByOther = (e == EACCES);
    if (e != 0) {
        errno = e;
        return -1;
    }
    return fd;
}
bool lockedElsewhere(const std::filesystem::path& path)
{
    // A program's results file denies other writers: opening it for writing fails.
    int fd = -1;
    if (_wsopen_s(&fd, path.c_str(), _O_WRONLY | _O_BINARY, _SH_DENYNO, _S_IREAD | _S_IWRITE) ==
        0) {
        _close(fd);
        return false;
    }
    return errno == EACCES;
}
bool truncateFile(int fd) { return _chsize_s(fd, 0) == 0 && _lseeki64(fd, 0, SEEK_SET) == 0; }
bool flushFile(int fd) { return _commit(fd) == 0; }
long long writeSome(int fd, const char* data, std::size_t n)
{
    return _write(fd, data, static_cast<unsigned>(n));
}
long long readAt(int fd, char* data, std::size_t n, std::uint64_t offset)
{
    if (_lseeki64(fd, static_cast<long long>(offset), SEEK_SET) < 0)
        return -1;
    return _read(fd, data, static_cast<unsigned>(n));
}
bool seekEnd(int fd) { return _lseeki64(fd, 0, SEEK_END) >= 0; }
void closeFile(int fd) { _close(fd); }
int createTemporary(std::filesystem::path& path)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path candidate = path;
        candidate += L"." + std::to_wstring(GetCurrentProcessId()) + L"-" +
                     std::to_wstring(attempt) + L".part";
        int fd = -1;
        if (_wsopen_s(&fd, candidate.c_str(), _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY, _SH_DENYRW,
                      _S_IREAD | _S_IWRITE) == 0) {
            path = candidate;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}
bool replaceFile(const std::filesystem::path& from, const std::filesystem::path& to)
{
    return MoveFileExW(from.c_str(), to.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}
#else
int openLocked(const std::filesystem::path& path, bool& lockedByOther)
{
    lockedByOther = false;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int code = errno;
        ::close(fd);
        lockedByOther = (code == EWOULDBLOCK);
        errno = code;
        return -1;
    }
    return fd;
}
bool lockedElsewhere(const std::filesystem::path& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    // A lock of its own open file conflicts with any program's lock, this one's included.
    bool locked = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return locked;
}
bool truncateFile(int fd) { return ::ftruncate(fd, 0) == 0 && ::lseek(fd, 0, SEEK_SET) == 0; }
bool flushFile(int fd) { return ::fsync(fd) == 0; }
long long writeSome(int fd, const char* data, std::size_t n) { return ::write(fd, data, n); }
long long readAt(int fd, char* data, std::size_t n, std::uint64_t offset)
{
    return ::pread(fd, data, n, static_cast<off_t>(offset));
}
bool seekEnd(int fd) { return ::lseek(fd, 0, SEEK_END) >= 0; }
void closeFile(int fd) { ::close(fd); }
int createTemporary(std::filesystem::path& path)
{
    std::string pattern = path.string() + ".XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    int fd = ::mkstemp(buffer.data());
    if (fd >= 0)
        path = std::filesystem::path(buffer.data());
    return fd;
}
bool replaceFile(const std::filesystem::path& from, const std::filesystem::path& to)
{
    return ::rename(from.c_str(), to.c_str()) == 0;
}
#endif

// Writes all of data, retrying short writes. Returns false with errno set on failure.
bool writeAll(int fd, const char* data, std::size_t n)
{
    while (n > 0) {
        long long done = writeSome(fd, data, n);
        if (done < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (done == 0) {
            errno = ENOSPC;
            return false;
        }
        data += done;
        n -= static_cast<std::size_t>(done);
    }
    return true;
}

} // namespace

ResultsFile::~ResultsFile() { closeAndRemove(); }

bool ResultsFile::fail(std::string_view what)
{
    m_error = std::string(what) + ": " + errnoText(errno);
    return false;
}

bool ResultsFile::open(const std::filesystem::path& directory)
{
    closeAndRemove();
    m_error.clear();
    // Enough names for any number of programs a user runs side by side; the bound only keeps
    // a directory full of locked files from looping for ever.
    for (int instance = 1; instance <= 1000; ++instance) {
        std::string name(BaseName);
        if (instance > 1) {
            name += '-';
            name += std::to_string(instance);
        }
        name += Extension;
        std::filesystem::path candidate = directory / name;
        bool lockedByOther = false;
        int fd = openLocked(candidate, lockedByOther);
        if (fd < 0) {
            if (lockedByOther)
                continue;
            m_path = candidate;
            return fail("cannot create " + candidate.string());
        }
        m_fd = fd;
        m_path = candidate;
        if (!truncateFile(m_fd)) {
            fail("cannot empty " + candidate.string());
            closeFile(m_fd);
            m_fd = -1;
            return false;
        }
        m_size = 0;
        m_incomplete = false;
        return true;
    }
    m_path = directory / (std::string(BaseName) + std::string(Extension));
    m_error = "cannot create " + m_path.string() + ": too many results files in use";
    return false;
}

bool ResultsFile::writeLine(std::string_view text)
{
    if (m_incomplete)
        return false;
    if (m_fd < 0) {
        m_incomplete = true;
        if (m_error.empty())
            m_error = "the results file is not open";
        return false;
    }
    m_pending.append(text);
    m_pending.append("\r\n");
    m_size += text.size() + 2;
    return m_pending.size() < FlushSize || flush();
}

bool ResultsFile::flush()
{
    if (m_pending.empty())
        return !m_incomplete;
    if (m_fd < 0 || m_incomplete) {
        m_pending.clear();
        return false;
    }
    const bool written = writeAll(m_fd, m_pending.data(), m_pending.size());
    m_pending.clear();
    if (!written) {
        m_incomplete = true;
        return fail("cannot write " + m_path.string());
    }
    return true;
}

bool ResultsFile::copyTo(const std::filesystem::path& target)
{
    if (m_fd < 0) {
        m_error = "the results file is not open";
        return false;
    }
    if (!flush())
        return false;
    std::error_code ec;
    // Replace the file a link points to, not the link.
    std::filesystem::path destination = target;
    if (std::filesystem::is_symlink(target, ec)) {
        auto resolved = std::filesystem::weakly_canonical(target, ec);
        if (!ec)
            destination = resolved;
    }
    std::filesystem::path temporary = destination;
    int out = createTemporary(temporary);
    if (out < 0)
        return fail("cannot create a file in the folder of " + target.string());

    bool ok = true;
    std::vector<char> buffer(1 << 16);
    std::uint64_t offset = 0;
    while (ok) {
        long long got = readAt(m_fd, buffer.data(), buffer.size(), offset);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            ok = fail("cannot read " + m_path.string());
            break;
        }
        if (got == 0)
            break;
        if (!writeAll(out, buffer.data(), static_cast<std::size_t>(got))) {
            ok = fail("cannot write " + target.string());
            break;
        }
        offset += static_cast<std::uint64_t>(got);
    }
    if (ok && !flushFile(out))
        ok = fail("cannot write " + target.string());
#ifndef _WIN32
    if (ok) {
        // Keep the permissions of a file that is replaced; a new file gets those of any file
        // the user creates (the temporary file was made private).
        struct stat old
        {};
        if (::stat(destination.c_str(), &old) == 0) {
            (void)::fchmod(out, old.st_mode & 07777);
        } else {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            (void)::fchmod(out, 0666 & ~mask);
        }
    }
#endif
    closeFile(out);
    if (ok && !replaceFile(temporary, destination))
        ok = fail("cannot replace " + target.string());
    if (!ok) {
        std::filesystem::remove(temporary, ec);
        return false;
    }
    seekEnd(m_fd);
    return true;
}

bool ResultsFile::clear()
{
    if (m_fd < 0) {
        m_error = "the results file is not open";
        return false;
    }
    m_pending.clear();
    if (!truncateFile(m_fd))
        return fail("cannot empty " + m_path.string());
    m_size = 0;
    m_incomplete = false;
    return true;
}

void ResultsFile::closeAndRemove()
{
    m_pending.clear();
    if (m_fd < 0)
        return;
    std::error_code ec;
    // Delete while the lock is held, so no other program can have taken the name meanwhile.
    std::filesystem::remove(m_path, ec);
    closeFile(m_fd);
    m_fd = -1;
}

bool ResultsFile::heldByAnotherProgram(const std::filesystem::path& path)
{
    // Only a file named as a results file can be one; other files are never looked at.
    const std::string name = path.filename().string();
    if (name.rfind(BaseName, 0) != 0 || name.size() < Extension.size() ||
        name.compare(name.size() - Extension.size(), Extension.size(), Extension) != 0)
        return false;
    return lockedElsewhere(path);
}

bool ResultsFile::isSameFile(const std::filesystem::path& path) const
{
    std::error_code ec;
    if (m_path.empty())
        return false;
    bool same = std::filesystem::equivalent(path, m_path, ec);
    return !ec && same;
}

} // namespace orvane
