/*
 * Runs one user session on the Qt platform: scale factors, offsets, both help boxes and finally
 * Begin print without a printer, which ends in a PDF file. Each step queues handlers in a
 * ModalScript and then triggers a menu action, which returns only when its dialogs are done. The
 * settings made early in the session decide the page checked at the end, so the steps cannot be
 * reordered. All message boxes are collected in one list and compared once.
 */
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "graphs/graph_printing.h"
#include "graphs/graph_state.h"
#include "graphs/print_commands.h"
#include "pdf_page.h"
#include "platform/qt/qt_dialog.h"
#include "platform/qt/qt_platform.h"
#include "platform/qt/qt_window.h"
#include "qt_graph_fixture.h"
#include "resources/menus.h"
#include "tests/support/file_bytes.h"
#include "tests/support/qt_program.h"
#include "tests/support/qt_test_support.h"
#include "tests/support/temporary_folder.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using test::ModalScript;

using test::typeAndPressOk;

// Types x and y into the two fields of a print dialog and presses OK.
void typeAndPressOk(QtDialog& dialog, const QString& x, const QString& y)
{
    // 101 and 102 are the control ids of the x and y fields. The call goes to the imported
    // overload that takes a list of fields, so it is not recursive.
    typeAndPressOk(dialog, {{101, x}, {102, y}});
}

// Notes the box as "caption: text" and presses one of its buttons.
void answer(QMessageBox& box, QMessageBox::StandardButton button, std::vector<std::string>& shown)
{
    shown.push_back(box.windowTitle().toStdString() + ": " + box.text().toStdString());
    QAbstractButton* pressed = box.button(button);
    ASSERT_NE(pressed, nullptr) << box.text().toStdString();
    // The click is left to the event loop, so that the handler returns before the box closes.
    // Passing the button as context drops the click if the button is destroyed first.
    QTimer::singleShot(0, pressed, [pressed] { QTest::mouseClick(pressed, Qt::LeftButton); });
}

using PrintingOnQt = test::QtGraphFixture;

TEST_F(PrintingOnQt, PrintMenuSetsTheSettingsAndSavesThePageAsAPdfWithoutAPrinter)
{
    // Leaves the platform without printers, which is what brings up the PDF offer in the last
    // step.
    platform.printers = false;
    QtWindow* graphWindow = openSizeGraph();
    ASSERT_NE(graphWindow, nullptr);
    const QString pdf = path("graph.pdf");

    std::vector<std::string> shown;
    QString scaleShown;
    {
        // A zero scale factor is refused and the dialog stays open for a good one.
        ModalScript script;
        // Five windows in a row: the dialog with 0, the save question, the refusal, the dialog
        // again with 2, and a second question, because 2 differs from the 0 that was kept.
        script
            .then<QtDialog>(
                [&](QtDialog& dialog) {
                    scaleShown = qobject_cast<QLineEdit*>(dialog.control(101))->text();
                    typeAndPressOk(dialog, "0", "1.0");
                },
                "PSCALE")
            .then<QMessageBox>([&](QMessageBox& box) {
                EXPECT_EQ(box.icon(), QMessageBox::Question);
                answer(box, QMessageBox::No, shown);
            })
            .then<QMessageBox>([&](QMessageBox& box) { answer(box, QMessageBox::Ok, shown); })
            .then<QtDialog>([&](QtDialog& dialog) { typeAndPressOk(dialog, "2", "1.0"); }, "PSCALE")
            .then<QMessageBox>([&](QMessageBox& box) { answer(box, QMessageBox::Yes, shown); });
        QAction* scale = menuAction(*graphWindow, "&Print", "Scale &factors");
        ASSERT_NE(scale, nullptr);
        scale->trigger();
        EXPECT_TRUE(script.finished());
    }
    EXPECT_EQ(scaleShown.toStdString(), "1.0");
    EXPECT_EQ(print.xScale, 2.0f);
    EXPECT_EQ(print.xScaleText, " 2.000E+00");
    // y was never changed, yet its text is rebuilt in the size graph's short format.
    EXPECT_EQ(print.yScaleText, " 1.0E+00");
    const std::string saved = test::readFileBytes(context.settingsFile);
    EXPECT_NE(saved.find("xscale= 2.000E+00"), std::string::npos) << saved;
    EXPECT_NE(saved.find("yscale= 1.0E+00"), std::string::npos) << saved;

    {
        ModalScript script;
        // The No leaves the offsets unsaved, but they still apply to this session. "1 5 0" reads
        // as 150.
        script
            .then<QtDialog>([&](QtDialog& dialog) { typeAndPressOk(dialog, "150", "1 5 0"); },
                            "PRTPOS")
            .then<QMessageBox>([&](QMessageBox& box) { answer(box, QMessageBox::No, shown); });
        menuAction(*graphWindow, "&Print", "Set &Offsets")->trigger();
        EXPECT_TRUE(script.finished());
    }
    EXPECT_EQ(print.xOffset, 150.0f);
    EXPECT_EQ(print.yOffset, 150.0f);

    std::vector<std::string> helpTexts;
    {
        ModalScript script;
        for (const char* name : {"SCALHLP", "POSHLP"}) {
            script.then<QtDialog>(
                [&](QtDialog& dialog) {
                    for (QLabel* label : dialog.findChildren<QLabel*>())
                        helpTexts.push_back(label->text().toStdString());
                    QPushButton* ok = qobject_cast<QPushButton*>(dialog.control(IdOk));
                    QTimer::singleShot(0, ok, [ok] { QTest::mouseClick(ok, Qt::LeftButton); });
                },
                name);
        }
        menuAction(*graphWindow, "&Help", "&Scaling info")->trigger();
        menuAction(*graphWindow, "&Help", "Printing &offset info")->trigger();
        EXPECT_TRUE(script.finished());
    }
    // The labels of both help boxes together.
    EXPECT_EQ(helpTexts.size(), 6U + 8U);
    EXPECT_NE(std::find(helpTexts.begin(), helpTexts.end(),
                        "The display graphs are 400 dots wide and 400 dots high."),
              helpTexts.end());
    EXPECT_NE(std::find(helpTexts.begin(), helpTexts.end(), "behavior."), helpTexts.end());

    {
        ModalScript script;
        script.then<QMessageBox>([&](QMessageBox& box) { answer(box, QMessageBox::Yes, shown); })
            .then<QFileDialog>([&](QFileDialog& dialog) {
                // Qt's own file dialog gives its name field this object name; a native dialog
                // would have no such child.
                QLineEdit* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                ASSERT_NE(name, nullptr);
                EXPECT_EQ(name->text().toStdString(), "HardCopy.pdf");
                ASSERT_TRUE(test::activate(&dialog));
                name->setFocus();
                // Typing then replaces the suggested name instead of adding to it.
                name->selectAll();
                QTest::keyClicks(name, pdf);
                QTest::keyClick(name, Qt::Key_Return);
            });
        menuAction(*graphWindow, "&Print", "&Begin print")->trigger();
        EXPECT_TRUE(script.finished());
    }
    EXPECT_EQ(shown, (std::vector<std::string>{
                         "SAVE CHANGES ?: Save new scale factors in ORVANE.INI?",
                         " error !: Negative or zero scaling factors not allowed!",
                         "SAVE CHANGES ?: Save new scale factors in ORVANE.INI?",
                         "SAVE CHANGES ?: Save new print offsets in ORVANE.INI?",
                         "Cannot Print Graph: No default printer is set up.\n"
                         "Save the page as a PDF file instead?",
                     }));

    ASSERT_TRUE(QFile::exists(pdf));
    // Rendered at the resolution the page was made for, so one pixel is one printer dot and the
    // offsets can be checked as pixel positions.
    const QImage page = test::renderPdfPage(pdf, PdfDotsPerInch, QDir(directory.path()));
    test::expectFrameAt(page, 2.0, 1.0, 150, 150);
}

} // namespace
} // namespace orvane
