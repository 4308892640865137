#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/file_replace.h"

namespace orvane {

// The results file: every table line written since start-up or the last save, in the current
// directory, open from the main window's construction to its destruction and deleted then.
//
// Two programs started in the same directory must not share it. The file is locked while it is
// open; a program that finds "orvane.tmp" locked by another one takes "orvane-2.tmp", then
// "orvane-3.tmp" and so on. So does a program that finds the name used by something it must not
// write: a link, a folder, a FIFO, a device, or another user's file.
//
// A file left behind with results by a program that did not end (it was killed, or the machine
// went down) is not locked: it is moved aside to "orvane-recovered-YYYYMMDD-HHMMSS.txt" (the
// time it was last written; "-2", "-3" ... added when that name is taken, nothing is replaced),
// recoveredFile() names it, and the new session starts with an empty file.
//
// Failures never end the program: each operation reports what went wrong. Once a line could not
// be written the file is marked incomplete and keeps only the whole lines written before it, so
// that a save can keep those and say which lines it lacks.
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

    // Creates the results file in directory and locks it, moving a leftover aside first.
    // Returns false and sets error() when no file could be created there.
    bool open(const std::filesystem::path& directory);
    bool isOpen() const { return m_file.isOpen(); }

    // Appends text followed by carriage return and line feed. Lines are collected and written
    // in blocks (a run writes thousands of them); flush() writes what is collected. Returns
    // false on the first failure (error() then says why) and on every call after it.
    bool writeLine(std::string_view text);
    // Writes the lines collected so far to the file. Returns false when a line could not be
    // written, now or before.
    bool flush();

    // Copies the whole file, collected lines included, to target through a FileReplacement (a
    // temporary file renamed over target, or target written in place where renaming would
    // change its owner or links). A file that lost lines is copied as far as it is whole. The
    // results file itself is not changed. Returns false and sets error() on failure.
    bool copyTo(const std::filesystem::path& target);

    // Empties the file for the results that follow a save; also clears the incomplete mark.
    bool clear();

    // Closes and deletes the file now (the destructor does it otherwise).
    void closeAndRemove();
    // Writes what is collected and closes the file, leaving it in place, so that the next
    // program recovers it (the program is ending without a chance to save).
    void closeAndKeep();

    // Whether path leads to this very file, by any name (so a save onto it would destroy the
    // results).
    bool isSameFile(const std::filesystem::path& path) const;
    // Whether path is the results file of another running program (it holds the file's lock), so
    // that a save onto it would destroy that program's results and be deleted when it ends.
    static bool heldByAnotherProgram(const std::filesystem::path& path);

    // A line was lost since the last clear(): the file does not hold every result.
    bool incomplete() const { return m_incomplete; }
    // The whole lines the file holds on disk: with incomplete(), the lines before the first lost
    // one.
    std::uint64_t linesOnDisk() const { return m_diskLines; }
    // Whether the last copyTo() failed because another program had written into the file
    // (through a second name made for it): the results it held are lost. The file then started
    // afresh (its own name dropped, the other name keeping what was written there), so the
    // results that follow are kept and saved as ever.
    bool lostToAnotherProgram() const { return m_lostToAnotherProgram; }
    // Whether the last copyTo() failed after it had begun to write the target in place, so that
    // the target holds neither its old content nor the results.
    bool targetDamaged() const { return m_targetDamaged; }
    // The leftover file that open() moved aside, or empty.
    const std::filesystem::path& recoveredFile() const { return m_recovered; }
    const std::filesystem::path& path() const { return m_path; }
    // The reason of the last failure, for a message to the user.
    const std::string& error() const { return m_error; }
    // Bytes of the results, collected lines included.
    std::uint64_t size() const { return m_size; }

private:
    bool fail(std::string_view what, int code);
    // Moves the leftover content of the open file at m_path aside; false when it cannot be.
    bool moveLeftoverAside(std::int64_t written, const OpenFile& leftover);
    // Whether the file still has the size of what this program wrote; when not, notes it and
    // starts afresh in a new file (lostToAnotherProgram() at the next copyTo()).
    bool keepsItsOwnContent();

    // Collected lines are written once this many bytes wait.
    static constexpr std::size_t FlushSize = 64 * 1024;

    OpenFile m_file;
    std::string m_pending;
    std::uint64_t m_pendingLines = 0;
    std::filesystem::path m_path;
    std::filesystem::path m_recovered;
    std::string m_error;
    std::uint64_t m_size = 0;      // collected lines included
    std::uint64_t m_diskBytes = 0; // whole lines on disk
    std::uint64_t m_diskLines = 0;
    bool m_incomplete = false;
    bool m_changedElsewhere = false; // noted, not yet reported by copyTo()
    std::string m_changedNote;
    bool m_lostToAnotherProgram = false;
    bool m_targetDamaged = false;
};

} // namespace orvane
