#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mainwindow/program.h"
#include "platform/scripted/scripted_platform.h"
#include "run/build_variant.h"
#include "tests/support/temporary_folder.h"

namespace orvane::test {

// A whole program on the scripted backend, started as main() starts it: its results file in
// work/, its settings file in settings/ (none there at first), its program file in bin/, all in
// a fresh temporary directory. prepare, when given, runs on work/ before the program starts
// (settings/ and bin/ stand beside it).
class ScriptedProgram
{
public:
    explicit ScriptedProgram(Build build,
                             const std::function<void(const std::filesystem::path&)>& prepare = {});
    ~ScriptedProgram();

    ScriptedPlatform platform;
    TemporaryFolder directory;

    std::filesystem::path workDirectory() const { return directory.path() / "work"; }
    Program& program() { return *m_program; }
    MainWindow& mainWindow() { return m_program->window(); }
    ProgramState& state() { return m_program->state(); }
    ScriptedWindow& window();

    // The Mode and Options dialogs, with OK pressed after typing texts (id, text).
    void chooseSizeRange(std::string xMin, std::string xMax, std::string step);
    void chooseRadiusRange(std::string rMin, std::string rMax, std::string step,
                           std::string wavelength);
    void chooseSingleSize(std::string x);
    // The options dialog; the settings question that a changed count asks is answered No.
    void chooseOptions(std::string angleCount, bool crossSections = false, bool longForm = false);
    void run();
    void command(int id);
    // Save (or another command that asks for a file) with the file dialog choosing file.
    void saveTo(const std::filesystem::path& file, int id);

    // The results file's bytes as they are on disk now.
    std::string resultsBytes() const;
    // The visible part of every line of the display store, "<number>|<text>" each followed by
    // a line feed.
    std::string displayDump() const;
    // Every message box shown so far as "caption: text", in order.
    std::vector<std::string> messages() const;

private:
    std::unique_ptr<Program> m_program;
    std::filesystem::path m_resultsPath;
};

} // namespace orvane::test
