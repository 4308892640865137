#include "platform/places.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace orvane {

std::string settingsDirectoryFor(const char* xdgConfigHome, const char* home)
{
    if (xdgConfigHome != nullptr && xdgConfigHome[0] == '/')
        return xdgConfigHome;
    if (home != nullptr && home[0] != '\0') {
        std::string directory = home;
        if (directory.back() != '/')
            directory += '/';
        return directory + ".config";
    }
    return {};
}

std::string environmentSettingsDirectory()
{
#ifdef _WIN32
    const char* appData = std::getenv("APPDATA");
    return appData != nullptr ? std::string(appData) : std::string();
#else
    return settingsDirectoryFor(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
#endif
}

std::string runningProgramPath()
{
    std::error_code error;
    const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

} // namespace orvane
