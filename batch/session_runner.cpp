/*
 * Turns a session script into menu commands, typed dialog texts and button presses on a scripted
 * platform, and reports how the steps went as an exit status. sessionCommand reads the options and
 * the script and runs nothing unless the whole script parses; runSession then builds a
 * SessionRunner, whose run() starts the program and takes the steps one after another. Dialogs are
 * answered from callbacks that run inside the menu command, so the dialog driver and the main loop
 * share one position in the script and a dialog step may use up the retry and cancel steps after
 * it. Message boxes pass through a single answerer that counts them, and steps judge success by
 * how those counts moved. Drivers and file names must therefore be queued before the command that
 * needs them is sent.
 */
#include "batch/session_runner.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "graphs/graph_pictures.h"
#include "graphs/graph_state.h"
#include "mainwindow/main_window.h"
#include "mainwindow/program.h"
#include "platform/places.h"
#include "platform/process_start.h"
#include "platform/scripted/scripted_platform.h"
#include "resources/data_entry_dialogs.h"
#include "resources/menus.h"

namespace orvane::batch {

const std::string_view SessionHelp =
    R"(Usage: orvane-batch session [--build 8a|7p] [--keep-going] [--save-settings]
                            [SCRIPT]

Runs a session of Orvane from a script: the steps type into the same dialogs
and choose the same menu commands as a user would, so every file the session
saves holds exactly what the program saves after the same steps. The script is
read from the file SCRIPT, or from standard input without it (or with -).

Options:
  --build 8a|7p     the program to run: 8a, the current build (the default), or
                    7p, the earlier build
  --keep-going      after a step fails, go on with the next step
  --save-settings   answer Yes when asked whether to save the settings file
                    ORVANE.INI (otherwise No)
  --help            show this text

Steps, one per line; '#' starts a comment; a text with blanks, '#' or '=' goes
in double quotes (\" and \\ inside them stand for " and \):

  single-size    [x=T] [m=T] [k=T]
  single-radius  [radius=T] [wavelength=T] [m=T] [k=T]
  size-range     [xmin=T] [xmax=T] [dx=T] [m=T] [k=T]
  radius-range   [rmin=T] [rmax=T] [dr=T] [wavelength=T] [m=T] [k=T]
  options        [angles=T] [long-form=on|off] [cross-sections=on|off]
        open that dialog from the Mode menu (or Options), type each text T into
        its field as a user would (fields not given keep what the dialog shows,
        a check box takes on or off) and press OK
  retry [FIELD=T ...]
        after a refused OK, with the dialog still open and the typing
        untouched: type the given texts and press OK again
  cancel
        after a refused OK: press Cancel
  run           the Run command
  reset         the Reset command
  new           File, New
  save FILE     File, Save as... with the name FILE (relative to the current
                directory), replacing an existing file; FILE - writes the saved
                results to standard output
  export FILE   File, Export CSV... with the name FILE: the results of every
                run since the last reset or new as comma-separated values, and,
                when there is a phase function, the file NAME-phase.csv beside
                it (NAME: FILE without its extension), replacing existing files
  graph extinction|scattering|absorption|backscatter|phase FILE
                the Graph menu's command for that graph (the four efficiencies
                against size, or the phase function): its window opens and
                paints, its graph is drawn as a picture of the window's inside
                (398 x 390 pixels) into FILE, replacing an existing file: an
                SVG or PDF file (vectors) when FILE ends in .svg or .pdf, else
                a PNG image (FILE - writes the PNG to standard output); then
                the window is closed again. The text is real text in the
                program's font, drawn with Qt on its offscreen platform, which
                needs no display

A dialog whose OK is refused stays open. If the next step is not retry or
cancel, or the script ends, the step fails. A run fails when it shows a message
(no mode chosen, the engine failed); a save fails when the file cannot be
written, and an export when one of its files cannot be; a graph fails when the
program refuses it with a message (such as fewer than two sizes run, or no
phase function) or when its picture cannot be written; with --save-settings,
an options step fails when the settings file cannot be written. A failed step
stops the session, unless --keep-going is given: then a dialog left open is
cancelled and the session goes on with the next step.

The settings file is read as the programs read it, from $XDG_CONFIG_HOME (or
~/.config)/ORVANE.INI. Every message box is written to standard error as
"caption: text"; a question about saving the settings is answered No (Yes with
--save-settings), the question whether to replace a file Yes. The session's own
results file lives in a private temporary folder and goes with the session;
when runs after the last save were not saved, standard error says so.

Exit status: 0 when every step did what it asked, 1 when a step failed, 2 for
bad arguments or mistakes in the script (every one is reported with its line,
and nothing runs).

Example:
  options angles=19 long-form=off
  size-range xmin=1 xmax=10 dx=1 m=1.33 k=0
  run
  save results.txt
  graph extinction extinction.png
)";

namespace {

// Captions of the boxes the session answers or judges by.
constexpr std::string_view SettingsQuestionCaption = "SAVE CHANGES ?";
// Compared whole with a box's caption, so blanks and asterisks count. If it stopped matching,
// m_settingsFailures would stay at 0 and a dialog step whose settings were not written would pass.
constexpr std::string_view SettingsFailureCaption = "* OOPS ! SORRY!*";

// A directory only this process uses, removed with everything in it at the end.
class PrivateDirectory
{
public:
    // Reports failure only by leaving m_path empty, which run() checks before it starts the
    // program. The filesystem calls take an error_code, so a missing or unwritable temporary
    // folder ends in an empty path and not in an exception.
    PrivateDirectory()
    {
        std::error_code error;
        const std::filesystem::path base = std::filesystem::temp_directory_path(error);
        if (error)
            return;
        std::random_device seed;
        std::mt19937_64 random(seed());
        // A name already taken costs one attempt; a cause that does not go away, such as a
        // read-only folder, ends the loop after 100 tries with m_path still empty.
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::ostringstream name;
            name << "orvane-batch-" << std::hex << random();
            const std::filesystem::path candidate = base / name.str();
            // create_directory returns false without an error when the directory already exists,
            // so a folder left by another process is passed over and a new name tried. Only a
            // folder made by this very call is kept, which matters because the destructor deletes
            // all of it.
            if (std::filesystem::create_directory(candidate, error) && !error) {
                // Replaces the mode the folder was created with by the owner's read, write and
                // search rights alone (0700).
                std::filesystem::permissions(candidate, std::filesystem::perms::owner_all,
                                             std::filesystem::perm_options::replace, error);
                m_path = candidate;
                return;
            }
        }
    }
    // Uses the overload with an error_code because an exception leaving a destructor would end the
    // process; a folder that cannot be removed is left behind silently.
    ~PrivateDirectory()
    {
        std::error_code error;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, error);
    }
    // A copy would hold the same path, and whichever object ended first would delete the folder
    // under the other.
    PrivateDirectory(const PrivateDirectory&) = delete;
    PrivateDirectory& operator=(const PrivateDirectory&) = delete;

    // Empty when no directory could be made.
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// Maps a dialog to the menu command that opens it. It has to agree with dialogName: runDialogStep
// sends this command and waits for the dialog of that name, so a mismatch shows up as a dialog
// that did not open. Every kind without a case of its own counts as Options.
int dialogCommand(StepKind dialog)
{
    switch (dialog) {
    case StepKind::SingleSize:
        return MainCommand::SingleSize;
    case StepKind::SingleRadius:
        return MainCommand::SingleRadius;
    case StepKind::SizeRange:
        return MainCommand::SizeRange;
    case StepKind::RadiusRange:
        return MainCommand::RadiusRange;
    default:
        return MainCommand::Options;
    }
}

// Phase leaves the switch and takes the return below it, which also gives the function a value on
// every path. With no default, a compiler that checks enum switches can point out an enumerator
// added later and not handled.
int graphCommandOf(SessionGraph graph)
{
    switch (graph) {
    case SessionGraph::Extinction:
        return MainCommand::GraphExtinction;
    case SessionGraph::Scattering:
        return MainCommand::GraphScattering;
    case SessionGraph::Absorption:
        return MainCommand::GraphAbsorption;
    case SessionGraph::Backscatter:
        return MainCommand::GraphBackscatter;
    case SessionGraph::Phase:
        break;
    }
    return MainCommand::GraphPhaseFunction;
}

// The name taken from the dialog's template serves both to pick the dialog for the queued driver
// and to name it in messages. For a retry or cancel step it is asked with the step's dialog field,
// not with the step's own kind.
std::string_view dialogName(StepKind dialog)
{
    switch (dialog) {
    case StepKind::SingleSize:
        return Case1Dialog.name;
    case StepKind::SingleRadius:
        return Case2Dialog.name;
    case StepKind::SizeRange:
        return Case3Dialog.name;
    case StepKind::RadiusRange:
        return Case4Dialog.name;
    default:
        return Options1Dialog.name;
    }
}

// A linear search through the template's controls; driveDialog uses it to find out whether there
// is a Cancel button to press.
bool hasControl(const DialogTemplate& dialog, int id)
{
    for (const ControlTemplate& control : dialog.controls)
        if (control.id == id)
            return true;
    return false;
}

// No script is near this size; /dev/zero would fill the memory.
constexpr std::size_t MaxScriptSize = std::size_t{16} << 20;

// The whole text of in, or nothing when it cannot be read or holds more than limit bytes
// (tooLarge then set).
std::optional<std::string> readAll(std::istream& in, std::size_t limit = MaxScriptSize,
                                   bool* tooLarge = nullptr)
{
    // Running out of memory while the text grows is reported like a failed read, as nothing, and
    // the caller words the message.
    try {
        std::string text;
        std::vector<char> block(64 * 1024);
        // The last block is usually short: read() then fails, yet gcount() tells how many bytes
        // came. A text of 70000 bytes arrives as 65536 and then 4464; without the second condition
        // the tail would be lost.
        while (in.read(block.data(), static_cast<std::streamsize>(block.size())) ||
               in.gcount() > 0) {
            text.append(block.data(), static_cast<std::size_t>(in.gcount()));
            // Checked after each block, so an endless input is given up at most one block (64 KiB)
            // past the limit. A text of exactly limit bytes is still accepted.
            if (text.size() > limit) {
                if (tooLarge != nullptr)
                    *tooLarge = true;
                return std::nullopt;
            }
            if (!in)
                break;
        }
        // Standard input reads through the C library, which tells a failed read (a folder)
        // apart from the end only by its error flag.
        if (in.bad() || (in.rdbuf() == std::cin.rdbuf() && std::ferror(stdin) != 0))
            return std::nullopt;
        return text;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Plays one script against one program. The script and the options are held by reference and must
// outlive the runner. The program itself is a local of run(), so it ends before m_directory
// deletes the folder with its results file and before m_platform goes. The box counters only grow
// during a session: a step notes them before it sends its command and looks at the difference
// afterwards.
class SessionRunner
{
public:
    SessionRunner(const SessionScript& script, const SessionOptions& options, std::ostream& out,
                  std::ostream& err)
        : m_script(script), m_options(options), m_out(out), m_err(err)
    {}

    int run();

private:
    void runStep(const SessionStep& step);
    void runDialogStep(const SessionStep& step);
    void driveDialog(ScriptedDialog& dialog, const SessionStep& step);
    void runCommandStep(const SessionStep& step, int command);
    void runSaveStep(const SessionStep& step);
    void runGraphStep(const SessionStep& step);
    void runExportStep(const SessionStep& step);
    // Chooses the File menu's command with target as the file dialog's answer, Yes to every
    // question whether to replace a file. False, with the step failed, when no file dialog
    // came or any other message was shown.
    bool saveThroughDialog(const SessionStep& step, int command,
                           const std::filesystem::path& target, std::string_view menuItem,
                           const std::string& failure);
    // Writes bytes to standard output; when they cannot be written, the step fails.
    void writeToOutput(const SessionStep& step, std::string_view bytes, std::string_view what);
    // Types or ticks the step's entries in script order; fields the step does not name are left as
    // the dialog shows them.
    void typeFields(ScriptedDialog& dialog, const SessionStep& step);
    MessageAnswer answer(const MessageRecord& box);
    void fail(const SessionStep& step, std::string_view what);

    const SessionScript& m_script;
    const SessionOptions& m_options;
    std::ostream& m_out;
    std::ostream& m_err;
    ScriptedPlatform m_platform;
    // Borrowed from m_platform and set by run() once the program has started; the step methods use
    // it without a check, so they may only be called from run()'s loop.
    ScriptedWindow* m_window = nullptr;
    GraphState* m_graphs = nullptr;
    std::filesystem::path m_settingsFile;
    PrivateDirectory m_directory;
    std::size_t m_next = 0;             // the next step to run
    std::size_t m_boxes = 0;            // message boxes shown so far
    std::size_t m_replaces = 0;         // of them, questions whether to replace a file
    std::size_t m_settingsFailures = 0; // of them, reports that the settings were not saved
    // Never cleared: one failed step makes the exit status 1 even when --keep-going lets later
    // steps succeed.
    bool m_failed = false;
    // Ends run()'s loop before the next step. fail sets it unless --keep-going is given, and
    // runDialogStep sets it regardless when a dialog did not open.
    bool m_stopped = false;
    bool m_picturesChosen = false; // the options' picture maker was asked for
};

// Sets up the platform, starts the program, plays the steps and reports what was left unsaved. The
// settings directory, program path and answerer are set before the Program is constructed, so they
// are in place for whatever it reads or shows while starting.
int SessionRunner::run()
{
    // The settings file is the programs' own unless the caller names another place.
    m_platform.setSettingsDirectory(m_options.settingsDirectory.empty()
                                        ? environmentSettingsDirectory()
                                        : m_options.settingsDirectory.string());
    m_platform.setProgramFilePath(runningProgramPath());
    m_platform.setMessageAnswerer([this](const MessageRecord& box) { return answer(box); });
    if (m_directory.path().empty()) {
        m_err << "orvane-batch: no private temporary directory can be made for the results file\n";
        return SessionStepFailed;
    }

    Program program(m_platform, m_options.build, m_directory.path());
    m_settingsFile = program.state().settingsFile;
    program.start();
    m_window = m_platform.windowOf(program.window());
    m_graphs = &program.state().graphs;
    if (!m_window) {
        m_err << "orvane-batch: the main window was not made\n";
        m_graphs = nullptr;
        return SessionStepFailed;
    }
    // Starts the first step with the records of the start-up dropped, as runStep does after each
    // step.
    m_platform.forgetRecords();
    // m_next is advanced before the step runs, so during a step m_next - 1 is that step and m_next
    // is the one driveDialog may look at and take. A caught signal is noticed between steps only:
    // the step under way is finished first.
    while (m_next < m_script.steps.size() && !m_stopped && caughtTerminationSignal() == 0)
        runStep(m_script.steps[m_next++]);
    // A signal makes the status 1 even if no step failed. The line shown is that of the last step
    // taken, or 0 when none had begun.
    if (const int signal = caughtTerminationSignal(); signal != 0) {
        m_err << "orvane-batch: stopped by signal " << signal << " after line "
              << (m_next > 0 ? m_script.steps[m_next - 1].line : 0) << '\n';
        return SessionStepFailed;
    }

    // The session's results are what its saves wrote: the window goes without asking, and
    // what a user would have been asked about is told.
    if (program.window().dataChanged())
        m_err << "orvane-batch: the results of the last runs were not saved (no save step "
                 "after them)\n";
    if (WindowHandle* handle = program.window().handle())
        handle->destroy();
    // Done while the program and its state still exist, as they last until run() returns.
    m_platform.processPending();
    // The window and the graphs ended with the program.
    m_window = nullptr;
    m_graphs = nullptr;
    m_out.flush();
    return m_failed ? SessionStepFailed : SessionSucceeded;
}

// Called by the platform for each message box, within the command that shows it. Every box is
// echoed and counted in m_boxes, questions included; replace questions are counted in m_replaces
// as well, so that saveThroughDialog can tell them from real complaints.
MessageAnswer SessionRunner::answer(const MessageRecord& box)
{
    m_err << box.caption << ": " << box.text << '\n';
    ++m_boxes;
    if (box.caption == SettingsFailureCaption)
        ++m_settingsFailures;
    switch (box.style) {
    case MessageStyle::Ok:
    case MessageStyle::OkExclamation:
        return MessageAnswer::Ok;
    case MessageStyle::YesNoQuestion:
        if (box.caption == SettingsQuestionCaption)
            return m_options.saveSettings ? MessageAnswer::Yes : MessageAnswer::No;
        // A question the session does not know gets the answer No, and an unknown one with a
        // Cancel button gets Cancel.
        return MessageAnswer::No;
    case MessageStyle::YesNoCancelQuestion:
        if (box.caption == OverwriteCaption) {
            ++m_replaces;
            return MessageAnswer::Yes;
        }
        return MessageAnswer::Cancel;
    }
    return MessageAnswer::Cancel;
}

// Records the failure and returns; it does not leave the step. A caller with work left that
// depends on success has to return by itself.
void SessionRunner::fail(const SessionStep& step, std::string_view what)
{
    m_err << "orvane-batch: line " << step.line << ": " << what << '\n';
    m_failed = true;
    if (!m_options.keepGoing)
        m_stopped = true;
}

// Runs one step and then drops the platform's records, so that each step begins without those of
// the step before. Retry and cancel steps normally never get here, because driveDialog takes them
// while the dialog is still open.
void SessionRunner::runStep(const SessionStep& step)
{
    switch (step.kind) {
    case StepKind::SingleSize:
    case StepKind::SingleRadius:
    case StepKind::SizeRange:
    case StepKind::RadiusRange:
    case StepKind::Options:
        runDialogStep(step);
        break;
    case StepKind::Retry:
    case StepKind::Cancel:
        // Reached only when the dialog step before was accepted: there is nothing to act on.
        fail(step, std::string(stepWord(step.kind)) + ": the " +
                       std::string(dialogName(step.dialog)) +
                       " dialog accepted its OK and is closed");
        break;
    case StepKind::Run:
        runCommandStep(step, MainCommand::Run);
        break;
    case StepKind::Reset:
        runCommandStep(step, MainCommand::Reset);
        break;
    case StepKind::New:
        runCommandStep(step, MainCommand::New);
        break;
    case StepKind::Save:
        runSaveStep(step);
        break;
    case StepKind::Graph:
        runGraphStep(step);
        break;
    case StepKind::Export:
        runExportStep(step);
        break;
    }
    m_platform.forgetRecords();
}

void SessionRunner::typeFields(ScriptedDialog& dialog, const SessionStep& step)
{
    for (const FieldEntry& entry : step.fields) {
        if (entry.field->checkBox)
            dialog.tick(entry.field->id, entry.text == "on");
        else
            dialog.type(entry.field->id, entry.text);
    }
}

// The driver is queued first and the command sent second: the whole exchange with the dialog,
// retries included, takes place inside sendCommand, and opened is read as soon as that returns.
void SessionRunner::runDialogStep(const SessionStep& step)
{
    bool opened = false;
    m_platform.driveNextDialog(
        [this, &step, &opened](ScriptedDialog& dialog) {
            opened = true;
            driveDialog(dialog, step);
        },
        std::string(dialogName(step.dialog)));
    // Noted beforehand so that only failures during this dialog count. They are reported against
    // step m_next - 1 rather than this step, since driveDialog may have moved on to a retry, and
    // it is that retry's OK which was accepted last.
    const std::size_t settingsFailures = m_settingsFailures;
    m_window->sendCommand(dialogCommand(step.dialog));
    if (!opened) {
        // Its queued driver would take the next dialog: the session cannot go on.
        fail(step, "the " + std::string(dialogName(step.dialog)) + " dialog did not open");
        // Stops even with --keep-going. The driver still queued also refers to the local variable
        // opened, which ends with this call.
        m_stopped = true;
    } else if (m_settingsFailures != settingsFailures)
        fail(m_script.steps[m_next - 1],
             "the settings file " + m_settingsFile.string() + " could not be written");
}

// Types, presses OK and, while the dialog stays open, takes retry steps from the script. With the
// dialog step at index 4 and a retry at 5, m_next is 5 on entry and 6 after the retry; if that OK
// is accepted, run() goes on with step 6.
void SessionRunner::driveDialog(ScriptedDialog& dialog, const SessionStep& step)
{
    typeFields(dialog, step);
    dialog.press(IdOk);
    // A dialog still open after its OK is the sign of a refusal; an accepted OK ends the loop at
    // once.
    while (dialog.isOpen()) {
        // The OK was refused: the next steps may retry or cancel.
        const SessionStep* next =
            m_next < m_script.steps.size() ? &m_script.steps[m_next] : nullptr;
        if (next && next->kind == StepKind::Retry) {
            ++m_next;
            typeFields(dialog, *next);
            dialog.press(IdOk);
            continue;
        }
        // The step whose OK was refused: the dialog step itself or the latest retry. It is looked
        // up before a cancel step moves m_next on, so the failure names the right line.
        const SessionStep& last = m_next > 0 ? m_script.steps[m_next - 1] : step;
        // A cancel step is used up and counts as success. Any other next step is left in place, so
        // with --keep-going run() still runs it once the dialog is gone.
        if (next && next->kind == StepKind::Cancel) {
            ++m_next;
        } else {
            fail(last, "the " + std::string(dialog.name()) + " dialog refused its OK" +
                           (next ? ", and the next step is neither retry nor cancel"
                                 : " at the end of the script") +
                           ": the dialog is cancelled");
        }
        // A template without a Cancel button is closed by its close box instead; one way or the
        // other the dialog must go, or the command that opened it would not end.
        if (hasControl(dialog.dialogTemplate(), IdCancel))
            dialog.press(IdCancel);
        else
            dialog.closeBox();
        break;
    }
}

// Only Run is judged by the boxes shown: one box of any kind during it fails the step. A box
// during Reset or New is echoed and answered, but the step passes.
void SessionRunner::runCommandStep(const SessionStep& step, int command)
{
    const std::size_t boxes = m_boxes;
    m_window->sendCommand(command);
    if (step.kind == StepKind::Run && m_boxes != boxes)
        fail(step, "the run did not complete");
}

// For the file name "-" the program saves into the private folder as it would anywhere else, and
// the bytes of that file are then copied to standard output.
void SessionRunner::runSaveStep(const SessionStep& step)
{
    const bool toOutput = step.file == "-";
    std::filesystem::path target;
    std::error_code error;
    if (toOutput) {
        target = m_directory.path() / "standard-output.txt";
        // Clears what an earlier "save -" may have left, so that the program has no file to ask
        // about and old results cannot be read back as new ones.
        std::filesystem::remove(target, error);
    } else {
        // Made absolute against the current directory of this process, so the name given to the
        // file dialog means the same file wherever it is resolved.
        target = std::filesystem::absolute(step.file, error);
        if (error) {
            fail(step,
                 "the file name " + step.file + " cannot be made a full path: " + error.message());
            return;
        }
    }

    if (!saveThroughDialog(step, MainCommand::SaveAs, target, "Save as...",
                           "the results were not saved to " + target.string()))
        return;
    if (toOutput) {
        std::optional<std::string> bytes;
        {
            // The inner block closes the file before it is removed below, as some systems do not
            // delete a file that is open. The limit passed to readAll is the largest size there
            // is, because the script's limit has no bearing on results.
            std::ifstream saved(target, std::ios::binary);
            if (saved)
                bytes = readAll(saved, std::numeric_limits<std::size_t>::max());
        }
        std::filesystem::remove(target, error);
        if (!bytes) {
            fail(step, "the saved results cannot be read back from " + target.string());
            return;
        }
        writeToOutput(step, *bytes, "the saved results");
    }
}

// Tells the outcomes apart by counting: no new file dialog means the command gave up before asking
// for a name, and a new box that was not a replace question means that something went wrong after
// it. In both cases fail has been called before false is returned.
bool SessionRunner::saveThroughDialog(const SessionStep& step, int command,
                                      const std::filesystem::path& target,
                                      std::string_view menuItem, const std::string& failure)
{
    const std::size_t dialogs = m_platform.saveDialogs().size();
    const std::size_t boxes = m_boxes;
    const std::size_t replaces = m_replaces;
    // Queued before the command, because the file dialog is answered while sendCommand runs.
    m_platform.answerSaveDialog(target.string());
    m_window->sendCommand(command);
    if (m_platform.saveDialogs().size() == dialogs) {
        // The program said why (no results, or the results file is not usable); the answer
        // meant for this step must not go to the next one.
        m_window->saveFileDialog({});
        fail(step, "File, " + std::string(menuItem) + " showed no file dialog: nothing was saved");
        return false;
    }
    // Replace questions are the only boxes a good save may show. Replacing two files gives 2 boxes
    // and 2 replaces, which passes; an error message on top gives 3 against 2, and the step fails.
    if (m_boxes - boxes != m_replaces - replaces) {
        fail(step, failure);
        return false;
    }
    return true;
}

// The result of saveThroughDialog needs no look here: it has already failed the step if need be,
// and nothing follows it.
void SessionRunner::runExportStep(const SessionStep& step)
{
    std::error_code error;
    const std::filesystem::path target = std::filesystem::absolute(step.file, error);
    if (error) {
        fail(step,
             "the file name " + step.file + " cannot be made a full path: " + error.message());
        return;
    }
    // The program's message says which of the export's files is missing.
    saveThroughDialog(step, MainCommand::ExportCsv, target, "Export CSV...",
                      "the export to " + target.string() +
                          " did not complete (the message above says why)");
}

// The flush brings a full disk or a closed pipe to light now, while the step can still be named.
// Nothing clears the stream's error state, so later writes to it fail as well.
void SessionRunner::writeToOutput(const SessionStep& step, std::string_view bytes,
                                  std::string_view what)
{
    m_out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    m_out.flush();
    if (!m_out)
        fail(step, std::string(what) + " could not be written to standard output");
}

// Opens the graph's window through the menu, makes the picture from that window and closes it
// again. Each path that found a window closes it, which is what lets the next graph step take the
// last open window for its own.
void SessionRunner::runGraphStep(const SessionStep& step)
{
    const std::string graph = std::string(graphWord(step.graph)) + " graph";
    // The maker is asked for at the first graph step, so a session without graphs never calls
    // options.pictures. The flag, and not the maker, records that this was done, since there may
    // be no maker to ask for.
    if (!m_picturesChosen) {
        m_picturesChosen = true;
        if (m_options.pictures)
            m_platform.setPictureMaker(m_options.pictures());
    }
    // Each graph step closes its window, so none is open here and the command opens one.
    const std::size_t boxes = m_boxes;
    m_window->sendCommand(graphCommandOf(step.graph));
    const std::vector<GraphWindow*> open = m_graphs->openWindows();
    ScriptedWindow* window = open.empty() ? nullptr : m_platform.windowOf(*open.back());
    const std::optional<std::pair<int, int>> size =
        window ? graphPictureSize(*open.back()) : std::nullopt;
    // Any one of these means there is no picture to take: a message was shown, no window is open,
    // the window never painted, or its picture has no size.
    if (m_boxes != boxes || !window || window->paints().empty() || !size) {
        if (window)
            window->userClose();
        fail(step, "the " + graph + " was not drawn");
        return;
    }
    GraphWindow& graphWindow = *open.back();
    std::string error;
    if (step.file == "-") {
        const std::optional<std::string> png = makeGraphPicture(
            graphWindow, m_platform, {PictureFormat::Png, size->first, size->second, 1}, error);
        if (png)
            writeToOutput(step, *png, "the " + graph);
        else
            fail(step, "the " + graph + " could not be made: " + error);
    } else {
        std::error_code pathError;
        // Unlike a save, a name that cannot be made absolute is tried as given; if it is no good,
        // the writing fails and its error tells why.
        std::filesystem::path target = std::filesystem::absolute(step.file, pathError);
        if (pathError)
            target = step.file;
        // The format comes from the name in the script; a name pictureFormatOf does not recognize
        // gives a PNG.
        const PictureFormat format = pictureFormatOf(step.file).value_or(PictureFormat::Png);
        // The error names the file.
        if (!writeGraphPicture(graphWindow, m_platform,
                               {target.string(), {format, size->first, size->second, 1}}, error))
            fail(step, "the " + graph + " could not be written: " + error);
    }
    // Closed as by its close box, so that the next graph step opens a window of its own.
    window->userClose();
}

} // namespace

// Turns an exception from anywhere in the session into a message and status 1. The runner is
// destroyed before the handler runs, so the private folder is cleaned up on this path too.
int runSession(const SessionScript& script, const SessionOptions& options, std::ostream& out,
               std::ostream& err)
{
    try {
        SessionRunner runner(script, options, out, err);
        return runner.run();
    } catch (const std::exception& problem) {
        err << "orvane-batch: the session stopped: " << problem.what() << '\n';
        return SessionStepFailed;
    }
}

// Reads the arguments from left to right, then the script, and starts the session only when both
// are in order. The first mistake among the arguments ends the command, while mistakes in the
// script are all listed; --help takes effect where it stands, so a bad option before it is
// reported instead.
int sessionCommand(std::span<const std::string_view> arguments, std::istream& in, std::ostream& out,
                   std::ostream& err, bool catchSignals, std::function<PictureMaker*()> pictures)
{
    SessionOptions options;
    options.pictures = std::move(pictures);
    std::optional<std::string_view> scriptName;
    // Returns the exit status, so that a caller can report and leave in one statement.
    auto usage = [&](const std::string& problem) {
        err << "orvane-batch session: " << problem << " (see orvane-batch session --help)\n";
        return SessionUsageError;
    };
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        if (!optionsEnded && (argument == "--help" || argument == "-h")) {
            out << SessionHelp;
            return SessionSucceeded;
        }
        // From here on every argument is taken as a script name, so a file called --help can be
        // run with "-- --help".
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && argument == "--keep-going") {
            options.keepGoing = true;
        } else if (!optionsEnded && argument == "--save-settings") {
            options.saveSettings = true;
        } else if (!optionsEnded &&
                   (argument == "--build" || argument.substr(0, 8) == "--build=")) {
            // The prefix "--build=" has 8 characters, so "--build=7p" leaves "7p", and "--build="
            // leaves an empty value that is refused below. When the option is repeated, the last
            // one counts.
            std::string_view value;
            if (argument == "--build") {
                if (i + 1 == arguments.size())
                    return usage("--build needs 8a or 7p");
                // Moves i past the value, so the loop does not take it for the script's name.
                value = arguments[++i];
            } else {
                value = argument.substr(8);
            }
            if (value == "8a")
                options.build = Build::Current8a;
            else if (value == "7p")
                options.build = Build::Earlier7p;
            else
                return usage("--build takes 8a or 7p, not \"" + std::string(value) + "\"");
        } else if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
            // The size test lets a lone "-" through to become the script name, which stands for
            // standard input.
            return usage("unknown option " + std::string(argument));
        } else if (scriptName) {
            return usage("one script at most");
        } else {
            scriptName = argument;
        }
    }

    // Stays without a value when the script cannot be read. An empty script is a value, the empty
    // string, and goes on to the parser.
    std::optional<std::string> text;
    std::string shownName = "standard input";
    bool tooLarge = false;
    if (!scriptName || *scriptName == "-") {
        text = readAll(in, MaxScriptSize, &tooLarge);
    } else {
        shownName = std::string(*scriptName);
        const std::filesystem::path path{std::string(*scriptName)};
        std::error_code error;
        // A folder opens as a file here, and reading it throws.
        if (!std::filesystem::is_directory(path, error)) {
            std::ifstream file{path, std::ios::binary};
            if (file)
                text = readAll(file, MaxScriptSize, &tooLarge);
        }
    }
    // Tested before the check for a missing text, because readAll returns nothing in both cases
    // and the less exact message would win.
    if (tooLarge) {
        err << "orvane-batch session: the script " << shownName << " holds more than "
            << MaxScriptSize << " bytes: nothing was run\n";
        return SessionUsageError;
    }
    if (!text) {
        err << "orvane-batch session: the script " << shownName << " cannot be read\n";
        return SessionUsageError;
    }

    const SessionScript script = parseSessionScript(*text);
    if (!script.problems.empty()) {
        for (const ScriptProblem& problem : script.problems)
            err << "orvane-batch session: " << shownName << ": line " << problem.line << ": "
                << problem.message << '\n';
        err << "orvane-batch session: nothing was run\n";
        return SessionUsageError;
    }
    // Done only once the script is read and accepted: a caught signal is looked at in run()'s loop
    // alone, so one caught while standard input was being awaited would go unheeded until the
    // input ended.
    if (catchSignals)
        catchTerminationSignals();
    return runSession(script, options, out, err);
}

} // namespace orvane::batch
