/*
 * Points the process-wide current directory and XDG_CONFIG_HOME at a temporary folder and puts
 * both back on destruction, so nested objects must end in reverse order.
 */
#include "tests/support/program_place.h"

#include <cstdlib>
#include <system_error>

namespace orvane::test {

ProgramPlace::ProgramPlace() : m_folder("orvane-program")
{
    std::filesystem::create_directories(work());
    std::filesystem::create_directories(settings());
    m_oldDirectory = std::filesystem::current_path();
    if (const char* config = std::getenv("XDG_CONFIG_HOME"))
        m_oldConfig = config;
    std::filesystem::current_path(work());
    ::setenv("XDG_CONFIG_HOME", settings().c_str(), 1);
}

ProgramPlace::~ProgramPlace()
{
    std::error_code ignored;
    // Leaves the folder before m_folder is destroyed; the error_code overload keeps a failure from
    // throwing out of the destructor.
    std::filesystem::current_path(m_oldDirectory, ignored);
    if (m_oldConfig)
        ::setenv("XDG_CONFIG_HOME", m_oldConfig->c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
}

} // namespace orvane::test
