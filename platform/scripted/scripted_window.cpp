/*
 * Hosts a program's window object without a screen: it works out the client size, passes commands,
 * keys, resizes and closes to the object, and records each paint. Calls into the object go through
 * the platform's callProgram, which tracks nesting. Invalidating and destroying mostly just set
 * flags, and the platform acts on them once the outermost call has returned. Scrolling is the
 * exception, as it paints at once. Dialogs, message boxes, help and the clipboard are handed to
 * the platform under this window's title where an owner is recorded.
 */
#include "platform/scripted/scripted_window.h"

#include <algorithm>
#include <climits>
#include <memory>

#include "platform/scripted/scripted_canvas.h"
#include "platform/scripted/scripted_platform.h"

namespace orvane {

namespace {

// Adds in a wider type, because int overflow is undefined; INT_MAX plus 1 yields INT_MAX.
int clampedSum(int a, int b)
{
    const long long sum = static_cast<long long>(a) + b;
    return static_cast<int>(std::clamp<long long>(sum, INT_MIN, INT_MAX));
}

} // namespace

ScriptedWindow::ScriptedWindow(ScriptedPlatform& platform, int id, WindowObject& object,
                               const WindowAttributes& attributes, ScriptedWindow* parent)
    : m_platform(platform), m_id(id), m_object(object), m_attributes(attributes), m_parent(parent)
{
    const ScriptedMetrics& metrics = platform.m_metrics;
    const WindowStyle& style = attributes.style;
    const int frame = style.sizingBorder ? metrics.sizingFrame : metrics.thinFrame;
    const int bars = style.scrollBars ? metrics.scrollBar : 0;
    // With the default metrics, a 400x300 window with sizing border, menu and scroll bars gets
    // 400-8-17 = 375 by 300-8-20-18-17 = 237.
    m_clientWidth = std::max(0, attributes.width - 2 * frame - bars);
    m_clientHeight = std::max(0, attributes.height - 2 * frame - metrics.caption -
                                     (attributes.menu != nullptr ? metrics.menuBar : 0) - bars);
    // Units of at least 1 keep the divisions in pageWidth and pageHeight valid; ranges of at least
    // 0 keep std::clamp in scrollTo valid, as it needs low <= high.
    if (m_attributes.scroller) {
        m_attributes.scroller->unitX = std::max(1, m_attributes.scroller->unitX);
        m_attributes.scroller->unitY = std::max(1, m_attributes.scroller->unitY);
        m_attributes.scroller->rangeX = std::max(0, m_attributes.scroller->rangeX);
        m_attributes.scroller->rangeY = std::max(0, m_attributes.scroller->rangeY);
    }
    // The height is passed in whole text lines: 100 pixels at 14 per line give 7.
    if (attributes.editControl)
        m_edit.emplace(attributes.editControl->height / std::max(1, metrics.fixedLineHeight));
}

std::string_view ScriptedWindow::menuName() const
{
    return m_attributes.menu != nullptr ? m_attributes.menu->name : std::string_view();
}

const PaintRecord& ScriptedWindow::lastPaint() const
{
    if (m_paints.empty())
        throw ScriptError("window " + title() + " has not been painted");
    return m_paints.back();
}

EditBuffer& ScriptedWindow::edit()
{
    if (!m_edit)
        throw ScriptError("window " + title() + " has no edit control");
    return *m_edit;
}

void ScriptedWindow::requireOpen(std::string_view use) const
{
    if (!m_open)
        throw ScriptError(std::string(use) + ": window " + title() + " is not open");
}

void ScriptedWindow::sendCommand(int id)
{
    requireOpen("command " + std::to_string(id));
    m_platform.callProgram([&] { m_object.command(id); });
}

void ScriptedWindow::sendKey(Key key)
{
    requireOpen("key");
    m_platform.callProgram([&] { m_object.key(key); });
}

void ScriptedWindow::resizeClient(int width, int height)
{
    requireOpen("resize");
    m_clientWidth = std::max(0, width);
    m_clientHeight = std::max(0, height);
    // Marked before sizeChanged runs, so the pending work after that call already finds the window
    // invalid.
    invalidate(true);
    m_platform.callProgram([&] { m_object.sizeChanged(m_clientWidth, m_clientHeight); });
}

void ScriptedWindow::userClose()
{
    requireOpen("close box");
    m_platform.callProgram([&] { requestClose(); });
}

void ScriptedWindow::invalidate(bool erase)
{
    m_invalid = true;
    // A request to erase sticks until the next paint, even if later calls pass false.
    m_erasePending = m_erasePending || erase;
}

void ScriptedWindow::update()
{
    if (m_open && m_invalid)
        paintNow();
}

void ScriptedWindow::paintNow()
{
    PaintRecord paint;
    // Taken before the program paints, so anything recorded during the paint gets a higher number.
    paint.sequence = m_platform.nextSequence();
    paint.erased = m_erasePending;
    paint.scrollX = m_scrollX;
    paint.scrollY = m_scrollY;
    if (m_attributes.scroller) {
        // Scroll position 3 with a unit of 8 puts the origin at pixel 24.
        paint.originX = m_scrollX * m_attributes.scroller->unitX;
        paint.originY = m_scrollY * m_attributes.scroller->unitY;
    }
    paint.clientWidth = m_clientWidth;
    paint.clientHeight = m_clientHeight;
    std::shared_ptr<PixelGrid> raster;
    if (m_platform.m_raster)
        raster = std::make_shared<PixelGrid>(m_clientWidth, m_clientHeight);
    // Cleared before painting, so that an invalidate made by paint() itself survives and leads to
    // another paint.
    m_invalid = false;
    m_erasePending = false;
    ScriptedCanvas canvas(m_platform.m_metrics, raster.get(), paint.originX, paint.originY);
    m_platform.callProgram([&] { m_object.paint(canvas); });
    paint.calls = canvas.takeCalls();
    paint.raster = std::move(raster);
    m_paints.push_back(std::move(paint));
}

ScrollerAttributes& ScriptedWindow::scroller(std::string_view use)
{
    if (!m_attributes.scroller)
        throw ScriptError(std::string(use) + ": window " + title() + " has no scroller");
    return *m_attributes.scroller;
}

// Reuses the check above; the result is const again, so callers cannot change the scroller through
// it.
const ScrollerAttributes& ScriptedWindow::scroller(std::string_view use) const
{
    return const_cast<ScriptedWindow*>(this)->scroller(use);
}

void ScriptedWindow::scrollTo(int x, int y)
{
    const ScrollerAttributes& s = scroller("scrollTo");
    const int newX = std::clamp(x, 0, s.rangeX);
    const int newY = std::clamp(y, 0, s.rangeY);
    // A move that clamping cancels, such as scrolling past the end while already there, causes no
    // paint.
    if (newX == m_scrollX && newY == m_scrollY)
        return;
    m_scrollX = newX;
    m_scrollY = newY;
    // The scroller moves the picture and has the uncovered part painted at once.
    invalidate(true);
    update();
}

void ScriptedWindow::scrollBy(int dx, int dy)
{
    // Checked here first so that the error names scrollBy instead of scrollTo.
    scroller("scrollBy");
    scrollTo(clampedSum(m_scrollX, dx), clampedSum(m_scrollY, dy));
}

int ScriptedWindow::scrollX() const
{
    scroller("scrollX");
    return m_scrollX;
}

int ScriptedWindow::scrollY() const
{
    scroller("scrollY");
    return m_scrollY;
}

// The position stays the same in units, so its pixel origin shifts at the next paint: position 3
// goes from 24 to 30 when the unit changes from 8 to 10.
void ScriptedWindow::setScrollUnits(int unitX, int unitY)
{
    ScrollerAttributes& s = scroller("setScrollUnits");
    s.unitX = std::max(1, unitX);
    s.unitY = std::max(1, unitY);
}

void ScriptedWindow::setScrollRange(int rangeX, int rangeY)
{
    ScrollerAttributes& s = scroller("setScrollRange");
    s.rangeX = std::max(0, rangeX);
    s.rangeY = std::max(0, rangeY);
    // Pulls the position into the new range: at 12 with a range of 8 it moves to 8 and repaints,
    // while a position still inside returns early.
    scrollTo(m_scrollX, m_scrollY);
}

// Counts whole units only: 375 pixels at 8 per unit make 46.
int ScriptedWindow::pageWidth() const { return m_clientWidth / scroller("pageWidth").unitX; }

int ScriptedWindow::pageHeight() const { return m_clientHeight / scroller("pageHeight").unitY; }

// This and the other edit calls go through edit(), which throws ScriptError when the window has no
// edit control.
int ScriptedWindow::editLineCount() { return edit().lineCount(); }

int ScriptedWindow::editLineStart(int line) { return edit().lineStart(line); }

void ScriptedWindow::editSetSelection(int start, int end) { edit().setSelection(start, end); }

void ScriptedWindow::editReplaceSelection(std::string_view text) { edit().replaceSelection(text); }

std::string ScriptedWindow::editText() { return edit().text(); }

void ScriptedWindow::editClear() { edit().clear(); }

void ScriptedWindow::editScroll(int columns, int lines) { edit().scroll(columns, lines); }

int ScriptedWindow::runDialog(const DialogTemplate& dialogTemplate, DialogProcedure& procedure)
{
    requireOpen("runDialog");
    return m_platform.runDialog(title(), dialogTemplate, procedure);
}

std::optional<std::string> ScriptedWindow::saveFileDialog(std::string_view initialName)
{
    requireOpen("saveFileDialog");
    return m_platform.runSaveDialog(title(), initialName);
}

void ScriptedWindow::showHelp(std::string_view helpFile, HelpRequest request)
{
    m_platform.m_help.push_back(
        {m_platform.nextSequence(), title(), std::string(helpFile), request});
}

void ScriptedWindow::copyToClipboard(std::string_view text)
{
    m_platform.m_clipboard = std::string(text);
}

void ScriptedWindow::createChild(WindowObject& object, const WindowAttributes& attributes)
{
    requireOpen("createChild");
    m_platform.createWindowFor(object, attributes, this);
}

void ScriptedWindow::destroy()
{
    if (!m_open)
        return;
    // While program code is running the window is only marked, so it is not torn down beneath a
    // call still using it. At depth 0 the destroy is processed at once.
    m_destroyPending = true;
    if (m_platform.m_depth == 0)
        m_platform.processPending();
}

void ScriptedWindow::requestClose()
{
    // A second request while a destroy is pending does not ask canClose() or call closing() again.
    if (!m_open || m_destroyPending)
        return;
    // Running inside callProgram keeps the depth above 0, so destroy() only marks the window and
    // the teardown follows after closing() has returned. A refusal from canClose() leaves
    // everything as it was.
    m_platform.callProgram([&] {
        if (!m_object.canClose())
            return;
        m_object.closing();
        destroy();
    });
}

MessageAnswer ScriptedWindow::messageBox(std::string_view text, std::string_view caption,
                                         MessageStyle style)
{
    // The false marks the owner as a window, not a dialog.
    return m_platform.showMessage(title(), false, text, caption, style);
}

} // namespace orvane
