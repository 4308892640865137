#pragma once

#include "graphs/graph_state.h"
#include "graphs/print_commands.h"
#include "platform/scripted/scripted_platform.h"
#include "resources/menus.h"
#include "tests/graphs/graph_fixture.h"
#include "tests/support/temporary_folder.h"

namespace orvane::test {

// What the tests of the graph windows' menus on the scripted backend share: the platform, a run,
// the dialog entries, the print settings with their settings file in a temporary folder, the
// graphs with the GRAPH menu, and the main window's stand-in.
struct ScriptedGraphRig
{
    ScriptedPlatform platform;
    RunParameters run;
    DialogEntries entries;
    PrintSettings print;
    TemporaryFolder directory;
    PrintContext context{print, entries, directory.path() / "ORVANE.INI"};
    GraphState graphs{platform, run, entries, platform.fixedFontLineHeight(), &GraphMenu};
    GraphMainObject main{graphs};
};

} // namespace orvane::test
