#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace orvane {

// The one way the programs open, read and replace files. Every writer goes through it: the
// results file, saved results, graph pictures, PDF pages and the settings file.

// The system's words for an error code: ENOSPC -> "No space left on device".
std::string systemErrorText(int code);

// An open file, closed with the object. Interrupted calls are retried; a failure returns false
// (or -1) with errno set.
class OpenFile
{
public:
    OpenFile() = default;
    explicit OpenFile(int descriptor) : m_fd(descriptor) {}
    ~OpenFile();
    OpenFile(OpenFile&& other) noexcept : m_fd(other.release()) {}
    OpenFile& operator=(OpenFile&& other) noexcept;
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    int descriptor() const { return m_fd; }
    int release();
    void close();

    // Writes all of bytes at the write position, retrying short writes.
    bool writeAll(std::string_view bytes);
    // Reads up to size bytes from offset; the count read (0 at the end), or -1.
    long long readAt(char* data, std::size_t size, std::uint64_t offset) const;
    // Cuts the file to length and puts the write position there.
    bool truncate(std::uint64_t length);
    // The file's size now, or -1.
    long long size() const;
    // Puts what was written on the disk.
    bool sync();

private:
    int m_fd = -1;
};

// ---- Work files (the results file) ----------------------------------------------------------

// How opening a work file went.
struct WorkFileOpening
{
    enum class Outcome
    {
        Opened, // file is open and locked; leftoverSize bytes were in it already
        Taken,  // the name is in use: locked by a running program, another user's file, a link,
                // a folder, a FIFO, a device, or a file this user may not write
        Failed, // no file of that name exists and none could be made there; error says why
    };
    Outcome outcome = Outcome::Failed;
    OpenFile file;
    std::uint64_t leftoverSize = 0;
    std::int64_t leftoverWritten = 0; // when it was last written, seconds since 1970
    int error = 0;
};

// Opens path for reading and writing as this program's own work file and locks it (the lock
// lasts while the file is open). A missing file is created. An existing one is used only when
// it is a regular file of this user, reached without a link, and not locked by any program;
// its content is left as it is.
WorkFileOpening openWorkFile(const std::filesystem::path& path);

// Whether path is a regular file that a running program holds locked as its work file.
bool lockedByRunningProgram(const std::filesystem::path& path);

// Renames from to to unless to exists (then false with errno EEXIST): nothing is replaced.
bool renameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

// ---- Saves ----------------------------------------------------------------------------------

// Whether a save onto path replaces something there: an existing file, folder or device, or a
// link (a dangling one too), so that the user is asked first.
bool saveTargetExists(const std::filesystem::path& target);

// Why a save onto target is refused, or empty when it may go ahead:
//   "/dev/full is a device, not a regular file"; "/home/a/r.txt is write-protected"
// Only regular files are written (a link is followed to its file); a file that exists must be
// writable by this user and have a write permission at all (so mode 444 is refused for root
// too).
std::string saveRefusal(const std::filesystem::path& target);

// A new content for target, written safely. Where the folder is writable and target is missing
// or a regular file of this user with one link, the content goes to a temporary file with a
// short name beside it, which is synced and renamed over target once complete (permissions
// kept; a new file gets those of any file the user makes): target is its old self or the whole
// new content. Otherwise (a read-only folder, another owner, hard links) target is written in
// place, cut to the new length and synced, so that its owner and links stay; the old content
// changes only as the new one is written. A link is followed to the file it names; a dangling
// link is replaced by the file.
class FileReplacement
{
public:
    // Checks target (saveRefusal) and opens what is written to; ok() tells whether it worked.
    explicit FileReplacement(const std::filesystem::path& target);
    // An unfinished replacement is abandoned: its temporary file is removed.
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    bool ok() const { return m_error.empty(); }
    bool write(std::string_view bytes);
    // Completes the replacement; false with error() when anything failed on the way.
    bool commit();
    // Why it failed: "cannot write /home/a/r.txt: No space left on device".
    const std::string& error() const { return m_error; }
    bool inPlace() const { return m_inPlace; }

private:
    bool fail(std::string what, int code);
    void abandon();

    std::filesystem::path m_target;      // as given, for messages
    std::filesystem::path m_destination; // the file replaced (a link followed)
    std::filesystem::path m_temporary;   // empty when written in place
    OpenFile m_file;
    std::uint64_t m_written = 0;
    int m_keepMode = -1; // the permissions to give the new file
    bool m_inPlace = false;
    bool m_done = false;
    std::string m_error;
};

// Replaces target's content with content through a FileReplacement; false with error set.
bool replaceFileContent(const std::filesystem::path& target, std::string_view content,
                        std::string& error);

// ---- Reading ----------------------------------------------------------------------------------

// A small file read whole. Opening never blocks (a FIFO is not waited for), and only a regular
// file is read.
struct SmallFileRead
{
    enum class Outcome
    {
        Read,
        Missing,
        NotRegular, // a folder, FIFO, device or socket
        TooLarge,   // larger than the limit; nothing is read
        Failed,     // error says why
    };
    Outcome outcome = Outcome::Failed;
    std::string content;
    int error = 0;
};
SmallFileRead readSmallFile(const std::filesystem::path& path, std::size_t limit);

} // namespace orvane
