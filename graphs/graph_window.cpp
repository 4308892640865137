/*
 * Draws each graph through an off-screen image held in GraphState, so the picture outlasts the
 * paint that made it. The first paint with a non-empty client area creates the image; later paints
 * refill it through the virtual draw and copy it to the screen, while redrawImage refills it
 * alone. created supplies the handle that the other methods test for null, and destroyed drops
 * both image and handle. Menu commands leave through a callback in the shared state.
 */
#include "graph_window.h"

#include <algorithm>
#include <memory>

#include "efficiency_graph.h"
#include "graph_state.h"
#include "phase_graph.h"

namespace orvane {

WindowAttributes graphWindowAttributes(GraphKind kind, const MenuTable* menu)
{
    WindowAttributes attributes;
    attributes.title = std::string(graphWindowTitle(kind));
    attributes.style.popup = true;
    attributes.style.sizingBorder = false;
    attributes.style.minimizeBox = true;
    attributes.style.maximizeBox = false;
    attributes.style.scrollBars = false;
    attributes.x = 100;
    attributes.y = 30;
    attributes.width = 400;
    attributes.height = 430;
    attributes.menu = menu;
    return attributes;
}

std::string_view graphWindowTitle(GraphKind kind)
{
    return kind == GraphKind::Efficiency ? "orvane Graphs" : "Orvane Graphs";
}

GraphWindow::GraphWindow(GraphState& state, GraphKind kind) : m_state(state), m_kind(kind) {}

GraphCanvas& GraphWindow::canvas() { return m_state.canvasOf(m_kind); }

void GraphWindow::created(WindowHandle& window) { m_handle = &window; }

void GraphWindow::invalidate()
{
    // Before created() and after destroyed() there is no window to mark, so the call does nothing.
    if (m_handle)
        m_handle->invalidate(true);
}

bool GraphWindow::redrawImage()
{
    // Only an image that an earlier paint made is redrawn; none is created here, because its size
    // comes from the client area.
    Image* image = canvas().bitmap.get();
    if (!image)
        return false;
    // The image starts white, as the erased window would give it.
    if (std::unique_ptr<Image> blank =
            m_state.platform.createImage(image->width(), image->height()))
        blank->canvas().copyTo(*image, image->width(), image->height());
    draw(image->canvas());
    return true;
}

void GraphWindow::paint(Canvas& screen)
{
    GraphCanvas& graph = canvas();
    const int width = m_handle ? m_handle->clientWidth() : 0;
    const int height = m_handle ? m_handle->clientHeight() : 0;
    // A client area of no size (minimized) makes no image: the first real paint makes it at
    // the window's size, which it then keeps.
    if (width > 0 && height > 0) {
        // The flag is tested as well as the pointer because closing() clears only the flag: a
        // paint arriving after it replaces the old image.
        if (!graph.bitmapMade || !graph.bitmap) {
            graph.bitmap = m_state.platform.createImage(width, height);
            graph.bitmapMade = graph.bitmap != nullptr;
        }
        if (graph.bitmap) {
            Image& image = *graph.bitmap;
            // Image and client area can differ in size, so only their overlap is copied: a client
            // 390 wide over an image 400 wide copies 390 columns.
            const int w = std::min(width, image.width());
            const int h = std::min(height, image.height());
            // The image starts with the freshly erased background of the window.
            screen.copyTo(image, w, h);
            draw(image.canvas());
            screen.drawImage(0, 0, image, w, h);
        }
    }
    m_state.graphShown = true;
}

void GraphWindow::command(int id)
{
    // While no callback is set, commands have no effect.
    if (m_state.windowCommand)
        m_state.windowCommand(*this, id);
}

void GraphWindow::closing() { canvas().bitmapMade = false; }

void GraphWindow::destroyed()
{
    GraphCanvas& graph = canvas();
    graph.bitmap.reset();
    graph.bitmapMade = false;
    m_state.graphShown = false;
    m_handle = nullptr;
    m_gone = true;
}

void EfficiencyGraphWindow::draw(Canvas& dc)
{
    drawEfficiencyGraph(dc, m_state.graphScale, m_state.run, m_state.entries, m_state.graphQuantity,
                        m_state.lineHeight, penWidth);
}

void PhaseGraphWindow::draw(Canvas& dc)
{
    drawPhaseGraph(dc, m_state.graphScale, m_state.run, m_state.entries, m_state.lineHeight,
                   penWidth);
}

} // namespace orvane
