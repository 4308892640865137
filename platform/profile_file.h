#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orvane {

// Settings files: plain text made of section lines "[name]" and key lines "key=value" below
// them, each line ended by LF, CR LF or CR alone. Section and key names match without regard to
// case (ASCII letters), and blanks (spaces and tabs) around a name or a value are not part of it.
// Lines starting with ';' are comments. When a file holds a section or a key twice, the first one
// counts.
//
// Writing changes one line and keeps every other line of the file byte for byte, line endings
// included: an existing key's line is replaced by "key=value"; a new key goes after the last
// non-blank line of its section; a new section goes at the end of the file.
//
//   [orvane]                  readProfileString(f, "ORVANE", "XScale") -> "1.500E+00"
//   xscale= 1.500E+00 ;x      -- the value is "1.500E+00 ;x": only blanks are trimmed

// The value of key in section of the text content; empty when the section or key is missing.
std::optional<std::string> findProfileValue(std::string_view content, std::string_view section,
                                            std::string_view key);

// content with key in section set to value, as a write would leave the file.
std::string withProfileValue(std::string_view content, std::string_view section,
                             std::string_view key, std::string_view value);

// Settings files larger than this are not read: no settings file is that large, and reading a
// huge one whole would take the memory.
inline constexpr std::size_t MaxProfileFileSize = 1024 * 1024;

// A settings file read once, whole: only a regular file up to MaxProfileFileSize is read; a
// folder, FIFO or device is Unusable (and never waited for), as is a file that cannot be read.
struct ProfileFileContent
{
    enum class State
    {
        Missing,
        Read,
        TooLarge,
        Unusable,
    };
    State state = State::Missing;
    std::string content;
};
ProfileFileContent readProfileFile(const std::filesystem::path& file);

// The value of key in section of the file; empty when the file cannot be read or has no such
// section or key.
std::optional<std::string> readProfileString(const std::filesystem::path& file,
                                             std::string_view section, std::string_view key);

struct ProfileEntry
{
    std::string_view key;
    std::string_view value;
};

// Sets every key of entries in section of the file to its value, in order, in one replace of
// the file (so no reader sees some keys written and others not), creating the file (and its
// directory) when missing. The file is replaced through the platform's file service: a complete
// new file or none. Returns false, leaving the file as it was, when the path is empty, when the
// file exists but cannot be read whole (too large, not a regular file), when it may not be
// written (write-protected), when the new content cannot be written in full, or when a
// section, key or value would not stay on one line (a line break or NUL in any of them, "]" in
// the section, "=" in the key, an empty section or key).
bool writeProfileStrings(const std::filesystem::path& file, std::string_view section,
                         std::span<const ProfileEntry> entries);

// writeProfileStrings with the one entry key=value.
bool writeProfileString(const std::filesystem::path& file, std::string_view section,
                        std::string_view key, std::string_view value);

} // namespace orvane
