#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Places where file operations fail on purpose, for the fault-injection tests. Where the test
// runs as root, real small or read-only file systems are mounted (tmpfs); otherwise the same
// failures are made with a file-size limit or folder permissions.

#include "tests/support/file_bytes.h"
#include "tests/support/temporary_folder.h"

namespace orvane::test {

// A folder in which writing fails once about `bytes` bytes have been written: a tmpfs of that
// size when the process may mount one (the limit then holds for all files in it together),
// otherwise a limit of fileLimit bytes (bytes when 0) on the size of every file this process
// writes, in force between engage() and release() (a write past it fails with "File too
// large" instead of "No space left on device").
class LimitedSpace
{
public:
    LimitedSpace(const std::filesystem::path& parent, std::size_t bytes, std::size_t fileLimit = 0);
    ~LimitedSpace();
    LimitedSpace(const LimitedSpace&) = delete;
    LimitedSpace& operator=(const LimitedSpace&) = delete;

    const std::filesystem::path& folder() const { return m_folder; }
    bool mounted() const { return m_mounted; }
    // The reason a write fails there, as the system words it.
    std::string failureReason() const;
    void engage();
    void release();

private:
    std::filesystem::path m_folder;
    std::size_t m_fileLimit;
    bool m_mounted = false;
    bool m_engaged = false;
    std::uint64_t m_savedSoft = 0;
    void (*m_savedHandler)(int) = nullptr;
};

// A folder in which no file can be created, replaced or written: a read-only tmpfs when the
// process may mount one, else a folder without write permission holding a file without it
// (which root ignores). Null when neither works here.
class ReadOnlyFolder
{
public:
    static std::unique_ptr<ReadOnlyFolder>
    make(const std::filesystem::path& parent, std::string_view fileName, std::string_view content);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    const std::filesystem::path& folder() const { return m_folder; }

private:
    ReadOnlyFolder() = default;
    std::filesystem::path m_folder;
    bool m_mounted = false;
};

// The names of the entries of a folder, sorted, so that a left-over temporary file shows.
std::vector<std::string> entryNames(const std::filesystem::path& folder);

} // namespace orvane::test
