#pragma once

#include <optional>
#include <ostream>
#include <string>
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

// What orvane-plot was asked to do when it is to start: open a window (with a plot file, or
// the last session's plot), or draw a plot file into out without a window.
struct PlotStart
{
    std::string file;       // the plot file; empty for none
    std::string exportPath; // --export OUT; empty for a window
    int width = 800;        // --size WIDTHxHEIGHT of a picture, in pixels
    int height = 600;
    double scale = 1.0; // --scale: pixels of a PNG per pixel of the size
};

// The --help text of orvane-plot.
std::string_view plotProgramHelp();

// Reads orvane-plot's command line as readDesktopCommandLine does, with its own options:
//   --export OUT, --size WIDTHxHEIGHT (16 to 20000 each), --scale FACTOR (0.1 to 16), FILE
// --export needs FILE; --size and --scale need --export. "--" ends the options.
std::optional<int> readPlotCommandLine(int argc, const char* const* argv, std::ostream& out,
                                       std::ostream& err, PlotStart& start);

} // namespace orvane
