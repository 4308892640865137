/*
 * Runs a whole program without a real user interface, on a platform object that is told in advance
 * how dialogs and message boxes will be answered. The constructor lays out the folders, points the
 * platform at them and starts the program. Each choose method then queues its answers first and
 * sends the menu command second, because the dialog consumes them while the command runs. Results
 * are read back from the file on disk, the display store and the platform's message records.
 */
#include "tests/support/scripted_program.h"

#include <atomic>
#include <system_error>

#include "resources/data_entry_dialogs.h"
#include "resources/menus.h"
#include "tests/support/file_bytes.h"
#include "tests/support/golden_file.h"
#include "tests/support/temporary_folder.h"

#include <unistd.h>

namespace orvane::test {

namespace fs = std::filesystem;

// The order matters: the folders exist before prepare fills work/, and the platform knows its
// paths before the Program is constructed and started.
ScriptedProgram::ScriptedProgram(Build build, const std::function<void(const fs::path&)>& prepare)
{
    fs::create_directories(workDirectory());
    fs::create_directories(directory.path() / "settings");
    fs::create_directories(directory.path() / "bin");
    if (prepare)
        prepare(workDirectory());
    platform.setSettingsDirectory((directory.path() / "settings").string());
    platform.setProgramFilePath((directory.path() / "bin" / "orvane8a").string());
    m_program = std::make_unique<Program>(platform, build, workDirectory());
    m_program->start();
    // Kept as a copy, so resultsBytes() can read the file without going through the main window.
    m_resultsPath = mainWindow().resultsFile().path();
}

// Members are destroyed in reverse order of declaration, so the program ends while the platform
// and its folder still exist.
ScriptedProgram::~ScriptedProgram() = default;

ScriptedWindow& ScriptedProgram::window()
{
    ScriptedWindow* w = platform.windowOf(mainWindow());
    // The method returns a reference, so a missing window has to be reported by throwing;
    // command() passes this on to its callers.
    if (w == nullptr)
        throw ScriptError("the main window was never created");
    return *w;
}

// The values are typed as text and not checked here, so a test can also enter ones that are not
// numbers.
void ScriptedProgram::chooseSizeRange(std::string xMin, std::string xMax, std::string step)
{
    platform.driveNextDialog({DialogAction::type(EntryField::First, std::move(xMin)),
                              DialogAction::type(EntryField::Second, std::move(xMax)),
                              DialogAction::type(EntryField::Third, std::move(step)),
                              DialogAction::press(IdOk)},
                             "CASE_3");
    command(MainCommand::SizeRange);
}

void ScriptedProgram::chooseRadiusRange(std::string rMin, std::string rMax, std::string step,
                                        std::string wavelength)
{
    platform.driveNextDialog({DialogAction::type(EntryField::First, std::move(rMin)),
                              DialogAction::type(EntryField::Second, std::move(rMax)),
                              DialogAction::type(EntryField::Third, std::move(step)),
                              DialogAction::type(EntryField::Fourth, std::move(wavelength)),
                              DialogAction::press(IdOk)},
                             "CASE_4");
    command(MainCommand::RadiusRange);
}

void ScriptedProgram::chooseSingleSize(std::string x)
{
    platform.driveNextDialog(
        {DialogAction::type(EntryField::First, std::move(x)), DialogAction::press(IdOk)}, "CASE_1");
    command(MainCommand::SingleSize);
}

void ScriptedProgram::chooseOptions(std::string angleCount, bool crossSections, bool longForm)
{
    // Worked out before angleCount is moved from and before the command can alter the state.
    // std::stoi throws when the text does not start with a number, so unlike the other dialogs
    // this one cannot be given such text.
    const bool changed = std::stoi(angleCount) != state().run.angleCount;
    platform.driveNextDialog({DialogAction::type(OptionsControl::AngleCount, std::move(angleCount)),
                              DialogAction::tick(OptionsControl::CrossSections, crossSections),
                              DialogAction::tick(OptionsControl::LongFormPfn, longForm),
                              DialogAction::press(IdOk)},
                             "OPTIONS_1");
    // Queued only when the count differs: with 91 in force, "91" queues nothing and "19" queues a
    // No. An answer to a question that is not asked would be left over.
    if (changed)
        platform.answerNext(MessageAnswer::No);
    command(MainCommand::Options);
    // Catches a dialog that did not take its script here, before the leftover could answer some
    // later dialog.
    if (!platform.unusedScripts().empty())
        throw ScriptError("the options dialog left scripts unused: " +
                          platform.unusedScripts().front());
}

void ScriptedProgram::run() { command(MainCommand::Run); }

void ScriptedProgram::command(int id) { window().sendCommand(id); }

void ScriptedProgram::saveTo(const fs::path& file, int id)
{
    // The file name must be waiting before the command opens the save dialog.
    platform.answerSaveDialog(file.string());
    command(id);
}

std::string ScriptedProgram::resultsBytes() const { return readFileBytes(m_resultsPath); }

std::string ScriptedProgram::displayDump() const
{
    std::string dump;
    // A line numbered 3 with the visible text "x" becomes "3|x" and a line feed; an empty store
    // gives an empty string.
    for (const DisplayLine& line : m_program->window().lineStore().lines()) {
        dump += std::to_string(line.number);
        dump += '|';
        dump += line.visibleText();
        dump += '\n';
    }
    return dump;
}

std::vector<std::string> ScriptedProgram::messages() const
{
    std::vector<std::string> all;
    for (const MessageRecord& message : platform.messages())
        all.push_back(message.caption + ": " + message.text);
    return all;
}

} // namespace orvane::test
