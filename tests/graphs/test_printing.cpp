/*
 * Drives the graph print commands end to end against a scripted platform that records windows,
 * dialogs, message boxes and print jobs in place of real ones. The fixture prepares a main window,
 * a run that can be graphed and a default printer entry. A test then opens a graph window, queues
 * the answers it wants and sends a command. Answers have to be queued first, because the dialogs
 * and boxes come and go inside sendCommand. What is left behind is then compared: the boxes shown,
 * the shared print settings, the settings file and the steps of each job.
 */
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "graphs/graph_printing.h"
#include "graphs/graph_state.h"
#include "graphs/print_commands.h"
#include "platform/scripted/scripted_platform.h"
#include "resources/menus.h"
#include "resources/print_dialogs.h"
#include "tests/graphs/graph_fixture.h"
#include "tests/graphs/scripted_graph_rig.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temporary_folder.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

// A message box as the user saw it.
struct Box
{
    // The title of a graph window or the resource name of a dialog such as "PSCALE", depending on
    // what raised the box.
    std::string owner;
    std::string text;
    std::string caption;
    MessageStyle style = MessageStyle::Ok;
    // Memberwise equality lets EXPECT_EQ compare whole vectors of boxes, so an extra, missing or
    // reordered box fails a test just as a wrong text does.
    bool operator==(const Box&) const = default;
};

// GoogleTest prints a Box through this operator when a comparison fails; without it the report
// would show raw bytes. The style appears as its number.
std::ostream& operator<<(std::ostream& out, const Box& box)
{
    return out << "{" << box.owner << ": \"" << box.text << "\" / \"" << box.caption << "\" style "
               << static_cast<int>(box.style) << "}";
}

// The two titles differ only in the case of their first letter. Windows are looked up by these
// strings, so the spelling has to stay exact.
constexpr std::string_view SizeTitle = "orvane Graphs";
constexpr std::string_view PhaseTitle = "Orvane Graphs";

const Box saveQuestion(std::string_view dialog, std::string_view question)
{
    return {std::string(dialog), std::string(question), "SAVE CHANGES ?",
            MessageStyle::YesNoQuestion};
}
// The owner is a parameter because the same refusal comes from two places: the dialog raises it
// under its own name, and Begin print raises it under the title of the graph window.
const Box scaleRefused(std::string_view owner)
{
    return {std::string(owner), "Negative or zero scaling factors not allowed!", " error !",
            MessageStyle::Ok};
}
// Zero is a valid offset, so the wording differs from that for scale factors, where zero is
// refused as well.
const Box offsetRefused(std::string_view owner)
{
    return {std::string(owner), "Negative offsets not allowed!", " error !", MessageStyle::Ok};
}
// The limit applies to the scaled graph, not to the factor. A width of 398 dots times 100 gives
// 39800, which is above 32767; a height of 390 times 0.002 gives 0.78, which is less than one dot.
const Box sizeOutOfRange(std::string_view owner)
{
    return {std::string(owner), "Scaled graph size outside 1 to 32767 printer dots!", " error !",
            MessageStyle::Ok};
}
const Box offsetOutOfRange(std::string_view owner)
{
    return {std::string(owner), "Offsets above 32767 printer dots not allowed!", " error !",
            MessageStyle::Ok};
}
// Joins the problem and the offer with a line break, as one box shows both. The owner is fixed to
// the size graph's title, so this helper fits only tests that print from that window.
const Box pdfOffer(std::string_view problem)
{
    return {std::string(SizeTitle), std::string(problem) + "\n" + std::string(OfferPdfText),
            std::string(PrintProblemCaption), MessageStyle::YesNoQuestion};
}

class Printing : public ::testing::Test, protected test::ScriptedGraphRig
{
protected:
    void SetUp() override
    {
        // The main window has to exist before open() is used, since open() sends its commands to
        // the window titled "Main".
        test::openGraphMainWindow(platform, main);
        test::fillGraphableRun(run);
        // The entry reads device, driver, port. Tests about missing or broken printers replace it.
        platform.setDefaultPrinter("PDF,cups,CUPS");
        connectPrintCommands(graphs, context);
    }

    // Opens the graph the way a user does, by a command to the main window, and then finds the new
    // window by its title.
    ScriptedWindow& open(GraphKind kind)
    {
        platform.window("Main").sendCommand(kind == GraphKind::Efficiency
                                                ? MainCommand::GraphExtinction
                                                : MainCommand::GraphPhaseFunction);
        return platform.window(kind == GraphKind::Efficiency ? SizeTitle : PhaseTitle);
    }

    // The message boxes shown since the last call.
    std::vector<Box> boxes()
    {
        std::vector<Box> shown;
        const auto& messages = platform.messages();
        // m_seen moves on past each message returned, so a second call gives only newer boxes. A
        // test that leaves boxes unread will find them in its next comparison.
        for (; m_seen < messages.size(); ++m_seen) {
            const MessageRecord& m = messages[m_seen];
            shown.push_back({m.owner, m.text, m.caption, m.style});
        }
        return shown;
    }

    // Runs command on window with a dialog that types x and y, presses OK and, when the
    // dialog stays open, Cancel. Returns the dialog's record.
    const DialogRecord& enter(ScriptedWindow& window, int command, const std::string& x,
                              const std::string& y)
    {
        // The script is queued before the command is sent, because the dialog opens and closes
        // within sendCommand.
        platform.driveNextDialog([=](ScriptedDialog& dialog) {
            dialog.type(PrintField::X, x);
            dialog.type(PrintField::Y, y);
            dialog.press(IdOk);
            // A dialog that refused its OK is still open here. Cancel ends it, so the record's
            // result tells callers whether the values were accepted (IdOk) or refused (IdCancel).
            if (dialog.isOpen())
                dialog.press(IdCancel);
        });
        window.sendCommand(command);
        return platform.dialogs().back();
    }

    std::string settingsFileText() const { return test::readFileBytes(context.settingsFile); }

private:
    // Index of the first platform message that boxes() has not returned yet. GoogleTest builds a
    // new fixture for each test, so it starts at 0 each time.
    std::size_t m_seen = 0;
};

// The number format depends on both the window and the field. In the size window 1.25 becomes "
// 1.250E+00" for x but " 1.3E+00" for y; the phase window keeps three decimals for both scale
// factors and one for both offsets. The settings file has to carry exactly those texts.
TEST_F(Printing, EachDialogGivesItsTextFormsByWindowAndSavesThoseTexts)
{
    struct Row
    {
        const char* name;
        GraphKind kind;
        int command;
        std::string_view dialog;
        // Typed into the dialog.
        std::string x, y;
        // Expected in the print settings after OK, including the leading blank that stands where a
        // minus sign would go.
        std::string xText, yText;
        std::string_view question;
        // Each begins with a line break, so that the search matches only at the start of a line in
        // the settings file.
        std::string xLine, yLine;
    };
    // clang-format off
    const Row rows[] = {
        {"scale, size graph", GraphKind::Efficiency, 601, "PSCALE", "1.25", "1.25",
         " 1.250E+00", " 1.3E+00", SaveScaleFactorsQuestion,
         "\nxscale= 1.250E+00", "\nyscale= 1.3E+00"},
        {"scale, phase graph", GraphKind::Phase, 601, "PSCALE", "1.25", "1.25",
         " 1.250E+00", " 1.250E+00", SaveScaleFactorsQuestion,
         "\nxscale= 1.250E+00", "\nyscale= 1.250E+00"},
        {"offsets, size graph", GraphKind::Efficiency, 602, "PRTPOS", "150", "75",
         " 1.500E+02", " 7.500E+01", SavePrintOffsetsQuestion,
         "\nxoffset= 1.500E+02", "\nyoffset= 7.500E+01"},
        {"offsets, phase graph", GraphKind::Phase, 602, "PRTPOS", "150", "75",
         " 1.5E+02", " 7.5E+01", SaveOffsetValuesQuestion,
         "\nxoffset= 1.5E+02", "\nyoffset= 7.5E+01"},
        // Found by fuzzing: "-0.000E+00" was saved, and the next start refused every setting.
        {"offsets, -0 is 0", GraphKind::Efficiency, 602, "PRTPOS", "-0", "75",
         " 0.000E+00", " 7.500E+01", SavePrintOffsetsQuestion,
         "\nxoffset= 0.000E+00", "\nyoffset= 7.500E+01"},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Default settings and no file: the dialog then shows its initial texts, and any line
        // found in the file later was written by this row.
        print = PrintSettings{};
        std::filesystem::remove(context.settingsFile);
        ScriptedWindow& window = open(row.kind);
        const std::size_t paints = window.paints().size();
        std::string shownX, shownY;
        platform.driveNextDialog(
            [&](ScriptedDialog& dialog) {
                // Read before typing, to catch what the dialog offered when it opened.
                shownX = dialog.text(PrintField::X);
                shownY = dialog.text(PrintField::Y);
                dialog.type(PrintField::X, row.x);
                dialog.type(PrintField::Y, row.y);
                dialog.press(IdOk);
            },
            std::string(row.dialog));
        // Answers the save question, which appears when the script presses OK.
        platform.answerNext(MessageAnswer::Yes);
        window.sendCommand(row.command);

        const DialogRecord& dialog = platform.dialogs().back();
        EXPECT_EQ(dialog.owner, window.title());
        EXPECT_EQ(dialog.result, IdOk);
        // Exactly one box: the save question and no refusal after it.
        EXPECT_EQ(boxes(), std::vector<Box>{saveQuestion(row.dialog, row.question)});
        const bool scale = row.command == 601;
        EXPECT_EQ(shownX, scale ? "1.0" : "0");
        EXPECT_EQ(shownY, scale ? "1.0" : "0");
        EXPECT_EQ(scale ? print.xScaleText : print.xOffsetText, row.xText);
        EXPECT_EQ(scale ? print.yScaleText : print.yOffsetText, row.yText);
        if (scale) {
            // Only the text is rounded: in the size window y reads " 1.3E+00" while the value
            // stays 1.25. The graph is therefore scaled by what was typed, but the file holds the
            // rounded text.
            EXPECT_EQ(print.yScale, 1.25f) << "the value keeps what was typed";
        }
        const std::string file = settingsFileText();
        EXPECT_NE(file.find(row.xLine), std::string::npos) << file;
        EXPECT_NE(file.find(row.yLine), std::string::npos) << file;
        // The file was removed before this row, so finding a setting that has nothing to do with
        // printing shows that the save writes more than the two changed values.
        EXPECT_NE(file.find("\nnangval= 37"), std::string::npos) << file;
        ASSERT_EQ(window.paints().size(), paints + 1) << "the window repaints after the dialog";
        EXPECT_TRUE(window.lastPaint().erased);
        // Closed so that the next row, which may use the same kind of graph, opens its window
        // afresh.
        window.userClose();
    }
}

// A change is judged by value, not by text: typing "1.0" over a factor of 1 raises no question,
// although the stored text becomes " 1.000E+00". A change in either field is enough to ask.
TEST_F(Printing, TheSaveQuestionComesOnlyWhenAValueChanged)
{
    struct Row
    {
        const char* name;
        int command;
        std::string x, y;
        bool asked;
    };
    const Row rows[] = {
        {"scale factors as they were", 601, "1.0", "1.0", false},
        {"x scale changed", 601, "2", "1.0", true},
        {"y scale changed", 601, "1.0", "2", true},
        {"offsets as they were", 602, "0", "0", false},
        {"x offset changed", 602, "5", "0", true},
        {"y offset changed", 602, "0", "5", true},
    };
    // Answers No to whatever is asked, so rows without a question leave no queued answer behind
    // for the next row.
    platform.setMessageAnswerer([](const MessageRecord&) { return MessageAnswer::No; });
    ScriptedWindow& window = open(GraphKind::Efficiency);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row has to start from factors 1 and offsets 0, or the values of the row before
        // would decide what counts as a change.
        print = PrintSettings{};
        EXPECT_EQ(enter(window, row.command, row.x, row.y).result, IdOk);
        EXPECT_EQ(boxes().size(), row.asked ? 1U : 0U);
        // The texts are rebuilt whether or not a value changed.
        EXPECT_EQ(row.command == 601 ? print.xScaleText : print.xOffsetText,
                  row.command == 601 ? (row.x == "2" ? " 2.000E+00" : " 1.000E+00")
                                     : (row.x == "5" ? " 5.000E+00" : " 0.000E+00"));
    }
    EXPECT_FALSE(std::filesystem::exists(context.settingsFile)) << "every answer was No";
}

// OK works in a fixed order: read the fields, ask about saving if something changed, save on Yes,
// and only then check the values. A refused value can therefore already be in the settings file,
// as the row with y scale -1 shows.
TEST_F(Printing, ChecksFollowTheQuestionAndAFailedOneKeepsTheDialogOpen)
{
    struct Row
    {
        const char* name;
        int command;
        std::string x, y;
        MessageAnswer answer;
        // In the order shown: the question comes before the refusal.
        std::vector<Box> expected;
        // Left empty where the answer is No, and then the file is not looked at.
        std::string savedLine; // in the settings file after a Yes
    };
    const Box scaleQuestion = saveQuestion("PSCALE", SaveScaleFactorsQuestion);
    const Box offsetQuestion = saveQuestion("PRTPOS", SavePrintOffsetsQuestion);
    const Row rows[] = {
        {"x scale 0",
         601,
         "0",
         "1.0",
         MessageAnswer::No,
         {scaleQuestion, scaleRefused("PSCALE")},
         ""},
        {"y scale -1, saved first",
         601,
         "1.0",
         "-1",
         MessageAnswer::Yes,
         {scaleQuestion, scaleRefused("PSCALE")},
         "\nyscale=-1.0E+00"},
        {"x offset -5",
         602,
         "-5",
         "0",
         MessageAnswer::No,
         {offsetQuestion, offsetRefused("PRTPOS")},
         ""},
        {"scale too large for the device",
         601,
         "100",
         "1.0",
         MessageAnswer::No,
         {scaleQuestion, sizeOutOfRange("PSCALE")},
         ""},
        {"scale too small for one dot",
         601,
         "1.0",
         "0.002",
         MessageAnswer::No,
         {scaleQuestion, sizeOutOfRange("PSCALE")},
         ""},
        {"offset beyond the device",
         602,
         "0",
         "40000",
         MessageAnswer::No,
         {offsetQuestion, offsetOutOfRange("PRTPOS")},
         ""},
    };
    ScriptedWindow& window = open(GraphKind::Efficiency);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        print = PrintSettings{};
        platform.answerNext(row.answer);
        const DialogRecord& dialog = enter(window, row.command, row.x, row.y);
        // enter() presses Cancel, recorded as "press 2", only if the dialog survived its OK.
        // Seeing it as the last action proves that the value was refused.
        EXPECT_EQ(dialog.actions.back(), "press 2") << "still open after OK";
        EXPECT_EQ(dialog.result, IdCancel);
        EXPECT_EQ(boxes(), row.expected);
        if (!row.savedLine.empty()) {
            EXPECT_NE(settingsFileText().find(row.savedLine), std::string::npos);
        }
    }
    // Cancel keeps what the failed OK read.
    EXPECT_EQ(print.yOffset, 40000.0f);

    // A refused value that did not change is refused again, without a question; the dialog
    // then closes on a good value.
    print = PrintSettings{};
    // Value and text are both set to zero, so typing the same zero again counts as no change and
    // the refusal comes without a question before it.
    print.xScale = 0.0f;
    print.xScaleText = " 0.000E+00";
    platform.driveNextDialog(
        [&](ScriptedDialog& dialog) {
            dialog.type(PrintField::X, " 0.000E+00");
            dialog.press(IdOk);
            // Queued after the first OK has been refused, so this No goes to the question raised
            // by the second OK, where 0 becomes 2.
            platform.answerNext(MessageAnswer::No);
            dialog.type(PrintField::X, "2");
            dialog.press(IdOk);
        },
        "PSCALE");
    window.sendCommand(601);
    EXPECT_EQ(platform.dialogs().back().result, IdOk);
    EXPECT_EQ(boxes(), (std::vector<Box>{scaleRefused("PSCALE"),
                                         saveQuestion("PSCALE", SaveScaleFactorsQuestion)}));
    EXPECT_EQ(print.xScale, 2.0f);

    // The largest values the device takes close the dialog: 82 x 398 and 84 x 390 dots.
    platform.answerNext(MessageAnswer::No);
    // 82 x 398 is 32636 and 84 x 390 is 32760, both within 32767. One step more, 83 x 398 = 33034
    // or 85 x 390 = 33150, would be refused.
    EXPECT_EQ(enter(window, 601, "82", "84").result, IdOk);
    platform.answerNext(MessageAnswer::No);
    // The fraction does not count against the limit: 32767.9 is taken as dot 32767.
    EXPECT_EQ(enter(window, 602, "32767.9", "0").result, IdOk);
}

// Blanks are dropped wherever they stand, so "2 . 5" reads as 2.5. Text that is no number becomes
// 0, which an offset may be but a scale factor may not; the same "abc" thus closes one dialog and
// is refused by the other.
TEST_F(Printing, FieldsAreReadWithoutBlanksAndWhatIsNoNumberReadsAsZero)
{
    struct Row
    {
        const char* name;
        int command;
        std::string typed;
        float value;
        bool closes;
    };
    const Row rows[] = {
        {"blanks inside a scale factor", 601, "2 . 5", 2.5f, true},
        {"no number as a scale factor", 601, "abc", 0.0f, false},
        {"blanks inside an offset", 602, " 1 5 0 ", 150.0f, true},
        {"no number as an offset", 602, "abc", 0.0f, true},
    };
    ScriptedWindow& window = open(GraphKind::Phase);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        print = PrintSettings{};
        print.xOffset = 7.0f; // so that 0 is a change too
        platform.answerNext(MessageAnswer::No);
        // The y field gets its default value, so x alone decides whether there is a question or a
        // refusal.
        const int result =
            enter(window, row.command, row.typed, row.command == 601 ? "1.0" : "0").result;
        EXPECT_EQ(result, row.closes ? IdOk : IdCancel);
        // Holds for the refused row too: the value read by OK stays in the settings after Cancel.
        EXPECT_EQ(row.command == 601 ? print.xScale : print.xOffset, row.value);
        boxes();
    }
}

// The page is the graph image stretched to its size times the factors and placed at the offsets,
// with fractions cut off rather than rounded. For the second row 398 x 1.5 is 597, 390 x 0.999 is
// 389.61 and becomes 389, and the offsets 150.9 and 0.5 become 150 and 0.
TEST_F(Printing, BeginPrintStretchesTheGraphImageOntoOnePage)
{
    struct Row
    {
        const char* name;
        GraphKind kind;
        float xScale, yScale, xOffset, yOffset;
        std::string stretch;
    };
    const Row rows[] = {
        {"twice as wide, offset 150", GraphKind::Efficiency, 2.0f, 1.0f, 150.0f, 150.0f,
         "stretch 150,150 796x390 from 398x390"},
        {"fractions are cut off", GraphKind::Phase, 1.5f, 0.999f, 150.9f, 0.5f,
         "stretch 150,0 597x389 from 398x390"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Set directly instead of through the dialogs, so no save question comes up.
        print.xScale = row.xScale;
        print.yScale = row.yScale;
        print.xOffset = row.xOffset;
        print.yOffset = row.yOffset;
        ScriptedWindow& window = open(row.kind);
        const GraphCanvas& canvas = graphs.canvasOf(row.kind);
        // The last call of the paint puts the image on the window and carries the drawing calls
        // that made the image. They are kept here to compare with what gets printed.
        const auto painted = window.lastPaint().calls.back().imageCalls;
        ASSERT_TRUE(painted);
        // Minimized, the window keeps its image, which is what prints.
        window.resizeClient(0, 0);
        window.update();
        const std::size_t jobs = platform.printJobs().size();
        window.sendCommand(603);

        EXPECT_TRUE(boxes().empty()) << "a job that prints reports nothing";
        ASSERT_EQ(platform.printJobs().size(), jobs + 1);
        const PrintRecord& job = platform.printJobs().back();
        EXPECT_EQ(job.device, "PDF");
        EXPECT_EQ(job.driver, "cups");
        EXPECT_EQ(job.port, "CUPS");
        // The complete life of a good job: one start, one stretch, one page, one end. The vector
        // comparison also rules out a second page.
        EXPECT_EQ(job.steps, (std::vector<std::string>{"startDocument \"HardCopy\"", row.stretch,
                                                       "newFrame", "endDocument"}));
        ASSERT_EQ(job.stretches.size(), 1U);
        // The printed image is the very bitmap held by the graph's canvas, not another one. The
        // cast to a reference throws if the platform did not supply a scripted image, so a wrong
        // type cannot go unnoticed.
        EXPECT_EQ(job.stretches[0].imageId,
                  dynamic_cast<const ScriptedImage&>(*canvas.bitmap).id());
        EXPECT_EQ(describe(*job.stretches[0].imageCalls), describe(*painted));
        EXPECT_TRUE(job.closed);
        window.userClose();
    }
}

// Changes the data while the window is minimized, so the bitmap is out of date when printing
// starts. Begin print has to draw it again from the run instead of sending the old picture.
TEST_F(Printing, BeginPrintDrawsThePageFromTheDataAsTheyAreNow)
{
    ScriptedWindow& window = open(GraphKind::Efficiency);
    // Minimized, the window cannot paint what changes meanwhile.
    window.resizeClient(0, 0);
    window.update();
    // Changes the graph's title, which makes a fresh drawing easy to tell from an old one.
    run.crossSections = true;
    graphs.invalidateWindows();
    window.sendCommand(603);

    ASSERT_EQ(platform.printJobs().size(), 1U);
    const PrintRecord& job = platform.printJobs().back();
    ASSERT_EQ(job.stretches.size(), 1U);
    EXPECT_EQ(job.stretches[0].imageId,
              dynamic_cast<const ScriptedImage&>(*graphs.efficiencyCanvas.bitmap).id());
    const std::vector<std::string> page = describe(*job.stretches[0].imageCalls);
    // Stops the test before the indexing below could reach past the end.
    ASSERT_GE(page.size(), 3U);
    EXPECT_EQ(page[0], "copyIn 398x390") << "drawn on white";
    EXPECT_EQ(page[2], "text 54,16 \"C(ext)\"") << "the title of the data as they are now";
}

// With no bitmap on the canvas there is nothing to stretch: one plain error box appears, no
// printer is opened and no PDF is offered.
TEST_F(Printing, BeginPrintWithoutAnImageSaysBitMapNotFound)
{
    // After Reset a second size graph can open; when it closes it takes the image with it,
    // and the first, minimized since, has painted none of its own.
    ScriptedWindow& first = open(GraphKind::Efficiency);
    first.resizeClient(0, 0);
    first.update();
    graphs.reset();
    ScriptedWindow& second = open(GraphKind::Efficiency);
    // Both windows carry the same title, so this makes sure that the lookup returned the second
    // one.
    ASSERT_NE(&first, &second);
    second.userClose();
    // The precondition of the test: closing the second window has emptied the canvas that the
    // first one shares.
    ASSERT_FALSE(graphs.efficiencyCanvas.bitmap);
    // Drops whatever was shown so far, so the comparison below sees only the boxes from Begin
    // print.
    boxes();

    first.sendCommand(603);
    EXPECT_EQ(boxes(), (std::vector<Box>{{std::string(SizeTitle), "BitMap Not Found", "Error",
                                          MessageStyle::Ok}}));
    EXPECT_TRUE(platform.printJobs().empty());
}

// Settings can hold bad values without having passed through a dialog, so Begin print checks them
// again. The messages are the same, but the graph window owns them, and they come before any
// printer is opened.
TEST_F(Printing, BeginPrintRefusesSettingsTheDialogsWouldRefuse)
{
    struct Row
    {
        const char* name;
        float xScale, yScale, xOffset, yOffset;
        Box expected;
    };
    const std::string owner(SizeTitle);
    const Row rows[] = {
        {"negative scale factor", -1.0f, 1.0f, 0.0f, 0.0f, scaleRefused(owner)},
        {"scale factor beyond the device", 1.0f, 100.0f, 0.0f, 0.0f, sizeOutOfRange(owner)},
        {"negative offset", 1.0f, 1.0f, 0.0f, -5.0f, offsetRefused(owner)},
        {"offset beyond the device", 1.0f, 1.0f, 3.0e38f, 0.0f, offsetOutOfRange(owner)},
    };
    ScriptedWindow& window = open(GraphKind::Efficiency);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        print.xScale = row.xScale;
        print.yScale = row.yScale;
        print.xOffset = row.xOffset;
        print.yOffset = row.yOffset;
        window.sendCommand(603);
        EXPECT_EQ(boxes(), std::vector<Box>{row.expected});
        EXPECT_TRUE(platform.printJobs().empty());
    }
}

// Each row fails one stage later than the ones before it: finding the entry, splitting it, opening
// the printer, starting the job, drawing the page, ending the job. All of them lead to the same
// offer of a PDF file, with only the first line of the text changing.
TEST_F(Printing, APrinterThatCannotPrintIsReportedWithTheOfferOfAPdfFile)
{
    struct Row
    {
        const char* name;
        std::string entry;
        PrinterBehaviour behaviour;
        std::string problem;
        // A printer that cannot be opened still counts as one record, though one without steps; an
        // unusable entry never gets that far.
        std::size_t jobs;               // openPrinter calls
        std::vector<std::string> steps; // of the printer's job, when one was opened
    };
    PrinterBehaviour cannotOpen;
    cannotOpen.opens = false;
    PrinterBehaviour refusesStart;
    refusesStart.acceptsStart = false;
    PrinterBehaviour refusesImage;
    refusesImage.acceptsStretch = false;
    PrinterBehaviour refusesEnd;
    refusesEnd.acceptsEnd = false;
    const std::vector<std::string> none;
    const Row rows[] = {
        {"no printer", "", {}, "No default printer is set up.", 0, none},
        {"an entry naming no device", ",,,", {}, "No default printer is set up.", 0, none},
        {"an entry without commas",
         "LaserJet",
         {},
         "The default printer entry \"LaserJet\" does not name a device, a driver and a port.",
         0,
         none},
        {"a printer that cannot be opened", "PDF,cups,CUPS", cannotOpen,
         "The printer PDF cannot be opened.", 1, none},
        {"a printer that refuses the job",
         "PDF,cups,CUPS",
         refusesStart,
         "The printer PDF did not accept the print job.",
         1,
         {"startDocument \"HardCopy\" refused"}},
        {"a printer that fails the page",
         "PDF,cups,CUPS",
         refusesImage,
         "Printing on PDF failed; the job was cancelled.",
         1,
         {"startDocument \"HardCopy\"", "stretch 0,0 398x390 from 398x390 refused"}},
        {"a printer that fails to end the job",
         "PDF,cups,CUPS",
         refusesEnd,
         "Printing on PDF failed; the job was cancelled.",
         1,
         {"startDocument \"HardCopy\"", "stretch 0,0 398x390 from 398x390", "newFrame",
          "endDocument refused"}},
    };
    ScriptedWindow& window = open(GraphKind::Efficiency);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        platform.setDefaultPrinter(row.entry);
        platform.setPrinterBehaviour(row.behaviour);
        const std::size_t jobs = platform.printJobs().size();
        // Turns down the PDF offer.
        platform.answerNext(MessageAnswer::No);
        window.sendCommand(603);
        EXPECT_EQ(boxes(), std::vector<Box>{pdfOffer(row.problem)});
        EXPECT_TRUE(platform.saveDialogs().empty()) << "No: no file dialog";
        ASSERT_EQ(platform.printJobs().size(), jobs + row.jobs);
        if (!row.steps.empty()) {
            const PrintRecord& job = platform.printJobs().back();
            // The list stops at the refused step: after a failed stretch there is neither a new
            // page nor a normal end of the job.
            EXPECT_EQ(job.steps, row.steps);
            EXPECT_TRUE(job.closed) << "the failed job is dropped";
        }
    }
}

// Follows the PDF offer after Yes. For an existing file, No goes back to the file dialog, Yes
// replaces the file and Cancel gives up without a job. The page has the same dots as on a printer:
// 398 x 2 = 796 wide, placed at 150,150.
TEST_F(Printing, ThePdfFileTakesTheSamePageAndAnExistingFileIsOnlyReplacedOnYes)
{
    const std::string a = (directory.path() / "a.pdf").string();
    const std::string b = (directory.path() / "b.pdf").string();
    const Box overwriteA{std::string(SizeTitle), "Overwrite file: " + a + " ?",
                         "* File Already Exists! *", MessageStyle::YesNoCancelQuestion};
    struct Row
    {
        const char* name;
        bool aExists;
        // One entry for each file dialog expected, in order; nullopt cancels that dialog.
        std::vector<std::optional<std::string>> files; // answers of the file dialogs
        std::vector<MessageAnswer> overwrite;
        // The path the job should write to, or nullopt when no job may be made.
        std::optional<std::string> written;
    };
    const Row rows[] = {
        {"a new file", false, {a}, {}, a},
        {"an existing file, No, then another", true, {a, b}, {MessageAnswer::No}, b},
        {"an existing file, Yes", true, {a}, {MessageAnswer::Yes}, a},
        {"an existing file, Cancel", true, {a}, {MessageAnswer::Cancel}, std::nullopt},
        {"the file dialog cancelled", false, {std::nullopt}, {}, std::nullopt},
    };
    // An empty entry names no printer, so every Begin print in this test starts with the PDF
    // offer.
    platform.setDefaultPrinter("");
    print.xScale = 2.0f;
    print.xOffset = 150.0f;
    print.yOffset = 150.0f;
    ScriptedWindow& window = open(GraphKind::Efficiency);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove(a);
        if (row.aExists)
            test::writeFileBytes(a, "old");
        const std::size_t jobs = platform.printJobs().size();
        const std::size_t fileDialogs = platform.saveDialogs().size();
        // Answers are used in the order they are queued, so the Yes to the PDF offer has to come
        // before the answers to the overwrite question.
        platform.answerNext(MessageAnswer::Yes);
        for (const auto& file : row.files) {
            if (file)
                platform.answerSaveDialog(*file);
            else
                platform.cancelSaveDialog();
        }
        for (MessageAnswer answer : row.overwrite)
            platform.answerNext(answer);
        window.sendCommand(603);

        std::vector<Box> expected{pdfOffer("No default printer is set up.")};
        for (std::size_t i = 0; i < row.overwrite.size(); ++i)
            expected.push_back(overwriteA);
        EXPECT_EQ(boxes(), expected);
        // Also guards the back() calls below, which need at least one recorded dialog.
        ASSERT_EQ(platform.saveDialogs().size(), fileDialogs + row.files.size());
        EXPECT_EQ(platform.saveDialogs().back().owner, SizeTitle);
        EXPECT_EQ(platform.saveDialogs().back().initialText, "HardCopy.pdf");
        // Nothing queued is left over, so each dialog and question the row planned for did appear.
        EXPECT_TRUE(platform.unusedScripts().empty());
        ASSERT_EQ(platform.printJobs().size(), jobs + (row.written ? 1U : 0U));
        if (row.written) {
            const PrintRecord& job = platform.printJobs().back();
            EXPECT_EQ(job.pdfPath, *row.written);
            EXPECT_EQ(job.dotsPerInch, PdfDotsPerInch);
            EXPECT_EQ(job.steps, (std::vector<std::string>{"startDocument \"HardCopy\"",
                                                           "stretch 150,150 796x390 from 398x390",
                                                           "newFrame", "endDocument"}));
        }
    }

    // A PDF file that cannot be made, or not written, is reported as well.
    struct Failure
    {
        const char* name;
        PrinterBehaviour behaviour;
        std::string text;
    };
    PrinterBehaviour cannotOpen;
    cannotOpen.opens = false;
    PrinterBehaviour refusesStart;
    refusesStart.acceptsStart = false;
    const Failure failures[] = {
        {"no PDF support", cannotOpen, "PDF files cannot be made on this system."},
        {"not written", refusesStart, "The PDF file " + b + " could not be written."},
    };
    for (const Failure& failure : failures) {
        SCOPED_TRACE(failure.name);
        // With no file at this path there is no overwrite question, and the failure box follows
        // the offer directly.
        std::filesystem::remove(b);
        // The PDF printer has its own behaviour, separate from that of the default printer, which
        // is missing here anyway.
        platform.setPdfPrinterBehaviour(failure.behaviour);
        platform.answerNext(MessageAnswer::Yes);
        platform.answerSaveDialog(b);
        window.sendCommand(603);
        // The failure is reported with a plain OK box. The offer is not made a second time.
        EXPECT_EQ(boxes(),
                  (std::vector<Box>{pdfOffer("No default printer is set up."),
                                    {std::string(SizeTitle), failure.text,
                                     std::string(PrintProblemCaption), MessageStyle::Ok}}));
    }
}

TEST_F(Printing, HelpCommandsShowTheirBoxesOnTheGraphWindow)
{
    ScriptedWindow& window = open(GraphKind::Phase);
    for (auto [command, name] : {std::pair{605, "SCALHLP"}, std::pair{606, "POSHLP"}}) {
        SCOPED_TRACE(name);
        platform.driveNextDialog({DialogAction::press(IdOk)}, name);
        window.sendCommand(command);
        const DialogRecord& dialog = platform.dialogs().back();
        EXPECT_EQ(dialog.owner, PhaseTitle);
        EXPECT_EQ(dialog.result, IdOk);
        EXPECT_FALSE(dialog.gaveUp);
    }
    // Dialog names are matched without regard to case but otherwise exactly, so a trailing blank
    // finds nothing.
    EXPECT_EQ(findPrintDialog("scalhlp"), &ScalHlpDialog);
    EXPECT_EQ(findPrintDialog("PrtPos"), &PrtPosDialog);
    EXPECT_EQ(findPrintDialog("PSCALE "), nullptr);

    GraphWindow& graph = *graphs.openWindows().front();
    // A command that is not a print command is reported back as not handled, and no box is shown
    // for it.
    EXPECT_FALSE(printMenuCommand(graph, 607, platform, context));
    EXPECT_TRUE(platform.messages().empty());
}

// Counting the commas from the right lets a device name contain commas: "a,b,c,d,e" gives port e,
// driver d and device "a,b,c". Driver and port may be empty, the device may not. For ",,," the
// split would leave only "," as the device, and that counts as no device too.
TEST(PrinterDevice, TheEntryIsSplitAtItsLastTwoCommas)
{
    struct Row
    {
        const char* entry;
        std::optional<PrinterDevice> expected;
    };
    // The initializers run driver, device, port, which is not the order used in the entry text.
    const Row rows[] = {
        {"PDF,cups,CUPS", PrinterDevice{"cups", "PDF", "CUPS"}},
        {"HP LaserJet III,HPPCL,LPT1:", PrinterDevice{"HPPCL", "HP LaserJet III", "LPT1:"}},
        {"Lab,PDF,cups,CUPS", PrinterDevice{"cups", "Lab,PDF", "CUPS"}},
        {"a,b,c,d,e", PrinterDevice{"d", "a,b,c", "e"}},
        {"a,,", PrinterDevice{"", "a", ""}},
        {"", std::nullopt},
        {",,,", std::nullopt},
        {",,", std::nullopt},
        {",a,b", std::nullopt},
        {"LaserJet", std::nullopt},
        {"LaserJet,HPPCL", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.entry);
        const std::optional<PrinterDevice> printer = getPrinterDevice(row.entry);
        // Stops at a mismatch, so row.expected is known to hold a value when it is dereferenced
        // below.
        ASSERT_EQ(printer.has_value(), row.expected.has_value());
        if (printer) {
            EXPECT_EQ(printer->device, row.expected->device);
            EXPECT_EQ(printer->driver, row.expected->driver);
            EXPECT_EQ(printer->port, row.expected->port);
        }
    }
}

} // namespace
} // namespace orvane
