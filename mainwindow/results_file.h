#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace orvane {

// The results file: every table line written since start-up or the last save, in the current
// directory, open from the main window's construction to its destruction and deleted then.
//
// Two programs started in the same directory must not share it. The file is locked while it is
// open; a program that finds "orvane.tmp" locked by another one takes "orvane-2.tmp", then
// "orvane-3.tmp" and so on. A file left behind by a program that ended without deleting it is
// not locked and is simply reused (emptied).
//
// Failures never end the program: each operation reports what went wrong, and once a line
// could not be written the file is marked incomplete, so that a save can say the results are
// not available instead of writing a partial file silently.
class ResultsFile
{
public:
    static constexpr std::string_view BaseName = "orvane";
    static constexpr std::string_view Extension = ".tmp";

    ResultsFile() = default;
    ResultsFile(const ResultsFile&) = delete;
    ResultsFile& operator=(const ResultsFile&) = delete;
    // Closes and deletes the file.
    ~ResultsFile();

    // Creates (or empties) the results file in directory and locks it. Returns false and sets
    // error() when no file could be created there.
    bool open(const std::filesystem::path& directory);
    bool isOpen() const { return m_fd >= 0; }

    // Appends text followed by carriage return and line feed. Lines are collected and written
    // in blocks (a run writes thousands of them); flush() writes what is collected. Returns
    // false on the first failure (error() then says why) and on every call after it.
    bool writeLine(std::string_view text);
    // Writes the lines collected so far to the file. Returns false when a line could not be
    // written, now or before.
    bool flush();

    // Copies the whole file, collected lines included, to target safely: the copy goes to a
    // temporary file in target's directory, is flushed to disk and then renamed over target, so
    // target is either its old self or the complete copy. The results file itself is not
    // changed. Returns false and sets error() on failure.
    bool copyTo(const std::filesystem::path& target);

    // Empties the file for the results that follow a save; also clears the incomplete mark.
    bool clear();

    // Closes and deletes the file now (the destructor does it otherwise).
    void closeAndRemove();

    // Whether path names this very file (so a save onto it would destroy the results).
    bool isSameFile(const std::filesystem::path& path) const;
    // Whether path is the results file of another running program (it holds the file's lock), so
    // that a save onto it would destroy that program's results and be deleted when it ends.
    static bool heldByAnotherProgram(const std::filesystem::path& path);

    // A line was lost since the last clear(): the file does not hold every result.
    bool incomplete() const { return m_incomplete; }
    const std::filesystem::path& path() const { return m_path; }
    // The reason of the last failure, for a message to the user.
    const std::string& error() const { return m_error; }
    // Bytes of the results, collected lines included.
    std::uint64_t size() const { return m_size; }

private:
    bool fail(std::string_view what);

    // Collected lines are written once this many bytes wait.
    static constexpr std::size_t FlushSize = 64 * 1024;

    int m_fd = -1;
    std::string m_pending;
    std::filesystem::path m_path;
    std::string m_error;
    std::uint64_t m_size = 0;
    bool m_incomplete = false;
};

} // namespace orvane
