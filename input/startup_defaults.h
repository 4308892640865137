#pragma once

#include <filesystem>

#include "input/dialog_entries.h"
#include "input/print_settings.h"
#include "platform/message_box.h"
#include "run/run_parameters.h"

namespace orvane {

// The start-up values of the data entry, once, after the main window exists and before the
// user's input is processed, in this order: degToRad; sizesAvailable cleared; every dialog
// entry value and text at its default; the settings file read (the print settings take their
// defaults when it gives none, and angleCount keeps its value); the angle grid built for
// angleCount. A problem message of the settings file is owned by mainWindow.
//
// The display's line numbering, the graph flag and the result-line fields belong to their own
// modules, which reset them alongside.
void applyStartupDefaults(MessageOwner& mainWindow, const std::filesystem::path& settingsFile,
                          RunParameters& run, DialogEntries& entries, PrintSettings& print);

} // namespace orvane
