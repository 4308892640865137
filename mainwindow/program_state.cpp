/*
 * Builds the program's shared state in one step, then connects the graph windows' print commands
 * to the print context.
 */
#include "program_state.h"

#include "graphs/print_commands.h"
#include "input/settings_file.h"
#include "resources/menus.h"
#include "run/mie_scattering_engine.h"

namespace orvane {

// Members initialise in declaration order, so run, entries, print and settingsFile already exist
// when graphs and printContext receive them.
ProgramState::ProgramState(Platform& usedPlatform, Build programBuild)
    : platform(usedPlatform), build(programBuild), engine(std::make_unique<MieScatteringEngine>()),
      graphs(usedPlatform, run, entries, usedPlatform.fixedFontLineHeight(), &GraphMenu),
      settingsFile(settingsFilePath(usedPlatform.settingsDirectory())), printContext{print, entries,
                                                                                     settingsFile}
{
    connectPrintCommands(graphs, printContext);
}

ProgramState::~ProgramState() = default;

} // namespace orvane
