#pragma once

#include <filesystem>
#include <string_view>

#include "input/dialog_entries.h"
#include "input/print_settings.h"
#include "platform/message_box.h"
#include "run/run_parameters.h"

namespace orvane {

// The settings file "ORVANE.INI", section "orvane", holds five settings as texts, in this
// order:
//   [orvane]
//   xscale= 1.500E+00       xScaleText   print scale factors
//   xoffset= 0.000E+00      xOffsetText  print offsets, printer dots
//   yscale= 1.500E+00       yScaleText
//   yoffset= 0.000E+00      yOffsetText
//   nangval= 37             angleCountText (DialogEntries), the phase-function angle count
// Other sections, keys, comments and line endings of the file are kept as they are.

inline constexpr std::string_view SettingsFileName = "ORVANE.INI";
inline constexpr std::string_view SettingsSection = "orvane";

// The settings file in the platform's settings directory; empty when the directory is (no place
// for settings is known: nothing is read then, and saving fails).
std::filesystem::path settingsFilePath(const std::filesystem::path& settingsDirectory);

// Takes the five settings from the file, read once: true when all five were taken. A missing
// file, section or xscale key, and a path that is no regular file (a folder, a FIFO, a device),
// return false silently; a file above MaxProfileFileSize is bad data. Any other value that is
// missing, empty or begins with "?", a real value longer than 9 characters, or an angle count that
// the grid cannot use (below 0, above 181) shows "Bad or missing data in ORVANE.INI - all data
// ignored!" in a box owned by mainWindow and returns false. Nothing is changed unless all five
// are good; a value that is not a number is taken as 0.
bool readSettings(const std::filesystem::path& file, MessageOwner& mainWindow, PrintSettings& print,
                  RunParameters& run, DialogEntries& entries);

// Writes the five texts in the order above, all in one replace of the file: false, with the
// file as it was, when any of them cannot be written.
bool writeSettings(const std::filesystem::path& file, const PrintSettings& print,
                   const DialogEntries& entries);

// Asks question (Yes or No, owned by dialog, caption "SAVE CHANGES ?"); on Yes writes the
// settings and, when that fails, says "Save Failed.".
void confirmSaveSettings(MessageOwner& dialog, std::string_view question,
                         const std::filesystem::path& file, const PrintSettings& print,
                         const DialogEntries& entries);

// xScale > 0 and yScale > 0, else "Negative or zero scaling factors not allowed!".
bool checkScaleFactors(MessageOwner& dialog, const PrintSettings& print);
// xOffset >= 0 and yOffset >= 0, else "Negative offsets not allowed!".
bool checkOffsets(MessageOwner& dialog, const PrintSettings& print);

} // namespace orvane
