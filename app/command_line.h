#pragma once

#include <optional>
#include <ostream>
#include <string_view>

#include "run/build_variant.h"

namespace orvane {

// The version of every program of the project, from the project's build settings: "0.21".
std::string_view programVersion();

// The first line of every program's --version: "orvane8a (Orvane) 0.21".
void printVersion(std::ostream& out, std::string_view programName);

// The command name of a desktop program: "orvane8a" or "orvane7p".
std::string_view desktopProgramName(Build build);

// The --help text of the desktop program of build.
std::string_view desktopProgramHelp(Build build);

// Reads a desktop program's command line (argv[0] is the program's name) before Qt is
// started, so that no window and no display are needed for it.
//   --help, -h    the help text on out; returns 0 (1, with a line on err, when out fails)
//   --version     the version on out; returns 0 (the same)
//   Qt's own options (-platform NAME, -style=NAME, --reverse, ...): left for Qt
//   anything else, or a Qt option without its value: one line on err naming it; returns 2
// Returns nothing when the program is to start.
std::optional<int> readDesktopCommandLine(Build build, int argc, const char* const* argv,
                                          std::ostream& out, std::ostream& err);

} // namespace orvane
