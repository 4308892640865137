/*
 * Finds the user's home folder, the settings folder and the program's own path from environment
 * variables, the user database and /proc, with an empty string for a place that is not known.
 */
#include "platform/places.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#ifndef _WIN32
#include <pwd.h>
#include <unistd.h>
#endif

namespace orvane {

std::string settingsDirectoryFor(const char* xdgConfigHome, const char* home)
{
    if (xdgConfigHome != nullptr && xdgConfigHome[0] == '/')
        return xdgConfigHome;
    if (home != nullptr && home[0] != '\0') {
        std::string directory = home;
        // A home of "/" gives "/.config", without a doubled slash.
        if (directory.back() != '/')
            directory += '/';
        return directory + ".config";
    }
    return {};
}

std::string homeDirectory()
{
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0')
        return home;
#ifdef _WIN32
    const char* profile = std::getenv("USERPROFILE");
    return profile != nullptr ? std::string(profile) : std::string();
#else
    std::vector<char> buffer(16 * 1024);
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry gives result 0 with found null, so both are tested. The strings of
    // entry lie in buffer, and the return copies the folder out before buffer is freed.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr || found->pw_dir == nullptr)
        return {};
    return found->pw_dir;
#endif
}

std::string environmentSettingsDirectory()
{
#ifdef _WIN32
    const char* appData = std::getenv("APPDATA");
    return appData != nullptr ? std::string(appData) : std::string();
#else
    // The temporary home string lives until the call returns, so its pointer stays valid.
    return settingsDirectoryFor(std::getenv("XDG_CONFIG_HOME"), homeDirectory().c_str());
#endif
}

std::string runningProgramPath()
{
    std::error_code error;
    const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

} // namespace orvane
