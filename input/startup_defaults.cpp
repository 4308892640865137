#include "startup_defaults.h"

#include "engine/angle_grid.h"
#include "input/settings_file.h"

namespace orvane {

void applyStartupDefaults(MessageOwner& mainWindow, const std::filesystem::path& settingsFile,
                          RunParameters& run, DialogEntries& entries, PrintSettings& print)
{
    run.degToRad = degToRad();
    run.sizesAvailable = false;

    // The angle-count text belongs to the options and follows angleCount, not the entries.
    std::string angleCountText = std::move(entries.angleCountText);
    entries = DialogEntries{};
    entries.angleCountText = std::move(angleCountText);

    if (!readSettings(settingsFile, mainWindow, print, run, entries))
        print = PrintSettings{};
    rebuildAngleGrid(run);
}

} // namespace orvane
