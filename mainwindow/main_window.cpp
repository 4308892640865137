/*
 * Runs the main window for both builds: the current one paints stored lines in a scrolled view,
 * the earlier one shows two rows of text above an edit control. Menu commands arrive in command(),
 * which hands a run to the driver; the driver holds this object and sends its output back through
 * the methods at the end. m_window is null before created() and after destroyed(), so the output
 * methods that use the window test it first. Lines must be stored before the scroll range is
 * updated, and that before the view moves to them.
 */
#include "main_window.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <system_error>

#include "input/data_entry_dialogs.h"
#include "input/options_dialog.h"
#include "mainwindow/help_path.h"
#include "mainwindow/window_messages.h"
#include "resources/help_dialogs.h"
#include "resources/menus.h"
#include "run/result_tables.h"

namespace orvane {

namespace {

namespace fs = std::filesystem;

// Scroller of the current build: 8-pixel columns, 80 of them; one text line per row, at least
// 200 rows.
constexpr int ColumnWidth = 8;
constexpr int ColumnRange = 80;
constexpr int MinimumLineRange = 200;
// Left and Right move the view by this many columns.
constexpr int SideStep = 5;

std::string padded(std::string text, std::size_t width)
{
    if (text.size() < width)
        text.append(width - text.size(), ' ');
    return text;
}

} // namespace

std::string_view mainWindowTitle(Build build)
{
    return build == Build::Current8a ? CurrentTitle : EarlierTitle;
}

std::string overwriteQuestion(Build build, std::string_view fileName)
{
    std::string text(build == Build::Current8a ? "Overwrite file: " : "Destroy file: ");
    text.append(fileName);
    text.append(" ?");
    return text;
}

std::string earlierHintLine(int row)
{
    return row == 0 ? " To initiate a run with present parameters choose \"Run\""
                    : " from the main menu via mouse-click or the ALT + R keys.";
}

std::string earlierHeadingLine(std::int16_t runMode, bool crossSections)
{
    // crossSections matters only for a radius range; every other mode gets the size heading.
    if (runMode != ModeRadiusRange)
        return padded(" Mie Size   Qext     Qsca     Qabs     Qbak       M       K", 70);
    return padded(crossSections
                      ? "  Radius    Cext     Csca     Cabs     Cbak        M      K   Wavln"
                      : "  Radius    Qext     Qsca     Qabs     Qbak        M      K   Wavln",
                  70);
}

MainWindow::MainWindow(ProgramState& state, const fs::path& resultsDirectory)
    : m_state(state), m_driver(state.build, state.run, state.counters, *state.engine, *this)
{
    m_state.run.runMode = ModeNone;
    // Stays in force when the settings file gives no count, because applyStartupDefaults then
    // leaves angleCount alone.
    m_state.run.angleCount = 37;
    m_state.run.crossSections = false;
    m_state.counters.reset();
    m_state.counters.pageLength = 0;
    // At least 1, because sizeChanged and updateScrollRange divide by the line height.
    m_lineHeight = std::max(1, m_state.platform.fixedFontLineHeight());
    // A results file that cannot be made is reported by created(), once there is a window.
    m_results.open(resultsDirectory);
    // The error_code overload makes a path that cannot be examined count as absent instead of
    // throwing from the constructor.
    m_helpFilePath = findHelpFile(m_state.platform.programFilePath(), [](const std::string& path) {
        std::error_code ec;
        return fs::is_regular_file(path, ec);
    });
}

MainWindow::~MainWindow()
{
    // The handle is shared program state, so it is cleared only while it still names this window.
    if (m_state.mainWindowHandle == m_window)
        m_state.mainWindowHandle = nullptr;
}

WindowAttributes MainWindow::attributes(Build build, int lineHeight)
{
    WindowAttributes a;
    a.title = std::string(mainWindowTitle(build));
    a.x = 50;
    a.y = 50;
    a.width = 560;
    a.height = 400;
    a.menu = &MainMenu;
    a.icon = "orvane_1";
    if (build == Build::Current8a) {
        a.style.sizingBorder = true;
        a.style.minimizeBox = true;
        a.style.maximizeBox = true;
        a.style.scrollBars = true;
        a.scroller = ScrollerAttributes{ColumnWidth, lineHeight, ColumnRange, MinimumLineRange};
    } else {
        a.style.sizingBorder = false;
        a.style.minimizeBox = true;
        a.style.maximizeBox = false;
        a.style.scrollBars = false;
        // The control starts two rows down and leaves free the rows in which paint() draws the
        // hints or the heading: with a line height of 16 it begins at y = 32.
        a.editControl = EditControlAttributes{EditControlId, 0, 2 * lineHeight, EditControlWidth,
                                              EditControlHeight};
    }
    return a;
}

void MainWindow::create()
{
    m_state.platform.createWindow(*this, attributes(build(), m_lineHeight));
}

void MainWindow::created(WindowHandle& window)
{
    m_window = &window;
    m_state.mainWindowHandle = &window;
    if (current()) {
        // Set together with the window's range, since updateScrollRange skips the window call when
        // the wanted range equals m_scrollRange.
        m_scrollRange = MinimumLineRange;
        window.setScrollUnits(ColumnWidth, m_lineHeight);
        window.setScrollRange(ColumnRange, m_scrollRange);
    }
    // The constructor had no window to show this failure in. Reporting it here also sets
    // m_resultsFailureShown, so the first run does not report the same closed file again.
    if (!m_results.isOpen())
        reportResultsFileError("Runs are shown, but their results cannot be saved.");
    if (!m_results.recoveredFile().empty())
        window.messageBox(recoveredResultsMessage(m_results.recoveredFile()),
                          RecoveredResultsCaption, MessageStyle::Ok);
}

void MainWindow::destroyed()
{
    m_lineStore.clear();
    // This deletes the results file, so any saving has to be offered before, as canClose() does.
    m_results.closeAndRemove();
    if (m_state.mainWindowHandle == m_window)
        m_state.mainWindowHandle = nullptr;
    m_window = nullptr;
}

// Painting -------------------------------------------------------------------------------------

void MainWindow::paint(Canvas& canvas)
{
    canvas.selectFixedFont();
    canvas.setTextAlignLeftTop();
    if (!current()) {
        // With no output line counted yet the two rows tell how to start a run; afterwards they
        // hold the column heading and a blank row.
        if (m_state.counters.outputLineCount == 0) {
            canvas.textOut(0, 0, earlierHintLine(0));
            canvas.textOut(0, m_lineHeight, earlierHintLine(1));
        } else {
            canvas.textOut(0, 0,
                           earlierHeadingLine(m_state.run.runMode, m_state.run.crossSections));
            canvas.textOut(0, m_lineHeight, std::string(51, ' '));
        }
        return;
    }
    if (m_window == nullptr)
        return;
    // The lines from the scroll position to one past the bottom of the page; the canvas is
    // shifted by the scroll position already.
    const std::int64_t first = m_window->scrollY();
    const std::int64_t last = first + m_window->pageHeight() + 1;
    for (const DisplayLine& line : m_lineStore.band(first, last)) {
        const std::string_view text = line.visibleText();
        if (!text.empty())
            canvas.textOut(0, static_cast<int>(line.number * m_lineHeight), text);
    }
}

int MainWindow::verticalRange() const { return m_scrollRange; }

// With 300 lines and a page of 20 the top is row 280, so rows 280 to 299 fill the page; with fewer
// lines than the page holds, the clamp gives 0.
int MainWindow::newestLinesTop(std::int64_t lineCount, int page) const
{
    // The last line in the last whole row of the page. (Two lines higher, as lineCount - page
    // - 2 would put it, the newest two lines, the end of the table, stay hidden below.)
    return static_cast<int>(std::clamp<std::int64_t>(lineCount - page, 0, m_scrollRange));
}

void MainWindow::updateScrollRange()
{
    if (!current() || m_window == nullptr)
        return;
    // Keep the pixel position of the last row within an int, however long the session.
    const std::int64_t limit = INT_MAX / m_lineHeight - 2;
    // A line height of 16 gives a limit of 134217725 rows. Up to 200 lines the range stays at its
    // minimum, and after a reset it falls back to that.
    const auto wanted = static_cast<int>(std::clamp<std::int64_t>(
        static_cast<std::int64_t>(m_lineStore.size()), MinimumLineRange, limit));
    if (wanted == m_scrollRange)
        return;
    m_scrollRange = wanted;
    m_window->setScrollRange(ColumnRange, m_scrollRange);
}

// Keys and size ---------------------------------------------------------------------------------

void MainWindow::key(Key key)
{
    if (m_window == nullptr)
        return;
    WindowHandle& w = *m_window;
    // The earlier build's edit control copies its own selection.
    if (key == Key::Copy) {
        if (current() && !m_lineStore.empty())
            w.copyToClipboard(m_lineStore.text());
        return;
    }
    // Only the arrow keys are passed on for this build; paging, Home and End are ignored here.
    if (!current()) {
        switch (key) {
        case Key::Left:
            w.editScroll(-1, 0);
            break;
        case Key::Right:
            w.editScroll(1, 0);
            break;
        case Key::Up:
            w.editScroll(0, -1);
            break;
        case Key::Down:
            w.editScroll(0, 1);
            break;
        default:
            break;
        }
        return;
    }
    const int page = w.pageHeight();
    switch (key) {
    case Key::PageDown:
        w.scrollBy(0, page);
        break;
    case Key::PageUp:
        w.scrollBy(0, -page);
        break;
    case Key::End:
        w.scrollTo(0, newestLinesTop(static_cast<std::int64_t>(m_lineStore.size()), page));
        break;
    case Key::Home:
        w.scrollTo(0, 0);
        break;
    case Key::Left:
        w.scrollBy(-SideStep, 0);
        break;
    case Key::Right:
        w.scrollBy(SideStep, 0);
        break;
    case Key::Up:
        w.scrollBy(0, -1);
        break;
    case Key::Down:
        w.scrollBy(0, 1);
        break;
    case Key::Copy:
        break;
    }
}

void MainWindow::sizeChanged(int /*clientWidth*/, int clientHeight)
{
    if (!current())
        return;
    // Rounded, not cut: 330 pixels at a line height of 16 are 20.6 rows and count as 21, while 325
    // pixels (20.3 rows) count as 20.
    m_state.counters.pageLength =
        static_cast<int>(std::lround(static_cast<double>(clientHeight) / m_lineHeight));
}

// Commands ------------------------------------------------------------------------------------

void MainWindow::command(int id)
{
    if (m_window == nullptr)
        return;
    WindowHandle& w = *m_window;
    ProgramState& s = m_state;
    // The cases leave by break, not return, so that the graph update and the flush below are
    // reached after every command.
    switch (id) {
    case MainCommand::Run:
        runCommand();
        break;
    case MainCommand::SingleSize:
        s.mainWindowHandle = &w;
        runSingleSizeDialog(w, s.build, s.run, s.entries);
        break;
    case MainCommand::SingleRadius:
        s.mainWindowHandle = &w;
        runSingleRadiusDialog(w, s.build, s.run, s.entries);
        break;
    case MainCommand::SizeRange:
        s.mainWindowHandle = &w;
        runSizeRangeDialog(w, s.build, s.run, s.entries);
        break;
    case MainCommand::RadiusRange:
        s.mainWindowHandle = &w;
        runRadiusRangeDialog(w, s.build, s.run, s.entries);
        break;
    case MainCommand::Options:
        s.mainWindowHandle = &w;
        runOptionsDialog(w, s.run, s.entries, s.print, s.settingsFile);
        break;
    case MainCommand::GraphExtinction:
    case MainCommand::GraphScattering:
    case MainCommand::GraphAbsorption:
    case MainCommand::GraphBackscatter:
    case MainCommand::GraphPhaseFunction:
        graphCommand(id, w, s.graphs);
        break;
    case MainCommand::New:
        newCommand();
        break;
    case MainCommand::Save:
    case MainCommand::SaveAs:
        saveCommand();
        break;
    case MainCommand::ExportCsv:
        exportCommand();
        break;
    case MainCommand::Exit:
        // The window may be gone after this, so code after the switch must not use w.
        exitCommand();
        break;
    case MainCommand::Reset:
        resetCommand();
        break;
    case MainCommand::HelpIndex:
    case MainCommand::StartupInfo:
    case MainCommand::HelpOnHelp:
    case MainCommand::About:
        helpCommand(id);
        break;
    default:
        break; // commands without a handler do nothing
    }
    // The graphs draw the run's results, its mode, the options and the entries' texts: an open
    // graph window shows what these commands changed.
    switch (id) {
    case MainCommand::Run:
    case MainCommand::SingleSize:
    case MainCommand::SingleRadius:
    case MainCommand::SizeRange:
    case MainCommand::RadiusRange:
    case MainCommand::Options:
    case MainCommand::New:
    case MainCommand::Reset:
        s.graphs.invalidateWindows();
        break;
    default:
        break;
    }
    // What a command wrote is on disk when it returns.
    flushResults();
}

void MainWindow::flushResults()
{
    // A closed file is not flushed. After a failure the flush is still tried at each command,
    // because the flag is tested last; only the repeated message is held back.
    if (!m_results.isOpen() || m_results.flush() || m_resultsFailureShown)
        return;
    reportResultsFileError("Runs go on, but their results cannot be saved.");
}

void MainWindow::runCommand() { m_driver.runCommand(); }

void MainWindow::helpCommand(int id)
{
    WindowHandle& w = *m_window;
    switch (id) {
    case MainCommand::HelpIndex:
        w.showHelp(m_helpFilePath, HelpRequest::Index);
        break;
    case MainCommand::HelpOnHelp:
        w.showHelp("WINHELP.HLP", HelpRequest::HelpOnHelp);
        break;
    case MainCommand::StartupInfo: {
        InformationDialog dialog;
        w.runDialog(StartupDialog, dialog);
        break;
    }
    case MainCommand::About: {
        InformationDialog dialog;
        w.runDialog(AboutMieDialog, dialog);
        break;
    }
    default:
        break;
    }
}

// Run output ----------------------------------------------------------------------------------

void MainWindow::addDisplayLine(std::int64_t number, std::string_view text)
{
    // The line goes in first, because the scroll range is taken from the store's size. Numbers
    // must not fall from call to call, and nothing is repainted here.
    m_lineStore.AddLine(number, text);
    updateScrollRange();
}

void MainWindow::writeFileLine(std::string_view text)
{
    // The write stands first in the test, so each line is still tried after a failure was
    // reported.
    if (m_results.writeLine(text) || m_resultsFailureShown)
        return;
    reportResultsFileError("Runs go on, but their results cannot be saved.");
}

void MainWindow::placeEditText(std::string_view text, std::int64_t lineNumber)
{
    if (m_window == nullptr || current())
        return;
    WindowHandle& w = *m_window;
    // The run's count covers the data lines but not the lines each run separator adds; were
    // they left out, the separator of every later run would land on the first character of the
    // run's last data line. With them counted, the program's lines follow one another at the
    // caret, and only lines the user added can be met.
    const bool separator = text == editControlRunSeparator();
    // A separator may add several lines, so its effect is measured as the difference of two line
    // counts.
    const int linesBefore = separator ? w.editLineCount() : 0;
    const std::int64_t line = lineNumber + m_editSeparatorLines;
    const int start = line >= 0 && line <= INT_MAX ? w.editLineStart(static_cast<int>(line)) : -1;
    // An existing line of that number has its first character replaced; otherwise the text goes
    // in at the caret.
    if (start >= 0)
        w.editSetSelection(start, start + 1);
    w.editReplaceSelection(text);
    // Replacing selected text can also shorten the control; max keeps the sum from falling.
    // resetCommand sets it back to 0 when it clears the control.
    if (separator)
        m_editSeparatorLines += std::max(0, w.editLineCount() - linesBefore);
}

void MainWindow::repaintNow()
{
    if (m_window == nullptr)
        return;
    m_window->invalidate(true);
    m_window->update();
}

void MainWindow::scrollToNewestLines(std::int64_t lineCount)
{
    if (m_window == nullptr || !current())
        return;
    const int page = m_window->pageHeight();
    if (lineCount <= page)
        return;
    // The clamp uses the current range, so the lines have to be in the store already: 250 lines
    // with a page of 20 ask for row 230, but a range still at 200 would stop the view at 200.
    m_window->scrollTo(0, newestLinesTop(lineCount, page));
}

void MainWindow::showMessage(std::string_view text, std::string_view caption)
{
    if (m_window != nullptr)
        m_window->messageBox(text, caption, MessageStyle::Ok);
}

// Read by canClose(); cleared by a reset and by a completed save.
void MainWindow::setDataChanged() { m_dataChanged = true; }

void MainWindow::sizeWritten(const RunParameters& run, std::int64_t runNumber)
{
    // Kept apart from the results file: a save empties that file but leaves these sizes for the
    // export, until resetCommand drops them.
    m_export.add(run, runNumber);
}

void MainWindow::reportResultsFileError(std::string_view consequence)
{
    // Set before the box opens, and even without a window. From here flushResults and
    // writeFileLine stay silent until WriteResults has emptied the file and lowers the flag.
    m_resultsFailureShown = true;
    if (m_window == nullptr)
        return;
    std::string reason = m_results.error();
    if (reason.empty())
        reason = "cannot use " + m_results.path().string();
    m_window->messageBox(sentence(reason) + ".\n" + std::string(consequence), ResultsFileCaption,
                         MessageStyle::OkExclamation);
}

} // namespace orvane
