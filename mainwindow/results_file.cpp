#include "results_file.h"

#include <cerrno>
#include <ctime>
#include <string>
#include <system_error>
#include <vector>

namespace orvane {

namespace fs = std::filesystem;

namespace {

// "orvane-recovered-20240131-235959" from the time the leftover was last written.
std::string recoveredStem(std::int64_t written)
{
    const auto when = static_cast<std::time_t>(written);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &when);
#else
    localtime_r(&when, &local);
#endif
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    return std::string(ResultsFile::BaseName) + "-recovered-" + stamp;
}

std::string resultsFileName(int instance)
{
    std::string name(ResultsFile::BaseName);
    if (instance > 1) {
        name += '-';
        name += std::to_string(instance);
    }
    name += ResultsFile::Extension;
    return name;
}

} // namespace

ResultsFile::~ResultsFile() { closeAndRemove(); }

bool ResultsFile::fail(std::string_view what, int code)
{
    m_error = std::string(what) + ": " + systemErrorText(code);
    return false;
}

bool ResultsFile::moveLeftoverAside(std::int64_t written, const OpenFile& leftover)
{
    const std::string stem = recoveredStem(written);
    for (int copy = 1; copy <= 1000; ++copy) {
        std::string name = stem;
        if (copy > 1) {
            name += '-';
            name += std::to_string(copy);
        }
        name += ".txt";
        const fs::path aside = m_path.parent_path() / name;
        // Still locked by this program while it moves, so no other program takes it meanwhile;
        // and moved only while the name still leads to the file locked.
        if (renameWithoutReplacing(m_path, aside, &leftover)) {
            m_recovered = aside;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

bool ResultsFile::open(const fs::path& directory)
{
    closeAndRemove();
    m_error.clear();
    m_recovered.clear();
    // Enough names for any number of programs a user runs side by side; the bound only keeps
    // a directory full of taken names from looping for ever.
    for (int instance = 1; instance <= 1000; ++instance) {
        const fs::path candidate = directory / resultsFileName(instance);
        WorkFileOpening opening = openWorkFile(candidate);
        if (opening.outcome == WorkFileOpening::Outcome::Failed) {
            m_path = candidate;
            return fail("cannot create " + candidate.string(), opening.error);
        }
        if (opening.outcome == WorkFileOpening::Outcome::Taken)
            continue;
        m_path = candidate;
        if (opening.leftoverSize > 0 && m_recovered.empty()) {
            // Results of a session that did not end: kept under a name of their own, and the
            // session starts in a fresh file. Where they cannot be moved they stay untouched.
            if (!moveLeftoverAside(opening.leftoverWritten, opening.file))
                continue;
            opening.file.close();
            --instance;
            continue;
        }
        if (opening.leftoverSize > 0)
            continue;
        m_file = std::move(opening.file);
        m_size = m_diskBytes = m_diskLines = m_pendingLines = 0;
        m_incomplete = false;
        return true;
    }
    m_path = directory / resultsFileName(1);
    m_error = "cannot create " + m_path.string() + ": too many results files in use";
    return false;
}

bool ResultsFile::writeLine(std::string_view text)
{
    // Once a line has been lost, later ones are refused too, so the file does not carry on after a
    // gap.
    if (m_incomplete)
        return false;
    if (!m_file.isOpen()) {
        m_incomplete = true;
        if (m_error.empty())
            m_error = "the results file is not open";
        return false;
    }
    m_pending.append(text);
    m_pending.append("\r\n");
    ++m_pendingLines;
    // Counts pending lines as well, so it runs ahead of m_diskBytes until the flush; "abc" adds 5
    // with its line end.
    m_size += text.size() + 2;
    // Below FlushSize the line only waits in memory, so a disk error may show up at a later line
    // or an explicit flush().
    return m_pending.size() < FlushSize || flush();
}

bool ResultsFile::keepsItsOwnContent()
{
    const long long onDisk = m_file.size();
    if (onDisk < 0 || static_cast<std::uint64_t>(onDisk) == m_diskBytes)
        return true;
    m_changedElsewhere = true;
    m_changedNote = m_path.string() + " was changed by another program: it held " +
                    std::to_string(onDisk) + " bytes, not the " + std::to_string(m_diskBytes) +
                    " bytes of the results";
    // What the other program wrote stays under its own name; this program's name goes, and the
    // lines that follow go to a new file, so that they are not written into that content.
    std::string pending = std::move(m_pending);
    const std::uint64_t pendingLines = m_pendingLines;
    const fs::path directory = m_path.has_parent_path() ? m_path.parent_path() : fs::path(".");
    removeIfSameFile(m_path, m_file);
    m_file.close();
    const fs::path recovered = m_recovered;
    open(directory);
    m_recovered = recovered;
    m_pending = std::move(pending);
    m_pendingLines = pendingLines;
    m_size = m_pending.size();
    return false;
}

bool ResultsFile::flush()
{
    if (m_pending.empty())
        return !m_incomplete;
    if (m_file.isOpen() && !m_incomplete)
        keepsItsOwnContent();
    if (!m_file.isOpen() || m_incomplete) {
        m_pending.clear();
        m_pendingLines = 0;
        return false;
    }
    if (m_file.writeAll(m_pending)) {
        m_diskBytes += m_pending.size();
        m_diskLines += m_pendingLines;
        m_pending.clear();
        m_pendingLines = 0;
        return true;
    }
    const int code = errno;
    m_incomplete = true;
    // Keep the whole lines that reached the disk and drop a line cut short.
    const long long onDisk = m_file.size();
    std::uint64_t kept = 0;
    if (onDisk > 0 && static_cast<std::uint64_t>(onDisk) > m_diskBytes) {
        const std::size_t landed =
            std::min<std::size_t>(m_pending.size(), static_cast<std::size_t>(onDisk) - m_diskBytes);
        const std::size_t lastEnd = m_pending.rfind("\r\n", landed >= 2 ? landed - 2 : 0);
        if (lastEnd != std::string::npos && lastEnd + 2 <= landed) {
            kept = lastEnd + 2;
            for (std::size_t at = m_pending.find("\r\n"); at < kept;
                 at = m_pending.find("\r\n", at + 2))
                ++m_diskLines;
        }
    }
    m_diskBytes += kept;
    m_file.truncate(m_diskBytes);
    m_pending.clear();
    m_pendingLines = 0;
    return fail("cannot write " + m_path.string(), code);
}

bool ResultsFile::copyTo(const fs::path& target)
{
    if (!m_file.isOpen()) {
        m_error = "the results file is not open";
        return false;
    }
    m_targetDamaged = false;
    m_lostToAnotherProgram = false;
    if (!m_incomplete && !flush())
        return false;
    // Another program may have written into the file (through a second name made since): what
    // it holds is not the results, which are lost; the save says so once, and the file has
    // started afresh for what follows.
    if (!m_incomplete)
        keepsItsOwnContent();
    if (m_changedElsewhere) {
        m_changedElsewhere = false;
        m_lostToAnotherProgram = true;
        m_error = m_changedNote;
        return false;
    }
    if (!m_file.isOpen())
        return false;
    FileReplacement replacement(target);
    if (!replacement.ok() || !replacement.reserve(m_diskBytes)) {
        m_error = replacement.error();
        return false;
    }
    const auto failed = [&] {
        m_error = replacement.error();
        m_targetDamaged = replacement.damaged();
        return false;
    };
    std::vector<char> buffer(1 << 16);
    for (std::uint64_t offset = 0; offset < m_diskBytes;) {
        const long long got = m_file.readAt(buffer.data(), buffer.size(), offset);
        if (got <= 0)
            return fail("cannot read " + m_path.string(), got < 0 ? errno : EIO);
        const std::size_t used = static_cast<std::size_t>(
            std::min<std::uint64_t>(static_cast<std::uint64_t>(got), m_diskBytes - offset));
        if (!replacement.write(std::string_view(buffer.data(), used)))
            return failed();
        offset += used;
    }
    if (!replacement.commit())
        return failed();
    return true;
}

bool ResultsFile::clear()
{
    if (!m_file.isOpen()) {
        m_error = "the results file is not open";
        return false;
    }
    m_pending.clear();
    m_pendingLines = 0;
    if (!m_file.truncate(0))
        return fail("cannot empty " + m_path.string(), errno);
    // The counters are reset only once the file has really been emptied; lowering m_incomplete
    // lets writeLine() accept lines again.
    m_size = m_diskBytes = m_diskLines = 0;
    m_incomplete = false;
    return true;
}

void ResultsFile::closeAndRemove()
{
    m_pending.clear();
    m_pendingLines = 0;
    if (!m_file.isOpen())
        return;
    // Delete while the lock is held, so no other program can have taken the name meanwhile, and
    // only while the name still leads to this file: renamed away, it is the user's now, and
    // another file under the name is another program's.
    removeIfSameFile(m_path, m_file);
    m_file.close();
}

void ResultsFile::closeAndKeep()
{
    if (!m_file.isOpen())
        return;
    // The result is ignored: if the write fails, the whole lines already on disk are still kept
    // for recovery.
    flush();
    m_file.sync();
    m_file.close();
}

bool ResultsFile::heldByAnotherProgram(const fs::path& path)
{
    // By its lock, not its name: a results file reached under another name or through a link
    // is held just the same.
    return lockedByRunningProgram(path);
}

bool ResultsFile::isSameFile(const fs::path& path) const
{
    // The open file itself, wherever its name has gone since it was made.
    return leadsToFile(path, m_file);
}

} // namespace orvane
