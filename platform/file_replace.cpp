// The parts of the file service that need no system calls of their own: the messages and the
// whole-content helpers. The system's side is in file_replace_posix.cpp.

#include "file_replace.h"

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
    return fs::exists(fs::symlink_status(target, ec));
}

bool FileReplacement::fail(std::string what, int code)
{
    if (m_error.empty())
        m_error = std::move(what) + ": " + systemErrorText(code);
    return false;
}

bool FileReplacement::write(std::string_view bytes)
{
    if (!ok() || m_done || m_prepared)
        return false;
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

} // namespace orvane
