#pragma once

#include <string>

namespace orvane {

// The directory for settings files by the desktop rule: xdgConfigHome when it is an absolute
// path, else home + "/.config" when home is not empty, else empty (no place is known). Either
// argument may be null.
//   ("/cfg", "/home/a") -> "/cfg"; ("rel", "/home/a") -> "/home/a/.config"; (null, null) -> ""
std::string settingsDirectoryFor(const char* xdgConfigHome, const char* home);

// This user's home folder: $HOME when it is set and not empty, else the one the user database
// gives for this user; empty when neither tells.
std::string homeDirectory();

// The settings directory of this process, the same in every program:
// settingsDirectoryFor($XDG_CONFIG_HOME, homeDirectory()); on Windows %APPDATA%.
std::string environmentSettingsDirectory();

// The running program file's full path, or empty when the system does not tell it.
std::string runningProgramPath();

} // namespace orvane
