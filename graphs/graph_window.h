#pragma once

#include <string_view>

#include "graph_frame.h"
#include "platform/canvas.h"
#include "platform/menu.h"
#include "platform/window.h"

namespace orvane {

struct GraphState;

enum class GraphKind
{
    Efficiency, // a quantity of the size results against size
    Phase,      // the phase function against scattering angle
};

// The window attributes of a graph window: an owned popup with caption, system menu and
// minimize box, no sizing border, at (100, 30) screen pixels, 400 x 430 outside, with menu.
WindowAttributes graphWindowAttributes(GraphKind kind, const MenuTable* menu);
// "orvane Graphs" for the size graph, "Orvane Graphs" for the phase graph.
std::string_view graphWindowTitle(GraphKind kind);

// A graph window. Every paint draws the complete graph from the current data into the
// off-screen image of its kind's canvas and copies that to the screen. The window object is
// owned by GraphState, which releases it some time after destroyed().
class GraphWindow : public WindowObject
{
public:
    static constexpr int penWidth = 1;

    GraphWindow(GraphState& state, GraphKind kind);

    GraphKind kind() const { return m_kind; }
    GraphState& state() { return m_state; }
    // The canvas of this window's kind, which outlives the window.
    GraphCanvas& canvas();
    // The window's handle: null before created() and after destroyed().
    WindowHandle* handle() { return m_handle; }
    // destroyed() has been called: the object only waits to be released.
    bool isGone() const { return m_gone; }

    // Marks the window for repainting: whatever it shows is drawn again from the current data
    // at its next paint, not re-shown from what the window system kept of it.
    void invalidate();
    // Draws the graph from the current data into its canvas image afresh, as a paint would,
    // without touching the screen (a minimized window cannot paint). False when there is no
    // image.
    bool redrawImage();

    void created(WindowHandle& window) override;
    void paint(Canvas& screen) override;
    // The GRAPH menu's commands (print settings, printing, their help), passed to
    // GraphState::windowCommand.
    void command(int id) override;
    void closing() override;
    void destroyed() override;

    // Draws the complete graph into dc (the canvas image's surface).
    virtual void draw(Canvas& dc) = 0;

protected:
    GraphState& m_state;

private:
    GraphKind m_kind;
    WindowHandle* m_handle = nullptr;
    bool m_gone = false;
};

// graphQuantity of the size results against size: efficiencies on a linear axis, or
// cross-sections on a decade axis.
class EfficiencyGraphWindow final : public GraphWindow
{
public:
    explicit EfficiencyGraphWindow(GraphState& state) : GraphWindow(state, GraphKind::Efficiency) {}
    void draw(Canvas& dc) override;
};

// The phase function of the most recent size against scattering angle.
class PhaseGraphWindow final : public GraphWindow
{
public:
    explicit PhaseGraphWindow(GraphState& state) : GraphWindow(state, GraphKind::Phase) {}
    void draw(Canvas& dc) override;
};

} // namespace orvane
