// The main window on the scripted backend: construction, the display and its painting, keys,
// the page length, the earlier build's edit control, Reset and the command table.

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "mainwindow/main_window.h"
#include "resources/data_entry_dialogs.h"
#include "resources/menus.h"
#include "tests/support/scripted_program.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using test::ScriptedProgram;

constexpr int LineHeight = 14; // the scripted fixed font

// The texts a paint drew, as "y|text".
std::vector<std::string> rowsOf(const PaintRecord& paint)
{
    // The x position is left out. The rows stay in the order of drawing, so comparing the whole
    // list checks that order as well.
    std::vector<std::string> rows;
    for (const TextDrawn& text : textsIn(paint.calls))
        rows.push_back(std::to_string(text.y) + "|" + text.text);
    return rows;
}

TEST(MainWindowConstruction, AttributesOfBothBuilds)
{
    struct Row
    {
        Build build;
        const char* title;
        // Stands for both the sizing border and the maximize box, which the two builds have or
        // lack together.
        bool sizing;
        // Covers the scroll bar style as well as the scroller settings. A build has either these
        // or the edit control, not both.
        bool scroller;
        bool editControl;
    };
    const Row rows[] = {
        {Build::Current8a, "Orvane 0.021", true, true, false},
        {Build::Earlier7p, "Orvane 0.020", false, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        ScriptedProgram p(row.build);
        ScriptedWindow& w = p.window();
        const WindowAttributes& a = w.attributes();
        EXPECT_EQ(a.title, row.title);
        EXPECT_EQ(w.menuName(), "ORVANE_1");
        EXPECT_EQ(a.icon, "orvane_1");
        // Putting the four numbers into vectors compares them in one check and prints the whole
        // rectangle when one is off.
        EXPECT_EQ(std::vector<int>({a.x, a.y, a.width, a.height}),
                  std::vector<int>({50, 50, 560, 400}));
        EXPECT_FALSE(a.style.popup);
        EXPECT_EQ(a.style.sizingBorder, row.sizing);
        EXPECT_EQ(a.style.maximizeBox, row.sizing);
        EXPECT_EQ(a.style.scrollBars, row.scroller);
        EXPECT_TRUE(a.style.minimizeBox);
        // Fatal on a mismatch, because the optional is dereferenced below when the row expects it.
        ASSERT_EQ(a.scroller.has_value(), row.scroller);
        if (row.scroller) {
            EXPECT_EQ(a.scroller->unitX, 8);
            EXPECT_EQ(a.scroller->unitY, LineHeight);
            EXPECT_EQ(a.scroller->rangeX, 80);
            EXPECT_EQ(a.scroller->rangeY, 200);
            // The page length follows the client area: 337 / 14 = 24.07 lines.
            EXPECT_EQ(p.state().counters.pageLength, 24);
        }
        ASSERT_EQ(a.editControl.has_value(), row.editControl);
        if (row.editControl) {
            // The control starts two text lines down, at y 28. The window paints its hint or
            // heading into the two lines left free above it, at y 0 and 14.
            const EditControlAttributes& e = *a.editControl;
            EXPECT_EQ(std::vector<int>({e.id, e.x, e.y, e.width, e.height}),
                      std::vector<int>({351, 0, 2 * LineHeight, 559, 328}));
            EXPECT_EQ(w.editText(), "");
        }
        // The run state starts without a mode and with 37 angles; the results file is there,
        // empty, in the current directory; the dialogs' owner is published.
        EXPECT_EQ(p.state().run.runMode, ModeNone);
        EXPECT_EQ(p.state().run.angleCount, 37);
        EXPECT_EQ(p.mainWindow().resultsFile().path(), p.workDirectory() / "orvane.tmp");
        EXPECT_TRUE(std::filesystem::exists(p.workDirectory() / "orvane.tmp"));
        // An empty file at this point shows that construction creates the results file but writes
        // no heading into it.
        EXPECT_EQ(p.resultsBytes(), "");
        EXPECT_EQ(p.state().mainWindowHandle, &w);
        // This test puts no help file anywhere, so the search falls back to its first place,
        // beside the program.
        EXPECT_EQ(p.mainWindow().helpFilePath(),
                  (p.directory.path() / "bin" / "orvane.hlp").string());
        EXPECT_TRUE(p.platform.messages().empty());
    }
}

TEST(MainWindowConstruction, TheHelpFileOfAnInstalledProgramIsInShare)
{
    // bin/ and share/orvane/ side by side, as under an installation prefix.
    const auto putHelp = [](const std::filesystem::path& file) {
        // The folders have to be made first, since opening an ofstream creates a file but no
        // directories.
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << "<html></html>";
    };
    // The callback places the file before the main window looks for it; a file added after
    // construction would come too late for helpFilePath. The parent of the work directory is the
    // root that holds bin and share.
    ScriptedProgram installed(Build::Current8a, [&](const std::filesystem::path& work) {
        putHelp(work.parent_path() / "share" / "orvane" / "orvane.hlp");
    });
    EXPECT_EQ(installed.mainWindow().helpFilePath(),
              (installed.directory.path() / "share" / "orvane" / "orvane.hlp").string());

    // With a help file in both places, the one beside the program wins.
    ScriptedProgram both(Build::Earlier7p, [&](const std::filesystem::path& work) {
        putHelp(work.parent_path() / "share" / "orvane" / "orvane.hlp");
        putHelp(work.parent_path() / "bin" / "orvane.hlp");
    });
    EXPECT_EQ(both.mainWindow().helpFilePath(),
              (both.directory.path() / "bin" / "orvane.hlp").string());
}

TEST(MainWindowConstruction, DestroyingTheWindowDeletesTheResultsFile)
{
    ScriptedProgram p(Build::Current8a);
    // The path is copied before the exit command, because the window that owns the results file is
    // gone afterwards.
    const auto results = p.mainWindow().resultsFile().path();
    p.command(MainCommand::Exit); // nothing unsaved: no question
    EXPECT_FALSE(p.window().isOpen());
    EXPECT_FALSE(std::filesystem::exists(results));
    // The published owner is cleared with the window, so no later dialog can be given a window
    // that no longer exists.
    EXPECT_EQ(p.state().mainWindowHandle, nullptr);
    EXPECT_TRUE(p.platform.messages().empty());
}

TEST(MainWindowStartup, TheSettingsAreReadOnceTheWindowIsShown)
{
    struct Row
    {
        const char* name;
        const char* settings; // "" : no settings file
        int angleCount;
        std::vector<std::string> messages;
    };
    const Row rows[] = {
        {"no settings file", "", 37, {}},
        {"19 angles",
         "[orvane]\r\nxscale=1.0\r\nxoffset=0\r\nyscale=1.0\r\nyoffset=0\r\nnangval=19\r\n",
         19,
         {}},
        {"bad data",
         "[orvane]\r\nxscale=2\r\n",
         37,
         {"* ORVANE.INI PROBLEM ENCOUNTERED ! *: Bad or missing data in ORVANE.INI - all data "
          "ignored!"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The callback captures this string by reference, so it is declared before the program and
        // outlives it.
        const std::string settings = row.settings;
        // Writes the settings before the program starts. Binary mode keeps the "\r\n" line ends
        // exactly as the row gives them on every platform.
        ScriptedProgram p(Build::Current8a, [&settings](const std::filesystem::path& work) {
            if (!settings.empty())
                std::ofstream(work.parent_path() / "settings" / "ORVANE.INI", std::ios::binary)
                    << settings;
        });
        // In the bad data row the other keys are missing, so the file is dropped as a whole and
        // the count stays at its starting value of 37.
        EXPECT_EQ(p.state().run.angleCount, row.angleCount);
        // The angle grid is built for the count read: 0 to 180 degrees.
        EXPECT_EQ(p.state().run.angleDegrees[1], 0.0f);
        // The grid is counted from 1, so its last angle stands at index angleCount and not one
        // below it. The test looks at the two ends; evenly spaced, 19 angles would be 10 degrees
        // apart and 37 would be 5.
        EXPECT_EQ(p.state().run.angleDegrees[static_cast<std::size_t>(row.angleCount)], 180.0f);
        EXPECT_EQ(p.messages(), row.messages);
        // A problem is told by the main window, which is shown by then.
        for (const MessageRecord& message : p.platform.messages()) {
            EXPECT_EQ(message.owner, "Orvane 0.021");
            // Paints and messages draw their sequence numbers from one count, so a larger number
            // than that of the first paint means the message came after the window was drawn.
            EXPECT_GT(message.sequence, p.window().paints().front().sequence);
        }
    }
}

TEST(MainWindowRun, RunWithoutAModeOnlySaysSo)
{
    for (Build build : {Build::Current8a, Build::Earlier7p}) {
        SCOPED_TRACE(build == Build::Current8a ? "8a" : "7p");
        ScriptedProgram p(build);
        p.run();
        // The scripted platform's messages read as caption, colon, text.
        EXPECT_EQ(p.messages(), std::vector<std::string>{
                                    "Mode ID Error: You Must select a MODE before running!"});
        // A refused run must leave no trace: no line on the display, nothing in the results file,
        // no unsaved data and no run counted.
        EXPECT_TRUE(p.mainWindow().lineStore().empty());
        EXPECT_EQ(p.resultsBytes(), "");
        EXPECT_FALSE(p.mainWindow().dataChanged());
        EXPECT_EQ(p.state().counters.runCount, 0);
    }
}

TEST(MainWindowDisplay, ARangeRunIsPaintedFromLineZeroAtTheTop)
{
    ScriptedProgram p(Build::Current8a);
    p.chooseOptions("0");
    p.chooseSizeRange("1", "5", "1");
    // Earlier commands paint the window too, so the paints of the run are counted from here.
    const std::size_t paintsBefore = p.window().paints().size();
    p.run();
    // Titles, dashes, five data lines and the end-of-run line; a repaint after every size.
    ASSERT_EQ(p.mainWindow().lineStore().size(), 8u);
    // Five sizes give five repaints, and at least one more belongs to the run as a whole.
    EXPECT_GE(p.window().paints().size() - paintsBefore, 6u);
    EXPECT_TRUE(p.mainWindow().dataChanged());

    const PaintRecord& paint = p.window().lastPaint();
    EXPECT_EQ(paint.scrollY, 0);
    const std::vector<std::string> calls = describe(paint.calls);
    ASSERT_GE(calls.size(), 2u);
    // The font and the alignment have to be set before the first text, since the row positions
    // depend on both.
    EXPECT_EQ(calls[0], "fixedFont");
    EXPECT_EQ(calls[1], "alignLeftTop");
    const std::vector<std::string> rows = rowsOf(paint);
    ASSERT_EQ(rows.size(), 8u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const DisplayLine& line = p.mainWindow().lineStore()[i];
        EXPECT_EQ(line.number, static_cast<std::int64_t>(i));
        EXPECT_EQ(rows[i], std::to_string(i * LineHeight) + "|" + std::string(line.visibleText()));
    }
    // Every line is drawn without its last three characters: the end-of-run line shows a
    // blank and 79 of its 81 "=".
    EXPECT_EQ(rows[7], "98| " + std::string(79, '='));
}

TEST(MainWindowDisplay, CopyPutsTheWholeDisplayOnTheClipboardAsDrawn)
{
    ScriptedProgram p(Build::Current8a);
    p.window().sendKey(Key::Copy);
    EXPECT_EQ(p.platform.clipboardText(), "") << "an empty display copies nothing";

    p.chooseOptions("0");
    p.chooseSizeRange("1", "5", "1");
    // Two runs give the display a second block of lines, so the copy is checked across the border
    // between runs.
    p.run();
    p.run();
    // Scrolled away from the top, every line still goes: the lines scrolled out of view too.
    p.window().sendKey(Key::End);
    p.window().sendKey(Key::Copy);
    // Built from visibleText, the same text that painting uses, with a single "\n" behind each
    // line.
    std::string expected;
    for (const DisplayLine& line : p.mainWindow().lineStore().lines())
        expected += std::string(line.visibleText()) + "\n";
    EXPECT_EQ(p.platform.clipboardText(), expected);
    // The length 2 is needed: without it the string would end at the null character, and only "\r"
    // would be searched for.
    EXPECT_EQ(expected.find_first_of(std::string("\r\0", 2)), std::string::npos);
    EXPECT_EQ(expected.substr(0, expected.find('\n')),
              "  Mie Size    Qext      Qsca      Qabs      Qbak       M         K              ");

    // The earlier build's edit control copies its own selection: the window copies nothing.
    ScriptedProgram earlier(Build::Earlier7p);
    // The results of this run go into the edit control, so an empty clipboard is not just the
    // result of an empty window.
    earlier.chooseSizeRange("1", "5", "1");
    earlier.run();
    earlier.window().sendKey(Key::Copy);
    EXPECT_EQ(earlier.platform.clipboardText(), "");
}

// A fixture with a long display: three runs of 101 sizes in a window of 24 lines. The header
// repeats after every 22 data lines, four times a run: the first run has 2 + 101 + 4 * 3 + 1
// lines, each later one 3 + 101 + 4 * 4 + 1 (its headers start with a blank line).
class MainWindowScrolling : public ::testing::Test
{
protected:
    void SetUp() override
    {
        p.chooseOptions("0");
        p.chooseSizeRange("1", "101", "1");
        for (int i = 0; i < 3; ++i)
            p.run();
        // The number of repeated headers depends on the page length, so the line count below holds
        // only for 24. A fatal failure in SetUp keeps the test body from running.
        ASSERT_EQ(p.state().counters.pageLength, 24);
        // 116 + 2 * 121 = 358 lines, well past the 200 lines of the first scroll range.
        ASSERT_EQ(p.mainWindow().lineStore().size(), 116u + 2 * 121u);
    }
    int lineCount() { return static_cast<int>(p.mainWindow().lineStore().size()); }
    // Asks the window for its page, which the scrolling goes by, and not the program's own counter
    // pageLength.
    int page() { return p.window().pageHeight(); }
    int scrollY() { return p.window().scrollY(); }

    // Each test gets a new fixture and so a new program with its own three runs; scrolling or a
    // reset in one test does not reach another.
    ScriptedProgram p{Build::Current8a};
};

TEST_F(MainWindowScrolling, EveryLineCanBeScrolledIntoView)
{
    // The scroll range covers the whole store, not just 200 lines, so the newest lines stand at
    // the bottom after the run, the last one in the last row of the page, and End goes there
    // again.
    EXPECT_EQ(p.mainWindow().verticalRange(), lineCount());
    EXPECT_EQ(scrollY(), lineCount() - page());
    // Going to the top first makes the End key do real work, since the run has already left the
    // view at the bottom.
    p.window().sendKey(Key::Home);
    EXPECT_EQ(scrollY(), 0);
    p.window().sendKey(Key::End);
    EXPECT_EQ(scrollY(), lineCount() - page());
    const PaintRecord& paint = p.window().lastPaint();
    const std::vector<std::string> rows = rowsOf(paint);
    ASSERT_FALSE(rows.empty());
    // Texts are drawn at their place in the whole display and not relative to the view: the last
    // of 358 lines is at 357 * 14 = 4998, however far the window is scrolled.
    EXPECT_EQ(rows.back(),
              std::to_string((lineCount() - 1) * LineHeight) + "| " + std::string(79, '='));
    // The lines from the top of the view to the end must fit completely: 24 of them take 336
    // pixels.
    EXPECT_LE((lineCount() - scrollY()) * LineHeight, paint.clientHeight);
    // The band drawn is the page plus two lines, no more: p..p+h+1.
    EXPECT_EQ(static_cast<int>(rows.size()), std::min(page() + 2, lineCount() - scrollY()));
}

TEST_F(MainWindowScrolling, KeysMoveTheViewWithinTheRange)
{
    struct Step
    {
        Key key;
        int expectedX;
        int expectedY; // -1: the End position
    };
    // The runs leave the view at the bottom, while the steps below count from the top.
    p.window().sendKey(Key::Home);
    const int end = lineCount() - page();
    // Each step starts where the one before it ended, so their order matters. Right and Left move
    // by 5 columns, Up and Down by one line, and Home and End also go back to column 0. The last
    // three steps press against the top left corner, where nothing may become negative.
    const Step steps[] = {
        {Key::PageDown, 0, page()},
        {Key::PageDown, 0, 2 * page()},
        {Key::PageUp, 0, page()},
        {Key::Down, 0, page() + 1},
        {Key::Up, 0, page()},
        {Key::Up, 0, page() - 1},
        {Key::Right, 5, page() - 1},
        {Key::Right, 10, page() - 1},
        {Key::Left, 5, page() - 1},
        {Key::End, 0, end},
        {Key::Right, 5, end},
        {Key::Home, 0, 0},
        {Key::Up, 0, 0},
        {Key::PageUp, 0, 0},
        {Key::Left, 0, 0},
    };
    int i = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE("step " + std::to_string(i++));
        p.window().sendKey(step.key);
        EXPECT_EQ(p.window().scrollX(), step.expectedX);
        EXPECT_EQ(scrollY(), step.expectedY);
    }
    // Right stops at the 80 columns of the range.
    for (int k = 0; k < 20; ++k)
        p.window().sendKey(Key::Right);
    // Twenty presses would reach column 100 if nothing stopped them.
    EXPECT_EQ(p.window().scrollX(), 80);
}

TEST_F(MainWindowScrolling, ResetEmptiesTheDisplayAndReturnsToTheTop)
{
    // Kept from before the reset, to show that the file still has the same bytes after it.
    const std::string results = p.resultsBytes();
    p.command(MainCommand::Reset);
    EXPECT_TRUE(p.mainWindow().lineStore().empty());
    EXPECT_EQ(scrollY(), 0);
    // With the store empty, the range falls back to the 200 lines the window starts with.
    EXPECT_EQ(p.mainWindow().verticalRange(), 200);
    EXPECT_FALSE(p.mainWindow().dataChanged());
    EXPECT_EQ(p.state().counters.runCount, 0);
    EXPECT_EQ(p.state().counters.lastLineNumber, 0);
    EXPECT_TRUE(rowsOf(p.window().lastPaint()).empty());
    // The results file is not touched; the next run numbers its lines from 0 again.
    EXPECT_EQ(p.resultsBytes(), results);
    p.run();
    EXPECT_EQ(p.mainWindow().lineStore()[0].number, 0);
}

TEST(MainWindowDisplay, EndWithFewerLinesThanAPageStaysAtTheTop)
{
    ScriptedProgram p(Build::Current8a);
    p.chooseOptions("0");
    p.chooseSizeRange("1", "3", "1");
    // Titles, dashes, three sizes and the end line make 6 lines, far fewer than a page.
    p.run();
    p.window().sendKey(Key::End);
    // The number of lines less a page would be negative here, so the position is held at 0.
    EXPECT_EQ(p.window().scrollY(), 0);
    p.window().sendKey(Key::PageDown);
    // PageDown is not bounded by the number of lines: it moves a full page even though the view is
    // then past the last one. End brings the view back.
    EXPECT_EQ(p.window().scrollY(), p.window().pageHeight());
    p.window().sendKey(Key::End);
    EXPECT_EQ(p.window().scrollY(), 0);
}

TEST(MainWindowDisplay, PageLengthIsTheClientHeightInLinesRoundedToNearest)
{
    struct Row
    {
        int clientHeight;
        int pageLength;
    };
    // A half rounds up: 20 / 14 = 1.43 gives 1 and 21 / 14 = 1.5 gives 2. Less than half a line
    // gives 0, so code that uses the page length has to cope with zero.
    const Row rows[] = {{337, 24}, {28, 2}, {20, 1}, {21, 2}, {14, 1}, {6, 0}, {0, 0}};
    ScriptedProgram p(Build::Current8a);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.clientHeight);
        p.window().resizeClient(535, row.clientHeight);
        EXPECT_EQ(p.state().counters.pageLength, row.pageLength);
    }
    // The earlier build keeps no page length.
    ScriptedProgram earlier(Build::Earlier7p);
    // In the current build this height gives 2 lines, so the 0 below is not caused by the size
    // chosen.
    earlier.window().resizeClient(535, 28);
    EXPECT_EQ(earlier.state().counters.pageLength, 0);
}

TEST(MainWindowEarlierBuild, PaintsTheHintUntilTheFirstRunThenTheHeading)
{
    struct Row
    {
        const char* name;
        bool radii;
        bool crossSections;
        const char* heading;
    };
    const Row rows[] = {
        {"size parameters", false, false,
         " Mie Size   Qext     Qsca     Qabs     Qbak       M       K"},
        {"radii", true, false,
         "  Radius    Qext     Qsca     Qabs     Qbak        M      K   Wavln"},
        {"cross-sections", true, true,
         "  Radius    Cext     Csca     Cabs     Cbak        M      K   Wavln"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScriptedProgram p(Build::Earlier7p);
        const std::string hint0 = " To initiate a run with present parameters choose \"Run\"";
        const std::string hint1 = " from the main menu via mouse-click or the ALT + R keys.";
        // The two length checks guard the literals typed here, not the program.
        EXPECT_EQ(hint0.size(), 55u);
        EXPECT_EQ(hint1.size(), 56u);
        EXPECT_EQ(rowsOf(p.window().lastPaint()),
                  (std::vector<std::string>{"0|" + hint0, "14|" + hint1}));
        p.chooseOptions("0", row.crossSections);
        // The kind of range decides the first column of the heading, Radius or Mie Size, and the
        // cross-section option changes the Q names to C.
        if (row.radii)
            p.chooseRadiusRange("1", "2", "0.5", "0.55");
        else
            p.chooseSizeRange("1", "3", "1");
        p.run();
        std::string heading = row.heading;
        // The heading is drawn 70 characters wide, so its trailing blanks reach past the 55
        // characters of the hint in the same row.
        heading.resize(70, ' ');
        EXPECT_EQ(rowsOf(p.window().lastPaint()),
                  (std::vector<std::string>{"0|" + heading, "14|" + std::string(51, ' ')}));
        // Reset brings the hint back and empties the edit control.
        p.command(MainCommand::Reset);
        EXPECT_EQ(p.window().editText(), "");
        EXPECT_EQ(rowsOf(p.window().lastPaint()),
                  (std::vector<std::string>{"0|" + hint0, "14|" + hint1}));
    }
}

TEST(MainWindowEarlierBuild, LinesGoIntoTheEditControlInOrder)
{
    ScriptedProgram p(Build::Earlier7p);
    p.chooseOptions("0");
    p.chooseSizeRange("1", "3", "1");
    p.run();
    p.run();
    const std::string text = p.window().editText();
    // The separator ends in two line breaks, each a "\n" behind two "\r". With three data lines a
    // run adds 3 + 2 = 5 of them, which makes 10 for two runs.
    const std::string separator = std::string(116, '-') + "\r\r\n\r\r\n";
    // Three data lines, the separator, three more, the separator again.
    ASSERT_EQ(std::count(text.begin(), text.end(), '\n'), 10);
    EXPECT_EQ(text.substr(text.size() - separator.size()), separator);
    const std::size_t first = text.find(separator);
    ASSERT_NE(first, std::string::npos);
    // The same settings must give the same three lines, so the text before the first separator is
    // compared with an equal length of text behind it.
    EXPECT_EQ(text.substr(0, first), text.substr(first + separator.size(), first));
    // This build shows its lines in the edit control and leaves the line store unused.
    EXPECT_TRUE(p.mainWindow().lineStore().empty());
    EXPECT_TRUE(p.mainWindow().dataChanged());
}

TEST(MainWindowEarlierBuild, ATextAtTheLineOfTheCountReplacesItsFirstCharacter)
{
    ScriptedProgram p(Build::Earlier7p);
    ScriptedWindow& w = p.window();
    // The user typed three lines; the caret stands at the end.
    w.edit().replaceSelection("ab\r\ncd\r\nef");
    p.mainWindow().placeEditText("XY\r\n", 1);
    EXPECT_EQ(w.editText(), "ab\r\nXY\r\nd\r\nef");
    // No line 9: the text goes in at the caret, which stands behind the text placed last.
    p.mainWindow().placeEditText("Z", 9);
    EXPECT_EQ(w.editText(), "ab\r\nXY\r\nZd\r\nef");
}

TEST(MainWindowEarlierBuild, KeysScrollTheEditControl)
{
    ScriptedProgram p(Build::Earlier7p);
    ScriptedWindow& w = p.window();
    std::string text;
    // 40 lines of 100 characters leave room to scroll both ways, so a step that does not move is
    // not merely stopped by an edge.
    for (int i = 0; i < 40; ++i)
        text += std::string(100, 'x') + "\r\n";
    w.edit().replaceSelection(text);
    // Inserting the text leaves the caret at its end; a large negative scroll brings the view back
    // to the top left corner before the steps.
    w.edit().scroll(-1000, -1000);
    struct Step
    {
        Key key;
        int column;
        int line;
    };
    // The arrow keys move the view by one line or one column. The paging keys, Home and End leave
    // it where it is, unlike in the current build.
    const Step steps[] = {
        {Key::Down, 0, 1},  {Key::Down, 0, 2}, {Key::Up, 0, 1},       {Key::Right, 1, 1},
        {Key::Right, 2, 1}, {Key::Left, 1, 1}, {Key::PageDown, 1, 1}, {Key::PageUp, 1, 1},
        {Key::End, 1, 1},   {Key::Home, 1, 1},
    };
    for (const Step& step : steps) {
        w.sendKey(step.key);
        EXPECT_EQ(w.edit().firstVisibleColumn(), step.column);
        EXPECT_EQ(w.edit().firstVisibleLine(), step.line);
    }
}

TEST(MainWindowCommands, HelpCommandsAndCommandsWithoutAHandler)
{
    ScriptedProgram p(Build::Current8a);
    p.command(MainCommand::HelpIndex);
    p.command(MainCommand::HelpOnHelp);
    p.command(MainCommand::StartupInfo);
    p.command(MainCommand::About);
    // Ids without a handler are ignored: the counts below would show an extra dialog or help
    // request, and the last checks a message or a closed window.
    for (int unknown : {0, 102, 107, 402, 999})
        p.command(unknown);
    ASSERT_EQ(p.platform.helpRequests().size(), 2u);
    EXPECT_EQ(p.platform.helpRequests()[0].file, p.mainWindow().helpFilePath());
    EXPECT_EQ(p.platform.helpRequests()[0].request, HelpRequest::Index);
    EXPECT_EQ(p.platform.helpRequests()[1].request, HelpRequest::HelpOnHelp);
    ASSERT_EQ(p.platform.dialogs().size(), 2u);
    EXPECT_EQ(p.platform.dialogs()[0].name, "STARTUP");
    EXPECT_EQ(p.platform.dialogs()[1].name, "ABOUT_MIE");
    EXPECT_TRUE(p.platform.messages().empty());
    EXPECT_TRUE(p.window().isOpen());
}

TEST(MainWindowCommands, DialogCommandsRepaintTheWindow)
{
    ScriptedProgram p(Build::Current8a);
    for (int id : {MainCommand::SingleSize, MainCommand::SingleRadius, MainCommand::SizeRange,
                   MainCommand::RadiusRange, MainCommand::Options}) {
        SCOPED_TRACE(id);
        const std::size_t paints = p.window().paints().size();
        // The answer has to be queued before the command is sent, because the dialog opens and
        // closes while the command is being handled.
        p.platform.driveNextDialog({DialogAction::press(IdCancel)});
        p.command(id);
        // Exactly one repaint, with the background erased, even though Cancel changed nothing.
        EXPECT_EQ(p.window().paints().size(), paints + 1);
        EXPECT_TRUE(p.window().lastPaint().erased);
    }
    EXPECT_EQ(p.state().run.runMode, ModeNone);
}

TEST(MainWindowCommands, GraphsAreRefusedWithoutSizesAndResetClearsThem)
{
    ScriptedProgram p(Build::Current8a);
    p.command(MainCommand::GraphExtinction);
    EXPECT_EQ(p.messages(), std::vector<std::string>{"Cannot Draw Graph of Q or C vs sizes: Not "
                                                     "enough sizes available for drawing graphs"});
    p.chooseOptions("0");
    p.chooseSizeRange("1", "3", "1");
    p.run();
    EXPECT_TRUE(p.state().run.sizesAvailable);
    // The refusal above is still in the list, so the next command is judged by whether the count
    // grows.
    const std::size_t messages = p.messages().size();
    p.command(MainCommand::GraphScattering);
    EXPECT_EQ(p.messages().size(), messages);
    EXPECT_TRUE(p.state().graphs.graphShown);
    // The graph window's own menu reaches the print commands.
    ScriptedWindow* graph = p.platform.windows().back();
    ASSERT_NE(graph, &p.window());
    graph->sendCommand(GraphCommand::ScalingInfo);
    ASSERT_FALSE(p.platform.dialogs().empty());
    EXPECT_EQ(p.platform.dialogs().back().name, "SCALHLP");
    const std::size_t paints = graph->paints().size();
    p.command(MainCommand::Reset);
    EXPECT_FALSE(p.state().run.sizesAvailable);
    // The open graph is drawn again, which marks a graph as shown once more.
    EXPECT_EQ(graph->paints().size(), paints + 1);
    EXPECT_TRUE(p.state().graphs.graphShown);
    graph->userClose();
    // Closing the graph by hand clears the mark that the repaint had set again.
    EXPECT_FALSE(p.state().graphs.graphShown);
    // The earlier run no longer counts after the reset, so the same command that drew a graph
    // before is refused now.
    p.command(MainCommand::GraphScattering);
    EXPECT_EQ(
        p.messages().back(),
        "Cannot Draw Graph of Q or C vs sizes: Not enough sizes available for drawing graphs");
}

// What the newest paint of a graph window drew into its image.
std::vector<std::string> graphDrawing(const ScriptedWindow& graph)
{
    // A graph is painted through an image, so its texts are among the calls of that image and not
    // those of the window. Without such an image the list is empty and no text is found in it.
    for (const DrawCall& call : graph.lastPaint().calls)
        if (call.kind == DrawCall::Kind::DrawImage && call.imageCalls)
            return describe(*call.imageCalls);
    return {};
}

bool drew(const std::vector<std::string>& calls, std::string_view call)
{
    // The whole description must be equal, position included, so a text drawn elsewhere does not
    // count.
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

TEST(MainWindowCommands, AnOpenGraphIsDrawnAgainByEveryCommandThatChangesWhatItShows)
{
    struct Row
    {
        const char* name;
        // Runs after the graph is open, on a new program for each row.
        std::function<void(ScriptedProgram&)> change;
        const char* drawn; // a call the new drawing makes
    };
    // The rows for Reset and New expect the extinction title, which an unchanged extinction graph
    // has as well. For them the paint count is what shows that the window was drawn again.
    const Row rows[] = {
        {"a run with another m",
         [](ScriptedProgram& p) {
             // The answers are queued for the dialog CASE_3 before the command opens it. Only the
             // fourth field is typed into, and the run that follows computes with the new value.
             p.platform.driveNextDialog(
                 {DialogAction::type(EntryField::Fourth, "1.5"), DialogAction::press(IdOk)},
                 "CASE_3");
             p.command(MainCommand::SizeRange);
             p.run();
         },
         "text 230,68 \"M = 1.500E+00\""},
        {"another quantity", [](ScriptedProgram& p) { p.command(MainCommand::GraphScattering); },
         "text 54,16 \"Q(sca)\""},
        {"the cross-section option", [](ScriptedProgram& p) { p.chooseOptions("37", true); },
         "text 54,16 \"C(ext)\""},
        {"a mode of one size", [](ScriptedProgram& p) { p.chooseSingleSize("5"); },
         "text 110,182 \"These data cannot be drawn\""},
        {"Reset", [](ScriptedProgram& p) { p.command(MainCommand::Reset); },
         "text 54,16 \"Q(ext)\""},
        {"New", [](ScriptedProgram& p) { p.command(MainCommand::New); }, "text 54,16 \"Q(ext)\""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScriptedProgram p(Build::Current8a);
        p.chooseSizeRange("1", "3", "1");
        p.run();
        p.command(MainCommand::GraphExtinction);
        ScriptedWindow* graph = p.platform.windows().back();
        ASSERT_NE(graph, &p.window());
        // The starting point: before the change the graph shows 1.420E+00, so the 1.500E+00 of the
        // first row can only come from the new run.
        ASSERT_TRUE(drew(graphDrawing(*graph), "text 230,68 \"M = 1.420E+00\""));
        const std::size_t paints = graph->paints().size();

        row.change(p);
        // More than one repaint is allowed, since a change may be made of several commands, such
        // as a dialog and then a run.
        EXPECT_GT(graph->paints().size(), paints) << "the window was not drawn again";
        EXPECT_TRUE(drew(graphDrawing(*graph), row.drawn));
    }
}

} // namespace
} // namespace orvane
