/*
 * Runs windows, dialogs, painting and printing against a platform that takes its user input from
 * scripts and keeps a record of what happened. A test first queues answers or dialog actions,
 * because runDialog and messageBox return only when they are finished. It then creates a window
 * for a LoggingObject, whose created() stores the handle that later calls go through, and finally
 * compares return values, logged events and platform records. A script that does not fit what the
 * program asks for ends in a ScriptError.
 */
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/places.h"
#include "platform/scripted/scripted_platform.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

// A dialog like the program's count entry: OK refuses a count outside 1..181 with a message
// and keeps the dialog open.
constexpr int CountField = 105;
constexpr int LongFormBox = 101;

// clang-format off
constexpr std::array<ControlTemplate, 5> CountControls{{
    {ControlKind::Static,            -1,          "Count:",  4,  4, 40, 8},
    {ControlKind::Edit,              CountField,  "",       48,  4, 30, 12},
    {ControlKind::CheckBox,          LongFormBox, "Long",    4, 20, 60, 12},
    {ControlKind::DefaultPushButton, IdOk,        "&OK",     4, 40, 30, 14},
    {ControlKind::PushButton,        IdCancel,    "&Cancel",40, 40, 30, 14},
}};
// clang-format on
constexpr DialogTemplate CountTemplate{"COUNT_1", "Count", 10, 10, 90, 60, CountControls};

// The two fields serve as start values and as results. They are written only when OK passes the
// range test, so a cancelled or refused dialog leaves them as they were.
class CountDialog : public DialogProcedure
{
public:
    int count = 37;
    bool longForm = false;

    void init(DialogHandle& dialog) override
    {
        dialog.setItemText(CountField, std::to_string(count));
        dialog.setChecked(LongFormBox, longForm);
    }
    void command(DialogHandle& dialog, int id) override
    {
        if (id == IdCancel)
            dialog.endDialog(IdCancel);
        // Cancel also leaves here after ending the dialog, as does any other control that reports
        // a command.
        if (id != IdOk)
            return;
        const std::string text = dialog.itemText(CountField, 15);
        // Empty text counts as 0 and is refused by the range test. atoi skips leading blanks, so "
        // 7" gives 7, and text without a number gives 0.
        const int value = text.empty() ? 0 : std::atoi(text.c_str());
        if (value < 1 || value > 181) {
            dialog.messageBox("Count must be 1 to 181", "Error", MessageStyle::Ok);
            return;
        }
        count = value;
        // The check box is read while the dialog is still open, before endDialog.
        longForm = dialog.isChecked(LongFormBox);
        dialog.endDialog(IdOk);
    }
};

// A window object that logs what the backend calls, and can be told what to do.
class LoggingObject : public WindowObject
{
public:
    // Holds the calls in the order they arrived. Tests clear it to look at the effect of a single
    // step.
    std::vector<std::string> events;
    // Null until created() runs, so a test may use it only after createWindow or createChild. The
    // object does not own the window, and destroyed() leaves the pointer unchanged.
    WindowHandle* window = nullptr;
    // Both hooks may stay empty. They run after their event has been logged, so whatever a hook
    // causes appears behind "paint" or "command" in the list.
    std::function<void(Canvas&)> onPaint;
    std::function<void(int)> onCommand;
    bool allowClose = true;

    void created(WindowHandle& handle) override
    {
        window = &handle;
        events.push_back("created");
    }
    void paint(Canvas& canvas) override
    {
        events.push_back("paint");
        if (onPaint)
            onPaint(canvas);
    }
    void command(int id) override
    {
        events.push_back("command " + std::to_string(id));
        if (onCommand)
            onCommand(id);
    }
    void sizeChanged(int width, int height) override
    {
        events.push_back("size " + std::to_string(width) + "x" + std::to_string(height));
    }
    // The question is logged before the answer is given, so a refused close leaves a trace too.
    bool canClose() override
    {
        events.push_back("canClose");
        return allowClose;
    }
    void closing() override { events.push_back("closing"); }
    void destroyed() override { events.push_back("destroyed"); }
};

// Window attributes refer to the menu by pointer, so it is a constant that lasts for the whole
// program.
constexpr MenuTable TestMenu{"TEST_MENU", {}};

// The title is also the name by which tests find the window. The scroller takes the width and
// height of one scroll step in pixels, then the two ranges: later tests divide the client size by
// 8 and 14 and see positions stop at 80 and 200.
WindowAttributes mainAttributes()
{
    WindowAttributes attributes;
    attributes.title = "Main";
    attributes.style = {false, true, true, true, true};
    attributes.x = 50;
    attributes.y = 50;
    attributes.width = 560;
    attributes.height = 400;
    attributes.menu = &TestMenu;
    attributes.scroller = ScrollerAttributes{8, 14, 80, 200};
    return attributes;
}

// Message boxes ----------------------------------------------------------------------------------

TEST(ScriptedMessages, AnswersFromTheQueueElseTheDefaultButton)
{
    struct Row
    {
        const char* name;
        MessageStyle style;
        // The answer expected when nothing is queued. With three buttons it is Cancel, whereas a
        // plain yes or no question gets Yes.
        MessageAnswer unscripted;
    };
    // clang-format off
    const Row rows[] = {
        {"ok",                 MessageStyle::Ok,                  MessageAnswer::Ok},
        {"ok exclamation",     MessageStyle::OkExclamation,       MessageAnswer::Ok},
        {"yes no",             MessageStyle::YesNoQuestion,       MessageAnswer::Yes},
        {"yes no cancel",      MessageStyle::YesNoCancelQuestion, MessageAnswer::Cancel},
    };
    // clang-format on
    ScriptedPlatform platform;
    LoggingObject object;
    platform.createWindow(object, mainAttributes());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(object.window->messageBox("text", "caption", row.style), row.unscripted);
        EXPECT_FALSE(platform.messages().back().scripted);
    }

    // Answers are used in the order they were queued: the question below takes No, and Cancel is
    // then listed as unused.
    platform.answerNext(MessageAnswer::No);
    platform.answerNext(MessageAnswer::Cancel);
    EXPECT_EQ(object.window->messageBox("Save?", "Changed", MessageStyle::YesNoQuestion),
              MessageAnswer::No);
    EXPECT_EQ(platform.unusedScripts(), (std::vector<std::string>{"answer Cancel"}));
    // Cancel is still at the head of the queue. It is checked against the buttons of the box and
    // throws, instead of giving way to the default Ok.
    EXPECT_THROW(object.window->messageBox("Fine.", "Note", MessageStyle::Ok), ScriptError)
        << "an OK box cannot answer Cancel";

    // The newest record is still the "Save?" question, so the box that threw has not been added to
    // the list.
    const MessageRecord& asked = platform.messages().back();
    EXPECT_EQ(asked.owner, "Main");
    EXPECT_FALSE(asked.ownerIsDialog);
    EXPECT_EQ(asked.text, "Save?");
    EXPECT_EQ(asked.caption, "Changed");
    EXPECT_EQ(asked.style, MessageStyle::YesNoQuestion);
    EXPECT_TRUE(asked.scripted);
}

TEST(ScriptedMessages, AnswererTakesOverFromTheDefaultsButNotFromTheQueue)
{
    ScriptedPlatform platform;
    LoggingObject object;
    platform.createWindow(object, mainAttributes());
    std::vector<std::string> seen;
    // Called only when the queue is empty, which is why "First?" never reaches the seen list.
    platform.setMessageAnswerer([&](const MessageRecord& box) {
        seen.push_back(box.caption + ": " + box.text);
        return box.style == MessageStyle::YesNoQuestion ? MessageAnswer::No : MessageAnswer::Ok;
    });
    platform.answerNext(MessageAnswer::Yes);
    EXPECT_EQ(object.window->messageBox("First?", "Q", MessageStyle::YesNoQuestion),
              MessageAnswer::Yes);
    EXPECT_EQ(object.window->messageBox("Second?", "Q", MessageStyle::YesNoQuestion),
              MessageAnswer::No);
    EXPECT_EQ(object.window->messageBox("Done.", "Note", MessageStyle::Ok), MessageAnswer::Ok);
    EXPECT_EQ(seen, (std::vector<std::string>{"Q: Second?", "Note: Done."}));
    // A reply from the answerer counts as scripted, although nothing was queued for this box.
    EXPECT_TRUE(platform.messages()[1].scripted);

    // Replaces the earlier answerer. Its reply has to match the buttons as well, so Cancel for an
    // OK box throws just as it does from the queue.
    platform.setMessageAnswerer([](const MessageRecord&) { return MessageAnswer::Cancel; });
    EXPECT_THROW(object.window->messageBox("Fine.", "Note", MessageStyle::Ok), ScriptError);

    platform.forgetRecords();
    EXPECT_TRUE(platform.messages().empty());
    object.window->invalidate(true);
    object.window->update();
    // Creating the window had already painted it once. A count of 1 therefore shows that
    // forgetRecords dropped the paint records along with the messages.
    EXPECT_EQ(platform.windowOf(object)->paints().size(), 1U);
}

// Dialogs ----------------------------------------------------------------------------------------

TEST(ScriptedDialogs, RefusedOkThenRetryWithQueuedActions)
{
    ScriptedPlatform platform;
    LoggingObject object;
    platform.createWindow(object, mainAttributes());
    CountDialog procedure;

    // 500 is above 181, so the first OK brings up the message and the dialog stays open. The
    // second text replaces the first, and 19 is accepted. The message box has no answer queued and
    // takes its default. The name given at the end matches "COUNT_1" without regard to case.
    platform.driveNextDialog({DialogAction::type(CountField, "500"), DialogAction::press(IdOk),
                              DialogAction::type(CountField, "19"),
                              DialogAction::tick(LongFormBox, true), DialogAction::press(IdOk)},
                             "count_1");
    EXPECT_EQ(object.window->runDialog(CountTemplate, procedure), IdOk);

    EXPECT_EQ(procedure.count, 19);
    EXPECT_TRUE(procedure.longForm);
    ASSERT_EQ(platform.dialogs().size(), 1U);
    const DialogRecord& run = platform.dialogs()[0];
    EXPECT_EQ(run.name, "COUNT_1");
    EXPECT_EQ(run.owner, "Main");
    // Controls are recorded by their ids, so pressing IdOk reads "press 1".
    EXPECT_EQ(run.actions, (std::vector<std::string>{"type 105 \"500\"", "press 1",
                                                     "type 105 \"19\"", "tick 101 on", "press 1"}));
    EXPECT_EQ(run.result, IdOk);
    EXPECT_TRUE(run.scripted);
    EXPECT_FALSE(run.gaveUp);
    // These maps keep the state of the controls as it was at the end, so the refused 500 no longer
    // shows.
    EXPECT_EQ(run.texts.at(CountField), "19");
    EXPECT_TRUE(run.checks.at(LongFormBox));

    ASSERT_EQ(platform.messages().size(), 1U);
    EXPECT_EQ(platform.messages()[0].owner, "COUNT_1");
    EXPECT_TRUE(platform.messages()[0].ownerIsDialog);
    // Numbers are shared between dialogs and message boxes and follow the order of opening: the
    // dialog has the lower one, although it finishes after the box it raised.
    EXPECT_LT(run.sequence, platform.messages()[0].sequence);
    EXPECT_TRUE(platform.unusedScripts().empty());
}

TEST(ScriptedDialogs, RefusedOkThenRetryWithADriver)
{
    ScriptedPlatform platform;
    LoggingObject object;
    platform.createWindow(object, mainAttributes());
    CountDialog procedure;

    std::vector<std::string> seen;
    // The driver runs inside runDialog, after init has filled the controls, as the first text "37"
    // shows. Each press returns once the procedure has handled it, message box included, so isOpen
    // tells at once whether OK was accepted: 0 keeps the dialog open, 7 closes it.
    platform.driveNextDialog([&](ScriptedDialog& dialog) {
        seen.push_back(dialog.text(CountField));
        dialog.type(CountField, "0");
        dialog.press(IdOk);
        seen.push_back(dialog.isOpen() ? "open" : "closed");
        dialog.type(CountField, "  7");
        dialog.press(IdOk);
        seen.push_back(dialog.isOpen() ? "open" : "closed");
    });
    EXPECT_EQ(object.window->runDialog(CountTemplate, procedure), IdOk);
    EXPECT_EQ(seen, (std::vector<std::string>{"37", "open", "closed"}));
    EXPECT_EQ(procedure.count, 7);
    EXPECT_EQ(platform.messages().size(), 1U);
}

TEST(ScriptedDialogs, ScriptThatEndsWithTheDialogOpenClosesItAsTheCloseBox)
{
    ScriptedPlatform platform;
    LoggingObject object;
    platform.createWindow(object, mainAttributes());

    CountDialog procedure;
    // 999 is refused, and the script has nothing left. The platform then notes "gave up" and sends
    // Cancel, so the call returns and count keeps its 37.
    platform.driveNextDialog({DialogAction::type(CountField, "999"), DialogAction::press(IdOk)});
    EXPECT_EQ(object.window->runDialog(CountTemplate, procedure), IdCancel);
    EXPECT_EQ(procedure.count, 37);
    EXPECT_TRUE(platform.dialogs().back().gaveUp);
    EXPECT_EQ(platform.dialogs().back().actions.back(), "gave up");

    // Nothing queued: opened, initialised, closed, and marked unscripted.
    EXPECT_EQ(object.window->runDialog(CountTemplate, procedure), IdCancel);
    EXPECT_FALSE(platform.dialogs().back().scripted);
    // Even without a script the procedure's init runs, so the record holds the start value.
    EXPECT_EQ(platform.dialogs().back().texts.at(CountField), "37");

    // A procedure that will not close on Cancel cannot hang the run.
    class Stubborn : public DialogProcedure
    {
    public:
        void init(DialogHandle&) override {}
        // Ignores Cancel as well, which leaves the platform no way out but to close the dialog
        // itself.
        void command(DialogHandle&, int) override {}
    } stubborn;
    // The result is still IdCancel, and the second entry in the actions tells a forced end from a
    // procedure that closed when asked.
    EXPECT_EQ(object.window->runDialog(CountTemplate, stubborn), IdCancel);
    EXPECT_EQ(platform.dialogs().back().actions,
              (std::vector<std::string>{"gave up", "forced closed"}));

    // Ended from init: no action runs.
    class EndAtOnce : public DialogProcedure
    {
    public:
        // Ends the dialog before it can take input. The value 7 comes back from runDialog
        // unchanged, and not even "gave up" is recorded.
        void init(DialogHandle& dialog) override { dialog.endDialog(7); }
        void command(DialogHandle&, int) override {}
    } endAtOnce;
    EXPECT_EQ(object.window->runDialog(CountTemplate, endAtOnce), 7);
    EXPECT_TRUE(platform.dialogs().back().actions.empty());
}

TEST(ScriptedDialogs, BrokenScriptsThrow)
{
    struct Row
    {
        const char* name;
        // The first four rows name a control that does not exist or use one in a way its kind does
        // not allow. In the fifth the action is possible, but a different dialog opens. In the
        // last one Cancel closes the dialog while an OK is still waiting.
        std::vector<DialogAction> actions;
        std::string expectedName;
    };
    const Row rows[] = {
        {"unknown control", {DialogAction::type(999, "1")}, ""},
        {"typing into a check box", {DialogAction::type(LongFormBox, "1")}, ""},
        {"ticking an edit field", {DialogAction::tick(CountField, true)}, ""},
        {"pressing a check box", {DialogAction::press(LongFormBox)}, ""},
        {"another dialog expected", {DialogAction::press(IdOk)}, "OPTIONS_1"},
        {"actions left after closing",
         {DialogAction::press(IdCancel), DialogAction::press(IdOk)},
         ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets its own platform, so a script left half used by one row cannot reach the
        // next.
        ScriptedPlatform platform;
        LoggingObject object;
        platform.createWindow(object, mainAttributes());
        CountDialog procedure;
        platform.driveNextDialog(row.actions, row.expectedName);
        EXPECT_THROW(object.window->runDialog(CountTemplate, procedure), ScriptError);
    }

    ScriptedPlatform platform;
    LoggingObject object;
    platform.createWindow(object, mainAttributes());
    CountDialog procedure;
    platform.driveNextDialog([](ScriptedDialog& dialog) {
        dialog.press(IdCancel);
        // Cancel has already closed the dialog, so this press throws, and the error passes out of
        // the driver and through runDialog to the test.
        dialog.press(IdOk);
    });
    EXPECT_THROW(object.window->runDialog(CountTemplate, procedure), ScriptError)
        << "acting on a closed dialog";

    class ReadsUnknown : public DialogProcedure
    {
    public:
        // A mistake in the procedure is reported in the same way as one in the script: an id the
        // template does not have throws instead of giving empty text.
        void init(DialogHandle& dialog) override { dialog.itemText(12345, 10); }
        void command(DialogHandle&, int) override {}
    } readsUnknown;
    EXPECT_THROW(object.window->runDialog(CountTemplate, readsUnknown), ScriptError);
}

TEST(ScriptedDialogs, ItemTextIsCutToOneLessThanTheBufferSize)
{
    struct Row
    {
        std::size_t bufferSize;
        std::string expected;
    };
    // The size counts the terminating null of a C buffer, so 4 leaves room for "123" and 15 for
    // fourteen characters. Sizes 0 and 1 both give nothing; 0 needs care, because subtracting one
    // from an unsigned 0 wraps round to a huge number. The last size is larger than the text,
    // which comes back whole.
    const Row rows[] = {
        {0, ""}, {1, ""}, {4, "123"}, {15, "12345678901234"}, {100, "1234567890123456"}};
    ScriptedPlatform platform;
    LoggingObject object;
    platform.createWindow(object, mainAttributes());
    std::vector<std::string> read;
    class Reader : public DialogProcedure
    {
    public:
        // A local class cannot use the variables of the function around it, so the table and the
        // result list are handed in. Both are declared before the reader and outlive it.
        explicit Reader(const Row* rows, std::vector<std::string>& read)
            : m_rows(rows), m_read(read)
        {}
        void init(DialogHandle&) override {}
        void command(DialogHandle& dialog, int) override
        {
            // Reads the text with each size before ending the dialog. The pointer does not carry
            // the length of the table, so the 5 here and the ones below must change with the
            // number of rows.
            for (int i = 0; i < 5; ++i)
                m_read.push_back(dialog.itemText(CountField, m_rows[i].bufferSize));
            dialog.endDialog(IdOk);
        }

    private:
        const Row* m_rows;
        std::vector<std::string>& m_read;
    } reader(rows, read);
    platform.driveNextDialog(
        {DialogAction::type(CountField, "1234567890123456"), DialogAction::press(IdOk)});
    object.window->runDialog(CountTemplate, reader);
    // Stops the test if a value is missing, since the loop below indexes the list without a check.
    ASSERT_EQ(read.size(), 5U);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(rows[i].bufferSize);
        EXPECT_EQ(read[static_cast<std::size_t>(i)], rows[i].expected);
    }
}

TEST(ScriptedDialogs, SaveDialogAndHelpAreRecorded)
{
    ScriptedPlatform platform;
    LoggingObject object;
    platform.createWindow(object, mainAttributes());
    platform.answerSaveDialog("/tmp/results.txt");
    // Queues a cancel behind the path. The second and third calls below both return nullopt, and
    // only the scripted flag tells this planned cancel from an empty queue.
    platform.cancelSaveDialog();

    EXPECT_EQ(object.window->saveFileDialog(""), "/tmp/results.txt");
    EXPECT_EQ(object.window->saveFileDialog("old.txt"), std::nullopt);
    EXPECT_EQ(object.window->saveFileDialog(""), std::nullopt) << "nothing queued: cancelled";
    ASSERT_EQ(platform.saveDialogs().size(), 3U);
    EXPECT_EQ(platform.saveDialogs()[1].initialText, "old.txt");
    EXPECT_TRUE(platform.saveDialogs()[1].scripted);
    EXPECT_FALSE(platform.saveDialogs()[2].scripted);

    object.window->showHelp("/opt/orvane/orvane.hlp", HelpRequest::Index);
    ASSERT_EQ(platform.helpRequests().size(), 1U);
    EXPECT_EQ(platform.helpRequests()[0].file, "/opt/orvane/orvane.hlp");
    EXPECT_EQ(platform.helpRequests()[0].owner, "Main");
}

// Windows ----------------------------------------------------------------------------------------

TEST(ScriptedWindows, CreationRecordsAttributesAndDerivesTheClientSize)
{
    struct Row
    {
        const char* name;
        WindowStyle style;
        bool menu;
        int width, height;
        // The main window gives 560 - 2 * 4 - 17 = 535 by 400 - 2 * 4 - 20 - 18 - 17 = 337. The
        // popup has a thin frame and no scroll bars: 400 - 2 = 398 by 430 - 2 - 20 - 18 = 390. For
        // the small window 20 - 8 - 17 would be negative and becomes 0.
        int clientWidth, clientHeight;
    };
    // Frame 4 with a sizing border else 1, caption 20, menu 18, scroll bars 17.
    // clang-format off
    const Row rows[] = {
        {"main window",     {false, true,  true, true,  true},  true,  560, 400, 535, 337},
        {"graph popup",     {true,  false, true, false, false}, true,  400, 430, 398, 390},
        {"fixed, no menu",  {false, false, true, false, false}, false, 560, 400, 558, 378},
        {"too small",       {false, true,  true, true,  true},  true,   20,  20,   0,   0},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScriptedPlatform platform;
        LoggingObject object;
        WindowAttributes attributes = mainAttributes();
        attributes.style = row.style;
        attributes.menu = row.menu ? &TestMenu : nullptr;
        attributes.width = row.width;
        attributes.height = row.height;
        platform.createWindow(object, attributes);

        ScriptedWindow& window = platform.window("Main");
        EXPECT_EQ(window.clientWidth(), row.clientWidth);
        EXPECT_EQ(window.clientHeight(), row.clientHeight);
        EXPECT_EQ(window.menuName(), row.menu ? "TEST_MENU" : "");
        // The handle arrives first, then the size, then the paint, so an object knows its client
        // size before it has to draw. A window with a client area of 0 x 0 gets the same three
        // calls.
        EXPECT_EQ(object.events,
                  (std::vector<std::string>{"created",
                                            "size " + std::to_string(row.clientWidth) + "x" +
                                                std::to_string(row.clientHeight),
                                            "paint"}));
        ASSERT_EQ(window.paints().size(), 1U);
        EXPECT_TRUE(window.paints()[0].erased);
    }
}

TEST(ScriptedWindows, ScrollerKeepsPositionsWithinTheRange)
{
    struct Row
    {
        const char* name;
        std::function<void(WindowHandle&)> act;
        int x, y;
    };
    const Row rows[] = {
        {"inside", [](WindowHandle& w) { w.scrollTo(5, 20); }, 5, 20},
        {"below zero", [](WindowHandle& w) { w.scrollTo(-3, -1); }, 0, 0},
        {"past the range", [](WindowHandle& w) { w.scrollTo(81, 500); }, 80, 200},
        {"by, from a position",
         [](WindowHandle& w) {
             // Starting from (2, 10), the sum in x is -3 and stops at 0, while y moves to 17.
             w.scrollTo(2, 10);
             w.scrollBy(-5, 7);
         },
         0, 17},
        {"by, huge", [](WindowHandle& w) { w.scrollBy(2147483647, 2147483647); }, 80, 200},
        {"range shrinks",
         [](WindowHandle& w) {
             w.scrollTo(80, 150);
             // A smaller range pulls the present position back with it: 80 becomes 10 and 150
             // becomes 100.
             w.setScrollRange(10, 100);
         },
         10, 100},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScriptedPlatform platform;
        LoggingObject object;
        platform.createWindow(object, mainAttributes());
        row.act(*object.window);
        EXPECT_EQ(object.window->scrollX(), row.x);
        EXPECT_EQ(object.window->scrollY(), row.y);
    }

    ScriptedPlatform platform;
    LoggingObject object;
    // Draws all lines at fixed positions and leaves scrolling to the canvas origin. It is set
    // before createWindow, because creation already paints.
    object.onPaint = [](Canvas& canvas) {
        for (int line = 0; line < 30; ++line)
            canvas.textOut(0, line * 14, "line " + std::to_string(line));
    };
    platform.createWindow(object, mainAttributes());
    ScriptedWindow& window = platform.window("Main");
    // Only whole steps count: 337 / 14 gives 24 lines and 535 / 8 gives 66 columns.
    EXPECT_EQ(window.pageHeight(), 337 / 14);
    EXPECT_EQ(window.pageWidth(), 535 / 8);

    // Creation has painted already, so the checks below count from here.
    const std::size_t paints = window.paints().size();
    window.scrollTo(1, 3);
    ASSERT_EQ(window.paints().size(), paints + 1) << "a scroll repaints at once";
    const PaintRecord& paint = window.lastPaint();
    EXPECT_EQ(paint.scrollY, 3);
    EXPECT_EQ(paint.originX, 8);
    EXPECT_EQ(paint.originY, 42);
    EXPECT_EQ(textsIn(paint.calls)[3], (TextDrawn{0, 42, "line 3", false}))
        << "recorded in the scrolled coordinates the object drew in";
    window.scrollTo(1, 3);
    EXPECT_EQ(window.paints().size(), paints + 1) << "no move, no paint";

    // Sets the client area itself, without frame or bars, so 28 / 14 gives exactly two lines. The
    // object hears of the new size before it is asked to paint.
    window.resizeClient(300, 28);
    EXPECT_EQ(window.pageHeight(), 2);
    EXPECT_EQ(object.events.back(), "paint");
    EXPECT_EQ(object.events[object.events.size() - 2], "size 300x28");
}

TEST(ScriptedWindows, UpdatePaintsOnlyAnInvalidWindow)
{
    ScriptedPlatform platform;
    // Has to come before createWindow, which would otherwise paint the window as part of its
    // creation.
    platform.setAutoPaint(false);
    LoggingObject object;
    platform.createWindow(object, mainAttributes());
    ScriptedWindow& window = platform.window("Main");
    EXPECT_TRUE(window.paints().empty());

    window.update();
    ASSERT_EQ(window.paints().size(), 1U);
    EXPECT_TRUE(window.paints()[0].erased) << "a new window starts invalid";
    // The first update left the window valid, so this one adds no record.
    window.update();
    EXPECT_EQ(window.paints().size(), 1U);

    // The argument says whether the background is to be erased, and it reaches the record of the
    // next paint.
    window.invalidate(false);
    window.update();
    ASSERT_EQ(window.paints().size(), 2U);
    EXPECT_FALSE(window.paints()[1].erased);
}

TEST(ScriptedWindows, DestroyWaitsUntilTheCurrentCallReturns)
{
    ScriptedPlatform platform;
    LoggingObject main;
    LoggingObject child;
    main.onCommand = [&](int id) {
        if (id == 1) {
            WindowAttributes attributes;
            attributes.title = "Graph";
            attributes.width = 400;
            attributes.height = 430;
            // Runs inside the parent's command. The attributes name no style or menu, and the
            // client size that follows from them is 400 - 2 = 398 by 430 - 2 - 20 = 408.
            main.window->createChild(child, attributes);
        }
        if (id == 2) {
            main.window->destroy();
            // The handle has to keep working until the command returns, since program code may go
            // on using its window after destroy(). The unchanged width of 535 and the later
            // "destroyed" event show this.
            main.events.push_back("still usable " + std::to_string(main.window->clientWidth()));
        }
    };
    platform.createWindow(main, mainAttributes());
    platform.window("Main").sendCommand(1);
    EXPECT_EQ(child.events, (std::vector<std::string>{"created", "size 398x408", "paint"}))
        << "the child is painted once the command has returned";

    child.events.clear();
    main.events.clear();
    platform.window("Main").sendCommand(2);
    // destroy() goes straight to "destroyed": neither canClose nor closing is called, unlike a
    // close requested by the user.
    EXPECT_EQ(main.events,
              (std::vector<std::string>{"command 2", "still usable 535", "destroyed"}));
    EXPECT_EQ(child.events, (std::vector<std::string>{"destroyed"})) << "owned windows go first";
    // A destroyed window can still be looked up by its title to inspect it, but sending it a
    // command throws.
    EXPECT_FALSE(platform.window("Main").isOpen());
    EXPECT_FALSE(platform.window("Graph").isOpen());
    EXPECT_THROW(platform.window("Main").sendCommand(3), ScriptError);
}

TEST(ScriptedWindows, CloseRequestAsksTheObjectFirst)
{
    ScriptedPlatform platform;
    LoggingObject object;
    object.allowClose = false;
    platform.createWindow(object, mainAttributes());
    ScriptedWindow& window = platform.window("Main");
    object.events.clear();

    window.userClose();
    // After a refusal nothing else is called: closing is reserved for a close that really happens.
    EXPECT_EQ(object.events, (std::vector<std::string>{"canClose"}));
    EXPECT_TRUE(window.isOpen());

    object.allowClose = true;
    object.events.clear();
    window.userClose();
    EXPECT_EQ(object.events, (std::vector<std::string>{"canClose", "closing", "destroyed"}));
    EXPECT_FALSE(window.isOpen());
    // With its only window gone, the loop has nothing to wait for and returns 0.
    EXPECT_EQ(platform.runMessageLoop(), 0);
}

TEST(ScriptedWindows, EditControlShowsTheLinesPlacedIntoIt)
{
    ScriptedPlatform platform;
    LoggingObject object;
    WindowAttributes attributes = mainAttributes();
    // The window gets an edit control in place of the scroller, which is also what makes the
    // scrollTo at the end throw.
    attributes.scroller.reset();
    attributes.editControl = EditControlAttributes{351, 0, 28, 559, 328};
    platform.createWindow(object, attributes);
    WindowHandle& handle = *object.window;

    // Empty text still counts as one line.
    EXPECT_EQ(handle.editLineCount(), 1);
    // The explicit length of 8 puts the null character into the string. It does not show up in the
    // text read back, and the second row follows directly after the line end.
    handle.editReplaceSelection(std::string("row 1\r\n\0", 8));
    handle.editReplaceSelection("row 2\r\n");
    EXPECT_EQ(handle.editLineCount(), 3);
    EXPECT_EQ(handle.editLineStart(1), 7);
    EXPECT_EQ(handle.editText(), "row 1\r\nrow 2\r\n");
    // The last attribute is the height of the control, and only whole lines count: 328 / 14 gives
    // 23.
    EXPECT_EQ(platform.window("Main").edit().visibleLines(), 328 / 14);
    handle.editClear();
    EXPECT_EQ(handle.editText(), "");
    EXPECT_THROW(handle.scrollTo(0, 1), ScriptError) << "no scroller";
}

// Drawing and printing ---------------------------------------------------------------------------

// A graph window's paint cycle: the screen into the image, the graph into the image, the image
// onto the screen.
class ImageGraph : public LoggingObject
{
public:
    // Installs the paint cycle as the onPaint hook. The hook captures this, so the object must
    // stay where it was built.
    explicit ImageGraph(Platform& platform) : m_platform(platform)
    {
        onPaint = [this](Canvas& canvas) {
            const int w = window->clientWidth();
            const int h = window->clientHeight();
            // Made by the first paint, with the client size of that moment, and used again by
            // later paints.
            if (!image)
                image = m_platform.createImage(w, h);
            // Has to come before the drawing: it covers the whole image and would wipe out a graph
            // drawn earlier. It also starts the image's list of recorded calls afresh.
            canvas.copyTo(*image, w, h);
            Canvas& dc = image->canvas();
            dc.selectPen(1);
            dc.moveTo(70, 340);
            dc.lineTo(350, 340);
            dc.lineTo(350, 40);
            dc.textOut(8, 35, "  1.0");
            dc.setTextAlignLeftTop();
            canvas.drawImage(0, 0, *image, w, h);
        };
    }
    // Outlives the paint, so that the print test can stretch the finished picture afterwards.
    std::unique_ptr<Image> image;

private:
    Platform& m_platform;
};

WindowAttributes graphAttributes()
{
    WindowAttributes attributes;
    attributes.title = "Graph";
    attributes.style = {true, false, true, false, false};
    attributes.width = 400;
    attributes.height = 430;
    attributes.menu = &TestMenu;
    return attributes;
}

TEST(ScriptedDrawing, PaintThroughAnImageIsRecordedAsATable)
{
    ScriptedPlatform platform;
    // Switched on before the window exists, so the paint made at creation has pixels as well.
    platform.setRasterEnabled(true);
    ImageGraph graph(platform);
    platform.createWindow(graph, graphAttributes());
    ScriptedWindow& window = platform.window("Graph");
    // Asks for a second paint, which works on the image kept from the first. The seven calls
    // expected below are thus those of one cycle, not of two.
    window.invalidate(true);
    window.update();

    ASSERT_EQ(window.paints().size(), 2U);
    const PaintRecord& paint = window.lastPaint();
    EXPECT_EQ(describe(paint.calls),
              (std::vector<std::string>{"copyTo image1 398x390", "drawImage 0,0 image1 398x390"}));
    // The record of drawImage carries the calls that had built up the image by then, so the graph
    // can be checked without looking at pixels.
    ASSERT_TRUE(paint.calls[1].imageCalls);
    EXPECT_EQ(
        describe(*paint.calls[1].imageCalls),
        (std::vector<std::string>{"copyIn 398x390", "pen 1", "moveTo 70,340", "lineTo 350,340",
                                  "lineTo 350,40", "text 8,35 \"  1.0\"", "alignLeftTop"}))
        << "a copy over the whole image starts its list again";
    // The moveTo and lineTo calls are joined into separate lines with their pen. The second starts
    // where the first one ended.
    EXPECT_EQ(linesIn(*paint.calls[1].imageCalls),
              (std::vector<LineDrawn>{{70, 340, 350, 340, 1}, {350, 340, 350, 40, 1}}));

    ASSERT_TRUE(paint.raster);
    const PixelGrid& pixels = *paint.raster;
    // The first line runs from x 70 to 350 and leaves 350 out, so 349 is its last pixel. The
    // corner at (350, 340) belongs to the second line, which in turn stops short of (350, 40).
    EXPECT_EQ(pixels.pixel(70, 340), PixelGrid::Black);
    EXPECT_EQ(pixels.pixel(349, 340), PixelGrid::Black);
    EXPECT_EQ(pixels.pixel(350, 40), PixelGrid::White) << "the end point is not drawn";
    // Characters are 8 wide and the text starts at (8, 35), so the third one begins at x 24. Its
    // box is set in by one pixel, hence (25, 36).
    EXPECT_EQ(pixels.pixel(8 + 2 * 8 + 1, 36), PixelGrid::Black) << "the '1' of the text";
    EXPECT_EQ(pixels.pixel(8 + 1, 36), PixelGrid::White) << "a blank of the text";
}

TEST(ScriptedDrawing, PrintJobRecordsEveryStepAndTheImageStretched)
{
    ScriptedPlatform platform;
    EXPECT_EQ(platform.defaultPrinter(), "");
    platform.setDefaultPrinter("PDF,cups,/dev/null");
    EXPECT_EQ(platform.defaultPrinter(), "PDF,cups,/dev/null");

    ImageGraph graph(platform);
    // Creating the window paints it, and that paint makes the image which the print job needs
    // below.
    platform.createWindow(graph, graphAttributes());
    {
        // The default printer string names the device first, while this call takes the driver
        // first. The job lives only in this block; its destruction is what sets the closed flag
        // checked afterwards.
        std::unique_ptr<PrintJob> job = platform.openPrinter("cups", "PDF", "/dev/null");
        ASSERT_TRUE(job);
        EXPECT_TRUE(job->startDocument("HardCopy"));
        // The first four numbers place the picture on the page and the last two give the size
        // taken from the image, so 398 x 390 is stretched to twice its width.
        EXPECT_TRUE(job->stretchImage(150, 20, 796, 390, *graph.image, 398, 390));
        EXPECT_TRUE(job->newFrame());
        EXPECT_TRUE(job->endDocument());
    }
    const PrintRecord& printed = platform.printJobs().at(0);
    EXPECT_EQ(printed.device, "PDF");
    EXPECT_EQ(printed.driver, "cups");
    EXPECT_EQ(printed.documentName, "HardCopy");
    EXPECT_EQ(printed.steps, (std::vector<std::string>{"startDocument \"HardCopy\"",
                                                       "stretch 150,20 796x390 from 398x390",
                                                       "newFrame", "endDocument"}));
    ASSERT_EQ(printed.stretches.size(), 1U);
    // The seven calls are the image's list from its single paint, kept along with the stretch.
    EXPECT_EQ(printed.stretches[0].imageCalls->size(), 7U);
    EXPECT_EQ(printed.frames, 1);
    EXPECT_TRUE(printed.ended);
    EXPECT_TRUE(printed.closed);

    PrinterBehaviour refusesStart;
    refusesStart.acceptsStart = false;
    // Applies to jobs opened from now on. This one opens, but its start is refused, and the
    // refusal is added to the recorded step.
    platform.setPrinterBehaviour(refusesStart);
    std::unique_ptr<PrintJob> refusing = platform.openPrinter("cups", "PDF", "/dev/null");
    ASSERT_TRUE(refusing);
    EXPECT_FALSE(refusing->startDocument("HardCopy"));
    EXPECT_EQ(platform.printJobs().at(1).steps,
              (std::vector<std::string>{"startDocument \"HardCopy\" refused"}));

    PrinterBehaviour cannotOpen;
    cannotOpen.opens = false;
    platform.setPrinterBehaviour(cannotOpen);
    EXPECT_EQ(platform.openPrinter("cups", "PDF", "/dev/null"), nullptr);
    // A failed open returns null but still adds a record, so the indexes here count attempts and
    // not open jobs.
    EXPECT_FALSE(platform.printJobs().at(2).opened);

    // A PDF file in place of a printer follows a behaviour of its own.
    std::unique_ptr<PrintJob> pdf = platform.openPdfPrinter("/tmp/page.pdf", 300);
    ASSERT_TRUE(pdf);
    // The behaviour set last makes ordinary printers fail to open, yet the PDF job starts: the two
    // settings do not affect each other.
    EXPECT_TRUE(pdf->startDocument("HardCopy"));
    EXPECT_EQ(platform.printJobs().at(3).pdfPath, "/tmp/page.pdf");
    EXPECT_EQ(platform.printJobs().at(3).dotsPerInch, 300);
    EXPECT_EQ(platform.printJobs().at(3).device, "");
    platform.setPdfPrinterBehaviour(cannotOpen);
    EXPECT_EQ(platform.openPdfPrinter("/tmp/page.pdf", 300), nullptr);
    EXPECT_FALSE(platform.printJobs().at(4).opened);
}

TEST(ScriptedPlaces, DefaultsComeFromTheSystemAndCanBeSet)
{
    ScriptedPlatform platform;
    EXPECT_FALSE(platform.programFilePath().empty());
    // Until a test sets a directory, the platform asks the same function that a real environment
    // would go through.
    EXPECT_EQ(platform.settingsDirectory(), environmentSettingsDirectory());
    platform.setProgramFilePath("/opt/orvane/orvane8a");
    platform.setSettingsDirectory("/tmp/settings");
    EXPECT_EQ(platform.programFilePath(), "/opt/orvane/orvane8a");
    EXPECT_EQ(platform.settingsDirectory(), "/tmp/settings");
    // The default of 14 can be replaced at any time, and the next call returns the new height.
    EXPECT_EQ(platform.fixedFontLineHeight(), 14);
    platform.setFixedFontLineHeight(16);
    EXPECT_EQ(platform.fixedFontLineHeight(), 16);
}

} // namespace
} // namespace orvane
