// The two programs on the Qt backend, started as main() starts them and driven from their real
// menus with QTest under the offscreen platform.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include "mainwindow/program.h"
#include "platform/qt/display_font.h"
#include "platform/qt/help_viewer.h"
#include "platform/qt/qt_dialog.h"
#include "platform/qt/qt_platform.h"
#include "platform/qt/qt_window.h"
#include "resources/data_entry_dialogs.h"
#include "resources/menus.h"
#include "tests/support/file_bytes.h"
#include "tests/support/file_permissions.h"
#include "tests/support/golden_file.h"
#include "tests/support/qt_program.h"
#include "tests/support/qt_test_support.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

namespace fs = std::filesystem;
using test::ModalScript;

using test::ProgramPlace;
using test::QtProgram;
using test::typeAndPressOk;

// A range of size parameters chosen from the Mode menu, then Run from the menu bar.
void runSizeRange(QtProgram& p, const QString& xMin, const QString& xMax, const QString& step)
{
    // The dialog's answer is queued before the menu choice, because the dialog is modal and
    // choose() comes back once it has closed. The name "CASE_3" ties the step to this mode's
    // dialog, as "CASE_4" does for the range of radii.
    ModalScript script;
    script.then<QtDialog>(
        [&](QtDialog& dialog) {
            typeAndPressOk(
                dialog,
                {{EntryField::First, xMin}, {EntryField::Second, xMax}, {EntryField::Third, step}});
        },
        "CASE_3");
    p.choose({"&Mode", "A Ran&ge of Mie Size-Parameters"});
    // A failed ASSERT here returns from this helper alone: Run is then not chosen, but the calling
    // test goes on and fails at its own checks.
    ASSERT_TRUE(script.finished());
    ASSERT_EQ(p.mainWindow().handle() != nullptr, true);
    p.choose({"&Run"});
}

// Chooses path in the file-save dialog: typed into its name field, then Return.
void chooseFile(QFileDialog& dialog, const fs::path& path)
{
    // The dialog must be active before its name field can take the focus and the typed keys. As in
    // the helper above, a failed ASSERT leaves just this function, before the Return that accepts
    // the name.
    ASSERT_TRUE(test::activate(&dialog));
    // "fileNameEdit" is the object name that Qt's own widget dialog gives its name field. A native
    // system dialog has no such child, so the lookup would give null.
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setFocus();
    // Selecting the whole text makes the first typed key replace a suggested name such as
    // "results.csv" instead of adding to it.
    name->selectAll();
    QTest::keyClicks(name, QString::fromStdString(path.string()));
    QTest::keyClick(name, Qt::Key_Return);
}

// Gives a marker text when the field is missing, so that a test expecting an empty name fails
// instead of passing on a dialog it could not read.
QString nameIn(QFileDialog& dialog)
{
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    return name ? name->text() : QStringLiteral("<no name field>");
}

// The first dark pixel of the text row of line (top at y), or -1 when the row is blank.
int firstDarkX(const QImage& image, int y, int height)
{
    // Columns form the outer loop, so the first hit is the leftmost dark pixel of the whole band
    // and not merely of its top row. The inner loop stops at the bottom of the image: a band cut
    // off there is searched as far as it goes, and a height of zero or less gives -1.
    for (int x = 0; x < image.width(); ++x)
        for (int row = y; row < y + height && row < image.height(); ++row)
            if (test::isDark(image.pixel(x, row)))
                return x;
    return -1;
}

// One line of a menu flattened to text, so that a table and a live menu bar can be compared as
// plain vectors. The path joins the popup texts with " / ", as in "&File / E&xit", and a separator
// is the path of its popup followed by "-", with command 0 and enabled.
struct MenuRow
{
    std::string path;
    int command;
    bool enabled;
    // Compares path, command and enabled state together; EXPECT_EQ on single rows and on whole
    // vectors relies on it.
    bool operator==(const MenuRow&) const = default;
};

// Walks the actions depth first and appends to out in menu order. A popup adds no row of its own,
// just a longer prefix for its children, so an empty popup would leave no trace in the result.
void collect(const QList<QAction*>& actions, const std::string& prefix, std::vector<MenuRow>& out)
{
    for (QAction* action : actions) {
        // Separators are tested first and get fixed values rather than the action's own data and
        // state, so they equal the rows that rowsOfTable() makes for them.
        if (action->isSeparator()) {
            out.push_back({prefix + "-", 0, true});
        } else if (QMenu* menu = action->menu()) {
            collect(menu->actions(), prefix + action->text().toStdString() + " / ", out);
        } else {
            // The command number travels in the action's data. An action without data reads as 0
            // and so differs from a table entry that has a command.
            out.push_back({prefix + action->text().toStdString(), action->data().toInt(),
                           action->isEnabled()});
        }
    }
}

// The rows a menu table gives, in the form collect() reads them from a menu bar.
void rowsOfTable(std::span<const MenuEntry> entries, const std::string& prefix,
                 std::vector<MenuRow>& out)
{
    for (const MenuEntry& entry : entries) {
        // The three cases must build their rows just as collect() does, prefix and " / " included,
        // or the comparison of the two vectors fails for reasons that have nothing to do with the
        // menu.
        switch (entry.kind) {
        case MenuEntry::Kind::Separator:
            out.push_back({prefix + "-", 0, true});
            break;
        case MenuEntry::Kind::Popup:
            rowsOfTable(entry.children, prefix + std::string(entry.text) + " / ", out);
            break;
        case MenuEntry::Kind::Item:
            // The table stores greyed and the row stores enabled, hence the negation.
            out.push_back({prefix + std::string(entry.text), entry.command, !entry.greyed});
            break;
        }
    }
}

TEST(QtProgram, TitleMenuAndWindowOfEachBuild)
{
    // The menu bar is the main menu table (whose texts the backend's own tests check), with
    // the greyed Print sharing Exit's number.
    std::vector<MenuRow> menu;
    rowsOfTable(MainMenu.entries, "", menu);
    // An ASSERT, because the checks below index up to row 19 and must not read past the end of a
    // shorter table.
    ASSERT_EQ(menu.size(), 24u);
    EXPECT_EQ(menu[3], (MenuRow{"&File / &Export CSV...", 106, true}));
    EXPECT_EQ(menu[5], (MenuRow{"&File / &Print...", 105, false}));
    EXPECT_EQ(menu[7], (MenuRow{"&File / E&xit", 105, true}));
    EXPECT_EQ(menu[19], (MenuRow{"&Run", 401, true}));
    for (Build build : {Build::Current8a, Build::Earlier7p}) {
        const bool current = build == Build::Current8a;
        SCOPED_TRACE(current ? "8a" : "7p");
        // The program lives inside the loop body, so the first build's program is destroyed before
        // the second one starts.
        QtProgram p(build);
        ASSERT_NE(p.window, nullptr);
        EXPECT_TRUE(p.window->isVisible());
        EXPECT_EQ(p.window->windowTitle().toStdString(), current ? "Orvane 0.021" : "Orvane 0.020");
        std::vector<MenuRow> shown;
        collect(p.window->menuBar()->actions(), "", shown);
        // Compares texts, numbers, enabled states and order in one step; a missing or moved item
        // shows up as well as a changed one.
        EXPECT_EQ(shown, menu);
        // The results file exists from the start, before a run has written anything to it.
        EXPECT_TRUE(fs::exists(p.work() / "orvane.tmp"));
        // The program's icon: a blue sphere in the middle of a light square.
        const QImage icon = p.window->windowIcon().pixmap(32, 32).toImage();
        ASSERT_FALSE(icon.isNull());
        // The tests are on relative colour, not exact pixels: near the middle blue must exceed red
        // by more than 40, and towards a corner the grey value, which runs from 0 to 255, must be
        // above 200.
        EXPECT_GT(qBlue(icon.pixel(17, 17)), qRed(icon.pixel(17, 17)) + 40);
        EXPECT_GT(qGray(icon.pixel(8, 24)), 200);

        QScrollBar* vertical = p.window->clientArea()->verticalScrollBar();
        QPlainTextEdit* edit = p.window->editControl();
        // The builds differ in how they show results. The current one has a resizable window with
        // scroll bars and paints its own lines; the earlier one has a window of fixed size holding
        // an edit control, which is null in the current build.
        if (current) {
            EXPECT_NE(p.window->minimumSize(), p.window->maximumSize());
            EXPECT_TRUE(vertical->isVisible());
            // These are the ranges before a run. The vertical one does not stay at 200: the page
            // key test below finds it equal to the number of stored lines once there are more than
            // 300.
            EXPECT_EQ(vertical->maximum(), 200);
            EXPECT_EQ(p.window->clientArea()->horizontalScrollBar()->maximum(), 80);
            EXPECT_EQ(edit, nullptr);
        } else {
            EXPECT_EQ(p.window->minimumSize(), p.window->maximumSize());
            EXPECT_FALSE(vertical->isVisible());
            ASSERT_NE(edit, nullptr);
            EXPECT_EQ(edit->objectName(), "edit351");
            // The control starts two text lines down, which leaves the band where the column
            // heading is painted. With a line height of 16 pixels its top would be at y = 32.
            EXPECT_EQ(edit->geometry(), QRect(0, 2 * p.lineHeight(), 559, 328));
            EXPECT_EQ(edit->toPlainText(), "");
        }
    }
}

TEST(QtProgram, ExitEndsTheMessageLoopAndDeletesTheResultsFile)
{
    for (Build build : {Build::Current8a, Build::Earlier7p}) {
        SCOPED_TRACE(build == Build::Current8a ? "8a" : "7p");
        // This test calls runProgram() itself instead of using QtProgram, so it holds no pointer
        // to the window and has to look for it among the application's widgets. The place is
        // declared before the platform and therefore outlives it.
        ProgramPlace place;
        QtPlatform platform;
        bool resultsFileSeen = false;
        // Once the loop runs, File, Exit in the program's window, as a user chooses it.
        QTimer::singleShot(0, [&] {
            // Read before Exit is triggered. Without this the later check that the file is gone
            // would also pass if it had never been made.
            resultsFileSeen = fs::exists(place.work() / "orvane.tmp");
            // Searches by menu text and not by command number, because the greyed Print item
            // carries Exit's number too. If nothing matches, nothing is triggered and the deadline
            // ends the loop.
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* window = qobject_cast<QtWindow*>(widget); window && window->isVisible())
                    for (QAction* menu : window->menuBar()->actions())
                        if (menu->menu() && menu->text() == "&File")
                            for (QAction* item : menu->menu()->actions())
                                if (item->text() == "E&xit")
                                    item->trigger();
        });
        // A deadline, so a program that does not end fails instead of hanging.
        QTimer deadline;
        deadline.setSingleShot(true);
        // The failure is recorded first and the loop is then told to quit, so that runProgram()
        // can return and the remaining checks still run.
        QObject::connect(&deadline, &QTimer::timeout, [] {
            ADD_FAILURE() << "the program did not end";
            QApplication::exit(1);
        });
        // Started before runProgram(), which does not return until the program ends; the timer can
        // fire because that call runs the event loop. Being a local object, it stops at the end of
        // each turn and cannot strike during the next build.
        deadline.start(10000);
        EXPECT_EQ(runProgram(platform, build), 0);
        EXPECT_TRUE(resultsFileSeen);
        EXPECT_FALSE(fs::exists(place.work() / "orvane.tmp"));
        // Visibility plays no part here, unlike in the search above: a window that was merely
        // hidden and not destroyed would still be found and fail the test.
        const QWidgetList left = QApplication::topLevelWidgets();
        EXPECT_TRUE(std::none_of(left.begin(), left.end(), [](QWidget* widget) {
            return qobject_cast<QtWindow*>(widget) != nullptr;
        }));
    }
}

TEST(QtProgram, RunBeforeAModeShowsModeIdError)
{
    for (Build build : {Build::Current8a, Build::Earlier7p}) {
        SCOPED_TRACE(build == Build::Current8a ? "8a" : "7p");
        QtProgram p(build);
        QString text;
        QString title;
        ModalScript script;
        // The texts are copied out while the box is open, and the click on OK then closes it so
        // that choose() can return. They are compared after that, outside the callback.
        script.then<QMessageBox>([&](QMessageBox& box) {
            text = box.text();
            title = box.windowTitle();
            QTest::mouseClick(box.button(QMessageBox::Ok), Qt::LeftButton);
        });
        p.choose({"&Run"});
        EXPECT_TRUE(script.finished());
        EXPECT_EQ(text.toStdString(), "You Must select a MODE before running!");
        EXPECT_EQ(title.toStdString(), "Mode ID Error");
        // A refused run must leave no trace: no lines on the display, nothing in the results file,
        // and no changed flag, which would make Exit ask about saving.
        EXPECT_TRUE(p.mainWindow().lineStore().empty());
        EXPECT_EQ(p.resultsBytes(), "");
        EXPECT_FALSE(p.mainWindow().dataChanged());
    }
}

TEST(QtProgram, ARangeRunFillsTheStoreAndPaintsItsRowsFromTheTop)
{
    QtProgram p(Build::Current8a);
    runSizeRange(p, "1", "10", "1");
    // Titles, dashes, ten sizes and the end-of-run line.
    ASSERT_EQ(p.mainWindow().lineStore().size(), 13u);
    EXPECT_TRUE(p.mainWindow().dataChanged());
    EXPECT_FALSE(p.resultsBytes().empty());

    // Line n is drawn at y = n * line height; the titles start in the third column, every
    // other line in the second; nothing is drawn below the last line.
    const QImage image = p.grabClient();
    const int h = p.lineHeight();
    // The width of "0" serves as the column width for whatever is drawn, so the column checks
    // below depend on a display font whose characters are equally wide.
    const int advance = QFontMetrics(displayFont()).horizontalAdvance(QLatin1Char('0'));
    // Runs on to the bottom of the image and not just over the 13 lines, so that the rows below
    // the last line are checked for stray pixels too.
    for (int n = 0; n * h < image.height(); ++n) {
        SCOPED_TRACE("line " + std::to_string(n));
        const int x = firstDarkX(image, n * h, h);
        if (n >= 13) {
            EXPECT_EQ(x, -1);
            continue;
        }
        // Columns count from 0 here, so 2 is the third. With an advance of 8 pixels the first dark
        // pixel of the titles must lie at x = 16 to 23, and that of the other lines at 8 to 15.
        const int column = n == 0 ? 2 : 1;
        EXPECT_GE(x, column * advance);
        EXPECT_LT(x, (column + 1) * advance);
    }
}

TEST(QtProgram, PageKeysMoveTheViewOverEveryLine)
{
    QtProgram p(Build::Current8a);
    // Sizes 1 to 101 in steps of 1 are 101 rows, so three runs give at least 303 lines, well past
    // the initial scroll range of 200.
    for (int run = 0; run < 3; ++run)
        runSizeRange(p, "1", "101", "1");
    const int lines = static_cast<int>(p.mainWindow().lineStore().size());
    QScrollBar* vertical = p.window->clientArea()->verticalScrollBar();
    const int page = p.mainWindow().handle()->pageHeight();
    ASSERT_GT(lines, 300);
    // With a page of one line, page + 1 and 2 * page would be the same position, and the walk
    // below could not tell Down from Page Down.
    ASSERT_GT(page, 2);
    // The range covers every line; the run left the newest lines at the bottom.
    EXPECT_EQ(vertical->maximum(), lines);
    const int end = lines - page;
    EXPECT_EQ(vertical->value(), end);

    QWidget* client = p.window->clientArea();
    struct Step
    {
        const char* name;
        Qt::Key key;
        int expected;
    };
    // One continuous walk, not separate cases: each expected position builds on the one before.
    // Page Up, for instance, gives page because the two steps before it went to 2 * page. Moving
    // or dropping a row changes what the later rows must expect.
    const Step steps[] = {
        {"Home", Qt::Key_Home, 0},
        {"Page Down", Qt::Key_PageDown, page},
        {"Page Down", Qt::Key_PageDown, 2 * page},
        {"Page Up", Qt::Key_PageUp, page},
        {"Down", Qt::Key_Down, page + 1},
        {"Up", Qt::Key_Up, page},
        {"End", Qt::Key_End, end},
        {"Home", Qt::Key_Home, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        QTest::keyClick(client, step.key);
        EXPECT_EQ(vertical->value(), step.expected);
    }

    // At the end the last line, the end-of-run line, is the lowest drawn.
    QTest::keyClick(client, Qt::Key_End);
    const QImage image = p.grabClient();
    const int h = p.lineHeight();
    // The distance from the top line to the last line, in pixels. It equals (page - 1) * h, so a
    // page of 30 lines of 16 pixels puts the last line at y = 464.
    const int lastRow = (lines - 1 - end) * h;
    EXPECT_NE(firstDarkX(image, lastRow, h), -1);
    // Searches whatever is left of the image below the last line. If nothing is left the height is
    // zero or negative, and firstDarkX() answers -1 as for a blank band.
    EXPECT_EQ(firstDarkX(image, lastRow + h, image.height() - lastRow - h), -1);
}

// numpy's reading of an export: the columns, then per line the run, x and the four values as
// the singles they read back as (numpy.float32, printed exactly), and the phase table's shape.
const char* const ReadExportWithNumpy = R"(
import sys
import numpy
results = numpy.genfromtxt(sys.argv[1], names=True, delimiter=",")
phase = numpy.genfromtxt(sys.argv[2], names=True, delimiter=",")
print(",".join(results.dtype.names))
for row in results:
    values = [numpy.float32(row[name]) for name in ("x", "qext", "qsca", "qabs", "qbak")]
    print(int(row["run"]), int(row["mode"]), numpy.isnan(row["radius"]),
          " ".join(repr(float(v)) for v in values))
print(",".join(phase.dtype.names), len(phase), float(phase["angle"].max()),
      bool((phase["phase"] > 0).all()))
)";

TEST(QtProgram, ExportCsvFromTheFileMenuReadsBackWithNumpy)
{
    QtProgram p(Build::Current8a);
    // Two equal runs give rows 1 to 3 for run 1 and rows 4 to 6 for run 2, which lets one set of
    // stored results serve as the expected values for both.
    runSizeRange(p, "1", "3", "1");
    runSizeRange(p, "1", "3", "1");
    const RunParameters& run = p.state().run;
    {
        ModalScript script;
        script.then<QFileDialog>([&](QFileDialog& dialog) {
            EXPECT_EQ(nameIn(dialog).toStdString(), "results.csv");
            chooseFile(dialog, p.work() / "drops.csv");
        });
        p.choose({"&File", "&Export CSV..."});
        EXPECT_TRUE(script.finished());
    }
    // The user chose one name; the phase table is written beside it with "-phase" put before the
    // extension. The numpy script reads both files, so a missing one stops the test here.
    ASSERT_TRUE(fs::exists(p.work() / "drops-phase.csv"));

    QProcess python;
    // The arguments are passed as a list, without a shell, so spaces in the paths do no harm. A
    // machine without this interpreter fails at the wait below, and one without numpy at the exit
    // code; the test does not skip itself.
    python.start("/usr/bin/python3",
                 {"-c", ReadExportWithNumpy,
                  QString::fromStdString((p.work() / "drops.csv").string()),
                  QString::fromStdString((p.work() / "drops-phase.csv").string())});
    ASSERT_TRUE(python.waitForFinished(60000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QStringList lines = QString::fromUtf8(python.readAllStandardOutput()).split('\n');
    // Indices 0 to 7 are used below: the column names, six result rows and the line about the
    // phase table.
    ASSERT_GE(lines.size(), 8);
    // Neither run was made with cross-sections, so their columns are absent from the heading.
    EXPECT_EQ(lines[0].toStdString(), "run,mode,x,radius,wavelength,m,k,qext,qsca,qabs,qbak");
    for (int i = 1; i <= 6; ++i) {
        SCOPED_TRACE(lines[i].toStdString());
        const QStringList fields = lines[i].split(' ');
        // Run, mode, the radius test and five values, separated by single spaces.
        ASSERT_EQ(fields.size(), 8);
        EXPECT_EQ(fields[0], i <= 3 ? "1" : "2");
        EXPECT_EQ(fields[1], "3");
        // The radius cell is empty in the file, and numpy reads an empty cell as NaN.
        EXPECT_EQ(fields[2], "True") << "no radius for a size parameter";
        // Both runs had the same sizes: each value is exactly the single the run stored.
        const SizeResult& kept = run.sizeResults[static_cast<std::size_t>((i - 1) % 3 + 1)];
        const float expected[] = {kept.size, kept.ext, kept.sca, kept.abs, kept.bak};
        // The script prints each single widened to a double, in digits that read back exactly.
        // Narrowing it again restores the same single, which is why plain equality is right here
        // and no tolerance is needed.
        for (int v = 0; v < 5; ++v)
            EXPECT_EQ(static_cast<float>(fields[3 + v].toDouble()), expected[v]) << v;
    }
    // The 222 rows are 2 runs of 3 sizes with 37 angles each, the largest angle being 180 degrees.
    EXPECT_EQ(lines[7].toStdString(), "run,x,angle,phase 222 180.0 True");
}

TEST(QtProgram, CtrlCAndCtrlInsertCopyTheDisplay)
{
    QtProgram p(Build::Current8a);
    runSizeRange(p, "1", "3", "1");
    QWidget* client = p.window->clientArea();
    const QString expected = QString::fromStdString(p.mainWindow().lineStore().text());
    // Makes sure the expected text is a real display. Were the store empty, the comparisons below
    // would hold for a copy of nothing.
    ASSERT_TRUE(expected.startsWith("  Mie Size    Qext      Qsca")) << expected.toStdString();
    for (const Qt::Key key : {Qt::Key_C, Qt::Key_Insert}) {
        SCOPED_TRACE(key == Qt::Key_C ? "Ctrl+C" : "Ctrl+Insert");
        // Reset before each key, so that the second one cannot pass on what the first one copied.
        QGuiApplication::clipboard()->setText("before");
        QTest::keyClick(client, key, Qt::ControlModifier);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), expected);
    }
    // C alone copies nothing.
    QGuiApplication::clipboard()->setText("before");
    QTest::keyClick(client, Qt::Key_C);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
}

TEST(QtProgram, EarlierBuildsEditControlReceivesTheLines)
{
    QtProgram p(Build::Earlier7p);
    runSizeRange(p, "1", "3", "1");
    runSizeRange(p, "1", "3", "1");
    QPlainTextEdit* edit = p.window->editControl();
    ASSERT_NE(edit, nullptr);
    // The text ends with a line break, so split() yields one more, empty, element: 2 runs of 5
    // lines and that one make 11.
    const QStringList lines = edit->toPlainText().split(u'\n');
    // Per run: three data lines, the hyphens and an empty line; then the empty last line.
    ASSERT_EQ(lines.size(), 11) << edit->toPlainText().toStdString();
    for (int run = 0; run < 2; ++run) {
        // The first line of a run must begin with " 1.000E+00", the next with " 2.000E+00", and so
        // on; run * 5 skips the block of the run before.
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(lines[run * 5 + i].startsWith(QStringLiteral(" %1.000E+00").arg(i + 1)))
                << lines[run * 5 + i].toStdString();
        EXPECT_EQ(lines[run * 5 + 3], QString(116, u'-'));
        EXPECT_EQ(lines[run * 5 + 4], QString());
    }
    // In this build the lines go to the control and the store stays empty, so a test that reads
    // the display has to pick its source by build.
    EXPECT_TRUE(p.mainWindow().lineStore().empty());

    // The column heading is painted in the band above the control.
    const QImage image = p.grabClient();
    EXPECT_NE(firstDarkX(image, 0, p.lineHeight()), -1);
}

TEST(QtProgram, SaveAsOntoAnExistingFileAnsweredNoThenCancel)
{
    QtProgram p(Build::Current8a);
    runSizeRange(p, "1", "3", "1");
    const std::string results = p.resultsBytes();
    const fs::path existing = p.work() / "old.txt";
    // The stream is a temporary: it is destroyed at the end of this statement, which flushes and
    // closes the file before the dialog gets to see it.
    std::ofstream(existing, std::ios::binary) << "older";

    QString question;
    QString caption;
    // Starts as a marker because an empty name is the expected result; if the second dialog never
    // opened, an empty start value would hide that.
    QString secondName = QStringLiteral("<not shown>");
    ModalScript script;
    // The order of the steps is part of the test: No must lead back to a file dialog, and
    // cancelling that one ends the command without a further question.
    script.then<QFileDialog>([&](QFileDialog& dialog) { chooseFile(dialog, existing); })
        .then<QMessageBox>([&](QMessageBox& box) {
            question = box.text();
            caption = box.windowTitle();
            QTest::mouseClick(box.button(QMessageBox::No), Qt::LeftButton);
        })
        .then<QFileDialog>([&](QFileDialog& dialog) {
            secondName = nameIn(dialog);
            dialog.reject();
        });
    p.choose({"&File", "Save &as..."});
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(caption.toStdString(), "* File Already Exists! *");
    EXPECT_EQ(question.toStdString(), "Overwrite file: " + existing.string() + " ?");
    // The second dialog starts with an empty name and does not offer the refused path again.
    EXPECT_EQ(secondName, QString());
    EXPECT_EQ(test::readFileBytes(existing), "older");
    EXPECT_EQ(p.resultsBytes(), results);
    EXPECT_TRUE(p.mainWindow().dataChanged());
}

TEST(QtProgram, ExitWithUnsavedResultsAnsweredYesThenCancelledKeepsRunning)
{
    QtProgram p(Build::Current8a);
    runSizeRange(p, "1", "3", "1");
    const std::string results = p.resultsBytes();
    QString question;
    ModalScript script;
    script
        .then<QMessageBox>([&](QMessageBox& box) {
            question = box.windowTitle() + ": " + box.text();
            // Yes leads into the save dialog. Cancelling that dialog must cancel the exit as well,
            // or the unsaved results would be lost.
            QTest::mouseClick(box.button(QMessageBox::Yes), Qt::LeftButton);
        })
        .then<QFileDialog>([&](QFileDialog& dialog) { dialog.reject(); });
    p.choose({"&File", "E&xit"});
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(question.toStdString(), "Data have changed!: Do you want to save?");
    // Qt carries out a deferred deletion later, from the event loop. Running any that are pending
    // now makes sure the window is really staying and not just waiting to be deleted.
    test::processDeferredDeletes();
    EXPECT_TRUE(p.window->isVisible());
    EXPECT_FALSE(p.window->isDestroying());
    EXPECT_EQ(p.resultsBytes(), results);
    EXPECT_TRUE(p.mainWindow().dataChanged());
}

TEST(QtProgram, AFailingSaveLeavesTheResultsForTheNextSave)
{
    QtProgram p(Build::Current8a);
    runSizeRange(p, "1", "3", "1");
    const std::string results = p.resultsBytes();
    const fs::path locked = p.work() / "read-only";
    fs::create_directories(locked);
    test::makeReadOnly(locked);
    QString report;
    {
        // Permission bits do not stop a process with root's rights, so the test skips itself when
        // they cannot be made to count. The block ends this object's life before the second save.
        test::FilePermissionsObeyed permissions;
        if (!permissions.active())
            GTEST_SKIP() << "read-only directories cannot be made to refuse files here";
        ModalScript script;
        script
            .then<QFileDialog>(
                [&](QFileDialog& dialog) { chooseFile(dialog, locked / "saved.txt"); })
            .then<QMessageBox>([&](QMessageBox& box) {
                report = box.windowTitle() + ": " + box.text();
                QTest::mouseClick(box.button(QMessageBox::Ok), Qt::LeftButton);
            });
        p.choose({"&File", "&Save"});
        EXPECT_TRUE(script.finished());
    }
    // Checks just the start of the report and, below, that it names the file; the reason in
    // between comes from the system and may vary.
    EXPECT_TRUE(report.startsWith(QStringLiteral("Save Failed!: Results not saved.")))
        << report.toStdString();
    EXPECT_TRUE(report.contains(QString::fromStdString((locked / "saved.txt").string())));
    EXPECT_EQ(p.resultsBytes(), results);

    // Saves the same results again under a name that can be written and is not taken, so one
    // dialog is enough. The saved bytes must equal those read before the failure, and only this
    // successful save empties the results file and clears the changed flag.
    ModalScript again;
    again.then<QFileDialog>(
        [&](QFileDialog& dialog) { chooseFile(dialog, p.work() / "saved.txt"); });
    p.choose({"&File", "&Save"});
    EXPECT_TRUE(again.finished());
    EXPECT_EQ(test::readFileBytes(p.work() / "saved.txt"), results);
    EXPECT_EQ(p.resultsBytes(), "");
    EXPECT_FALSE(p.mainWindow().dataChanged());
}

TEST(QtProgram, HelpCommandsShowTheHelpAndTheInformationDialogs)
{
    QtProgram p(Build::Current8a);
    // The help file beside the program file (a copy beside this test) opens at its index.
    p.choose({"&Help", "Index"});
    // One viewer serves both help commands: the reference taken here is used again after the
    // second choice, when its title has changed.
    HelpViewer& viewer = p.platform.helpViewer();
    EXPECT_TRUE(viewer.isVisible());
    EXPECT_EQ(viewer.browser()->documentTitle().toStdString(), "Orvane Help");
    EXPECT_EQ(viewer.browser()->source().toLocalFile().toStdString(),
              p.mainWindow().helpFilePath());
    p.choose({"&Help", "He&lp on Help"});
    EXPECT_EQ(viewer.browser()->documentTitle().toStdString(), "Using Help");

    // Each row gives the menu text, the name by which the script recognises the dialog, and the
    // caption the user sees.
    for (const auto& [item, name, caption] :
         {std::tuple{"&Startup info", "STARTUP", "Orvane Startup Information"},
          std::tuple{"&About Orvane", "ABOUT_MIE", "About Orvane"}}) {
        SCOPED_TRACE(name);
        QString shown;
        ModalScript script;
        script.then<QtDialog>(
            [&](QtDialog& dialog) {
                shown = dialog.windowTitle();
                auto* ok = qobject_cast<QPushButton*>(dialog.control(IdOk));
                // Inside the callback a failed ASSERT leaves just the callback, with OK not
                // clicked.
                ASSERT_NE(ok, nullptr);
                QTest::mouseClick(ok, Qt::LeftButton);
            },
            QString::fromUtf8(name));
        p.choose({"&Help", item});
        EXPECT_TRUE(script.finished());
        EXPECT_EQ(shown.toStdString(), caption);
    }
    EXPECT_TRUE(p.window->isVisible());
}

// The graph windows the main window owns that are open now.
std::vector<QtWindow*> openGraphWindows(QtWindow* main)
{
    std::vector<QtWindow*> graphs;
    // findChildren() searches at any depth and does not count the main window itself. A graph that
    // is already being destroyed may still be a child, hence the second condition.
    for (QtWindow* child : main->findChildren<QtWindow*>())
        if (child->isVisible() && !child->isDestroying())
            graphs.push_back(child);
    return graphs;
}

// A user's session in each program, from its menus: options, a mode, Run, a graph, Save As,
// another run, Reset and Exit. Every dialog closes as the user closes it, the saved file holds
// what the run wrote, and the program ends only after the question about the second run.
TEST(QtProgram, AWholeSessionFromTheMenus)
{
    for (Build build : {Build::Current8a, Build::Earlier7p}) {
        const bool current = build == Build::Current8a;
        SCOPED_TRACE(current ? "8a" : "7p");
        QtProgram p(build);

        // Options: 19 angles and cross-sections; the settings question answered No.
        QString settingsQuestion;
        ModalScript options;
        options
            .then<QtDialog>(
                [&](QtDialog& dialog) {
                    ASSERT_TRUE(test::activate(&dialog));
                    auto* box =
                        qobject_cast<QCheckBox*>(dialog.control(OptionsControl::CrossSections));
                    ASSERT_NE(box, nullptr);
                    // QTest clicks the centre of a widget by default, which in a wide check box
                    // can miss both mark and label. The point 4 pixels from the left edge, at half
                    // the height, falls on the mark.
                    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
                    typeAndPressOk(dialog, {{OptionsControl::AngleCount, "19"}});
                },
                "OPTIONS_1")
            .then<QMessageBox>([&](QMessageBox& box) {
                settingsQuestion = box.windowTitle() + ": " + box.text();
                QTest::mouseClick(box.button(QMessageBox::No), Qt::LeftButton);
            });
        p.choose({"&Options"});
        ASSERT_TRUE(options.finished());
        EXPECT_EQ(settingsQuestion.toStdString(),
                  "SAVE CHANGES ?: Save number of pfn angles in ORVANE.INI?");
        EXPECT_EQ(p.mainWindow().resultsFile().path().parent_path(), p.work());

        // A range of radii with the dialog's own values, then Run.
        ModalScript mode;
        // The empty list types nothing, so OK accepts the values the dialog opened with.
        mode.then<QtDialog>([&](QtDialog& dialog) { typeAndPressOk(dialog, {}); }, "CASE_4");
        p.choose({"&Mode", "A &Range of Radii at a Single Wavelength"});
        ASSERT_TRUE(mode.finished());
        p.choose({"&Run"});
        // Read before Save As, which empties the results file; the saved copy is compared with
        // this text twice, after the save and again after the program has ended.
        const std::string firstRun = p.resultsBytes();
        // The heading "C(ext)" shows that the cross-sections box ticked in the options took effect
        // in the run.
        EXPECT_NE(firstRun.find("C(ext)"), std::string::npos);
        // Compares two truths: the current build's file must contain a line ending in spaces, and
        // the earlier build's must not.
        EXPECT_EQ(firstRun.find("  \r\n") == std::string::npos, !current)
            << "the earlier build's lines end at their last character";
        if (current) {
            EXPECT_GT(p.mainWindow().lineStore().size(), 3u);
        } else {
            EXPECT_FALSE(p.window->editControl()->toPlainText().isEmpty());
        }

        // A graph of the run opens beside the main window.
        p.choose({"&Graph", "Q's or C's", "&Extinction Q or C vs size"});
        EXPECT_EQ(openGraphWindows(p.window).size(), 1u);

        // Save As into a new file: it holds the run; the results file starts again empty.
        ModalScript save;
        save.then<QFileDialog>(
            [&](QFileDialog& dialog) { chooseFile(dialog, p.work() / "session.txt"); });
        p.choose({"&File", "Save &as..."});
        ASSERT_TRUE(save.finished());
        EXPECT_EQ(test::readFileBytes(p.work() / "session.txt"), firstRun);
        EXPECT_EQ(p.resultsBytes(), "");
        EXPECT_FALSE(p.mainWindow().dataChanged());

        // Another run, then Reset: the display is empty, the second run stays in the file.
        p.choose({"&Run"});
        // The mode chosen earlier still holds after the save, so Run needs no dialog here.
        const std::string secondRun = p.resultsBytes();
        EXPECT_FALSE(secondRun.empty());
        p.choose({"R&eset"});
        EXPECT_TRUE(p.mainWindow().lineStore().empty());
        // In the earlier build the store is empty in any case, so only the edit control can show
        // that Reset cleared the display.
        if (!current) {
            EXPECT_TRUE(p.window->editControl()->toPlainText().isEmpty());
        }
        // Reset clears what is shown but not the file, which is why Exit still has something to
        // ask about.
        EXPECT_EQ(p.resultsBytes(), secondRun);

        // Exit asks about the second run. Escape and the close box do not answer; No does,
        // and the program ends with its graph window and results file.
        bool stayedOpen = false;
        ModalScript exit;
        // Both ways of dismissing the box are tried first, and its visibility is noted before No
        // is clicked, since afterwards it would be closed in any case.
        exit.then<QMessageBox>([&](QMessageBox& box) {
            EXPECT_EQ(box.text().toStdString(), "Do you want to save?");
            QTest::keyClick(&box, Qt::Key_Escape);
            box.close();
            stayedOpen = box.isVisible();
            QTest::mouseClick(box.button(QMessageBox::No), Qt::LeftButton);
        });
        // Taken as a copy before Exit, so the path can still be checked once the program has
        // ended.
        const fs::path results = p.mainWindow().resultsFile().path();
        p.choose({"&File", "E&xit"});
        ASSERT_TRUE(exit.finished());
        EXPECT_TRUE(stayedOpen);
        test::processDeferredDeletes();
        // The main window object is still there after its window has gone; a null handle is how it
        // shows that.
        EXPECT_EQ(p.mainWindow().handle(), nullptr);
        EXPECT_FALSE(fs::exists(results));
        // Still the first run alone: No discarded the second run and did not touch the file saved
        // before.
        EXPECT_EQ(test::readFileBytes(p.work() / "session.txt"), firstRun);
        const QWidgetList left = QApplication::topLevelWidgets();
        EXPECT_TRUE(std::none_of(left.begin(), left.end(), [](QWidget* widget) {
            return qobject_cast<QtWindow*>(widget) != nullptr;
        }));
    }
}

} // namespace
} // namespace orvane
