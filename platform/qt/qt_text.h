#pragma once

#include <string>
#include <string_view>

#include <QString>

namespace orvane {

// The program's texts are byte strings: UTF-8 when they are valid UTF-8, else Latin-1
// (a byte per character), so that no byte is ever lost or replaced.
QString toQString(std::string_view text);

// The UTF-8 bytes of text.
std::string fromQString(const QString& text);

// A file path in the file system's own encoding, and back.
QString pathToQString(std::string_view path);
std::string pathFromQString(const QString& path);

} // namespace orvane
