#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orvane {

// Settings files: plain text made of section lines "[name]" and key lines "key=value" below
// them. Section and key names match without regard to case (ASCII letters), and blanks (spaces
// and tabs) around a name or a value are not part of it. Lines starting with ';' are comments.
// When a file holds a section or a key twice, the first one counts.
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

// The value of key in section of the file; empty when the file cannot be read or has no such
// section or key.
std::optional<std::string> readProfileString(const std::filesystem::path& file,
                                             std::string_view section, std::string_view key);

// Sets key in section of the file to value, creating the file (and its directory) when
// missing. The new content is written to a temporary file in the same directory, which
// replaces the file only once it is complete, so a failure never leaves a partly written file.
// Returns false, leaving the file as it was, when the path is empty, when the file exists but
// cannot be read, when the new content cannot be written in full, or when section, key or value
// would not stay on one line (a line break or NUL in any of them, "]" in the section, "=" in
// the key, an empty section or key).
bool writeProfileString(const std::filesystem::path& file, std::string_view section,
                        std::string_view key, std::string_view value);

} // namespace orvane
