#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "efficiency_graph.h"
#include "graph_frame.h"
#include "graph_window.h"
#include "input/dialog_entries.h"
#include "platform/menu.h"
#include "platform/platform.h"
#include "platform/window.h"
#include "run/run_parameters.h"

namespace orvane {

// Everything the graphs keep for the program's run: one canvas per graph kind, the flag that
// a graph window has painted, the scale of the graph being drawn, the chosen quantity, and
// the graph window objects. Created once at start-up and passed by reference; it reads the
// run state, the dialog entries and the line height at every paint. It must outlive every
// graph window it opened (they are owned popups of the main window, so destroying the main
// window first is enough).
struct GraphState
{
    GraphState(Platform& platform, const RunParameters& run, const DialogEntries& entries,
               int lineHeight, const MenuTable* graphMenu);
    ~GraphState();
    GraphState(const GraphState&) = delete;
    GraphState& operator=(const GraphState&) = delete;

    Platform& platform;
    const RunParameters& run;
    const DialogEntries& entries;
    // Height of one text line of the main window; places the x labels, titles and legend.
    int lineHeight;
    // The GRAPH menu of the graph windows (may be null: no menu).
    const MenuTable* graphMenu;

    GraphCanvas efficiencyCanvas;
    GraphCanvas phaseCanvas;
    // Set by every paint of a graph window; cleared when one is destroyed, and by Reset.
    // While it is set the opening commands open nothing.
    bool graphShown = false;
    GraphScale graphScale;
    std::int16_t graphQuantity = QuantityExt;

    // Receives the GRAPH menu's commands of every graph window; none while empty.
    std::function<void(GraphWindow& window, int id)> windowCommand;

    GraphCanvas& canvasOf(GraphKind kind);

    // Reset's effect: no graph counts as shown, and the size graph's next paint makes a new
    // image. The phase canvas is kept.
    void reset();

    // Creates a graph window of kind as an owned popup of mainWindow and has it paint.
    GraphWindow& openWindow(GraphKind kind, WindowHandle& mainWindow);
    // Marks every open graph window for repainting. Call after anything that changes what a
    // graph draws (a run, a chosen quantity, a mode, Reset, New, the options): a window system
    // re-shows a covered or minimized window from what it kept, and only an invalidated
    // window is drawn again.
    void invalidateWindows();
    // The graph windows that exist now (destroyed ones are left out).
    std::vector<GraphWindow*> openWindows() const;
    // Releases the objects of destroyed windows. Call only from outside their calls (the
    // opening commands do it).
    void releaseClosedWindows();

private:
    std::vector<std::unique_ptr<GraphWindow>> m_windows;
};

// Captions and texts of the opening commands' refusals.
inline constexpr std::string_view SizeGraphCaption = "Cannot Draw Graph of Q or C vs sizes";
inline constexpr std::string_view NotEnoughSizesText =
    "Not enough sizes available for drawing graphs";
inline constexpr std::string_view NoSizeRangeText =
    "The first and last sizes are equal: no size range to draw";
inline constexpr std::string_view NotPositiveCrossSectionsText =
    "Cross-sections of zero or less cannot be drawn on a log scale";
inline constexpr std::string_view PhaseGraphCaption = "Cannot Draw Phase Function Graph";
inline constexpr std::string_view NoPhaseFunctionText =
    "No phase function available for drawing graphs";
inline constexpr std::string_view OutOfRangeText = "Values out of range for drawing graphs";

// The main window's graph commands MainCommand::GraphExtinction..GraphBackscatter (a quantity
// against size) and MainCommand::GraphPhaseFunction. Returns false for any other id. Refusals are
// message boxes owned by mainWindow; a graph already shown makes the command open nothing.
bool graphCommand(int id, WindowHandle& mainWindow, GraphState& graphs);

// Opens the size graph unless one is shown (graphQuantity already chosen).
void openEfficiencyGraph(WindowHandle& mainWindow, GraphState& graphs);
// Opens the phase graph unless one is shown; refuses when there is no phase function.
void openPhaseGraph(WindowHandle& mainWindow, GraphState& graphs);

} // namespace orvane
