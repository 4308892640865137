#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/canvas.h"
#include "platform/dialog.h"
#include "platform/message_box.h"
#include "platform/platform.h"
#include "platform/scripted/raster_picture_maker.h"
#include "platform/scripted/scripted_canvas.h"
#include "platform/scripted/scripted_dialog.h"
#include "platform/scripted/scripted_image.h"
#include "platform/scripted/scripted_records.h"
#include "platform/scripted/scripted_window.h"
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
    // Pictures are made by maker (which must outlive its use), or with null again by the
    // backend's own RasterPictureMaker: PNG only, text as solid boxes.
    void setPictureMaker(PictureMaker* maker) { m_pictureMaker = maker; }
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
    // What the last copy put on the clipboard (empty before any).
    const std::string& clipboardText() const { return m_clipboard; }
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
    // Delivers a caught termination signal to the handler given, then processes what is pending.
    int runMessageLoop() override;
    void onTerminationSignal(std::function<void(int signal)> handler) override;
    int fixedFontLineHeight() override { return m_metrics.fixedLineHeight; }
    PictureMaker* pictureMaker() override
    {
        return m_pictureMaker ? m_pictureMaker : &m_rasterPictures;
    }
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
    RasterPictureMaker m_rasterPictures{m_metrics};
    PictureMaker* m_pictureMaker = nullptr;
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
    std::function<void(int)> m_terminationHandler;

    int m_sequence = 0;
    int m_depth = 0;
    bool m_working = false;
    int m_nextImageId = 0;
    std::vector<std::unique_ptr<ScriptedWindow>> m_windows;
    std::vector<MessageRecord> m_messages;
    std::vector<DialogRecord> m_dialogs;
    std::vector<SaveDialogRecord> m_saveDialogs;
    std::vector<HelpRecord> m_help;
    std::string m_clipboard;
    std::vector<PrintRecord> m_printJobs;
};

// Calls into program code count their depth; once the outermost has returned, what they left
// pending runs (deferred destroys, paints).
template <class Call> inline void ScriptedPlatform::callProgram(Call&& call)
{
    {
        CallGuard guard(*this);
        call();
    }
    processPending();
}

} // namespace orvane
