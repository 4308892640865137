#pragma once

#include "graphs/graph_state.h"
#include "platform/platform.h"
#include "platform/window.h"
#include "run/run_parameters.h"

namespace orvane::test {

// Stands in for the main window: hands its graph commands over; handled says whether the last
// one was a graph command.
class GraphMainObject final : public WindowObject
{
public:
    explicit GraphMainObject(GraphState& graphs) : m_graphs(graphs) {}
    void created(WindowHandle& window) override { m_window = &window; }
    void paint(Canvas&) override {}
    void command(int id) override { handled = graphCommand(id, *m_window, m_graphs); }
    bool handled = false;

private:
    GraphState& m_graphs;
    WindowHandle* m_window = nullptr;
};

// Opens main as the main window "Main", 640 x 480 pixels.
inline void openGraphMainWindow(Platform& platform, GraphMainObject& main)
{
    WindowAttributes attributes;
    attributes.title = "Main";
    attributes.width = 640;
    attributes.height = 480;
    platform.createWindow(main, attributes);
}

// A range run of three sizes with every efficiency positive, and the phase function of 37
// angles falling from 10 to 0.1: both graphs can be drawn.
inline void fillGraphableRun(RunParameters& run)
{
    run.runMode = ModeSizeRange;
    run.sizeCount = 3;
    run.sizesAvailable = true;
    for (int i = 1; i <= 3; ++i)
        run.sizeResults[i] = {static_cast<float>(i), 2.0f, 1.5f, 0.5f, 0.25f};
    run.angleCount = 37;
    for (int i = 1; i <= 37; ++i) {
        run.angleDegrees[i] = static_cast<float>(5 * (i - 1));
        run.phaseFunction[i] = 10.0f / static_cast<float>(i);
    }
}

} // namespace orvane::test
