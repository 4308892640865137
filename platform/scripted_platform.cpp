/*
 * Plays the part of a windowing system in memory: windows, dialogs, images and print jobs keep
 * records that can be inspected afterwards. Callbacks into window objects run with m_depth raised;
 * once the outermost call returns, runPendingWork carries out the waiting destroys and then the
 * paints. Message boxes, dialogs and save dialogs take the front entry of a queue filled
 * beforehand and have a fallback when it is empty. Drawing goes through ScriptedCanvas, which
 * lists the calls and, where a raster exists, sets pixels too. A script that does not fit what the
 * program does ends in a ScriptError.
 */
#include "platform/scripted_platform.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <utility>

#include "platform/names.h"
#include "platform/places.h"

namespace orvane {

namespace {

// Quotes inside the text are not escaped; the result is meant for people reading records and
// errors, not for parsing back.
std::string quoted(std::string_view text)
{
    std::string out = "\"";
    out += text;
    out += '"';
    return out;
}

const char* answerName(MessageAnswer answer)
{
    // With no default label, compilers can warn when an enumerator is added and not handled here;
    // the return below covers values outside the enumeration.
    switch (answer) {
    case MessageAnswer::Ok:
        return "Ok";
    case MessageAnswer::Yes:
        return "Yes";
    case MessageAnswer::No:
        return "No";
    case MessageAnswer::Cancel:
        return "Cancel";
    }
    return "?";
}

// Adds in long long, where two ints cannot overflow, and then limits the sum to the int range: 5
// plus INT_MAX gives INT_MAX instead of undefined behaviour. scrollBy relies on this for very
// large steps.
int clampedSum(int a, int b)
{
    const long long sum = static_cast<long long>(a) + b;
    return static_cast<int>(std::clamp<long long>(sum, INT_MIN, INT_MAX));
}

const ScriptedImage& scriptedImage(const Image& image)
{
    // The pointer form of dynamic_cast yields null for a foreign image, so the caller gets a
    // ScriptError with a message rather than std::bad_cast.
    const auto* scripted = dynamic_cast<const ScriptedImage*>(&image);
    if (scripted == nullptr)
        throw ScriptError("an image not made by the scripted platform was drawn");
    return *scripted;
}

} // namespace

// Prepares the position, size and image parts first and lets each kind pick what it needs, e.g.
// "drawImage 10,20 image2 30x40". A pen has no field of its own: its width travels in the call's
// width.
std::string describe(const DrawCall& call)
{
    const std::string at = std::to_string(call.x) + "," + std::to_string(call.y);
    const std::string size = std::to_string(call.width) + "x" + std::to_string(call.height);
    const std::string image = "image" + std::to_string(call.imageId);
    switch (call.kind) {
    case DrawCall::Kind::SelectPen:
        return "pen " + std::to_string(call.width);
    case DrawCall::Kind::MoveTo:
        return "moveTo " + at;
    case DrawCall::Kind::LineTo:
        return "lineTo " + at;
    case DrawCall::Kind::TextOut:
        return "text " + at + " " + quoted(call.text);
    case DrawCall::Kind::TextAlignLeftTop:
        return "alignLeftTop";
    case DrawCall::Kind::SelectFixedFont:
        return "fixedFont";
    case DrawCall::Kind::CopyTo:
        return "copyTo " + image + " " + size;
    case DrawCall::Kind::DrawImage:
        return "drawImage " + at + " " + image + " " + size;
    case DrawCall::Kind::CopyIn:
        return "copyIn " + size;
    }
    return "?";
}

std::vector<std::string> describe(const std::vector<DrawCall>& calls)
{
    std::vector<std::string> lines;
    lines.reserve(calls.size());
    for (const DrawCall& call : calls)
        lines.push_back(describe(call));
    return lines;
}

// The fixed flag stays set once a SelectFixedFont is met, so it holds for every later text in the
// list. Texts inside a drawn image are not looked into; they sit in that call's imageCalls.
std::vector<TextDrawn> textsIn(const std::vector<DrawCall>& calls)
{
    std::vector<TextDrawn> texts;
    bool fixed = false;
    for (const DrawCall& call : calls) {
        if (call.kind == DrawCall::Kind::SelectFixedFont)
            fixed = true;
        else if (call.kind == DrawCall::Kind::TextOut)
            texts.push_back({call.x, call.y, call.text, fixed});
    }
    return texts;
}

// Replays the pen through the list, starting at 0,0 with width 1. MoveTo only shifts the position,
// while LineTo yields a line and leaves the pen at its end: moveTo 5,5, lineTo 9,5, lineTo 9,8
// gives 5,5 to 9,5 and 9,5 to 9,8.
std::vector<LineDrawn> linesIn(const std::vector<DrawCall>& calls)
{
    std::vector<LineDrawn> lines;
    int x = 0;
    int y = 0;
    int pen = 1;
    for (const DrawCall& call : calls) {
        if (call.kind == DrawCall::Kind::SelectPen)
            pen = call.width;
        else if (call.kind == DrawCall::Kind::MoveTo) {
            x = call.x;
            y = call.y;
        } else if (call.kind == DrawCall::Kind::LineTo) {
            lines.push_back({x, y, call.x, call.y, pen});
            x = call.x;
            y = call.y;
        }
    }
    return lines;
}

// ScriptedDialog::apply uses this text both as the recorded action and as the start of its error
// messages, so changing the wording changes the records.
std::string describe(const DialogAction& action)
{
    switch (action.kind) {
    case DialogAction::Kind::Type:
        return "type " + std::to_string(action.id) + " " + quoted(action.text);
    case DialogAction::Kind::Tick:
        return "tick " + std::to_string(action.id) + (action.checked ? " on" : " off");
    case DialogAction::Kind::Press:
        return "press " + std::to_string(action.id);
    case DialogAction::Kind::CloseBox:
        return "close box";
    }
    return "?";
}

namespace {

// Leaves text, imageId and imageCalls at their defaults; callers that need them fill them in
// before recording.
DrawCall makeCall(DrawCall::Kind kind, int x = 0, int y = 0, int width = 0, int height = 0)
{
    DrawCall call;
    call.kind = kind;
    call.x = x;
    call.y = y;
    call.width = width;
    call.height = height;
    return call;
}

} // namespace

// Canvas ----------------------------------------------------------------------------------------

ScriptedCanvas::ScriptedCanvas(const ScriptedMetrics& metrics, PixelGrid* raster, int originX,
                               int originY)
    : m_metrics(metrics), m_raster(raster), m_originX(originX), m_originY(originY)
{}

// std::exchange leaves m_calls as a definite empty list, which a plain move would not guarantee.
std::vector<DrawCall> ScriptedCanvas::takeCalls() { return std::exchange(m_calls, {}); }

void ScriptedCanvas::selectPen(int width)
{
    m_penWidth = width;
    // The two zeros keep the pen width in the width field, where describe() and linesIn() read it.
    record(makeCall(DrawCall::Kind::SelectPen, 0, 0, width));
}

void ScriptedCanvas::moveTo(int x, int y)
{
    m_x = x;
    m_y = y;
    record(makeCall(DrawCall::Kind::MoveTo, x, y));
}

void ScriptedCanvas::lineTo(int x, int y)
{
    // Callers draw in scrolled coordinates while the raster covers just the client area, so the
    // origin is subtracted: with m_originX 100, a line from 120 to 150 fills pixels 20 to 50. This
    // must come before m_x and m_y change, as they are the line's start.
    if (m_raster != nullptr)
        m_raster->drawLine(m_x - m_originX, m_y - m_originY, x - m_originX, y - m_originY,
                           m_penWidth);
    m_x = x;
    m_y = y;
    record(makeCall(DrawCall::Kind::LineTo, x, y));
}

void ScriptedCanvas::textOut(int x, int y, std::string_view text)
{
    if (m_raster != nullptr) {
        // The cell size follows the font selected so far. No method here returns to the system
        // font, so a canvas keeps the fixed cells after selectFixedFont.
        const int cellWidth = m_fixedFont ? m_metrics.fixedCharWidth : m_metrics.systemCharWidth;
        const int cellHeight = m_fixedFont ? m_metrics.fixedLineHeight : m_metrics.systemLineHeight;
        m_raster->drawTextBoxes(x - m_originX, y - m_originY, std::string(text), cellWidth,
                                cellHeight);
    }
    DrawCall call = makeCall(DrawCall::Kind::TextOut, x, y);
    call.text = text;
    record(std::move(call));
}

void ScriptedCanvas::setTextAlignLeftTop() { record(makeCall(DrawCall::Kind::TextAlignLeftTop)); }

void ScriptedCanvas::selectFixedFont()
{
    m_fixedFont = true;
    record(makeCall(DrawCall::Kind::SelectFixedFont));
}

void ScriptedCanvas::copyTo(Image& image, int width, int height)
{
    // scriptedImage hands back a const reference; casting that away is valid because the image
    // came in as non-const.
    auto& target = const_cast<ScriptedImage&>(scriptedImage(image));
    // An image owns its canvas, so equal addresses mean source and target are the same. A
    // full-size copy would then clear the very list in which the CopyTo was just recorded.
    if (&target.m_canvas == this)
        throw ScriptError("an image was copied into itself");
    // Logical point 0,0 lies at raster pixel -m_originX, -m_originY, so the copy starts there;
    // with an origin of 30 that is pixel -30, left of the visible part.
    if (m_raster != nullptr && target.m_raster != nullptr)
        target.m_raster->copyFrom(*m_raster, -m_originX, -m_originY, 0, 0, width, height);
    DrawCall call = makeCall(DrawCall::Kind::CopyTo, 0, 0, width, height);
    call.imageId = target.id();
    record(std::move(call));
    target.receiveCopy(width, height);
}

void ScriptedCanvas::drawImage(int x, int y, const Image& image, int width, int height)
{
    const ScriptedImage& source = scriptedImage(image);
    if (m_raster != nullptr && source.m_raster != nullptr)
        m_raster->copyFrom(*source.m_raster, 0, 0, x - m_originX, y - m_originY, width, height);
    DrawCall call = makeCall(DrawCall::Kind::DrawImage, x, y, width, height);
    call.imageId = source.id();
    // Takes a snapshot of the image's calls, so drawing into the image later does not change what
    // this record says was shown.
    call.imageCalls = std::make_shared<const std::vector<DrawCall>>(source.calls());
    record(std::move(call));
}

// Negative sizes become 0. Members are initialised in the order the class declares them, so
// m_width and m_height must be declared before m_raster, and m_raster before m_canvas, which holds
// a plain pointer to it.
ScriptedImage::ScriptedImage(int id, int width, int height, const ScriptedMetrics& metrics,
                             bool raster)
    : m_id(id), m_width(std::max(0, width)), m_height(std::max(0, height)),
      m_raster(raster ? std::make_unique<PixelGrid>(m_width, m_height) : nullptr),
      m_canvas(metrics, m_raster.get())
{}

void ScriptedImage::receiveCopy(int width, int height)
{
    // A copy that covers the whole image hides all earlier drawing, so the old calls are dropped;
    // a partial one is added to them. For a 100x50 image, a 100x50 copy leaves just the CopyIn,
    // while 100x40 keeps the earlier calls as well. Clearing has to come before recording.
    if (width >= m_width && height >= m_height)
        m_canvas.clearCalls();
    m_canvas.record(makeCall(DrawCall::Kind::CopyIn, 0, 0, width, height));
}

// Printing --------------------------------------------------------------------------------------

class ScriptedPrintJob final : public PrintJob
{
public:
    ScriptedPrintJob(ScriptedPlatform& platform, std::size_t index, PrinterBehaviour behaviour)
        : m_platform(platform), m_index(index), m_behaviour(behaviour)
    {}
    // The record outlives the job and learns here that it was closed, so the platform must still
    // exist when the job is deleted.
    ~ScriptedPrintJob() override { job().closed = true; }
    // A copy would mark the shared record as closed on its own destruction while the other job was
    // still printing.
    ScriptedPrintJob(const ScriptedPrintJob&) = delete;
    ScriptedPrintJob& operator=(const ScriptedPrintJob&) = delete;

    bool startDocument(std::string_view documentName) override
    {
        // The name is stored even if the printer refuses the start; the refusal shows in the step.
        job().documentName = documentName;
        return step("startDocument " + quoted(documentName), m_behaviour.acceptsStart);
    }

    bool stretchImage(int x, int y, int width, int height, const Image& image, int sourceWidth,
                      int sourceHeight) override
    {
        const ScriptedImage& source = scriptedImage(image);
        const bool accepted = m_behaviour.acceptsStretch;
        StretchRecord stretch{
            x,           y,
            width,       height,
            sourceWidth, sourceHeight,
            source.id(), std::make_shared<const std::vector<DrawCall>>(source.calls()),
            nullptr};
        // The pixels are copied, like the calls above, because the program may draw on the image
        // again or delete it before the record is read.
        if (source.raster() != nullptr)
            stretch.imageRaster = std::make_shared<const PixelGrid>(*source.raster());
        // A refused stretch leaves a step ending in "refused" but no StretchRecord, so the list of
        // stretches holds accepted ones only.
        if (accepted)
            job().stretches.push_back(std::move(stretch));
        return step("stretch " + std::to_string(x) + "," + std::to_string(y) + " " +
                        std::to_string(width) + "x" + std::to_string(height) + " from " +
                        std::to_string(sourceWidth) + "x" + std::to_string(sourceHeight),
                    accepted);
    }

    bool newFrame() override
    {
        const bool accepted = m_behaviour.acceptsFrame;
        if (accepted)
            ++job().frames;
        return step("newFrame", accepted);
    }

    bool endDocument() override
    {
        const bool accepted = m_behaviour.acceptsEnd;
        if (accepted)
            job().ended = true;
        return step("endDocument", accepted);
    }

private:
    // Looks the record up by index each time, since opening another printer appends to m_printJobs
    // and could move a record held by reference. It works as long as entries are not removed or
    // reordered.
    PrintRecord& job() { return m_platform.m_printJobs[m_index]; }
    // Logs the step and passes the outcome through, so each operation can return it directly; a
    // refused frame reads "newFrame refused".
    bool step(std::string text, bool accepted)
    {
        job().steps.push_back(accepted ? std::move(text) : std::move(text) + " refused");
        return accepted;
    }

    ScriptedPlatform& m_platform;
    std::size_t m_index;
    // Held by value, so changing the platform's printer settings does not affect a job that is
    // already open.
    PrinterBehaviour m_behaviour;
};

// Dialog ----------------------------------------------------------------------------------------

ScriptedDialog::ScriptedDialog(ScriptedPlatform& platform, const DialogTemplate& dialogTemplate,
                               DialogProcedure& procedure, std::string_view owner, bool scripted)
    : m_platform(platform), m_template(dialogTemplate), m_procedure(procedure)
{
    // The number is taken on opening, though the record is stored on closing, so a message box
    // shown by the dialog gets a higher number than the dialog itself.
    m_record.sequence = platform.nextSequence();
    m_record.name = dialogTemplate.name;
    m_record.caption = dialogTemplate.caption;
    m_record.owner = owner;
    m_record.scripted = scripted;
    for (const ControlTemplate& control : dialogTemplate.controls) {
        // Controls with id -1 get no state: control(-1) throws, and they do not appear in the
        // recorded texts.
        if (control.id == -1)
            continue;
        // A check box starts unticked and with empty text, its template text being dropped. If two
        // controls share an id, the later one in the template replaces the earlier.
        const bool hasText = control.kind != ControlKind::CheckBox;
        m_controls[control.id] = {control.kind, hasText ? std::string(control.text) : std::string(),
                                  false};
    }
}

// The use argument names the operation for the error message, so a wrong id can be traced to the
// call or script action that used it.
ControlState& ScriptedDialog::control(int id, std::string_view use)
{
    const auto found = m_controls.find(id);
    if (found == m_controls.end())
        throw ScriptError(std::string(use) + ": dialog " + std::string(m_template.name) +
                          " has no control " + std::to_string(id));
    return found->second;
}

const ControlState& ScriptedDialog::control(int id, std::string_view use) const
{
    return const_cast<ScriptedDialog*>(this)->control(id, use);
}

void ScriptedDialog::requireOpen(std::string_view action) const
{
    if (m_ended)
        throw ScriptError(std::string(action) + ": dialog " + std::string(m_template.name) +
                          " is already closed");
}

// endDialog only sets m_endRequested; the dialog counts as closed after command() has returned.
// The procedure can thus go on using the dialog after asking for its end.
void ScriptedDialog::callProcedure(int id)
{
    m_procedure.command(*this, id);
    if (m_endRequested)
        m_ended = true;
}

// Checks come first: the dialog must be open, the control must exist and be of the right kind.
// Only then is the action recorded, so a rejected one leaves no trace in the record and changes
// nothing.
void ScriptedDialog::apply(const DialogAction& action)
{
    const std::string text = describe(action);
    requireOpen(text);
    switch (action.kind) {
    case DialogAction::Kind::Type: {
        ControlState& state = control(action.id, text);
        if (state.kind != ControlKind::Edit)
            throw ScriptError(text + ": control is not an edit field");
        m_record.actions.push_back(text);
        // Replaces the whole text instead of appending, and does not notify the procedure, which
        // reads the text when it needs it.
        state.text = action.text;
        break;
    }
    case DialogAction::Kind::Tick: {
        ControlState& state = control(action.id, text);
        if (state.kind != ControlKind::CheckBox)
            throw ScriptError(text + ": control is not a check box");
        m_record.actions.push_back(text);
        state.checked = action.checked;
        break;
    }
    case DialogAction::Kind::Press: {
        const ControlState& state = control(action.id, text);
        if (state.kind != ControlKind::PushButton && state.kind != ControlKind::DefaultPushButton)
            throw ScriptError(text + ": control is not a push button");
        // Recorded before the procedure runs, so the press is in the list even if the procedure
        // throws.
        m_record.actions.push_back(text);
        callProcedure(action.id);
        break;
    }
    case DialogAction::Kind::CloseBox:
        m_record.actions.push_back(text);
        // The close box acts as the cancel command and skips the control lookup, so it works in
        // dialogs without a cancel button.
        callProcedure(IdCancel);
        break;
    }
}

// The calls a driver makes go through apply() like queued actions, so they get the same checks and
// leave the same records.
void ScriptedDialog::type(int id, std::string_view text)
{
    apply(DialogAction::type(id, std::string(text)));
}

void ScriptedDialog::tick(int id, bool checked) { apply(DialogAction::tick(id, checked)); }

void ScriptedDialog::press(int id) { apply(DialogAction::press(id)); }

void ScriptedDialog::closeBox() { apply(DialogAction::closeBox()); }

std::string ScriptedDialog::text(int id) const { return control(id, "text").text; }

std::string ScriptedDialog::itemText(int id, std::size_t bufferSize)
{
    const std::string& text = control(id, "itemText").text;
    // The size counts a terminating zero, as for a C buffer: size 5 turns "abcdef" into "abcd".
    // Without this test, 0 - 1 would wrap round to the largest size_t and return the whole text.
    if (bufferSize == 0)
        return {};
    return text.substr(0, bufferSize - 1);
}

// This is the program's side of the dialog: unlike apply(), it records no action and checks
// neither the control's kind nor whether the dialog is open.
void ScriptedDialog::setItemText(int id, std::string_view text)
{
    control(id, "setItemText").text = text;
}

bool ScriptedDialog::isChecked(int id) { return control(id, "isChecked").checked; }

void ScriptedDialog::setChecked(int id, bool checked)
{
    control(id, "setChecked").checked = checked;
}

// Merely notes the wish and the result; if called twice before the procedure returns, the last
// result counts. callProcedure, or runDialogScript after init(), does the closing.
void ScriptedDialog::endDialog(int result)
{
    m_endRequested = true;
    m_result = result;
}

MessageAnswer ScriptedDialog::messageBox(std::string_view text, std::string_view caption,
                                         MessageStyle style)
{
    return m_platform.showMessage(m_template.name, true, text, caption, style);
}

// Calls into program code count their depth; once the outermost has returned, what they left
// pending runs (deferred destroys, paints).
template <class Call> void ScriptedPlatform::callProgram(Call&& call)
{
    {
        // The inner block ends the guard before processPending, which does nothing while m_depth
        // is above 0. If the call throws, the guard still restores the depth, and the pending work
        // is left for a later call.
        CallGuard guard(*this);
        call();
    }
    processPending();
}

// Window ----------------------------------------------------------------------------------------

ScriptedWindow::ScriptedWindow(ScriptedPlatform& platform, int id, WindowObject& object,
                               const WindowAttributes& attributes, ScriptedWindow* parent)
    : m_platform(platform), m_id(id), m_object(object), m_attributes(attributes), m_parent(parent)
{
    const ScriptedMetrics& metrics = platform.m_metrics;
    const WindowStyle& style = attributes.style;
    // The client area is what remains of the outer size: a width of 200 with a frame of 4 and a
    // scroll bar of 16 leaves 200 - 8 - 16 = 176. The height also loses the caption and, if there
    // is one, the menu bar.
    const int frame = style.sizingBorder ? metrics.sizingFrame : metrics.thinFrame;
    const int bars = style.scrollBars ? metrics.scrollBar : 0;
    m_clientWidth = std::max(0, attributes.width - 2 * frame - bars);
    m_clientHeight = std::max(0, attributes.height - 2 * frame - metrics.caption -
                                     (attributes.menu != nullptr ? metrics.menuBar : 0) - bars);
    // Units of at least 1 keep pageWidth and pageHeight from dividing by zero; ranges of at least
    // 0 keep the bounds in scrollTo in the order std::clamp requires. The setters keep to the same
    // limits.
    if (m_attributes.scroller) {
        m_attributes.scroller->unitX = std::max(1, m_attributes.scroller->unitX);
        m_attributes.scroller->unitY = std::max(1, m_attributes.scroller->unitY);
        m_attributes.scroller->rangeX = std::max(0, m_attributes.scroller->rangeX);
        m_attributes.scroller->rangeY = std::max(0, m_attributes.scroller->rangeY);
    }
    // Passes the number of whole text lines that fit: a height of 100 with lines of 16 gives 6.
    if (attributes.editControl)
        m_edit.emplace(attributes.editControl->height / std::max(1, metrics.fixedLineHeight));
}

std::string_view ScriptedWindow::menuName() const
{
    return m_attributes.menu != nullptr ? m_attributes.menu->name : std::string_view();
}

// The reference points into m_paints, so the next paint or forgetRecords() can invalidate it; copy
// the record to keep it longer.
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

// A window whose destroy is still pending counts as open here, because m_open falls only in
// destroyNow.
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
    // Marked before the callback, so the pending work that follows sizeChanged paints the window
    // at its new size.
    invalidate(true);
    m_platform.callProgram([&] { m_object.sizeChanged(m_clientWidth, m_clientHeight); });
}

void ScriptedWindow::userClose()
{
    requireOpen("close box");
    m_platform.callProgram([&] { requestClose(); });
}

// Only marks the window; painting follows from update() or the pending work. A request to erase is
// kept until the next paint: invalidate(true) followed by invalidate(false) still erases.
void ScriptedWindow::invalidate(bool erase)
{
    m_invalid = true;
    m_erasePending = m_erasePending || erase;
}

// Paints at once, even in the middle of a program call and with automatic painting off.
void ScriptedWindow::update()
{
    if (m_open && m_invalid)
        paintNow();
}

void ScriptedWindow::paintNow()
{
    PaintRecord paint;
    paint.sequence = m_platform.nextSequence();
    paint.erased = m_erasePending;
    paint.scrollX = m_scrollX;
    paint.scrollY = m_scrollY;
    // Scroll positions count units while the origin is in pixels: position 3 with a unit of 8
    // gives 24. Without a scroller the origin keeps its default.
    if (m_attributes.scroller) {
        paint.originX = m_scrollX * m_attributes.scroller->unitX;
        paint.originY = m_scrollY * m_attributes.scroller->unitY;
    }
    paint.clientWidth = m_clientWidth;
    paint.clientHeight = m_clientHeight;
    std::shared_ptr<PixelGrid> raster;
    if (m_platform.m_raster)
        raster = std::make_shared<PixelGrid>(m_clientWidth, m_clientHeight);
    // Cleared before the callback, so that an invalidate() made during paint() stays set and leads
    // to another paint; clearing afterwards would lose it.
    m_invalid = false;
    m_erasePending = false;
    ScriptedCanvas canvas(m_platform.m_metrics, raster.get(), paint.originX, paint.originY);
    m_platform.callProgram([&] { m_object.paint(canvas); });
    paint.calls = canvas.takeCalls();
    paint.raster = std::move(raster);
    // Stored once paint() is done, so a paint nested inside it lands in the list first, though its
    // sequence number is higher.
    m_paints.push_back(std::move(paint));
}

ScrollerAttributes& ScriptedWindow::scroller(std::string_view use)
{
    if (!m_attributes.scroller)
        throw ScriptError(std::string(use) + ": window " + title() + " has no scroller");
    return *m_attributes.scroller;
}

const ScrollerAttributes& ScriptedWindow::scroller(std::string_view use) const
{
    return const_cast<ScriptedWindow*>(this)->scroller(use);
}

void ScriptedWindow::scrollTo(int x, int y)
{
    const ScrollerAttributes& s = scroller("scrollTo");
    const int newX = std::clamp(x, 0, s.rangeX);
    const int newY = std::clamp(y, 0, s.rangeY);
    // An unchanged position causes no paint. With a range of 10, asking for 15 while already at 10
    // ends here.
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
    // Called for its check alone, so that the error names scrollBy and not scrollTo.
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

// The position in units stays as it is and no paint is requested; the pixel origin changes with
// the next paint.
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
    // Pulls the position back into the new range: at 8 with the range cut to 5, it moves to 5 and
    // repaints. A position that still fits causes no paint.
    scrollTo(m_scrollX, m_scrollY);
}

// Counts whole units only: 100 pixels at 8 per unit make 12.
int ScriptedWindow::pageWidth() const { return m_clientWidth / scroller("pageWidth").unitX; }

int ScriptedWindow::pageHeight() const { return m_clientHeight / scroller("pageHeight").unitY; }

// The edit calls all go through edit(), so each throws ScriptError in a window without an edit
// control. They do not invalidate the window.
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
    // No help is opened; the request is just noted, and the program carries on at once.
    m_platform.m_help.push_back(
        {m_platform.nextSequence(), title(), std::string(helpFile), request});
}

void ScriptedWindow::createChild(WindowObject& object, const WindowAttributes& attributes)
{
    requireOpen("createChild");
    // The parent link makes the child go with its parent: destroyNow takes open children first.
    m_platform.createWindowFor(object, attributes, this);
}

void ScriptedWindow::destroy()
{
    if (!m_open)
        return;
    // While program code runs, the destroy is only marked, so destroyed() is not called on an
    // object in the middle of one of its own methods. Outside such calls it is carried out before
    // returning.
    m_destroyPending = true;
    if (m_platform.m_depth == 0)
        m_platform.processPending();
}

void ScriptedWindow::requestClose()
{
    // The pending test keeps closing() from being called again for a window that is already on its
    // way out.
    if (!m_open || m_destroyPending)
        return;
    m_platform.callProgram([&] {
        // A refusal leaves the window as it was. Otherwise closing() runs while the window is
        // still open, and destroyed() follows with the pending work.
        if (!m_object.canClose())
            return;
        m_object.closing();
        destroy();
    });
}

MessageAnswer ScriptedWindow::messageBox(std::string_view text, std::string_view caption,
                                         MessageStyle style)
{
    return m_platform.showMessage(title(), false, text, caption, style);
}

// Platform --------------------------------------------------------------------------------------

ScriptedPlatform::CallGuard::CallGuard(ScriptedPlatform& platform) : m_platform(platform)
{
    ++m_platform.m_depth;
}

// Lowering the depth in a destructor keeps the count right when program code or a script error
// throws.
ScriptedPlatform::CallGuard::~CallGuard() { --m_platform.m_depth; }

ScriptedPlatform::ScriptedPlatform()
    : m_programFilePath(runningProgramPath()), m_settingsDirectory(environmentSettingsDirectory())
{}

ScriptedPlatform::~ScriptedPlatform() = default;

void ScriptedPlatform::driveNextDialog(std::vector<DialogAction> actions, std::string expectedName)
{
    // The null driver marks this entry as an action list; runDialogScript tells the two sorts
    // apart by it. An empty expectedName accepts whichever dialog opens next.
    m_dialogScripts.push_back({std::move(expectedName), std::move(actions), nullptr});
}

void ScriptedPlatform::driveNextDialog(std::function<void(ScriptedDialog&)> driver,
                                       std::string expectedName)
{
    m_dialogScripts.push_back({std::move(expectedName), {}, std::move(driver)});
}

// Lists what is still queued, front first within each queue, so a run can be checked for answers
// the program never asked for. A queued save without a name reads "save cancelled".
std::vector<std::string> ScriptedPlatform::unusedScripts() const
{
    std::vector<std::string> unused;
    for (const MessageAnswer answer : m_answers)
        unused.push_back(std::string("answer ") + answerName(answer));
    for (const auto& save : m_saveAnswers)
        unused.push_back(save ? "save " + quoted(*save) : std::string("save cancelled"));
    for (const DialogScript& script : m_dialogScripts)
        unused.push_back(
            "dialog " + (script.expectedName.empty() ? std::string("(any)") : script.expectedName));
    return unused;
}

std::vector<ScriptedWindow*> ScriptedPlatform::windows() const
{
    std::vector<ScriptedWindow*> all;
    all.reserve(m_windows.size());
    for (const auto& window : m_windows)
        all.push_back(window.get());
    return all;
}

// Searches from the newest window back. An open one wins even if a newer closed one has the same
// title; with none open, the newest closed one is returned.
ScriptedWindow& ScriptedPlatform::window(std::string_view title) const
{
    ScriptedWindow* closed = nullptr;
    for (auto it = m_windows.rbegin(); it != m_windows.rend(); ++it) {
        if ((*it)->title() != title)
            continue;
        if ((*it)->isOpen())
            return **it;
        if (closed == nullptr)
            closed = it->get();
    }
    if (closed == nullptr)
        throw ScriptError("no window titled " + quoted(title));
    return *closed;
}

// Newest first, because one object may have had several windows in turn; the window found may be
// closed.
ScriptedWindow* ScriptedPlatform::windowOf(const WindowObject& object) const
{
    for (auto it = m_windows.rbegin(); it != m_windows.rend(); ++it)
        if (&(*it)->m_object == &object)
            return it->get();
    return nullptr;
}

void ScriptedPlatform::createWindow(WindowObject& object, const WindowAttributes& attributes)
{
    createWindowFor(object, attributes, nullptr);
}

void ScriptedPlatform::createWindowFor(WindowObject& object, const WindowAttributes& attributes,
                                       ScriptedWindow* parent)
{
    // Ids run 1, 2, 3 in order of creation. This relies on destroyed windows staying in m_windows;
    // removing entries would give out the same id twice.
    const int id = static_cast<int>(m_windows.size()) + 1;
    // The constructor is private and open to this class as a friend, so std::make_unique could not
    // call it.
    m_windows.push_back(
        std::unique_ptr<ScriptedWindow>(new ScriptedWindow(*this, id, object, attributes, parent)));
    // Refers to the window itself, not to its slot in the list, so it stays valid when created()
    // opens children and m_windows grows.
    ScriptedWindow& window = *m_windows.back();
    window.m_open = true;
    callProgram([&] {
        object.created(window);
        // created() may already have asked for the destroy, in which case the object hears of no
        // size. The first paint comes after this call, as a new window starts out invalid.
        if (window.m_open && !window.m_destroyPending)
            object.sizeChanged(window.m_clientWidth, window.m_clientHeight);
    });
}

void ScriptedPlatform::destroyNow(ScriptedWindow& window)
{
    for (const auto& other : m_windows)
        if (other->m_parent == &window && other->m_open)
            destroyNow(*other);
    // The flags change before destroyed() is called, so a destroy(), requestClose() or update()
    // made from there finds a closed window and returns without doing anything.
    window.m_open = false;
    window.m_destroyPending = false;
    window.m_invalid = false;
    window.m_object.destroyed();
}

void ScriptedPlatform::runPendingWork()
{
    // Together with the raised depth, this keeps the work from starting again inside itself: a
    // destroy asked for by a callback is only marked and taken up by a later round. Both are
    // restored by destructors, even after an exception.
    m_working = true;
    struct Done
    {
        bool& working;
        ~Done() { working = false; }
    } done{m_working};
    ++m_depth;
    struct Leave
    {
        int& depth;
        ~Leave() { --depth; }
    } leave{m_depth};

    // Destroys first (a destroyed window is not painted); a paint may ask for another destroy,
    // so repeat, but paint each window at most once per round to never loop for ever.
    for (int round = 0; round < 4; ++round) {
        bool destroyed = false;
        // Goes by index and reads the size anew each time, because callbacks may open windows and
        // make m_windows grow.
        for (std::size_t i = 0; i < m_windows.size(); ++i)
            if (m_windows[i]->m_open && m_windows[i]->m_destroyPending) {
                destroyNow(*m_windows[i]);
                destroyed = true;
            }
        // With m_autoPaint off, windows stay marked invalid until the program calls update(). With
        // it on, a window that invalidates itself in each paint is painted four times here, once
        // per round, and remains marked for the next pending work.
        bool painted = false;
        if (m_autoPaint)
            for (std::size_t i = 0; i < m_windows.size(); ++i)
                if (m_windows[i]->m_open && m_windows[i]->m_invalid &&
                    !m_windows[i]->m_destroyPending) {
                    m_windows[i]->paintNow();
                    painted = true;
                }
        if (!destroyed && !painted)
            break;
    }
}

void ScriptedPlatform::processPending()
{
    if (m_depth == 0 && !m_working)
        runPendingWork();
}

// Open windows, queued scripts and print records are left alone. Clearing m_printJobs would break
// open jobs, which find their record by index.
void ScriptedPlatform::forgetRecords()
{
    m_messages.clear();
    m_dialogs.clear();
    m_saveDialogs.clear();
    m_help.clear();
    for (const std::unique_ptr<ScriptedWindow>& window : m_windows)
        window->m_paints.clear();
}

// Returns at once instead of waiting for events; what the user does comes in through calls such as
// sendCommand and sendKey.
int ScriptedPlatform::runMessageLoop()
{
    processPending();
    return 0;
}

std::unique_ptr<Image> ScriptedPlatform::createImage(int width, int height)
{
    // Whether an image has pixels is settled here; drawing to or from one without a raster still
    // records the calls but copies no pixels.
    return std::make_unique<ScriptedImage>(++m_nextImageId, width, height, m_metrics, m_raster);
}

std::unique_ptr<PrintJob> ScriptedPlatform::openPrinter(std::string_view driver,
                                                        std::string_view device,
                                                        std::string_view port)
{
    PrintRecord job;
    job.sequence = nextSequence();
    job.driver = driver;
    job.device = device;
    job.port = port;
    job.opened = m_printer.opens;
    // Stored before the refusal test, so a failed attempt is on record too, with opened false. For
    // a job that opens, this entry is the one its index points to.
    m_printJobs.push_back(std::move(job));
    if (!m_printer.opens)
        return nullptr;
    return std::make_unique<ScriptedPrintJob>(*this, m_printJobs.size() - 1, m_printer);
}

std::unique_ptr<PrintJob> ScriptedPlatform::openPdfPrinter(std::string_view path, int dotsPerInch)
{
    PrintRecord job;
    job.sequence = nextSequence();
    job.pdfPath = path;
    job.dotsPerInch = dotsPerInch;
    job.opened = m_pdfPrinter.opens;
    m_printJobs.push_back(std::move(job));
    if (!m_pdfPrinter.opens)
        return nullptr;
    return std::make_unique<ScriptedPrintJob>(*this, m_printJobs.size() - 1, m_pdfPrinter);
}

MessageAnswer ScriptedPlatform::showMessage(std::string_view owner, bool ownerIsDialog,
                                            std::string_view text, std::string_view caption,
                                            MessageStyle style)
{
    // Starts with the style's default button as the answer and scripted false, which is what
    // remains if neither the queue nor m_answerer supplies one.
    MessageRecord message{nextSequence(),       std::string(owner),
                          ownerIsDialog,        std::string(text),
                          std::string(caption), style,
                          messageButtons(style).defaultButton, false};
    if (!m_answers.empty()) {
        const MessageAnswer answer = m_answers.front();
        // Tested before the answer is removed, so one that does not fit stays in the queue, where
        // unusedScripts() still shows it, and the message is not recorded.
        if (!messageButtons(style).offers(answer))
            throw ScriptError("message box " + quoted(text) + " has no button " +
                              answerName(answer));
        m_answers.pop_front();
        message.answer = answer;
        message.scripted = true;
    } else if (m_answerer) {
        // Asked only when the queue is empty. It sees the message with the default answer filled
        // in, before the message joins m_messages.
        const MessageAnswer answer = m_answerer(message);
        if (!messageButtons(style).offers(answer))
            throw ScriptError("message box " + quoted(text) + " has no button " +
                              answerName(answer));
        message.answer = answer;
        message.scripted = true;
    }
    m_messages.push_back(message);
    return message.answer;
}

int ScriptedPlatform::runDialog(std::string_view owner, const DialogTemplate& dialogTemplate,
                                DialogProcedure& procedure)
{
    // Destroys asked for while the dialog is open wait until it has closed.
    int result = IdCancel;
    callProgram([&] { result = runDialogScript(owner, dialogTemplate, procedure); });
    return result;
}

int ScriptedPlatform::runDialogScript(std::string_view owner, const DialogTemplate& dialogTemplate,
                                      DialogProcedure& procedure)
{
    std::optional<DialogScript> script;
    if (!m_dialogScripts.empty()) {
        // Taken off the queue before the dialog runs, so a second dialog opened by the procedure
        // gets the next script: scripts are queued in the order the dialogs open.
        script = std::move(m_dialogScripts.front());
        m_dialogScripts.pop_front();
        if (!script->expectedName.empty() &&
            !sameNameIgnoringCase(script->expectedName, dialogTemplate.name))
            throw ScriptError("dialog " + std::string(dialogTemplate.name) + " opened where " +
                              script->expectedName + " was expected");
    }
    ScriptedDialog dialog(*this, dialogTemplate, procedure, owner, script.has_value());

    procedure.init(dialog);
    // init() may end the dialog; in that case no action is applied and a driver is not called.
    if (dialog.m_endRequested)
        dialog.m_ended = true;

    std::size_t used = 0;
    if (script && !script->driver) {
        for (; used < script->actions.size() && dialog.isOpen(); ++used)
            dialog.apply(script->actions[used]);
    } else if (script && !dialog.m_ended) {
        script->driver(dialog);
    }

    // The script ran out, or there was none, and the dialog is still open. The procedure first
    // gets a cancel, as from the close box; if it does not end the dialog, it is closed by force
    // with IdCancel, so the caller gets a result.
    if (!dialog.m_ended) {
        dialog.m_record.gaveUp = true;
        dialog.m_record.actions.push_back("gave up");
        dialog.callProcedure(IdCancel);
        if (!dialog.m_ended) {
            dialog.m_record.actions.push_back("forced closed");
            dialog.m_ended = true;
            dialog.m_result = IdCancel;
        }
    }

    DialogRecord& record = dialog.m_record;
    record.result = dialog.m_result;
    // Keeps the final state of check boxes, edit fields and static texts; push buttons have none
    // worth recording.
    for (const auto& [id, state] : dialog.m_controls) {
        if (state.kind == ControlKind::CheckBox)
            record.checks[id] = state.checked;
        else if (state.kind == ControlKind::Edit || state.kind == ControlKind::Static)
            record.texts[id] = state.text;
    }
    // Stored before the check for leftover actions, so the record is there to look at even when
    // the error below is thrown.
    m_dialogs.push_back(record);

    // An action list must be used up. If the second of three actions closes the dialog, used is 2
    // and the third is named in the error.
    if (script && !script->driver && used < script->actions.size()) {
        std::string left;
        for (std::size_t i = used; i < script->actions.size(); ++i)
            left += (left.empty() ? "" : ", ") + describe(script->actions[i]);
        throw ScriptError("dialog " + std::string(dialogTemplate.name) +
                          " closed with actions left: " + left);
    }
    return record.result;
}

std::optional<std::string> ScriptedPlatform::runSaveDialog(std::string_view owner,
                                                           std::string_view initialName)
{
    SaveDialogRecord record{nextSequence(), std::string(owner), std::string(initialName),
                            std::nullopt, false};
    // A queued entry without a name stands for a cancelled dialog. An empty queue gives the caller
    // the same answer, but the record tells them apart by scripted.
    if (!m_saveAnswers.empty()) {
        record.answer = m_saveAnswers.front();
        record.scripted = true;
        m_saveAnswers.pop_front();
    }
    m_saveDialogs.push_back(record);
    return record.answer;
}

} // namespace orvane
