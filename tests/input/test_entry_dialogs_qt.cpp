#include <string>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "input/data_entry_dialogs.h"
#include "platform/qt/qt_dialog.h"
#include "platform/qt/qt_platform.h"
#include "platform/qt/qt_window.h"
#include "qt_test_support.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

// Types text into field id of the open dialog, replacing what it shows, and presses OK once the
// current script step has returned (a timer's slot is not re-entered, so a message box that
// OK opens could not be handled by the next step while this one still ran).
void typeAndPressOk(QtDialog& dialog, int id, const QString& text)
{
    ASSERT_TRUE(testing::activate(&dialog));
    auto* field = qobject_cast<QLineEdit*>(dialog.control(id));
    auto* ok = qobject_cast<QPushButton*>(dialog.control(IdOk));
    ASSERT_NE(field, nullptr);
    ASSERT_NE(ok, nullptr);
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
    QTimer::singleShot(0, ok, [ok] { QTest::mouseClick(ok, Qt::LeftButton); });
}

TEST(EntryDialogOnQt, RefusalBoxThenCorrectedEntryCommitsTheMode)
{
    // The window object outlives the platform, whose windows report their end to it.
    testing::RecordingObject mainObject;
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

    testing::ModalScript script;
    script
        .then<QtDialog>(
            [&](QtDialog& dialog) {
                ASSERT_TRUE(testing::activate(&dialog));
                field101 = dialog.control(101);
                focusedFirst = QApplication::focusWidget();
                shownFirst = qobject_cast<QLineEdit*>(field101)->text();
                typeAndPressOk(dialog, 101, "400.5");
            },
            "CASE_1")
        .then<QMessageBox>([&](QMessageBox& box) {
            boxText = box.text();
            boxTitle = box.windowTitle();
            boxIcon = box.icon();
            boxButtons = box.standardButtons();
            QTest::mouseClick(box.button(QMessageBox::Ok), Qt::LeftButton);
        })
        .then<QtDialog>([&](QtDialog& dialog) { typeAndPressOk(dialog, 101, "400"); }, "CASE_1");

    runSingleSizeDialog(mainWindow->handle(), Build::Current8a, run, entries);

    EXPECT_TRUE(script.finished());
    EXPECT_EQ(shownFirst.toStdString(), "10.0      ");
    EXPECT_EQ(focusedFirst, field101);
    EXPECT_EQ(boxText.toStdString(), "Cannot handle X < 0.01 or X > 400.");
    EXPECT_EQ(boxTitle.toStdString(), " Sorry !");
    EXPECT_EQ(boxIcon, QMessageBox::NoIcon);
    EXPECT_EQ(boxButtons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_EQ(run.runMode, ModeSingleSize);
    EXPECT_EQ(run.sizeParam, 400.0f);
    EXPECT_EQ(entries.entryXText, " 4.000E+02");
}

} // namespace
} // namespace orvane
