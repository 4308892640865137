#include "failing_places.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane::test {

namespace {

// False means either not root or a mount the system refused, as can happen to root in a container;
// callers fall back in both cases.
bool mountTmpfs(const std::filesystem::path& folder, std::size_t bytes, bool readOnly)
{
    if (::geteuid() != 0)
        return false;
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    return ::mount("tmpfs", folder.c_str(), "tmpfs", readOnly ? MS_RDONLY : 0, options.c_str()) ==
           0;
}

// MNT_DETACH takes the mount out of the tree at once, even if a file in it is still open.
void unmount(const std::filesystem::path& folder) { ::umount2(folder.c_str(), MNT_DETACH); }

} // namespace

LimitedSpace::LimitedSpace(const std::filesystem::path& parent, std::size_t bytes,
                           std::size_t fileLimit)
    : m_folder(makeUniqueFolder(parent, "space")), m_fileLimit(fileLimit == 0 ? bytes : fileLimit)
{
    m_mounted = mountTmpfs(m_folder, bytes, false);
}

LimitedSpace::~LimitedSpace()
{
    // Restores the process limits even when a test leaves early between engage() and release().
    release();
    if (m_mounted)
        unmount(m_folder);
}

std::string LimitedSpace::failureReason() const
{
    return std::strerror(m_mounted ? ENOSPC : EFBIG);
}

void LimitedSpace::engage()
{
    // A second engage() would save the lowered limit and the ignored signal as the originals, and
    // release() could not bring back the real ones.
    if (m_mounted || m_engaged)
        return;
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    m_savedSoft = limit.rlim_cur;
    // Only the soft limit is lowered. An unprivileged process may raise it again up to the hard
    // limit, which release() depends on.
    limit.rlim_cur = m_fileLimit;
    // Past the limit a write fails with EFBIG once SIGXFSZ, which would end the process, is
    // ignored.
    m_savedHandler = std::signal(SIGXFSZ, SIG_IGN);
    ::setrlimit(RLIMIT_FSIZE, &limit);
    m_engaged = true;
}

void LimitedSpace::release()
{
    if (!m_engaged)
        return;
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = m_savedSoft;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // Comes after the limit is raised, so that no write meets the low limit with the signal active
    // again.
    std::signal(SIGXFSZ, m_savedHandler);
    m_engaged = false;
}

std::unique_ptr<ReadOnlyFolder> ReadOnlyFolder::make(const std::filesystem::path& parent,
                                                     std::string_view fileName,
                                                     std::string_view content)
{
    std::unique_ptr<ReadOnlyFolder> folder(new ReadOnlyFolder);
    folder->m_folder = makeUniqueFolder(parent, "read-only");
    if (mountTmpfs(folder->m_folder, 1 << 20, false)) {
        // Filled while writable, then made read-only in place.
        if (!fileName.empty())
            writeFileBytes(folder->m_folder / fileName, content);
        folder->m_mounted = ::mount("tmpfs", folder->m_folder.c_str(), "tmpfs",
                                    MS_REMOUNT | MS_RDONLY, nullptr) == 0;
        if (!folder->m_mounted) {
            unmount(folder->m_folder);
            return nullptr;
        }
        return folder;
    }
    // As on a read-only file system, the file in it cannot be written either: a writable file
    // in a folder that cannot be written to is written in place, which is another case.
    if (!fileName.empty()) {
        writeFileBytes(folder->m_folder / fileName, content);
        ::chmod((folder->m_folder / fileName).c_str(), 0444);
    }
    ::chmod(folder->m_folder.c_str(), 0555);
    // Root ignores permissions: then there is no read-only folder to be had.
    const std::filesystem::path probe = folder->m_folder / "probe";
    if (std::FILE* file = std::fopen(probe.c_str(), "w")) {
        std::fclose(file);
        std::filesystem::remove(probe);
        return nullptr;
    }
    return folder;
}

ReadOnlyFolder::~ReadOnlyFolder()
{
    // The owner needs write permission again before the folder's entries can be removed.
    if (m_mounted)
        unmount(m_folder);
    else
        ::chmod(m_folder.c_str(), 0755);
}

std::vector<std::string> entryNames(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // directory_iterator gives no fixed order; sorting lets tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace orvane::test
