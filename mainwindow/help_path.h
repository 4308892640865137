#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace orvane {

// The help file's name. It is looked for in the directory of the program file, then in the
// installed place beside it, never in the current directory.
inline constexpr std::string_view HelpFileName = "orvane.hlp";

// The longest help path the rule makes: a directory part of up to 115 characters followed by
// the file name (the rule reserves 13 characters for it).
inline constexpr std::size_t MaxHelpPathLength = 128;

// The help file's full path for the program file programFile (a full path).
//
// The directory part is everything up to and including the last separator, where '/', '\'
// and ':' all count as separators (the same rule serves Linux, Windows and drive letters).
// When the directory part and 13 more characters fit into 128, the result is the directory
// part followed by "orvane.hlp"; otherwise it is the directory part followed by "?", a name
// no help file has, so that the help viewer reports the missing file itself.
//   "/opt/orvane/bin/orvane8a" -> "/opt/orvane/bin/orvane.hlp"
//   "D:\APPS\ORVANE.EXE"       -> "D:\APPS\orvane.hlp"
//   116 characters of directory and a name -> those 116 characters and "?"
// The whole program path is looked at, however long: a path is never cut first, so a long
// directory can never lead to a help file in one of its parents. A name without any
// separator has an empty directory part and gives "orvane.hlp".
std::string helpFilePathFor(std::string_view programFile);

// The help file's installed place relative to the program's directory: programs in bin/ and
// the help file in share/orvane/ under one prefix.
inline constexpr std::string_view InstalledHelpDirectory = "../share/orvane/";

// The help file the program uses: helpFilePathFor(programFile) when isFile says it is there;
// else the one in ../share/orvane/ beside the program's directory (the path made plain, so
// "/usr/bin/../share/orvane/orvane.hlp" is "/usr/share/orvane/orvane.hlp") when that is there;
// else helpFilePathFor(programFile) all the same, so that the help viewer names the first
// place looked at. A "?" path, and a program name without a directory, are kept as they are.
//   /usr/bin/orvane8a with /usr/share/orvane/orvane.hlp only -> "/usr/share/orvane/orvane.hlp"
//   build/app/orvane8a with build/app/orvane.hlp             -> "build/app/orvane.hlp"
std::string findHelpFile(std::string_view programFile,
                         const std::function<bool(const std::string&)>& isFile);

} // namespace orvane
