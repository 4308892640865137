#pragma once

#include <filesystem>
#include <utility>

#include "input/dialog_entries.h"
#include "input/print_settings.h"
#include "platform/dialog.h"
#include "platform/window.h"
#include "run/run_parameters.h"

namespace orvane {

// OPTIONS_1: the phase-function angle count (field 105, shown as angleCountText) and the check
// boxes for cross-sections (101) and the long-form phase-function table (102).
//
// OK stores both boxes, reads the count n and sets angleCountText to its three-character form
// (" 37", "182", " -5") whatever follows. A count below 0 or above 181 is refused with a
// message and the dialog stays open with angleCount unchanged. 0 turns the phase function off
// (the grid stays as it was); 1 to 181 becomes angleCount and the grid is built anew (a count
// of 1 is the single angle 0 degrees). When n differs from the previous count the user is
// asked whether to save the settings file. Cancel closes without further change.
class OptionsDialog final : public DialogProcedure
{
public:
    OptionsDialog(RunParameters& run, DialogEntries& entries, const PrintSettings& print,
                  std::filesystem::path settingsFile)
        : m_run(run), m_entries(entries), m_print(print), m_settingsFile(std::move(settingsFile))
    {}

    void init(DialogHandle& dialog) override;
    void command(DialogHandle& dialog, int id) override;

private:
    RunParameters& m_run;
    DialogEntries& m_entries;
    const PrintSettings& m_print;
    std::filesystem::path m_settingsFile;
};

// The Options command: runs the dialog modally, owned by owner, then marks owner for
// repainting (with erasing).
void runOptionsDialog(WindowHandle& owner, RunParameters& run, DialogEntries& entries,
                      const PrintSettings& print, const std::filesystem::path& settingsFile);

} // namespace orvane
