#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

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
// it is a regular file of this user with one link, reached without a link, and not locked by
// any program; its content is left as it is. What the result says about it (leftoverSize,
// leftoverWritten) is read under the lock, after the name was found to lead to the very file
// locked, so two programs starting together never both take one file.
WorkFileOpening openWorkFile(const std::filesystem::path& path);

// Whether path leads (by any name or link) to a regular file that a running program holds
// locked as its work file.
bool lockedByRunningProgram(const std::filesystem::path& path);

// Renames from to to unless to exists (then false with errno EEXIST): nothing is replaced.
// With file given, only while from still names that open file (else false with errno ESTALE).
bool renameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to,
                            const OpenFile* file = nullptr);

// Whether path leads (by this name or through links) to the open file itself.
bool leadsToFile(const std::filesystem::path& path, const OpenFile& file);

// Removes path only while it names the open file (same device and inode), so that a file
// renamed away and a new one under the old name stay; false when nothing was removed.
bool removeIfSameFile(const std::filesystem::path& path, const OpenFile& file);

// ---- Saves ----------------------------------------------------------------------------------

// Whether a save onto path replaces something there: an existing file, folder or device, or a
// link (a dangling one too), so that the user is asked first.
bool saveTargetExists(const std::filesystem::path& target);

// Why a save onto target is refused, or empty when it may go ahead:
//   "/dev/full is a device, not a regular file"; "/home/a/r.txt is write-protected"
// Only regular files are written (a link is followed to its file); a file that exists must be
// writable by this user and have a write permission at all (so mode 444 is refused for root
// too), and no running program may hold it locked (another program's results file, whatever
// the name or link by which it is reached).
std::string saveRefusal(const std::filesystem::path& target);

// A new content for target, written safely. The target is found once: its folder is opened and
// every check, write and rename works from that descriptor and the name in it, so that a link or
// file swapped in meanwhile is never what gets replaced. Where the folder is writable and target
// is missing or a regular file of this user with one link, the content goes to a temporary file
// with a short name beside it, which is synced and exchanged with target once complete; the file
// it displaced must be the one checked, else the exchange is undone and the save fails
// (permissions kept; a new file gets those of any file the user makes): target is its old self
// or the whole new content. Otherwise (a read-only folder, another owner, hard links) target is
// written in place, cut to the new length and synced, so that its owner and links stay; reserve()
// makes sure of the space first, so that a full disk refuses the save before the first byte. A
// link is followed to the file it names; a dangling link is replaced by the file. While the
// replacement lives the target is held with a shared lock, so no program takes it as its work
// file meanwhile.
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
    // Makes sure that size bytes of new content will fit, before the first write: written in
    // place, a file system without the space refuses the save while the old file is whole.
    bool reserve(std::uint64_t size);
    bool write(std::string_view bytes);
    // Everything of commit() but the final step (the rename, or the cut to length in place),
    // so that two files can be made ready before either is replaced.
    bool prepare();
    // Completes the replacement; false with error() when anything failed on the way. After
    // switchOver() it drops the old file kept aside.
    bool commit();
    // Puts the new content under target's name as commit() does, but keeps what stood there (the
    // old file, or nothing) so that revert() can put it back until commit() is called, and the
    // destructor does when neither was: several files are then replaced all or none. Where the
    // old file cannot be kept (written in place, or a file system that can neither exchange nor
    // link names) this is commit() itself and reversible() is false.
    bool switchOver();
    bool reversible() const { return m_reversible; }
    // Puts back what stood at target before switchOver(): the old file under its name, or no
    // file where there was none. False with error() when it could not, or when another file
    // took the name meanwhile (that one is left as it is).
    bool revert();
    // Why it failed: "cannot write /home/a/r.txt: No space left on device".
    const std::string& error() const { return m_error; }
    bool inPlace() const { return m_inPlace; }
    // Whether the old file no longer holds its old content although the replacement failed
    // (written in place, a failure after the first byte).
    bool damaged() const { return m_inPlace && m_touched && !m_done; }

private:
    bool fail(std::string what, int code);
    void abandon();
    bool replaceName(bool keepOld);
    void finish();

    std::filesystem::path m_target; // as given, for messages
    OpenFile m_folder;              // the folder of the file replaced (a link followed)
    std::string m_name;             // the file replaced, in m_folder
    std::string m_temporary;        // in m_folder; empty when written in place
    OpenFile m_file;
    OpenFile m_held;            // holds the shared lock on the file replaced (the rename path)
    std::uint64_t m_device = 0; // what stands at m_name now: the file checked
    std::uint64_t m_inode = 0;
    bool m_existing = false; // something (a file, a dangling link) stands at m_name
    std::uint64_t m_written = 0;
    int m_keepMode = -1; // the permissions to give the new file
    bool m_inPlace = false;
    bool m_touched = false; // a byte of the old file was changed
    bool m_prepared = false;
    bool m_switched = false;   // switchOver() put the new file in place; commit() is still due
    bool m_reversible = false; // revert() can undo what switchOver() did
    std::string m_aside;       // in m_folder: the old file kept by switchOver(), or empty
    bool m_done = false;
    std::string m_error;
};

// Replaces target's content with content through a FileReplacement (its space reserved first);
// false with error set, which says too when the old file was damaged.
bool replaceFileContent(const std::filesystem::path& target, std::string_view content,
                        std::string& error);

// Replaces each target with its content, all or none (a file and the companions read with it).
// Every file is written completely, to a temporary file beside its target with its space
// reserved first, before any takes its name; then they take their names with the old files kept
// aside until the last one has, and any failure removes what was made and puts the old files
// back. A file written in place comes last, when nothing but its own writes can fail. False with
// error, which names the file that failed and why, then says on lines of their own which files
// could not be put back or are damaged (they hold part of what), or else that the files are left
// as they were: "cannot write /a/q@4x.png: File too large.\n/a/q.png and /a/q@4x.png are left as
// they were".
bool replaceFilesTogether(const std::vector<std::filesystem::path>& targets,
                          const std::vector<std::string>& contents, std::string_view what,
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
