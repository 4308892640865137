#pragma once

#include <string_view>

#include "platform/dialog.h"

namespace orvane {

// "STARTUP", "Orvane Startup Information": eleven lines of text (with a gap before the
// seventh) and an OK button (IdOk) centred below them.
extern const DialogTemplate StartupDialog;

// "ABOUT_MIE", "About Orvane": the program's name and purpose, the platform it was built for,
// a paragraph on where its scattering calculations come from, and an OK button (IdOk).
extern const DialogTemplate AboutMieDialog;

// The platform line of the About box, fixed when the program is compiled: "for Linux
// desktops (Qt 6)" on Linux, likewise for Windows and macOS.
extern const std::string_view AboutPlatformLine;

// The information template whose name matches name without regard to case; null when there is
// none.
const DialogTemplate* findHelpDialog(std::string_view name);

} // namespace orvane
