#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/canvas.h"
#include "platform/dialog.h"
#include "platform/edit_buffer.h"
#include "platform/message_box.h"
#include "platform/pixel_grid.h"
#include "platform/platform.h"
#include "platform/window.h"

// The scripted backend: every service of the platform layer without a screen. It answers
// message boxes and file dialogs from queues a test (or the batch tool) fills, drives dialogs
// with scripted actions, hosts window objects, records every call in order and never blocks.
//
// A script that cannot be followed (a control id the dialog does not have, an answer the box
// does not offer, a dialog other than the one expected, actions left over when a dialog
// closed) throws ScriptError, so a test fails where its script went wrong.
//
//   ScriptedPlatform platform;
//   platform.createWindow(mainObject, attributes);      // created, sizeChanged, then a paint
//   platform.answerNext(MessageAnswer::No);             // the next message box says No
//   platform.answerSaveDialog("/tmp/out.txt");          // the next file-save dialog
//   platform.driveNextDialog({DialogAction::type(105, "19"), DialogAction::press(IdOk)},
//                            "OPTIONS_1");
//   platform.window("Orvane 0.021").sendCommand(200);   // runs the command, then pending work
//   describe(platform.window("Orvane 0.021").lastPaint().calls);  // {"fixedFont", ...}

namespace orvane {

class ScriptedPlatform;
class ScriptedImage;

class ScriptError : public std::logic_error
{
public:
    using std::logic_error::logic_error;
};

// Sizes the backend pretends the screen has. Client size of a window, in pixels:
//   width  = outer width  - 2 * frame - (scroll bars ? scrollBar : 0)
//   height = outer height - 2 * frame - caption - (menu ? menuBar : 0)
//            - (scroll bars ? scrollBar : 0)
// where frame is sizingFrame with a sizing border, else thinFrame; never below 0.
// Text drawn into a raster uses character cells of the font selected on the canvas.
struct ScriptedMetrics
{
    int fixedLineHeight = 14; // also the fixed font's cell height
    int fixedCharWidth = 7;
    int systemLineHeight = 16;
    int systemCharWidth = 8;
    int thinFrame = 1;
    int sizingFrame = 4;
    int caption = 20;
    int menuBar = 18;
    int scrollBar = 17;
};

// One recorded drawing call.
struct DrawCall
{
    enum class Kind
    {
        SelectPen, // width = pen width
        MoveTo,    // x, y
        LineTo,    // x, y
        TextOut,   // x, y, text exactly as given
        TextAlignLeftTop,
        SelectFixedFont,
        CopyTo,    // this surface into image imageId, width x height
        DrawImage, // image imageId at x, y, width x height; imageCalls as it then was
        CopyIn,    // (on an image) width x height pixels copied in from a canvas
    };
    Kind kind = Kind::MoveTo;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    std::string text;
    int imageId = 0;
    std::shared_ptr<const std::vector<DrawCall>> imageCalls;
};

// A call as one line of text, for comparing drawings as tables:
//   "pen 1", "moveTo 70,340", "lineTo 350,340", "text 8,35 \"  1.0\"", "alignLeftTop",
//   "fixedFont", "copyTo image1 398x390", "drawImage 0,0 image1 398x390", "copyIn 398x390"
std::string describe(const DrawCall& call);
std::vector<std::string> describe(const std::vector<DrawCall>& calls);

struct TextDrawn
{
    int x = 0;
    int y = 0;
    std::string text;
    bool fixedFont = false;
    bool operator==(const TextDrawn&) const = default;
};

struct LineDrawn
{
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
    int penWidth = 1;
    bool operator==(const LineDrawn&) const = default;
};

// The texts of a list of calls in order, with the font each was drawn in.
std::vector<TextDrawn> textsIn(const std::vector<DrawCall>& calls);
// The lines of a list of calls in order: each lineTo from the current position, which starts
// at (0, 0) and follows moveTo and lineTo.
std::vector<LineDrawn> linesIn(const std::vector<DrawCall>& calls);

// A canvas that records every call in order and, given a raster, also draws into it. The
// coordinates recorded are those the caller passed; the raster is drawn shifted by -origin
// (a scrolled window's canvas has its origin at the scroll position in pixels).
class ScriptedCanvas final : public Canvas
{
public:
    ScriptedCanvas(const ScriptedMetrics& metrics, PixelGrid* raster, int originX = 0,
                   int originY = 0);

    const std::vector<DrawCall>& calls() const { return m_calls; }
    std::vector<DrawCall> takeCalls();
    void clearCalls() { m_calls.clear(); }
    PixelGrid* raster() const { return m_raster; }

    void selectPen(int width) override;
    void moveTo(int x, int y) override;
    void lineTo(int x, int y) override;
    void textOut(int x, int y, std::string_view text) override;
    void setTextAlignLeftTop() override;
    void selectFixedFont() override;
    void copyTo(Image& image, int width, int height) override;
    void drawImage(int x, int y, const Image& image, int width, int height) override;

private:
    friend class ScriptedImage;
    void record(DrawCall call) { m_calls.push_back(std::move(call)); }

    ScriptedMetrics m_metrics;
    PixelGrid* m_raster;
    int m_originX;
    int m_originY;
    int m_penWidth = 1;
    int m_x = 0;
    int m_y = 0;
    bool m_fixedFont = false;
    std::vector<DrawCall> m_calls;
};

// An off-screen image. Its calls are those since its contents were last replaced as a whole:
// a copy into it that covers its full size starts the list again with that copy's "copyIn".
class ScriptedImage final : public Image
{
public:
    ScriptedImage(int id, int width, int height, const ScriptedMetrics& metrics, bool raster);

    int id() const { return m_id; }
    int width() const override { return m_width; }
    int height() const override { return m_height; }
    Canvas& canvas() override { return m_canvas; }
    const std::vector<DrawCall>& calls() const { return m_canvas.calls(); }
    // The pixels, when the platform rasterises; else null.
    const PixelGrid* raster() const { return m_raster.get(); }

private:
    friend class ScriptedCanvas;
    void receiveCopy(int width, int height);

    int m_id;
    int m_width;
    int m_height;
    std::unique_ptr<PixelGrid> m_raster;
    ScriptedCanvas m_canvas;
};

// One recorded message box. owner is the owning window's title or the dialog's template name.
struct MessageRecord
{
    int sequence = 0;
    std::string owner;
    bool ownerIsDialog = false;
    std::string text;
    std::string caption;
    MessageStyle style = MessageStyle::Ok;
    MessageAnswer answer = MessageAnswer::Ok;
    bool scripted = false; // false: nothing was queued and the default answer was given
};

// One action of a dialog script.
struct DialogAction
{
    enum class Kind
    {
        Type,     // replaces the whole text of edit control id
        Tick,     // sets check box id to checked
        Press,    // presses push button id
        CloseBox, // closes the dialog as the close box does (IdCancel)
    };
    Kind kind = Kind::Press;
    int id = 0;
    std::string text;
    bool checked = false;

    static DialogAction type(int id, std::string text) { return {Kind::Type, id, std::move(text)}; }
    static DialogAction tick(int id, bool checked) { return {Kind::Tick, id, {}, checked}; }
    static DialogAction press(int id) { return {Kind::Press, id, {}}; }
    static DialogAction closeBox() { return {Kind::CloseBox, IdCancel, {}}; }
};

// "type 105 \"37\"", "tick 101 on", "press 1", "close box"
std::string describe(const DialogAction& action);

// One dialog run: what the script did and how the dialog ended. actions also holds
// "gave up" when the script ended with the dialog open (it was then closed as by the close
// box) and "forced closed" when the procedure did not end it even then (result IdCancel).
struct DialogRecord
{
    int sequence = 0;
    std::string name;
    std::string caption;
    std::string owner;
    std::vector<std::string> actions;
    int result = 0;
    bool scripted = false;
    bool gaveUp = false;
    // Controls as the dialog closed: texts of edit and static controls, states of check boxes.
    std::map<int, std::string> texts;
    std::map<int, bool> checks;
};

struct SaveDialogRecord
{
    int sequence = 0;
    std::string owner;
    std::string initialText;
    std::optional<std::string> answer; // empty: cancelled
    bool scripted = false;
};

struct HelpRecord
{
    int sequence = 0;
    std::string owner;
    std::string file;
    HelpRequest request = HelpRequest::Index;
};

struct StretchRecord
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int sourceWidth = 0;
    int sourceHeight = 0;
    int imageId = 0;
    std::shared_ptr<const std::vector<DrawCall>> imageCalls; // the image's calls at the time
    std::shared_ptr<const PixelGrid> imageRaster;            // its pixels, when rasterising
};

// One openPrinter or openPdfPrinter call and, when the printer opened, its job.
struct PrintRecord
{
    int sequence = 0;
    std::string driver;
    std::string device;
    std::string port;
    std::string pdfPath; // openPdfPrinter: the file, and the page's resolution
    int dotsPerInch = 0;
    bool opened = false;
    std::string documentName;
    std::vector<std::string> steps; // "startDocument \"HardCopy\"", "stretch 0,0 398x390 from
                                    // 398x390", "newFrame", "endDocument"; " refused" appended
                                    // to a step the device refused
    std::vector<StretchRecord> stretches;
    int frames = 0;
    bool ended = false;
    bool closed = false; // the job object was destroyed
};

// Which steps the scripted printer accepts.
struct PrinterBehaviour
{
    bool opens = true;
    bool acceptsStart = true;
    bool acceptsStretch = true;
    bool acceptsFrame = true;
    bool acceptsEnd = true;
};

// The state of one control of an open dialog.
struct ControlState
{
    ControlKind kind = ControlKind::Static;
    std::string text;
    bool checked = false;
};

// An open dialog, as its procedure and its driver see it.
class ScriptedDialog final : public DialogHandle
{
public:
    const DialogTemplate& dialogTemplate() const { return m_template; }
    std::string_view name() const { return m_template.name; }
    bool isOpen() const { return !m_ended; }

    // Driver side: what a user does. Each is recorded and needs an open dialog and a control
    // of the right kind.
    void type(int id, std::string_view text);
    void tick(int id, bool checked);
    void press(int id);
    void closeBox();
    void apply(const DialogAction& action);
    // The whole text of control id.
    std::string text(int id) const;

    // Procedure side.
    std::string itemText(int id, std::size_t bufferSize) override;
    void setItemText(int id, std::string_view text) override;
    bool isChecked(int id) override;
    void setChecked(int id, bool checked) override;
    void endDialog(int result) override;
    MessageAnswer messageBox(std::string_view text, std::string_view caption,
                             MessageStyle style) override;

private:
    friend class ScriptedPlatform;
    ScriptedDialog(ScriptedPlatform& platform, const DialogTemplate& dialogTemplate,
                   DialogProcedure& procedure, std::string_view owner, bool scripted);
    ControlState& control(int id, std::string_view use);
    const ControlState& control(int id, std::string_view use) const;
    void requireOpen(std::string_view action) const;
    void callProcedure(int id);

    ScriptedPlatform& m_platform;
    const DialogTemplate& m_template;
    DialogProcedure& m_procedure;
    DialogRecord m_record;
    std::map<int, ControlState> m_controls;
    bool m_endRequested = false;
    bool m_ended = false;
    int m_result = 0;
};

// One paint of a window.
struct PaintRecord
{
    int sequence = 0;
    bool erased = false;
    int scrollX = 0; // scroll position in units
    int scrollY = 0;
    int originX = 0; // canvas origin in pixels: scroll position times units
    int originY = 0;
    int clientWidth = 0;
    int clientHeight = 0;
    std::vector<DrawCall> calls;
    std::shared_ptr<const PixelGrid> raster; // the client area after the paint, when rasterising
};

// A window hosted by the scripted platform. The platform keeps it (and its records) after it
// is destroyed, for inspection; its object must then not be used.
class ScriptedWindow final : public WindowHandle
{
public:
    int id() const { return m_id; }
    const WindowAttributes& attributes() const { return m_attributes; }
    const std::string& title() const { return m_attributes.title; }
    std::string_view menuName() const;
    ScriptedWindow* parent() const { return m_parent; }
    bool isOpen() const { return m_open; }
    const std::vector<PaintRecord>& paints() const { return m_paints; }
    // The newest paint; ScriptError when there is none.
    const PaintRecord& lastPaint() const;
    // The edit control's text buffer; ScriptError when the window has none.
    EditBuffer& edit();

    // What a user does; each call runs, then pending destroys and paints follow.
    void sendCommand(int id);
    void sendKey(Key key);
    // The client area gets the new size (the page sizes follow, the scroll position stays
    // within range), sizeChanged is called and the window is invalidated with erasing.
    void resizeClient(int width, int height);
    // The close box: canClose(), then closing() and the destroy.
    void userClose();

    void invalidate(bool erase) override;
    void update() override;
    int clientWidth() const override { return m_clientWidth; }
    int clientHeight() const override { return m_clientHeight; }

    void scrollTo(int x, int y) override;
    void scrollBy(int dx, int dy) override;
    int scrollX() const override;
    int scrollY() const override;
    void setScrollUnits(int unitX, int unitY) override;
    void setScrollRange(int rangeX, int rangeY) override;
    int pageWidth() const override;
    int pageHeight() const override;

    int editLineCount() override;
    int editLineStart(int line) override;
    void editSetSelection(int start, int end) override;
    void editReplaceSelection(std::string_view text) override;
    std::string editText() override;
    void editClear() override;
    void editScroll(int columns, int lines) override;

    int runDialog(const DialogTemplate& dialogTemplate, DialogProcedure& procedure) override;
    std::optional<std::string> saveFileDialog(std::string_view initialName) override;
    void showHelp(std::string_view helpFile, HelpRequest request) override;
    void createChild(WindowObject& object, const WindowAttributes& attributes) override;
    void destroy() override;
    void requestClose() override;
    MessageAnswer messageBox(std::string_view text, std::string_view caption,
                             MessageStyle style) override;

private:
    friend class ScriptedPlatform;
    ScriptedWindow(ScriptedPlatform& platform, int id, WindowObject& object,
                   const WindowAttributes& attributes, ScriptedWindow* parent);
    ScrollerAttributes& scroller(std::string_view use);
    const ScrollerAttributes& scroller(std::string_view use) const;
    void requireOpen(std::string_view use) const;
    void paintNow();

    ScriptedPlatform& m_platform;
    int m_id;
    WindowObject& m_object;
    WindowAttributes m_attributes;
    ScriptedWindow* m_parent;
    bool m_open = false;
    bool m_destroyPending = false;
    bool m_invalid = true;
    bool m_erasePending = true;
    int m_clientWidth = 0;
    int m_clientHeight = 0;
    int m_scrollX = 0;
    int m_scrollY = 0;
    std::optional<EditBuffer> m_edit;
    std::vector<PaintRecord> m_paints;
};

class ScriptedPlatform final : public Platform
{
public:
    ScriptedPlatform();
    ~ScriptedPlatform() override;
    ScriptedPlatform(const ScriptedPlatform&) = delete;
    ScriptedPlatform& operator=(const ScriptedPlatform&) = delete;

    // Settings. Change metrics before creating windows and images.
    ScriptedMetrics& metrics() { return m_metrics; }
    void setFixedFontLineHeight(int height) { m_metrics.fixedLineHeight = height; }
    // Images and paints also get pixels (off by default).
    void setRasterEnabled(bool enabled) { m_raster = enabled; }
    // Invalid windows are painted whenever a call from outside has returned (on by default),
    // as a message loop would deliver the paint once the queue is empty.
    void setAutoPaint(bool enabled) { m_autoPaint = enabled; }
    void setProgramFilePath(std::string path) { m_programFilePath = std::move(path); }
    void setSettingsDirectory(std::string directory) { m_settingsDirectory = std::move(directory); }
    void setDefaultPrinter(std::string printer) { m_defaultPrinter = std::move(printer); }
    void setPrinterBehaviour(PrinterBehaviour behaviour) { m_printer = behaviour; }
    // The same for the PDF files of openPdfPrinter (recorded as jobs, nothing is written).
    void setPdfPrinterBehaviour(PrinterBehaviour behaviour) { m_pdfPrinter = behaviour; }

    // Scripts. Message boxes take the queued answers in order; with none queued a box gets
    // its style's default button: OK, Yes (Yes/No boxes), Cancel (Yes/No/Cancel boxes).
    void answerNext(MessageAnswer answer) { m_answers.push_back(answer); }
    // The next file-save dialog chooses path (or is cancelled). With none queued it is
    // cancelled.
    void answerSaveDialog(std::string path) { m_saveAnswers.emplace_back(std::move(path)); }
    void cancelSaveDialog() { m_saveAnswers.emplace_back(std::nullopt); }
    // The next dialog runs these actions after init, until it closes; expectedName, when not
    // empty, must be its template name (without regard to case).
    void driveNextDialog(std::vector<DialogAction> actions, std::string expectedName = {});
    // The next dialog is handed, after init, to driver, which acts on it as long as it likes.
    void driveNextDialog(std::function<void(ScriptedDialog&)> driver,
                         std::string expectedName = {});
    // Answers every message box that has no queued answer, in place of the style's default:
    // called as the box is shown, with its record (answer not yet given). The answer must be
    // one the box offers. (The batch tool answers by caption and prints each box at once.)
    void setMessageAnswerer(std::function<MessageAnswer(const MessageRecord&)> answerer)
    {
        m_answerer = std::move(answerer);
    }
    // What was queued and not used yet, one line each ("answer Yes", "save \"/tmp/a\"",
    // "dialog CASE_1"); empty when every script was used.
    std::vector<std::string> unusedScripts() const;

    // Records, in order. Every record has a sequence number shared by all kinds.
    const std::vector<MessageRecord>& messages() const { return m_messages; }
    const std::vector<DialogRecord>& dialogs() const { return m_dialogs; }
    const std::vector<SaveDialogRecord>& saveDialogs() const { return m_saveDialogs; }
    const std::vector<HelpRecord>& helpRequests() const { return m_help; }
    const std::vector<PrintRecord>& printJobs() const { return m_printJobs; }
    std::vector<ScriptedWindow*> windows() const;
    // The newest open window with this title, else the newest closed one; ScriptError when
    // there is none.
    ScriptedWindow& window(std::string_view title) const;
    // The window of object; null when the object has no window here.
    ScriptedWindow* windowOf(const WindowObject& object) const;
    // Runs what is pending: deferred destroys, then paints of invalid windows.
    void processPending();
    // Drops the records kept so far of message boxes, dialogs, file dialogs, help requests and
    // the paints of every window, so that a long batch session does not keep them all; print
    // jobs (which a job still open refers to), windows, scripts and sequence numbers stay.
    void forgetRecords();

    void createWindow(WindowObject& object, const WindowAttributes& attributes) override;
    // Returns at once after processPending(): there is nothing to wait for.
    int runMessageLoop() override;
    int fixedFontLineHeight() override { return m_metrics.fixedLineHeight; }
    std::unique_ptr<Image> createImage(int width, int height) override;
    std::string programFilePath() override { return m_programFilePath; }
    std::string settingsDirectory() override { return m_settingsDirectory; }
    std::string defaultPrinter() override { return m_defaultPrinter; }
    std::unique_ptr<PrintJob> openPrinter(std::string_view driver, std::string_view device,
                                          std::string_view port) override;
    std::unique_ptr<PrintJob> openPdfPrinter(std::string_view path, int dotsPerInch) override;

private:
    friend class ScriptedWindow;
    friend class ScriptedDialog;
    friend class ScriptedCanvas;
    friend class ScriptedPrintJob;

    struct DialogScript
    {
        std::string expectedName;
        std::vector<DialogAction> actions;
        std::function<void(ScriptedDialog&)> driver;
    };

    // Counts calls into program code; pending work runs when the outermost returns.
    class CallGuard
    {
    public:
        explicit CallGuard(ScriptedPlatform& platform);
        ~CallGuard();
        CallGuard(const CallGuard&) = delete;
        CallGuard& operator=(const CallGuard&) = delete;

    private:
        ScriptedPlatform& m_platform;
    };

    int nextSequence() { return ++m_sequence; }
    template <class Call> void callProgram(Call&& call);
    void createWindowFor(WindowObject& object, const WindowAttributes& attributes,
                         ScriptedWindow* parent);
    void destroyNow(ScriptedWindow& window);
    void runPendingWork();
    MessageAnswer showMessage(std::string_view owner, bool ownerIsDialog, std::string_view text,
                              std::string_view caption, MessageStyle style);
    int runDialog(std::string_view owner, const DialogTemplate& dialogTemplate,
                  DialogProcedure& procedure);
    int runDialogScript(std::string_view owner, const DialogTemplate& dialogTemplate,
                        DialogProcedure& procedure);
    std::optional<std::string> runSaveDialog(std::string_view owner, std::string_view initialName);

    ScriptedMetrics m_metrics;
    bool m_raster = false;
    bool m_autoPaint = true;
    std::string m_programFilePath;
    std::string m_settingsDirectory;
    std::string m_defaultPrinter;
    PrinterBehaviour m_printer;
    PrinterBehaviour m_pdfPrinter;

    std::deque<MessageAnswer> m_answers;
    std::deque<std::optional<std::string>> m_saveAnswers;
    std::deque<DialogScript> m_dialogScripts;
    std::function<MessageAnswer(const MessageRecord&)> m_answerer;

    int m_sequence = 0;
    int m_depth = 0;
    bool m_working = false;
    int m_nextImageId = 0;
    std::vector<std::unique_ptr<ScriptedWindow>> m_windows;
    std::vector<MessageRecord> m_messages;
    std::vector<DialogRecord> m_dialogs;
    std::vector<SaveDialogRecord> m_saveDialogs;
    std::vector<HelpRecord> m_help;
    std::vector<PrintRecord> m_printJobs;
};

} // namespace orvane
