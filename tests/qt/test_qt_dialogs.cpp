/*
 * Runs dialogs, message boxes and save dialogs of the Qt backend from an owner window and checks
 * both what they show and what the caller gets back. These calls return only when their window has
 * ended, so a test that must act on the window first queues steps in a ModalScript and then makes
 * the call. The steps click and type in the open window and have to bring it to an end;
 * script.finished() is checked after the call. Dialog tests use a small recording procedure, and
 * the save dialog tests add a temporary current directory.
 */
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "platform/qt/qt_dialog.h"
#include "platform/qt/qt_message_box.h"
#include "platform/qt/qt_platform.h"
#include "platform/qt/qt_window.h"
#include "tests/support/qt_test_support.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using test::ModalScript;
using test::RecordingObject;

// clang-format off
constexpr ControlTemplate FactorControls[] = {
    {ControlKind::Edit,              101, "",          80, 10, 45, 12},
    {ControlKind::Edit,              102, "",          80, 28, 45, 12},
    {ControlKind::CheckBox,          103, "Keep",       8, 44, 60, 10},
    {ControlKind::DefaultPushButton, IdOk, "&OK",      33, 58, 24, 14},
    {ControlKind::PushButton,        IdCancel, "&Cancel", 79, 58, 32, 14},
    {ControlKind::Static,            -1,  "&X factor",  8, 11, 64,  8},
};
// clang-format on
constexpr DialogTemplate FactorDialog{"FACTORS", "Factor Data", 18, 18, 139, 80, FactorControls};

// Refuses "bad" in field 101 with a message box, as the program's checks do, and otherwise
// ends with OK; records what it read.
class FactorProcedure final : public DialogProcedure
{
public:
    // Ids in the order they arrived, including those that did not end the dialog.
    std::vector<int> commands;
    std::string x;
    std::string y;
    bool keep = false;
    // When false, a cancel is recorded but not acted on. A step may change it while the dialog is
    // running.
    bool endOnCancel = true;
    bool endInInit = false;

    void init(DialogHandle& dialog) override
    {
        dialog.setItemText(101, "2.0");
        dialog.setItemText(102, "1.0");
        dialog.setChecked(103, true);
        // The 7 comes back from run(), which shows that this call ended the dialog.
        if (endInInit)
            dialog.endDialog(7);
    }

    // Records the id before judging it, so a refused OK counts as well. A cancel, whether or not
    // it ends the dialog, leaves at the test for IdOk and reads no fields.
    void command(DialogHandle& dialog, int id) override
    {
        commands.push_back(id);
        if (id == IdCancel && endOnCancel)
            dialog.endDialog(IdCancel);
        if (id != IdOk)
            return;
        // The 15 is a buffer size that includes the terminator, so up to 14 bytes are read.
        x = dialog.itemText(101, 15);
        y = dialog.itemText(102, 15);
        keep = dialog.isChecked(103);
        if (x == "bad") {
            // Returning without endDialog() is what keeps the dialog open. The fields keep their
            // contents, and the next OK reads them afresh.
            dialog.messageBox("Negative or zero scaling factors not allowed!", " error !",
                              MessageStyle::Ok);
            return;
        }
        dialog.endDialog(IdOk);
    }
};

// Gives each test its own platform and an owner window from which the modal calls are made.
class QtDialogTest : public ::testing::Test
{
protected:
    // The owner is asked for away from the screen's corner, so that a dialog placed from the
    // screen instead of the client area would show up. If the window has no handle, the fatal
    // failure here keeps the test body from running.
    void SetUp() override
    {
        WindowAttributes attributes;
        attributes.title = "owner";
        attributes.x = 50;
        attributes.y = 50;
        attributes.width = 560;
        attributes.height = 400;
        platform.createWindow(owner, attributes);
        ASSERT_NE(owner.handle, nullptr);
    }

    // Returns the value the dialog was ended with, and not before. Any script has to be set up
    // before this call.
    int run(DialogProcedure& procedure, const DialogTemplate& dialogTemplate = FactorDialog)
    {
        return owner.handle->runDialog(dialogTemplate, procedure);
    }

    // Gives null when the control is not an edit field.
    static QLineEdit* edit(QtDialog& dialog, int id)
    {
        return qobject_cast<QLineEdit*>(dialog.control(id));
    }

    static void typeInto(QLineEdit* field, const QString& text)
    {
        // The keys replace the selection; typing "bad" over "2.0" gives "bad", where otherwise the
        // old text would remain beside it.
        field->selectAll();
        QTest::keyClicks(field, text);
    }

    // Declared before platform and therefore destroyed after it.
    RecordingObject owner;
    QtPlatform platform;
};

TEST_F(QtDialogTest, ControlsStandWhereTheDialogUnitsSay)
{
    FactorProcedure procedure;
    ModalScript script;
    script.then<QtDialog>([&](QtDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Factor Data");
        EXPECT_EQ(dialog.objectName(), "FACTORS");
        const DialogUnits units = dialog.units();
        // The units the font alone gives, before any widening for long texts. The help dialog's
        // test below expects the opposite result from the same comparison.
        const DialogUnits plain = dialogUnitsFor(dialog.font());
        EXPECT_DOUBLE_EQ(units.unitX, plain.unitX) << "short texts need no scaling";
        EXPECT_DOUBLE_EQ(units.unitY, plain.unitY);
        EXPECT_EQ(dialog.size(), QSize(units.toPixelsX(139), units.toPixelsY(80)));
        // Equal limits mean that the user cannot resize the dialog.
        EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
        for (const ControlTemplate& control : FactorControls) {
            // The static text has no id of its own to look it up by.
            if (control.id == -1)
                continue;
            SCOPED_TRACE(control.id);
            // Position and size are converted one by one: field 101 stands at (80, 10) and
            // measures 45 by 12 dialog units, each number going through the units of its own axis.
            EXPECT_EQ(dialog.control(control.id)->geometry(),
                      QRect(units.toPixelsX(control.x), units.toPixelsY(control.y),
                            units.toPixelsX(control.width), units.toPixelsY(control.height)));
        }
        EXPECT_TRUE(qobject_cast<QCheckBox*>(dialog.control(103)));
        auto* ok = qobject_cast<QPushButton*>(dialog.control(IdOk));
        ASSERT_TRUE(ok);
        EXPECT_TRUE(ok->isDefault());
        EXPECT_FALSE(qobject_cast<QPushButton*>(dialog.control(IdCancel))->isDefault());

        // The first edit field has the focus, its text selected for typing over.
        EXPECT_EQ(dialog.focusWidget(), dialog.control(101));
        EXPECT_EQ(edit(dialog, 101)->selectedText(), "2.0");
        // Placed from the owner's client area.
        QtWindow* window = platform.windowOf(owner);
        // The 18, 18 of the template are dialog units too, and the frame's corner is compared, not
        // that of the contents.
        EXPECT_EQ(dialog.frameGeometry().topLeft(),
                  window->centralWidget()->mapToGlobal(QPoint(0, 0)) +
                      QPoint(units.toPixelsX(18), units.toPixelsY(18)));
        dialog.control(IdCancel)->setFocus();
        QTest::mouseClick(dialog.control(IdCancel), Qt::LeftButton);
    });
    EXPECT_EQ(run(procedure), IdCancel);
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(procedure.commands, std::vector<int>{IdCancel});
}

TEST_F(QtDialogTest, RefusedOkKeepsTheDialogOpenUntilTheEntryIsRight)
{
    FactorProcedure procedure;
    ModalScript script;
    // The steps follow the nesting of the windows: the OK click makes command() open the message
    // box, the second step answers it, and the third finds the same dialog still open.
    script
        .then<QtDialog>([&](QtDialog& dialog) {
            EXPECT_EQ(edit(dialog, 102)->text(), "1.0");
            EXPECT_TRUE(qobject_cast<QCheckBox*>(dialog.control(103))->isChecked());
            typeInto(edit(dialog, 101), "bad");
            QTest::mouseClick(dialog.control(IdOk), Qt::LeftButton);
        })
        .then<QMessageBox>([&](QMessageBox& box) {
            EXPECT_EQ(box.text(), "Negative or zero scaling factors not allowed!");
            EXPECT_EQ(box.windowTitle(), " error !");
            EXPECT_TRUE(qobject_cast<QtDialog*>(box.parentWidget())) << "owned by the dialog";
            box.button(QMessageBox::Ok)->click();
        })
        .then<QtDialog>([&](QtDialog& dialog) {
            // The blanks are typed on purpose: the text must reach the procedure as it stands,
            // neither trimmed nor closed up.
            typeInto(edit(dialog, 101), " 2 . 5");
            // The whole check box is its button: a click at its centre, far from the box.
            QWidget* keep = dialog.control(103);
            // The point is 5 pixels from the left end at half height, on the text and not on the
            // box, which stands at the right.
            QTest::mouseClick(keep, Qt::LeftButton, {}, QPoint(5, keep->height() / 2));
            QTest::keyClick(edit(dialog, 102), Qt::Key_Return); // Enter presses the default
        });
    EXPECT_EQ(run(procedure), IdOk);
    EXPECT_TRUE(script.finished());
    // One entry for the refused OK and one for the accepted. Typing and the click on the check box
    // send no command.
    EXPECT_EQ(procedure.commands, (std::vector<int>{IdOk, IdOk}));
    EXPECT_EQ(procedure.x, " 2 . 5");
    EXPECT_EQ(procedure.y, "1.0");
    // init() checked the box and the single click turned it off.
    EXPECT_FALSE(procedure.keep);
}

TEST_F(QtDialogTest, EscapeAndTheCloseBoxArriveAsCancel)
{
    struct Row
    {
        const char* name;
        // One way of closing, called twice on the same dialog: first ignored by the procedure,
        // then obeyed.
        std::function<void(QtDialog&)> close;
    };
    const Row rows[] = {
        {"Escape", [](QtDialog& dialog) { QTest::keyClick(edit(dialog, 101), Qt::Key_Escape); }},
        {"close box", [](QtDialog& dialog) { dialog.close(); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FactorProcedure procedure;
        procedure.endOnCancel = false;
        ModalScript script;
        script.then<QtDialog>([&](QtDialog& dialog) {
            row.close(dialog);
            // The procedure did not end it: it stays open.
            EXPECT_TRUE(dialog.isVisible());
            // The procedure is the one the running dialog uses, so the change counts for the next
            // attempt.
            procedure.endOnCancel = true;
            row.close(dialog);
            EXPECT_FALSE(dialog.isVisible());
        });
        EXPECT_EQ(run(procedure), IdCancel);
        EXPECT_TRUE(script.finished());
        // Both attempts reached command(), so closing is always left to the procedure.
        EXPECT_EQ(procedure.commands, (std::vector<int>{IdCancel, IdCancel}));
    }
}

// Needs no script, because no window comes up that would wait for an answer.
TEST_F(QtDialogTest, EndingInInitReturnsWithoutShowing)
{
    FactorProcedure procedure;
    procedure.endInInit = true;
    EXPECT_EQ(run(procedure), 7);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(QtDialogTest, ItemTextsAreCutToTheBufferSize)
{
    // Does all its reading in init() and ends there; the results are compared in the order they
    // were pushed.
    class Probe final : public DialogProcedure
    {
    public:
        std::vector<std::string> read;
        void init(DialogHandle& dialog) override
        {
            dialog.setItemText(101, "12345");
            // The size counts the terminator: of "12345", size 4 leaves "123" and size 1 leaves
            // nothing. Size 0 must give an empty text as well, and 100 the whole.
            read.push_back(dialog.itemText(101, 4));
            read.push_back(dialog.itemText(101, 1));
            read.push_back(dialog.itemText(101, 0));
            read.push_back(dialog.itemText(101, 100));
            dialog.setItemText(101, "\xC3\xA4\xC3\xA4"); // two a-umlauts, two bytes each
            // Three bytes are usable, which is one and a half letters. The half is dropped, so the
            // result is one whole letter of two bytes and stays valid UTF-8.
            read.push_back(dialog.itemText(101, 4));
            read.push_back(dialog.itemText(999, 10)); // no such control
            // A button's text comes back with its ampersand, and an edit field asked for its check
            // state answers false.
            read.push_back(dialog.itemText(IdOk, 10));
            read.push_back(dialog.isChecked(101) ? "checked" : "not checked");
            dialog.endDialog(IdOk);
        }
        void command(DialogHandle&, int) override {}
    } probe;
    run(probe);
    EXPECT_EQ(probe.read, (std::vector<std::string>{"123", "", "", "12345", "\xC3\xA4", "", "&OK",
                                                    "not checked"}));
}

// Finds the box by drawing the control checked and unchecked and looking for pixels that differ,
// so no position within the style has to be known.
TEST_F(QtDialogTest, CheckBoxTextStandsLeftOfTheBox)
{
    FactorProcedure procedure;
    ModalScript script;
    script.then<QtDialog>([&](QtDialog& dialog) {
        auto* box = qobject_cast<QCheckBox*>(dialog.control(103));
        box->setChecked(true);
        const QImage checked = box->grab().toImage();
        box->setChecked(false);
        const QImage unchecked = box->grab().toImage();
        // The pictures are compared pixel by pixel at the same coordinates, which needs equal
        // sizes.
        ASSERT_EQ(checked.size(), unchecked.size());
        // Starts one past the last column, meaning no difference, and sinks to the leftmost column
        // that differs. In a picture 100 wide with a first difference at 85, both checks below
        // pass; at 100 the first fails, at 50 or less the second.
        int firstDifference = checked.width();
        for (int y = 0; y < checked.height(); ++y)
            for (int x = 0; x < checked.width(); ++x)
                if (checked.pixel(x, y) != unchecked.pixel(x, y))
                    firstDifference = std::min(firstDifference, x);
        EXPECT_LT(firstDifference, checked.width()) << "the box shows its state";
        EXPECT_GT(firstDifference, checked.width() / 2) << "the box is at the right end";
        // The text is at the left.
        int leftInk = 0;
        // Counts dark pixels, with a grey value under 128, in the left third only, where the box
        // cannot account for them.
        for (int y = 0; y < unchecked.height(); ++y)
            for (int x = 0; x < unchecked.width() / 3; ++x)
                leftInk += qGray(unchecked.pixel(x, y)) < 128;
        EXPECT_GT(leftInk, 5);
        // Ends the dialog directly, without a command to the procedure; the result is not looked
        // at.
        dialog.done(0);
    });
    run(procedure);
    EXPECT_TRUE(script.finished());
}

// clang-format off
constexpr ControlTemplate HelpControls[] = {
    {ControlKind::Static, -1, "The display graphs are 400 dots wide and 400 dots high.",                3,  8, 133, 18},
    {ControlKind::Static, -1, "per inch drawn by your printer. If the resolution is 75 dots/inch then the", 3, 46,  70, 18},
    {ControlKind::Static, -1, "Before &Running, you must choose",                                       3, 80, 100,  8},
    {ControlKind::CheckBox, 5, "          Compute Cross-Sections",                                    3, 92, 100, 10},
    {ControlKind::PushButton, IdOk, "&OK",                                                           55, 123, 29, 14},
};
// clang-format on
constexpr DialogTemplate HelpDialog{"HELPTEXT", "PRINT SCALING HELP", 18, 15, 141,
                                    141,        HelpControls};

TEST_F(QtDialogTest, TextsTooLongForTheFontScaleTheDialogSoNothingIsCutOff)
{
    InformationDialog procedure;
    ModalScript script;
    script.then<QtDialog>([&](QtDialog& dialog) {
        // The counterpart of the first test: here the long texts must have widened the units
        // beyond what the font gives.
        EXPECT_GT(dialog.units().unitX, dialogUnitsFor(dialog.font()).unitX);
        const QFontMetrics metrics(dialog.font());
        for (QLabel* label : dialog.findChildren<QLabel*>()) {
            SCOPED_TRACE(label->text().toStdString());
            // Measures the text wrapped to the label's present width. The height of 10000 is there
            // only so that it sets no limit, and the mnemonic flag keeps the ampersand from being
            // counted as a letter.
            const QRect needed =
                metrics.boundingRect(QRect(0, 0, label->width(), 10000),
                                     Qt::TextWordWrap | Qt::TextShowMnemonic, label->text());
            EXPECT_LE(needed.width(), label->width());
            EXPECT_LE(needed.height(), label->height());
            // Enlarged labels must still lie inside the dialog, so the dialog has to grow with
            // them.
            EXPECT_TRUE(dialog.rect().contains(label->geometry()));
        }
        QWidget* box = dialog.control(5);
        ASSERT_NE(box, nullptr);
        // The leading blanks belong to the text and are measured with it; 16 pixels more are
        // required beside it.
        EXPECT_GE(box->width(), metrics.horizontalAdvance("          Compute Cross-Sections") + 16);
        // A marked letter of a static text moves the focus to the next control that takes it.
        const QList<QLabel*> labels = dialog.findChildren<QLabel*>();
        auto mnemonic = std::find_if(labels.begin(), labels.end(),
                                     [](QLabel* l) { return l->text().startsWith("Before"); });
        ASSERT_NE(mnemonic, labels.end());
        // The check box is the control that follows this text in the template.
        EXPECT_EQ((*mnemonic)->buddy(), box);
        QTest::mouseClick(dialog.control(IdOk), Qt::LeftButton);
    });
    EXPECT_EQ(run(procedure, HelpDialog), IdOk);
    EXPECT_TRUE(script.finished());
}

// Holds only what the style's button table does not: the icon. Buttons, default and escape answer
// are taken from messageButtons() in the test.
struct MessageRow
{
    const char* name;
    MessageStyle style;
    QMessageBox::Icon icon;
};

const MessageRow MessageRows[] = {
    {"OK", MessageStyle::Ok, QMessageBox::NoIcon},
    {"OK, warning", MessageStyle::OkExclamation, QMessageBox::Warning},
    {"Yes/No", MessageStyle::YesNoQuestion, QMessageBox::Question},
    {"Yes/No/Cancel", MessageStyle::YesNoCancelQuestion, QMessageBox::Question},
};

// Every style shows its buttons with its default, and each button, Escape and the close box
// give the answers of the style's table.
TEST_F(QtDialogTest, MessageBoxesShowStyleTextsAndGiveTheButtonPressed)
{
    // The tags are there to be seen: read as rich text, they would vanish from the display.
    const std::string text = "Overwrite file: <b>results.txt</b> ?";
    const std::string caption = "* File Already Exists! *";
    for (const MessageRow& row : MessageRows) {
        SCOPED_TRACE(row.name);
        const MessageButtons buttons = messageButtons(row.style);
        QMessageBox::StandardButtons shown;
        // One message box is opened per entry. Yes/No gives three: Yes, No, and the empty entry
        // for closing without a button.
        std::vector<std::optional<MessageAnswer>> presses;
        for (std::size_t i = 0; i < buttons.count; ++i) {
            shown |= standardButton(buttons.buttons[i]);
            presses.emplace_back(buttons.buttons[i]);
        }
        presses.emplace_back(std::nullopt); // Escape, then the close box
        for (const std::optional<MessageAnswer>& press : presses) {
            // Written by the step while the box is open and read after the call has returned.
            bool stayedOpen = false;
            ModalScript script;
            script.then<QMessageBox>([&](QMessageBox& box) {
                EXPECT_EQ(box.text().toStdString(), text) << "shown as plain text";
                EXPECT_EQ(box.textFormat(), Qt::PlainText);
                EXPECT_EQ(box.windowTitle().toStdString(), caption);
                EXPECT_EQ(box.icon(), row.icon);
                EXPECT_EQ(box.standardButtons(), shown);
                EXPECT_EQ(box.defaultButton(), box.button(standardButton(buttons.defaultButton)));
                if (press) {
                    box.button(standardButton(*press))->click();
                    return;
                }
                QTest::keyClick(&box, Qt::Key_Escape);
                // The close box is tried only if Escape left the message box open.
                if (box.isVisible())
                    box.close();
                stayedOpen = box.isVisible();
                // A style without an escape answer ignores both attempts, and the call would never
                // return. Pressing No ends it and gives the answer expected below.
                if (stayedOpen)
                    box.button(QMessageBox::No)->click();
            });
            const MessageAnswer answer = owner.handle->messageBox(text, caption, row.style);
            EXPECT_TRUE(script.finished());
            if (press) {
                EXPECT_EQ(answer, *press);
            } else if (buttons.escape) {
                EXPECT_FALSE(stayedOpen);
                EXPECT_EQ(answer, *buttons.escape);
            } else {
                EXPECT_TRUE(stayedOpen) << "closed without an answer";
                EXPECT_EQ(answer, MessageAnswer::No);
            }
        }
    }
}

// Runs the save dialog in a fresh current directory, so that relative names and the starting
// directory are known.
class QtFileDialogTest : public QtDialogTest
{
protected:
    void SetUp() override
    {
        QtDialogTest::SetUp();
        ASSERT_TRUE(directory.isValid());
        // Has to be read before the change of directory, as TearDown() goes back to it.
        previous = QDir::currentPath();
        QDir::setCurrent(directory.path());
    }
    // Runs before the members are destroyed, so the temporary directory is no longer the current
    // one when it is removed.
    void TearDown() override { QDir::setCurrent(previous); }

    // Looks for the name field by the object name Qt gives it in its own dialog; null if there is
    // none.
    static QLineEdit* nameField(QFileDialog& dialog)
    {
        return dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    }

    QTemporaryDir directory;
    QString previous;
};

TEST_F(QtFileDialogTest, SaveDialogReturnsTheFullPathOrNothing)
{
    // An existing file is not questioned here: the program asks itself.
    QFile existing(directory.filePath("old.txt"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();

    struct Row
    {
        const char* name;
        std::string initial;
        QString typed; // empty: keep the initial text
        bool cancel;
        // No value stands for a cancelled dialog. Otherwise it is a full path, even where only a
        // name was entered.
        std::optional<QString> expected;
    };
    const Row rows[] = {
        {"initial text accepted", "results.txt", {}, false, directory.filePath("results.txt")},
        {"a name typed", "", "typed.dat", false, directory.filePath("typed.dat")},
        {"an existing file", "old.txt", {}, false, directory.filePath("old.txt")},
        {"cancelled", "results.txt", {}, true, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ModalScript script;
        script.then<QFileDialog>([&](QFileDialog& dialog) {
            // The steps work on the dialog's widgets, which a native dialog would not offer.
            EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
            EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
            QLineEdit* name = nameField(dialog);
            ASSERT_NE(name, nullptr);
            EXPECT_EQ(name->text().toStdString(), row.initial);
            if (row.cancel) {
                dialog.reject();
                return;
            }
            if (!row.typed.isEmpty()) {
                ASSERT_TRUE(test::activate(&dialog));
                name->setFocus();
                name->selectAll();
                QTest::keyClicks(name, row.typed);
                // Checked before Return is pressed, so that wrongly entered text is told apart
                // from a wrong result.
                EXPECT_EQ(name->text(), row.typed);
            }
            QTest::keyClick(name, Qt::Key_Return);
        });
        const std::optional<std::string> chosen = owner.handle->saveFileDialog(row.initial);
        EXPECT_TRUE(script.finished());
        // Fatal on a mismatch, because the expected path is read below whenever a file was chosen.
        ASSERT_EQ(chosen.has_value(), row.expected.has_value());
        if (chosen) {
            EXPECT_EQ(*chosen, QDir::cleanPath(*row.expected).toStdString());
        }
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "no overwrite question";
    }
}

TEST_F(QtFileDialogTest, SaveDialogOpensWhereTheLastFileWasChosen)
{
    ASSERT_TRUE(QDir(directory.path()).mkpath("elsewhere/deeper"));
    const QString deeper = QDir::cleanPath(directory.filePath("elsewhere/deeper"));
    struct Row
    {
        const char* name;
        QString typed; // a path typed into the name field; empty: cancel
        QString opensIn;
    };
    // The order matters, since each row starts from what the one before left behind. The first
    // types a full path into deeper, the second a bare name there, and the last shows that the
    // cancel before it changed nothing.
    const Row rows[] = {
        {"first: the current directory", deeper + "/a.txt", QDir::currentPath()},
        {"then where the last file went", "b.txt", deeper},
        {"a cancelled dialog changes nothing", {}, deeper},
        {"still there", {}, deeper},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QString opened;
        ModalScript script;
        script.then<QFileDialog>([&](QFileDialog& dialog) {
            // Read before anything is typed or accepted, while it is still the directory the
            // dialog opened in.
            opened = QDir::cleanPath(dialog.directory().absolutePath());
            if (row.typed.isEmpty()) {
                dialog.reject();
                return;
            }
            ASSERT_TRUE(test::activate(&dialog));
            QLineEdit* name = nameField(dialog);
            ASSERT_NE(name, nullptr);
            name->setFocus();
            // The dialog was opened with an empty initial name, so there is no text to replace.
            QTest::keyClicks(name, row.typed);
            QTest::keyClick(name, Qt::Key_Return);
        });
        owner.handle->saveFileDialog("");
        EXPECT_TRUE(script.finished());
        EXPECT_EQ(opened, QDir::cleanPath(row.opensIn));
    }
    // A directory that has gone sends the dialog back to the current directory.
    ASSERT_TRUE(QDir(deeper).removeRecursively());
    // The rows ended with deeper as the remembered directory, and it has just been removed.
    QString opened;
    ModalScript script;
    script.then<QFileDialog>([&](QFileDialog& dialog) {
        opened = dialog.directory().absolutePath();
        dialog.reject();
    });
    owner.handle->saveFileDialog("");
    EXPECT_EQ(QDir::cleanPath(opened), QDir::cleanPath(QDir::currentPath()));
}

} // namespace
} // namespace orvane
