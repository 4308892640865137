// The parts of the file service that need no system calls of their own: the messages and the
// whole-content helpers. The system's side is in file_replace_posix.cpp.

#include "file_replace.h"

#include <algorithm>
#include <memory>
#include <numeric>
#include <system_error>

namespace orvane {

namespace fs = std::filesystem;

std::string systemErrorText(int code)
{
    return std::error_code(code, std::generic_category()).message();
}

bool saveTargetExists(const fs::path& target)
{
    std::error_code ec;
    // The link itself is looked at, not what it names, so a dangling link counts as existing;
    // passing ec keeps a failed lookup from throwing.
    return fs::exists(fs::symlink_status(target, ec));
}

bool FileReplacement::fail(std::string what, int code)
{
    // The first failure is the one kept, so an error that follows from it cannot hide the cause.
    if (m_error.empty())
        m_error = std::move(what) + ": " + systemErrorText(code);
    return false;
}

bool FileReplacement::write(std::string_view bytes)
{
    if (!ok() || m_done || m_prepared)
        return false;
    // Set before the bytes go out, since a write that fails halfway may already have changed an
    // in-place file, and damaged() depends on this flag.
    if (!bytes.empty())
        m_touched = true;
    if (!m_file.writeAll(bytes))
        return fail("cannot write " + m_target.string(), errno);
    m_written += bytes.size();
    return true;
}

bool replaceFileContent(const fs::path& target, std::string_view content, std::string& error)
{
    FileReplacement replacement(target);
    if (replacement.reserve(content.size()) && replacement.write(content) && replacement.commit())
        return true;
    error = replacement.error();
    if (replacement.damaged())
        error += " (" + target.string() + " was written in place and is damaged: it holds part " +
                 "of the new content)";
    return false;
}

// contents must hold an entry for each target, as both are read with the same index.
bool replaceFilesTogether(const std::vector<fs::path>& targets,
                          const std::vector<std::string>& contents, std::string_view what,
                          std::string& error)
{
    std::vector<std::unique_ptr<FileReplacement>> replacements;
    std::vector<std::size_t> switched;
    // Undoes the switched files in reverse order, then builds the message. The replacements are
    // cleared last because their errors and damaged() states are still read here.
    const auto failed = [&](std::size_t at) {
        error = replacements[at]->error();
        std::string notes;
        for (auto it = switched.rbegin(); it != switched.rend(); ++it)
            if (!replacements[*it]->revert())
                notes += ".\n" + replacements[*it]->error();
        for (std::size_t i = 0; i < replacements.size(); ++i)
            if (replacements[i]->damaged())
                notes += ".\n" + targets[i].string() +
                         " was written in place and is damaged: it holds part of " +
                         std::string(what);
        if (notes.empty() && targets.size() > 1) {
            notes = ".\n";
            for (std::size_t i = 0; i < targets.size(); ++i)
                notes += (i == 0                    ? ""
                          : i + 1 == targets.size() ? " and "
                                                    : ", ") +
                         targets[i].string();
            notes += " are left as they were";
        }
        error += notes;
        replacements.clear(); // the temporary files go
        return false;
    };
    for (std::size_t i = 0; i < targets.size(); ++i) {
        replacements.push_back(std::make_unique<FileReplacement>(targets[i]));
        if (!replacements.back()->reserve(contents[i].size()))
            return failed(i);
    }
    // In-place targets move to the end, otherwise keeping the given order: if only the first of
    // three is in place, order is 1, 2, 0. Their writes change the old file directly, so the
    // others are complete by then.
    std::vector<std::size_t> order(targets.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_partition(order.begin(), order.end(),
                          [&](std::size_t i) { return !replacements[i]->inPlace(); });
    for (const std::size_t i : order)
        if (!replacements[i]->write(contents[i]) || !replacements[i]->prepare())
            return failed(i);
    for (const std::size_t i : order) {
        if (!replacements[i]->switchOver())
            return failed(i);
        switched.push_back(i);
    }
    // commit() gives up the kept old files, after which revert() is no longer possible, so it
    // waits until the last switch.
    for (const std::size_t i : order)
        replacements[i]->commit();
    return true;
}

} // namespace orvane
