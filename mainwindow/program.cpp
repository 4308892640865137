/*
 * Owns one program's life from construction to the end of its message loop. The state is built
 * before the window that refers to it, and start() creates the window before applying the start-up
 * defaults, which need its handle. A caught termination signal bypasses the normal ending.
 */
#include "program.h"

#include <system_error>

#include "input/startup_defaults.h"
#include "platform/process_start.h"

namespace orvane {

std::filesystem::path currentDirectory()
{
    std::error_code ec;
    std::filesystem::path directory = std::filesystem::current_path(ec);
    return ec ? std::filesystem::path(".") : directory;
}

Program::Program(Platform& platform, Build build) : Program(platform, build, currentDirectory()) {}

Program::Program(Platform& platform, Build build, const std::filesystem::path& resultsDirectory)
    : m_state(platform, build), m_window(m_state, resultsDirectory)
{}

void Program::start()
{
    m_window.create();
    if (WindowHandle* handle = m_window.handle())
        applyStartupDefaults(*handle, m_state.settingsFile, m_state.run, m_state.entries,
                             m_state.print);
}

int Program::run()
{
    // Before start(): its message boxes (a recovered results file) run loops of their own.
    m_state.platform.onTerminationSignal([this](int signal) { endBySignal(signal); });
    start();
    return m_state.platform.runMessageLoop();
}

void Program::endBySignal(int signal)
{
    // Has to come first, because the next call does not return and nothing after it could write
    // pending lines.
    m_window.keepResultsForRecovery();
    endAsBySignal(signal);
}

int runProgram(Platform& platform, Build build)
{
    Program program(platform, build);
    return program.run();
}

} // namespace orvane
