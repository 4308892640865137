/*
 * Runs the data entry and options dialogs with real Qt widgets, from the opening call or menu
 * choice to the committed run parameters. A dialog call returns only once its dialog has closed,
 * so the tests first queue steps in a ModalScript, one for each expected dialog or message box,
 * and then make the call that opens the first. The steps type, click and copy what they see into
 * locals, which are checked after the call. The last test restarts the program on the same folders
 * to show that a saved count is read back.
 */
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "input/data_entry_dialogs.h"
#include "mainwindow/program.h"
#include "platform/qt/qt_dialog.h"
#include "platform/qt/qt_platform.h"
#include "platform/qt/qt_window.h"
#include "tests/support/file_bytes.h"
#include "tests/support/qt_program.h"
#include "tests/support/qt_test_support.h"
#include "tests/support/temporary_folder.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using test::ProgramPlace;
using test::QtProgram;
using test::typeAndPressOk;

TEST(EntryDialogOnQt, RefusalBoxThenCorrectedEntryCommitsTheMode)
{
    // The window object outlives the platform, whose windows report their end to it.
    test::RecordingObject mainObject;
    QtPlatform platform;
    WindowAttributes attributes;
    attributes.title = "Orvane 0.021";
    attributes.width = 560;
    attributes.height = 400;
    platform.createWindow(mainObject, attributes);
    QtWindow* mainWindow = platform.windowOf(mainObject);
    ASSERT_NE(mainWindow, nullptr);

    RunParameters run;
    DialogEntries entries;
    QString shownFirst;
    QWidget* focusedFirst = nullptr;
    QWidget* field101 = nullptr;
    QString boxText;
    QString boxTitle;
    QMessageBox::Icon boxIcon = QMessageBox::Warning;
    QMessageBox::StandardButtons boxButtons;

    // The steps use the locals above by reference and run while runSingleSizeDialog is still on
    // the stack, so those locals have to be declared before it and stay alive until that call
    // returns.
    test::ModalScript script;
    script
        .then<QtDialog>(
            [&](QtDialog& dialog) {
                // QApplication::focusWidget() is null while no window of the application has the
                // focus, so the dialog is activated first. A failed ASSERT here leaves only this
                // lambda, not the whole test.
                ASSERT_TRUE(test::activate(&dialog));
                field101 = dialog.control(101);
                focusedFirst = QApplication::focusWidget();
                shownFirst = qobject_cast<QLineEdit*>(field101)->text();
                typeAndPressOk(dialog, {{101, "400.5"}});
            },
            "CASE_1")
        .then<QMessageBox>([&](QMessageBox& box) {
            boxText = box.text();
            boxTitle = box.windowTitle();
            boxIcon = box.icon();
            boxButtons = box.standardButtons();
            QTest::mouseClick(box.button(QMessageBox::Ok), Qt::LeftButton);
        })
        .then<QtDialog>(
            [&](QtDialog& dialog) {
                // 400 is the upper limit itself: the box refuses X > 400, so 400.5 fails and 400
                // passes.
                typeAndPressOk(dialog, {{101, "400"}});
            },
            "CASE_1");

    runSingleSizeDialog(mainWindow->handle(), Build::Current8a, run, entries);

    EXPECT_TRUE(script.finished());
    // The start value is padded with blanks to ten characters.
    EXPECT_EQ(shownFirst.toStdString(), "10.0      ");
    // Compares addresses only, since the dialog is closed by now. Both start as null, so the check
    // counts only together with script.finished() above.
    EXPECT_EQ(focusedFirst, field101);
    EXPECT_EQ(boxText.toStdString(), "Cannot handle X < 0.01 or X > 400.");
    EXPECT_EQ(boxTitle.toStdString(), " Sorry !");
    EXPECT_EQ(boxIcon, QMessageBox::NoIcon);
    EXPECT_EQ(boxButtons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_EQ(run.runMode, ModeSingleSize);
    EXPECT_EQ(run.sizeParam, 400.0f);
    // An accepted entry is stored as formatted text, not as typed: 400 becomes a blank and
    // 4.000E+02, ten characters in all.
    EXPECT_EQ(entries.entryXText, " 4.000E+02");
}

namespace fs = std::filesystem;

using Typing = std::vector<std::pair<int, QString>>;

// A message box as the user saw it, with the name of the dialog that owns it.
struct SeenBox
{
    std::string text;
    std::string caption;
    std::string owner;
    bool plainOk = false; // OK only, no icon

    bool operator==(const SeenBox&) const = default;
};

std::ostream& operator<<(std::ostream& out, const SeenBox& box)
{
    return out << "'" << box.text << "' '" << box.caption << "' of " << box.owner
               << (box.plainOk ? "" : " (not a plain OK box)");
}

SeenBox seen(QMessageBox& box)
{
    // A box without a parent gets an empty owner, so it differs from the dialog name expected in a
    // row and no null pointer is followed.
    return SeenBox{box.text().toStdString(), box.windowTitle().toStdString(),
                   box.parentWidget() ? box.parentWidget()->objectName().toStdString() : "",
                   box.icon() == QMessageBox::NoIcon &&
                       box.standardButtons() == QMessageBox::StandardButtons(QMessageBox::Ok)};
}

TEST(ProgramOnQt, ModeChosenFromTheMenuIsRefusedWithEachMessageThenCorrectedAndCommitted)
{
    struct Row
    {
        const char* name;
        Build build;
        const char* item;
        const char* dialog;
        // Pairs of control id and text. Only the listed controls are typed into, so the second
        // row's correction of 101 relies on the 50 typed into 102 before being still there.
        Typing refused;
        std::vector<SeenBox> boxes;
        Typing corrected;
        RunMode mode;
        // The second row is corrected to a range of 5 to 50; in steps of 1 with both ends counted
        // that makes 50 - 5 + 1 = 46 sizes.
        int sizeCount;
    };
    // clang-format off
    const Row rows[] = {
        {"radius too large", Build::Current8a, "&Single Radius and Wavelength", "CASE_2",
         {{101, "35.1"}},
         {{"Radius value is out of usable range!", "Radius Value Check", "CASE_2", true}},
         {{101, "35"}}, ModeRadiusRange, 1},
        {"earlier: each failing check, last first", Build::Earlier7p,
         "A Ran&ge of Mie Size-Parameters", "CASE_3",
         {{101, "60"}, {102, "50"}},
         {{"Cannot handle fewer than 1 or more than 101 sizes", " Sorry !", "CASE_3", true},
          {"X-max must be larger than X-min!", "X-max < Xmin Check", "CASE_3", true}},
         {{101, "5"}}, ModeSizeRange, 46},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Declared before the program so that the folders outlive it.
        ProgramPlace folders;
        QtProgram program(row.build, folders);
        std::vector<SeenBox> boxes;
        bool committedWhileRefused = false;

        test::ModalScript script;
        script.then<QtDialog>([&](QtDialog& dialog) { typeAndPressOk(dialog, row.refused); },
                              row.dialog);
        // These steps run later, inside program.choose(), when i no longer exists. The lambda
        // captures by reference, so it must not use i; row, boxes and program are still alive
        // then.
        for (std::size_t i = 0; i < row.boxes.size(); ++i) {
            script.then<QMessageBox>([&](QMessageBox& box) {
                boxes.push_back(seen(box));
                // Nothing is committed while the boxes show.
                committedWhileRefused = program.state().run.runMode != ModeNone;
                QTest::mouseClick(box.button(QMessageBox::Ok), Qt::LeftButton);
            });
        }
        script.then<QtDialog>(
            [&](QtDialog& dialog) {
                // The dialog stayed open with the refused typing in it.
                EXPECT_EQ(
                    qobject_cast<QLineEdit*>(dialog.control(row.refused.front().first))->text(),
                    row.refused.front().second);
                typeAndPressOk(dialog, row.corrected);
            },
            row.dialog);
        program.choose({"&Mode", row.item});

        EXPECT_TRUE(script.finished());
        EXPECT_EQ(boxes, row.boxes);
        EXPECT_FALSE(committedWhileRefused);
        EXPECT_EQ(program.state().run.runMode, row.mode);
        EXPECT_EQ(program.state().run.sizeCount, row.sizeCount);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

TEST(ProgramOnQt, AngleCountSavedFromTheOptionsIsFoundAgainAtTheNextStart)
{
    ProgramPlace folders;
    {
        // The inner block ends the first program before the file is checked and the second program
        // starts, so the count can reach the second one only through the folders.
        QtProgram program(Build::Current8a, folders);
        QString shown;
        std::string question;
        std::string caption;
        bool yesNoQuestion = false;
        test::ModalScript script;
        script
            .then<QtDialog>(
                [&](QtDialog& dialog) {
                    shown = qobject_cast<QLineEdit*>(dialog.control(105))->text();
                    typeAndPressOk(dialog, {{105, "19"}});
                },
                "OPTIONS_1")
            .then<QMessageBox>([&](QMessageBox& box) {
                question = box.text().toStdString();
                caption = box.windowTitle().toStdString();
                yesNoQuestion = box.icon() == QMessageBox::Question &&
                                box.standardButtons() == (QMessageBox::Yes | QMessageBox::No);
                QTest::mouseClick(box.button(QMessageBox::Yes), Qt::LeftButton);
            });
        program.choose({"&Options"});

        EXPECT_TRUE(script.finished());
        EXPECT_EQ(shown.toStdString(), " 37");
        EXPECT_EQ(question, "Save number of pfn angles in ORVANE.INI?");
        EXPECT_EQ(caption, "SAVE CHANGES ?");
        EXPECT_TRUE(yesNoQuestion);
        EXPECT_EQ(program.state().run.angleCount, 19);
    }
    // The save writes all five keys, although only the count was changed; the other four hold
    // their default texts.
    EXPECT_EQ(test::readFileBytes(folders.settings() / "ORVANE.INI"),
              "[orvane]\nxscale=1.0\nxoffset=0\nyscale=1.0\nyoffset=0\nnangval= 19\n");

    QtProgram again(Build::Earlier7p, folders);
    EXPECT_EQ(again.state().run.angleCount, 19);
    // 19 angles from 0 to 180 degrees leave 18 steps, 180 / 18 = 10. The grid is thus built from
    // the stored count at the start, before the options dialog is opened.
    EXPECT_EQ(again.state().run.angleStep, 10.0f);
    QString shownAgain;
    test::ModalScript script;
    script.then<QtDialog>(
        [&](QtDialog& dialog) {
            shownAgain = qobject_cast<QLineEdit*>(dialog.control(105))->text();
            // Cancel closes the dialog without a save question, so the script needs no step for a
            // message box.
            QTest::mouseClick(qobject_cast<QPushButton*>(dialog.control(IdCancel)), Qt::LeftButton);
        },
        "OPTIONS_1");
    again.choose({"&Options"});
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(shownAgain.toStdString(), " 19");
}

} // namespace
} // namespace orvane
