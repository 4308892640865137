/*
 * Keeps the state shared by the graph windows and carries out the commands that open them. A
 * command first releases the objects of closed windows, then checks that its data can be drawn,
 * and only then creates a window, which is painted at once. The graphShown flag is common to both
 * graph kinds, so while it is set neither opening function creates a window. For a size graph the
 * new quantity is stored and open windows are invalidated before the opening step, so a graph
 * already on screen changes its quantity instead.
 */
#include "graph_state.h"

#include <algorithm>

#include "phase_graph.h"
#include "resources/menus.h"

namespace orvane {

// The platform, run and entries are kept as references and the menu as a plain pointer; none is
// owned, so they must outlive this object.
GraphState::GraphState(Platform& usedPlatform, const RunParameters& runParameters,
                       const DialogEntries& dialogEntries, int fixedLineHeight,
                       const MenuTable* menu)
    : platform(usedPlatform), run(runParameters), entries(dialogEntries),
      lineHeight(fixedLineHeight), graphMenu(menu)
{}

GraphState::~GraphState() = default;

GraphCanvas& GraphState::canvasOf(GraphKind kind)
{
    return kind == GraphKind::Efficiency ? efficiencyCanvas : phaseCanvas;
}

void GraphState::reset()
{
    // Clears the flag without closing anything: windows that are open stay in m_windows, and the
    // next opening command may add another.
    graphShown = false;
    efficiencyCanvas.bitmapMade = false;
}

GraphWindow& GraphState::openWindow(GraphKind kind, WindowHandle& mainWindow)
{
    releaseClosedWindows();
    std::unique_ptr<GraphWindow> window;
    if (kind == GraphKind::Efficiency)
        window = std::make_unique<EfficiencyGraphWindow>(*this);
    else
        window = std::make_unique<PhaseGraphWindow>(*this);
    // The reference stays valid when m_windows grows, because only the unique_ptr moves and not
    // the window it owns. It ends when the window is gone and releaseClosedWindows runs.
    GraphWindow& object = *window;
    m_windows.push_back(std::move(window));
    mainWindow.createChild(object, graphWindowAttributes(kind, graphMenu));
    // Shown at once, and painted at once, so graphShown holds before the next command.
    if (WindowHandle* handle = object.handle()) {
        handle->invalidate(true);
        handle->update();
    }
    return object;
}

void GraphState::invalidateWindows()
{
    for (GraphWindow* window : openWindows())
        window->invalidate();
}

std::vector<GraphWindow*> GraphState::openWindows() const
{
    // The pointers do not own their windows and must not be kept across releaseClosedWindows.
    std::vector<GraphWindow*> windows;
    for (const auto& window : m_windows)
        if (!window->isGone())
            windows.push_back(window.get());
    return windows;
}

void GraphState::releaseClosedWindows()
{
    std::erase_if(m_windows, [](const auto& window) { return window->isGone(); });
}

namespace {

std::string_view sizeGraphRefusal(GraphProblem problem)
{
    // There is no default case; OutOfRange leaves the switch and shares the final return.
    switch (problem) {
    case GraphProblem::None:
        return {};
    case GraphProblem::TooFewPoints:
        return NotEnoughSizesText;
    case GraphProblem::NoRange:
        return NoSizeRangeText;
    case GraphProblem::NotPositive:
        return NotPositiveCrossSectionsText;
    case GraphProblem::OutOfRange:
        break;
    }
    return OutOfRangeText;
}

std::string_view phaseGraphRefusal(GraphProblem problem)
{
    switch (problem) {
    case GraphProblem::None:
        return {};
    case GraphProblem::TooFewPoints:
    case GraphProblem::NoRange:
    case GraphProblem::NotPositive:
        return NoPhaseFunctionText;
    case GraphProblem::OutOfRange:
        break;
    }
    return OutOfRangeText;
}

std::int16_t quantityOfCommand(int id)
{
    // Maps by distance from the first command, so GraphExtinction gives QuantityExt and the next
    // id the next quantity. The command ids and the quantity values must therefore keep the same
    // order without gaps.
    return static_cast<std::int16_t>(id - MainCommand::GraphExtinction + QuantityExt);
}

} // namespace

bool graphCommand(int id, WindowHandle& mainWindow, GraphState& graphs)
{
    switch (id) {
    case MainCommand::GraphExtinction:
    case MainCommand::GraphScattering:
    case MainCommand::GraphAbsorption:
    case MainCommand::GraphBackscatter: {
        graphs.releaseClosedWindows();
        // A refusal still returns true, since the command was recognised and needs no other
        // handler.
        if (!graphs.run.sizesAvailable) {
            mainWindow.messageBox(NotEnoughSizesText, SizeGraphCaption, MessageStyle::Ok);
            return true;
        }
        // A quantity that cannot be drawn is refused before it is chosen, so a window that
        // is open keeps showing the one it has.
        const std::int16_t quantity = quantityOfCommand(id);
        const GraphProblem problem = efficiencyGraphProblem(graphs.run, quantity);
        if (problem != GraphProblem::None) {
            mainWindow.messageBox(sizeGraphRefusal(problem), SizeGraphCaption, MessageStyle::Ok);
            return true;
        }
        graphs.graphQuantity = quantity;
        // A window that is shown draws the new quantity.
        graphs.invalidateWindows();
        openEfficiencyGraph(mainWindow, graphs);
        return true;
    }
    case MainCommand::GraphPhaseFunction:
        graphs.releaseClosedWindows();
        openPhaseGraph(mainWindow, graphs);
        return true;
    default:
        return false;
    }
}

void openEfficiencyGraph(WindowHandle& mainWindow, GraphState& graphs)
{
    if (graphs.graphShown)
        return;
    graphs.openWindow(GraphKind::Efficiency, mainWindow);
}

void openPhaseGraph(WindowHandle& mainWindow, GraphState& graphs)
{
    // Tested before the data, so no refusal appears while a graph is shown; the size commands
    // check their data first.
    if (graphs.graphShown)
        return;
    const GraphProblem problem = phaseGraphProblem(graphs.run);
    if (problem != GraphProblem::None) {
        mainWindow.messageBox(phaseGraphRefusal(problem), PhaseGraphCaption, MessageStyle::Ok);
        return;
    }
    graphs.openWindow(GraphKind::Phase, mainWindow);
}

} // namespace orvane
