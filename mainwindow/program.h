#pragma once

#include <filesystem>

#include "mainwindow/main_window.h"
#include "mainwindow/program_state.h"
#include "platform/platform.h"
#include "run/build_variant.h"

namespace orvane {

// One program on a platform: its state and its main window, started in the program's order.
class Program
{
public:
    // The state at its start-up values and the main window object, whose results file is made
    // in resultsDirectory (the current directory by default).
    Program(Platform& platform, Build build);
    Program(Platform& platform, Build build, const std::filesystem::path& resultsDirectory);

    // Creates and shows the main window, then gives the data entry its start-up values and
    // reads the settings file (which may set the angle count and so the angle grid).
    void start();
    // start(), then the message loop until the main window has been destroyed. A caught
    // termination signal ends the program from the loop with endBySignal().
    int run();
    // Ends the process as signal would, leaving the results file written and in place, so that
    // the next start recovers it.
    [[noreturn]] void endBySignal(int signal);

    ProgramState& state() { return m_state; }
    MainWindow& window() { return m_window; }

private:
    ProgramState m_state;
    MainWindow m_window;
};

// The current directory, or "." when it cannot be told.
std::filesystem::path currentDirectory();

// The whole program on platform: what main() does.
int runProgram(Platform& platform, Build build);

} // namespace orvane
