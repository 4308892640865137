#pragma once

#include <filesystem>
#include <memory>

#include "graphs/graph_state.h"
#include "graphs/print_dialogs.h"
#include "input/dialog_entries.h"
#include "input/print_settings.h"
#include "platform/platform.h"
#include "platform/window.h"
#include "run/build_variant.h"
#include "run/run_counters.h"
#include "run/run_parameters.h"
#include "run/scattering_engine.h"

namespace orvane {

// Everything one program keeps for its whole run, made once by main() (or by a test, which
// makes a fresh one) and handed by reference to the code that needs it. The main window's own
// state (its line store, results file and flags) lives in the window object.
struct ProgramState
{
    // The records at their start-up values, the Mie engine, and the graphs' state with the line
    // height of the platform's fixed-pitch font. The settings file is the one in the platform's
    // settings directory.
    ProgramState(Platform& platform, Build build);
    ~ProgramState();
    ProgramState(const ProgramState&) = delete;
    ProgramState& operator=(const ProgramState&) = delete;

    Platform& platform;
    const Build build;

    RunParameters run;
    DialogEntries entries;
    PrintSettings print;
    RunCounters counters;
    // The engine the Run command calls; tests may put in one of their own before the main window
    // is made.
    std::unique_ptr<ScatteringEngine> engine;
    GraphState graphs;
    std::filesystem::path settingsFile;
    // What the graph windows' print commands work on; they are connected to it.
    PrintContext printContext;

    // The main window, owner of the data-entry dialogs and their message boxes; null before it
    // exists and after it is gone.
    WindowHandle* mainWindowHandle = nullptr;
};

} // namespace orvane
