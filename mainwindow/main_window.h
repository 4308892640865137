#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mainwindow/display_line_store.h"
#include "mainwindow/program_state.h"
#include "mainwindow/results_export.h"
#include "mainwindow/results_file.h"
#include "mainwindow/window_messages.h"
#include "platform/window.h"
#include "run/run_driver.h"
#include "run/run_output.h"

namespace orvane {

// Titles of the two programs' main windows.
inline constexpr std::string_view CurrentTitle = "Orvane 0.021";
inline constexpr std::string_view EarlierTitle = "Orvane 0.020";
std::string_view mainWindowTitle(Build build);

// The earlier build's edit control: its id, and its place below the two painted lines.
inline constexpr int EditControlId = 351;
inline constexpr int EditControlWidth = 559;
inline constexpr int EditControlHeight = 328;

// The overwrite question of a save onto an existing file:
//   current "Overwrite file: /home/a/r.txt ?", earlier "Destroy file: /home/a/r.txt ?"
std::string overwriteQuestion(Build build, std::string_view fileName);
inline constexpr std::string_view OverwriteCaption = "* File Already Exists! *";

// The two lines the earlier build paints above its edit control: the hint to start a run until
// the first run, then the column heading of the run's mode and a blank line.
std::string earlierHintLine(int row);
std::string earlierHeadingLine(std::int16_t runMode, bool crossSections);

// The program's main window: a read-only text display of the result tables (current build: a
// store of numbered lines painted in the fixed-pitch font under a scroller; earlier build: an
// editable multi-line edit control), the results file that collects the same tables for
// saving, and the command table of the main menu. It is the output of the Run command.
//
// The same object runs on every backend: it only talks to the platform layer.
class MainWindow final : public WindowObject, public RunOutput
{
public:
    // Constructs the window object in the program's order: run state without a mode and 37
    // angles, an empty display, the results file made empty in resultsDirectory (the current
    // directory in the programs), and the help file's path from the program file's path. A
    // results file that cannot be made is reported once the window exists; the display and the
    // runs work without it.
    MainWindow(ProgramState& state, const std::filesystem::path& resultsDirectory);
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // The window attributes of a build: title, style, place and size, menu, and the scroller
    // (current build) or the edit control (earlier build) for the given text line height.
    static WindowAttributes attributes(Build build, int lineHeight);
    // Creates the window on the platform and publishes its handle.
    void create();

    // Window object.
    void created(WindowHandle& window) override;
    void paint(Canvas& canvas) override;
    void command(int id) override;
    void key(Key key) override;
    void sizeChanged(int clientWidth, int clientHeight) override;
    bool canClose() override;
    void destroyed() override;

    // Run output.
    void addDisplayLine(std::int64_t number, std::string_view text) override;
    void writeFileLine(std::string_view text) override;
    void placeEditText(std::string_view text, std::int64_t lineNumber) override;
    void repaintNow() override;
    void scrollToNewestLines(std::int64_t lineCount) override;
    void showMessage(std::string_view text, std::string_view caption) override;
    void setDataChanged() override;
    void sizeWritten(const RunParameters& run, std::int64_t runNumber) override;

    // Writes what the results file collected and closes it in place, for a program that ends
    // without a chance to save (the next start recovers it).
    void keepResultsForRecovery() { m_results.closeAndKeep(); }

    // Commands of the File menu and Reset.
    void newCommand();
    void saveCommand();
    void exitCommand();
    void resetCommand();
    // File, Export CSV...: the kept results (and their phase function beside them) as
    // comma-separated values in a file the user chooses.
    void exportCommand();
    // Writes the export (the results table, and the phase table beside it when targets has
    // two names) and reports what failed.
    void writeExport(const std::vector<std::string>& targets);

    // Whether the chosen file must not be written: it exists and the user did not answer Yes to
    // the overwrite question.
    bool ConfirmOverwrite(const std::string& chosenFile);
    // Copies the results file to fileName and empties it. Any failure is reported and leaves
    // the results file as it was; returns whether the copy was made.
    bool WriteResults();

    Build build() const { return m_state.build; }
    int lineHeight() const { return m_lineHeight; }
    const DisplayLineStore& lineStore() const { return m_lineStore; }
    const ResultsFile& resultsFile() const { return m_results; }
    // The results of every size since start-up or the last Reset or New.
    const ResultsExport& resultsExport() const { return m_export; }
    const std::string& fileName() const { return m_fileName; }
    const std::string& helpFilePath() const { return m_helpFilePath; }
    bool dataChanged() const { return m_dataChanged; }
    // Null before created() and after destroyed().
    WindowHandle* handle() const { return m_window; }
    // The vertical scroll range now: every line of the store, and never less than 200 lines.
    int verticalRange() const;

private:
    bool current() const { return m_state.build == Build::Current8a; }

    void runCommand();
    void helpCommand(int id);
    // The scroll position that shows the newest of lineCount lines in the last row of a page
    // of page lines (0 when they all fit).
    int newestLinesTop(std::int64_t lineCount, int page) const;
    // Current build: lets the vertical scroll range cover every line of the store.
    void updateScrollRange();
    // Whether what the results file holds can be saved; when not, says so and returns false.
    bool resultsAvailable();
    // Whether chosenFile must not be saved to (the results file itself or another program's, no
    // regular file, write-protected); when so, says why under caption and returns true.
    bool refuseTarget(const std::string& chosenFile,
                      std::string_view notDone = "Results not saved.",
                      std::string_view caption = SaveFailedCaption);
    void reportResultsFileError(std::string_view consequence);
    // Writes the lines the results file collected; a failure is reported once.
    void flushResults();

    ProgramState& m_state;
    WindowHandle* m_window = nullptr;
    RunDriver m_driver;
    DisplayLineStore m_lineStore;
    ResultsFile m_results;
    ResultsExport m_export;
    std::string m_helpFilePath;
    std::string m_fileName;
    bool m_dataChanged = false;
    MessageAnswer m_overwriteAnswer = MessageAnswer::Cancel;
    int m_lineHeight = 1;
    int m_scrollRange = 0;
    // Earlier build: lines the run separators placed in the edit control since it was last
    // emptied.
    std::int64_t m_editSeparatorLines = 0;
    // A failure of the results file was shown: the next one is not, until the file works again.
    bool m_resultsFailureShown = false;
};

} // namespace orvane
