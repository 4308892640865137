#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/temporary_folder.h"

namespace orvane::test {

// Where a program runs in a test: a fresh temporary folder with work/, made the current
// directory (where the results file and relative save names go), and settings/, made the
// settings directory through XDG_CONFIG_HOME. Both are put back when it ends.
class ProgramPlace
{
public:
    ProgramPlace();
    ~ProgramPlace();
    ProgramPlace(const ProgramPlace&) = delete;
    ProgramPlace& operator=(const ProgramPlace&) = delete;

    std::filesystem::path work() const { return m_folder.path() / "work"; }
    std::filesystem::path settings() const { return m_folder.path() / "settings"; }
    std::filesystem::path settingsFile() const { return settings() / "ORVANE.INI"; }

private:
    TemporaryFolder m_folder;
    std::filesystem::path m_oldDirectory;
    std::optional<std::string> m_oldConfig;
};

} // namespace orvane::test
