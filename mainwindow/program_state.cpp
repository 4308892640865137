/*
 * Builds and connects the records, engine, graphs and print context that one program shares.
 * Declaration order matters here: graphs and printContext are built from run, entries, print and
 * settingsFile, so those members must come before them.
 */
#include "program_state.h"

#include "graphs/print_commands.h"
#include "input/settings_file.h"
#include "resources/menus.h"
#include "run/mie_scattering_engine.h"

namespace orvane {

ProgramState::ProgramState(Platform& platform, Build build)
    : platform(platform), build(build), engine(std::make_unique<MieScatteringEngine>()),
      graphs(platform, run, entries, platform.fixedFontLineHeight(), &GraphMenu),
      settingsFile(settingsFilePath(platform.settingsDirectory())), printContext{print, entries,
                                                                                 settingsFile}
{
    connectPrintCommands(graphs, printContext);
}

ProgramState::~ProgramState() = default;

} // namespace orvane
