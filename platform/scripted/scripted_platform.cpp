/*
 * Plays the windowing system from queued scripts: message answers, save names and dialog scripts
 * are used up in the order given, and what the program asks for is recorded. Destroying and
 * painting windows is put off while program code runs; m_depth counts such nested calls, and
 * processPending does the waiting work once it is zero. A script that does not fit what the
 * program does ends in a ScriptError.
 */
#include "platform/scripted/scripted_platform.h"

#include <utility>

#include "platform/names.h"
#include "platform/places.h"
#include "platform/process_start.h"
#include "platform/scripted/scripted_print_job.h"

namespace orvane {

namespace {

const char* answerName(MessageAnswer answer)
{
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

} // namespace

// While a guard lives, m_depth is above zero and processPending does nothing. The destructor
// lowers the count even when the guarded call throws.
ScriptedPlatform::CallGuard::CallGuard(ScriptedPlatform& platform) : m_platform(platform)
{
    ++m_platform.m_depth;
}

ScriptedPlatform::CallGuard::~CallGuard() { --m_platform.m_depth; }

ScriptedPlatform::ScriptedPlatform()
    : m_programFilePath(runningProgramPath()), m_settingsDirectory(environmentSettingsDirectory())
{}

ScriptedPlatform::~ScriptedPlatform() = default;

void ScriptedPlatform::driveNextDialog(std::vector<DialogAction> actions, std::string expectedName)
{
    // The null driver marks this script as a list of actions; runDialogScript tells the two kinds
    // apart by it. An empty expectedName fits any dialog.
    m_dialogScripts.push_back({std::move(expectedName), std::move(actions), nullptr});
}

void ScriptedPlatform::driveNextDialog(std::function<void(ScriptedDialog&)> driver,
                                       std::string expectedName)
{
    // An empty function here counts as an empty list of actions, so a dialog that init leaves open
    // is given up at once.
    m_dialogScripts.push_back({std::move(expectedName), {}, std::move(driver)});
}

std::vector<std::string> ScriptedPlatform::unusedScripts() const
{
    std::vector<std::string> unused;
    for (const MessageAnswer answer : m_answers)
        unused.push_back(std::string("answer ") + answerName(answer));
    // An entry without a value stands for a cancelled save dialog.
    for (const auto& save : m_saveAnswers)
        unused.push_back(save ? "save " + quotedText(*save) : std::string("save cancelled"));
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

ScriptedWindow& ScriptedPlatform::window(std::string_view title) const
{
    // The search runs from the newest window back. An open match is returned at once; the newest
    // closed one serves when no match is open.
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
        throw ScriptError("no window titled " + quotedText(title));
    return *closed;
}

ScriptedWindow* ScriptedPlatform::windowOf(const WindowObject& object) const
{
    // Newest first, so an object that was given several windows yields its latest one, closed or
    // not.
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
    // Ids count from 1 by the size of the list, so they stay unique as long as no window is taken
    // out of it.
    const int id = static_cast<int>(m_windows.size()) + 1;
    m_windows.push_back(
        std::unique_ptr<ScriptedWindow>(new ScriptedWindow(*this, id, object, attributes, parent)));
    // Refers to the window itself, which the list holds by pointer, so it stays valid when created
    // opens more windows and the list grows.
    ScriptedWindow& window = *m_windows.back();
    // Set before the program is called, so created already deals with an open window.
    window.m_open = true;
    callProgram([&] {
        object.created(window);
        // created may have closed the window or asked for its destruction; no size is reported
        // then.
        if (window.m_open && !window.m_destroyPending)
            object.sizeChanged(window.m_clientWidth, window.m_clientHeight);
    });
}

void ScriptedPlatform::destroyNow(ScriptedWindow& window)
{
    // Open children go first, at every depth, so their objects hear of the end before the parent's
    // does.
    for (const auto& other : m_windows)
        if (other->m_parent == &window && other->m_open)
            destroyNow(*other);
    // The flags are cleared before destroyed() runs, so the window already counts as closed when
    // its object is told.
    window.m_open = false;
    window.m_destroyPending = false;
    window.m_invalid = false;
    window.m_object.destroyed();
}

void ScriptedPlatform::runPendingWork()
{
    m_working = true;
    // Done and Leave reset m_working and m_depth on every way out, including an exception from the
    // program's code.
    struct Done
    {
        bool& working;
        ~Done() { working = false; }
    } done{m_working};
    // The work below calls the program too, so it counts as a nested call: a processPending from
    // inside it returns at once.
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
        // Goes by index because a callback may create a window, and growing the list would
        // invalidate iterators.
        for (std::size_t i = 0; i < m_windows.size(); ++i)
            if (m_windows[i]->m_open && m_windows[i]->m_destroyPending) {
                destroyNow(*m_windows[i]);
                destroyed = true;
            }
        bool painted = false;
        // With m_autoPaint off, the rounds carry out destroys alone and invalid windows keep their
        // flag.
        if (m_autoPaint)
            for (std::size_t i = 0; i < m_windows.size(); ++i)
                if (m_windows[i]->m_open && m_windows[i]->m_invalid &&
                    !m_windows[i]->m_destroyPending) {
                    m_windows[i]->paintNow();
                    painted = true;
                }
        // A round without work ends the loop. What is still waiting after the fourth round is left
        // for a later call.
        if (!destroyed && !painted)
            break;
    }
}

void ScriptedPlatform::processPending()
{
    if (m_depth == 0 && !m_working)
        runPendingWork();
}

void ScriptedPlatform::forgetRecords()
{
    // Print records stay, because an open print job knows its record by its index in m_printJobs.
    // Queued answers and dialog scripts stay as well.
    m_messages.clear();
    m_dialogs.clear();
    m_saveDialogs.clear();
    m_help.clear();
    for (const std::unique_ptr<ScriptedWindow>& window : m_windows)
        window->m_paints.clear();
}

int ScriptedPlatform::runMessageLoop()
{
    // The loop does not wait: it passes on a signal already caught, does the pending work and
    // returns. Without a handler the signal is not even asked for.
    if (m_terminationHandler)
        if (const int signal = caughtTerminationSignal(); signal != 0)
            m_terminationHandler(signal);
    processPending();
    return 0;
}

void ScriptedPlatform::onTerminationSignal(std::function<void(int signal)> handler)
{
    m_terminationHandler = std::move(handler);
}

std::unique_ptr<Image> ScriptedPlatform::createImage(int width, int height)
{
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
    // Added before the check, so a refused printer leaves a record too, with opened false. The job
    // finds its record by the index of this last entry.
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
    // Follows m_pdfPrinter, apart from m_printer, so one kind of printing can be refused while the
    // other opens.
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
    // Starts out with the style's default button as the answer; it stands, with scripted false,
    // when there is neither a queued answer nor an answerer.
    MessageRecord message{nextSequence(),
                          std::string(owner),
                          ownerIsDialog,
                          std::string(text),
                          std::string(caption),
                          style,
                          messageButtons(style).defaultButton,
                          false};
    if (!m_answers.empty()) {
        const MessageAnswer answer = m_answers.front();
        // Checked before the answer is popped, so one that does not fit stays queued and still
        // shows up in unusedScripts. The message is then not recorded.
        if (!messageButtons(style).offers(answer))
            throw ScriptError("message box " + quotedText(text) + " has no button " +
                              answerName(answer));
        m_answers.pop_front();
        message.answer = answer;
        message.scripted = true;
    } else if (m_answerer) {
        // Asked just when the queue is empty; it sees the message with the default answer filled
        // in.
        const MessageAnswer answer = m_answerer(message);
        if (!messageButtons(style).offers(answer))
            throw ScriptError("message box " + quotedText(text) + " has no button " +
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
        // Taken off the queue before the name is checked, so a script for the wrong dialog is used
        // up even though it throws.
        script = std::move(m_dialogScripts.front());
        m_dialogScripts.pop_front();
        if (!script->expectedName.empty() &&
            !sameNameIgnoringCase(script->expectedName, dialogTemplate.name))
            throw ScriptError("dialog " + std::string(dialogTemplate.name) + " opened where " +
                              script->expectedName + " was expected");
    }
    ScriptedDialog dialog(*this, dialogTemplate, procedure, owner, script.has_value());

    procedure.init(dialog);
    // init is called directly and not through callProcedure, so a request to end made there has to
    // be honoured here.
    if (dialog.m_endRequested)
        dialog.m_ended = true;

    std::size_t used = 0;
    if (script && !script->driver) {
        // Stops as soon as an action closes the dialog: if the second of three does, used is 2 and
        // the third is reported as left over below.
        for (; used < script->actions.size() && dialog.isOpen(); ++used)
            dialog.apply(script->actions[used]);
    } else if (script && !dialog.m_ended) {
        script->driver(dialog);
    }

    // Still open because the script ran out or there was none. The procedure first gets an
    // IdCancel; if it does not end the dialog, it is closed by force with IdCancel as the result.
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
    // Keeps the final state of check boxes, edit fields and static texts; other kinds, such as
    // push buttons, are left out.
    for (const auto& [id, state] : dialog.m_controls) {
        if (state.kind == ControlKind::CheckBox)
            record.checks[id] = state.checked;
        else if (state.kind == ControlKind::Edit || state.kind == ControlKind::Static)
            record.texts[id] = state.text;
    }
    // Records are added on closing, so a dialog opened from within another comes before it in the
    // list; sequence was taken when each was opened.
    m_dialogs.push_back(record);

    // Comes after the record is stored, so m_dialogs shows what happened even when this throws. A
    // driver function has no list to check.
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
    if (!m_saveAnswers.empty()) {
        // The queued value may itself be empty, a scripted cancel. With nothing queued the answer
        // is empty too, and scripted tells the two apart.
        record.answer = m_saveAnswers.front();
        record.scripted = true;
        m_saveAnswers.pop_front();
    }
    m_saveDialogs.push_back(record);
    return record.answer;
}

} // namespace orvane
