/*
 * Sends menu command ids to a scripted main window and checks what GraphState does in response:
 * the windows it opens, the drawing calls the platform records and the messages it shows. Paints
 * go through an image owned by a canvas in GraphState, so most tests read the calls recorded
 * inside that image rather than the window's own. The flag graphShown, the chosen quantity and the
 * canvases are shared state that outlasts a single command, and closing, resetting and repainting
 * each change part of it. Run data are edited in place between commands, and a later command or
 * repaint picks the edits up.
 */
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "graphs/graph_state.h"
#include "platform/scripted/scripted_platform.h"
#include "resources/menus.h"
#include "tests/graphs/graph_fixture.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

// The entry arrays must be declared before the tables that refer to them. Id 603 is the one the
// hook test sends to a graph window.
constexpr MenuEntry PrintEntries[] = {{MenuEntry::Kind::Item, "&Begin print", 603, false, {}}};
constexpr MenuEntry GraphBar[] = {{MenuEntry::Kind::Popup, "&Print", 0, false, PrintEntries}};
constexpr MenuTable TestGraphMenu{"GRAPH", GraphBar};

// Takes the first image drawn in the paint that carries recorded calls. A paint without one gives
// an empty list, so check the size before indexing the result.
std::vector<std::string> imageCallsOf(const PaintRecord& paint)
{
    for (const DrawCall& call : paint.calls)
        if (call.kind == DrawCall::Kind::DrawImage && call.imageCalls)
            return describe(*call.imageCalls);
    return {};
}

// Compares whole strings, so a match also fixes the coordinates and the quotes: "text 54,16
// \"Q(ext)\"" does not match the same label drawn one pixel away.
bool contains(const std::vector<std::string>& calls, std::string_view call)
{
    for (const std::string& c : calls)
        if (c == call)
            return true;
    return false;
}

class GraphWindows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The main window has to exist first, because command() finds it by its title. It also
        // accounts for the base value of 1 in the window counts.
        test::openGraphMainWindow(platform, main);
        test::fillGraphableRun(run);
    }

    void command(int id) { platform.window("Main").sendCommand(id); }
    // Closed windows stay in this list, so the count tells how many were ever created. Use
    // isOpen() or graphs.openWindows() to ask what is open now.
    std::size_t windowCount() const { return platform.windows().size(); }
    // The titles differ only in the case of the first letter: "orvane Graphs" is the size graph
    // and "Orvane Graphs" the phase function. When several windows have had the same title, the
    // tests rely on getting the newest.
    ScriptedWindow& graphWindow(std::string_view title) { return platform.window(title); }
    // The update makes the paint happen before this returns, so lastPaint() can be read straight
    // after it.
    void repaint(ScriptedWindow& window)
    {
        window.invalidate(true);
        window.update();
    }

    // Declaration order matters: graphs is built from platform, run and entries, and main from
    // graphs. Destruction runs the other way, so each object goes before those it was given.
    ScriptedPlatform platform;
    RunParameters run;
    DialogEntries entries;
    GraphState graphs{platform, run, entries, platform.fixedFontLineHeight(), &TestGraphMenu};
    test::GraphMainObject main{graphs};
};

TEST_F(GraphWindows, OpeningCommandCreatesAFixedPopupThatPaintsThroughAnImageAtOnce)
{
    command(MainCommand::GraphExtinction);
    EXPECT_TRUE(main.handled);
    ASSERT_EQ(windowCount(), 2U);
    ScriptedWindow& window = graphWindow("orvane Graphs");
    EXPECT_EQ(window.parent(), &platform.window("Main"));
    const WindowAttributes& attributes = window.attributes();
    EXPECT_TRUE(attributes.style.popup);
    EXPECT_FALSE(attributes.style.sizingBorder);
    EXPECT_TRUE(attributes.style.minimizeBox);
    EXPECT_FALSE(attributes.style.maximizeBox);
    EXPECT_FALSE(attributes.style.scrollBars);
    EXPECT_EQ(attributes.x, 100);
    EXPECT_EQ(attributes.y, 30);
    // The outer size of 400 by 430 leaves a client area of 398 by 390, 2 less across and 40 less
    // down, which is the image size in the calls below.
    EXPECT_EQ(attributes.width, 400);
    EXPECT_EQ(attributes.height, 430);
    EXPECT_EQ(window.menuName(), "GRAPH");

    ASSERT_EQ(window.paints().size(), 1U) << "painted within the command, once";
    EXPECT_EQ(describe(window.lastPaint().calls),
              (std::vector<std::string>{"copyTo image1 398x390", "drawImage 0,0 image1 398x390"}));
    const std::vector<std::string> image = imageCallsOf(window.lastPaint());
    ASSERT_GE(image.size(), 3U);
    EXPECT_EQ(image[0], "copyIn 398x390") << "the image starts from the erased window";
    EXPECT_EQ(image[1], "pen 1");
    EXPECT_EQ(image[2], "text 54,16 \"Q(ext)\"");
    EXPECT_TRUE(graphs.graphShown);
    EXPECT_TRUE(graphs.efficiencyCanvas.bitmapMade);
    EXPECT_EQ(graphs.graphQuantity, QuantityExt);

    // The phase graph has a canvas of its own, but both kinds share graphShown, so the open size
    // graph is enough to block it.
    command(MainCommand::GraphPhaseFunction);
    EXPECT_EQ(windowCount(), 2U) << "no phase graph while the size graph is shown";
}

TEST_F(GraphWindows, AtMostOneGraphWindowAndANewQuantityShowsAtOnce)
{
    command(MainCommand::GraphExtinction);
    for (int id : {MainCommand::GraphScattering, MainCommand::GraphAbsorption,
                   MainCommand::GraphPhaseFunction, MainCommand::GraphBackscatter}) {
        SCOPED_TRACE(id);
        command(id);
        EXPECT_EQ(windowCount(), 2U);
        EXPECT_TRUE(platform.messages().empty()) << "a shown graph makes no message";
    }
    EXPECT_EQ(graphs.graphQuantity, QuantityBak);
    // The expected count is one paint from opening plus one each for scattering, absorption and
    // backscatter. The phase function command in the loop adds none.
    ScriptedWindow& window = graphWindow("orvane Graphs");
    // Each quantity chosen repaints the open window (the phase graph command changes nothing).
    EXPECT_EQ(window.paints().size(), 4U);
    EXPECT_TRUE(contains(imageCallsOf(window.lastPaint()), "text 54,16 \"Q(bak)\""));

    // A new run shows at the next paint too: now cross-sections, on a decade axis.
    run.crossSections = true;
    repaint(window);
    // The label changes from Q to C without a new command, so it must be worked out from the run
    // at paint time and not stored when the quantity is chosen.
    EXPECT_TRUE(contains(imageCallsOf(window.lastPaint()), "text 54,16 \"C(bak)\""));
}

TEST_F(GraphWindows, ClosingTheWindowReleasesItsImageAndLetsTheCommandsOpenAgain)
{
    command(MainCommand::GraphPhaseFunction);
    ScriptedWindow& phase = graphWindow("Orvane Graphs");
    ASSERT_TRUE(phase.isOpen());
    ASSERT_TRUE(graphs.phaseCanvas.bitmap);
    EXPECT_TRUE(contains(imageCallsOf(phase.lastPaint()), "text 10,16 \"Phase Function\""));

    phase.userClose();
    EXPECT_FALSE(phase.isOpen());
    EXPECT_FALSE(graphs.graphShown);
    EXPECT_FALSE(graphs.phaseCanvas.bitmapMade);
    EXPECT_FALSE(graphs.phaseCanvas.bitmap) << "the image goes with the window";
    EXPECT_TRUE(graphs.openWindows().empty());

    command(MainCommand::GraphScattering);
    ScriptedWindow& sizes = graphWindow("orvane Graphs");
    EXPECT_TRUE(sizes.isOpen());
    EXPECT_TRUE(contains(imageCallsOf(sizes.lastPaint()), "text 54,16 \"Q(sca)\""));
    command(MainCommand::GraphPhaseFunction);
    // The three are the main window, the closed phase window and the size window; the phase
    // command just sent added nothing.
    EXPECT_EQ(windowCount(), 3U);

    // Closing from the program (the close request) behaves the same.
    sizes.requestClose();
    EXPECT_FALSE(sizes.isOpen());
    EXPECT_FALSE(graphs.graphShown);
    command(MainCommand::GraphPhaseFunction);
    EXPECT_TRUE(graphWindow("Orvane Graphs").isOpen());
}

TEST_F(GraphWindows, ResetMakesTheNextPaintOfTheSizeGraphCreateANewImage)
{
    command(MainCommand::GraphPhaseFunction);
    graphWindow("Orvane Graphs").userClose();
    command(MainCommand::GraphExtinction);
    ScriptedWindow& window = graphWindow("orvane Graphs");
    // Images are numbered in order of creation across both canvases. The phase window used image1,
    // so the size graph starts with image2.
    EXPECT_EQ(describe(window.lastPaint().calls)[0], "copyTo image2 398x390");
    // The phase canvas has no image now; give it one to see that Reset keeps its flag.
    graphs.phaseCanvas.bitmapMade = true;

    graphs.reset();
    // The window is still open at this point. Reset clears the flag without closing anything, and
    // the next paint sets it again.
    EXPECT_FALSE(graphs.graphShown);
    EXPECT_FALSE(graphs.efficiencyCanvas.bitmapMade);
    EXPECT_TRUE(graphs.phaseCanvas.bitmapMade);
    EXPECT_TRUE(graphs.efficiencyCanvas.bitmap) << "kept until the next paint replaces it";

    repaint(window);
    EXPECT_EQ(describe(window.lastPaint().calls),
              (std::vector<std::string>{"copyTo image3 398x390", "drawImage 0,0 image3 398x390"}));
    EXPECT_TRUE(graphs.graphShown);
    repaint(window);
    EXPECT_EQ(describe(window.lastPaint().calls)[0], "copyTo image3 398x390")
        << "later paints keep the image";
}

// Reset clears graphShown while the first window stays open, so the next command opens a second
// one. Both windows then paint through the same efficiency canvas, and closing either releases the
// image the other was using.
TEST_F(GraphWindows, AfterResetASecondSizeGraphCanOpenAndEitherMayCloseFirst)
{
    command(MainCommand::GraphExtinction);
    ScriptedWindow& first = graphWindow("orvane Graphs");
    graphs.reset();
    command(MainCommand::GraphAbsorption);
    ASSERT_EQ(windowCount(), 3U);
    ScriptedWindow& second = graphWindow("orvane Graphs");
    ASSERT_NE(&first, &second);
    EXPECT_EQ(graphs.openWindows().size(), 2U);

    second.userClose();
    EXPECT_FALSE(graphs.efficiencyCanvas.bitmap);
    repaint(first);
    // The first window was opened for extinction but now shows absorption, because the chosen
    // quantity belongs to GraphState and not to a window.
    EXPECT_TRUE(contains(imageCallsOf(first.lastPaint()), "text 54,16 \"Q(abs)\""))
        << "the remaining window paints into a new image";
    EXPECT_TRUE(graphs.efficiencyCanvas.bitmap);
    first.userClose();
    EXPECT_TRUE(graphs.openWindows().empty());
    command(MainCommand::GraphExtinction);
    EXPECT_EQ(graphs.openWindows().size(), 1U);
}

TEST_F(GraphWindows, CommandsRefuseDataThatCannotBeDrawnWithAMessage)
{
    // One refused case: change spoils otherwise drawable data, command asks for the graph, and
    // text and caption are the message expected.
    struct Row
    {
        const char* name;
        std::function<void(RunParameters&)> change;
        int command;
        std::string_view text;
        std::string_view caption;
    };
    const Row rows[] = {
        {"no sizes available", [](RunParameters& r) { r.sizesAvailable = false; },
         MainCommand::GraphExtinction, NotEnoughSizesText, SizeGraphCaption},
        {"a dialog set one size after the range run", [](RunParameters& r) { r.sizeCount = 1; },
         MainCommand::GraphScattering, NotEnoughSizesText, SizeGraphCaption},
        {"first and last sizes equal, another between",
         [](RunParameters& r) {
             // Results are counted from 1. The ends are both 2.0, so last minus first is 0 even
             // though 5.0 lies between them; comparing neighbouring sizes would miss this.
             r.sizeResults[1].size = 2.0f;
             r.sizeResults[2].size = 5.0f;
             r.sizeResults[3].size = 2.0f;
         },
         MainCommand::GraphAbsorption, "The first and last sizes are equal: no size range to draw",
         SizeGraphCaption},
        {"a size beyond single precision",
         [](RunParameters& r) { r.sizeResults[3].size = std::numeric_limits<float>::infinity(); },
         MainCommand::GraphExtinction, OutOfRangeText, SizeGraphCaption},
        {"absorption cross-section of a non-absorbing sphere",
         [](RunParameters& r) {
             // Cross-sections go on a decade axis, where a value of 0 has no logarithm. A single
             // zero among the results is enough to refuse the graph.
             r.runMode = ModeRadiusRange;
             r.crossSections = true;
             r.sizeResults[2].abs = 0.0f;
         },
         MainCommand::GraphAbsorption, NotPositiveCrossSectionsText, SizeGraphCaption},
        {"an efficiency that is not a number",
         [](RunParameters& r) { r.sizeResults[3].bak = std::nanf(""); },
         MainCommand::GraphBackscatter, OutOfRangeText, SizeGraphCaption},
        {"phase function before any run",
         [](RunParameters& r) {
             // The values, entries 1 to 37, are cleared while the angle count is left alone, so
             // the refusal here has to come from the zeros. The next row tests the count by
             // itself.
             for (int i = 1; i <= 37; ++i)
                 r.phaseFunction[i] = 0.0f;
         },
         MainCommand::GraphPhaseFunction, NoPhaseFunctionText, PhaseGraphCaption},
        {"angle count 0", [](RunParameters& r) { r.angleCount = 0; },
         MainCommand::GraphPhaseFunction, NoPhaseFunctionText, PhaseGraphCaption},
        {"phase function beyond single precision",
         [](RunParameters& r) { r.phaseFunction[5] = std::numeric_limits<float>::infinity(); },
         MainCommand::GraphPhaseFunction, OutOfRangeText, PhaseGraphCaption},
    };
    // A copy, not a reference: each row starts again from it, so the damage done by one row cannot
    // cause the refusal seen in the next.
    const RunParameters drawable = run;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        run = drawable;
        row.change(run);
        // Messages pile up over the rows, so each row compares with the count taken just before
        // its command.
        const std::size_t messages = platform.messages().size();
        command(row.command);
        ASSERT_EQ(platform.messages().size(), messages + 1);
        const MessageRecord& message = platform.messages().back();
        EXPECT_EQ(message.owner, "Main");
        EXPECT_EQ(message.text, row.text);
        EXPECT_EQ(message.caption, row.caption);
        EXPECT_EQ(message.style, MessageStyle::Ok);
        EXPECT_EQ(windowCount(), 1U) << "no graph window";
        EXPECT_FALSE(graphs.graphShown);
        // Rows asking for scattering, absorption or backscatter would show up here if the quantity
        // were stored before the data are checked.
        EXPECT_EQ(graphs.graphQuantity, QuantityExt) << "a refused quantity is not chosen";
    }
}

TEST_F(GraphWindows, AnOpenWindowWhoseDataBecameUndrawablePaintsTheFrameAndANote)
{
    command(MainCommand::GraphPhaseFunction);
    ScriptedWindow& window = graphWindow("Orvane Graphs");
    run.angleCount = 0; // the options dialog asked for no phase function
    repaint(window);
    // The complete list of calls, so a stray curve or axis label would fail it. The four lines
    // bound a plot 280 pixels wide (70 to 350) and 300 high (40 to 340).
    const std::vector<std::string> expected = {"copyIn 398x390",
                                               "pen 1",
                                               "moveTo 70,340",
                                               "lineTo 350,340",
                                               "moveTo 70,40",
                                               "lineTo 350,40",
                                               "moveTo 70,340",
                                               "lineTo 70,40",
                                               "moveTo 350,340",
                                               "lineTo 350,40",
                                               "text 110,182 \"These data cannot be drawn\""};
    EXPECT_EQ(imageCallsOf(window.lastPaint()), expected);
    EXPECT_TRUE(graphs.graphShown);

    // A refused size quantity while a window is open: the window keeps its own.
    window.userClose();
    run.angleCount = 37;
    command(MainCommand::GraphExtinction);
    run.crossSections = true;
    // Only absorption becomes undrawable; extinction keeps its values. The open window can
    // therefore still be repainted, now labelled C(ext).
    run.sizeResults[1].abs = 0.0f;
    command(MainCommand::GraphAbsorption);
    EXPECT_EQ(platform.messages().back().text, NotPositiveCrossSectionsText);
    EXPECT_EQ(graphs.graphQuantity, QuantityExt);
    repaint(graphWindow("orvane Graphs"));
    EXPECT_TRUE(
        contains(imageCallsOf(graphWindow("orvane Graphs").lastPaint()), "text 54,16 \"C(ext)\""));
}

TEST_F(GraphWindows, GraphMenuCommandsReachTheHookWithTheWindowAndItsCanvas)
{
    command(MainCommand::GraphExtinction);
    ScriptedWindow& window = graphWindow("orvane Graphs");
    window.sendCommand(603); // no hook yet: nothing happens
    EXPECT_TRUE(window.isOpen());

    std::vector<std::pair<GraphKind, int>> received;
    const Image* image = nullptr;
    // The hook captures locals by reference and stays installed when the test body ends, so no
    // graph command may be sent after that. A failed ASSERT inside it leaves only the lambda.
    graphs.windowCommand = [&](GraphWindow& graph, int id) {
        received.emplace_back(graph.kind(), id);
        image = graph.canvas().bitmap.get();
        ASSERT_NE(graph.handle(), nullptr);
    };
    window.sendCommand(603);
    // A count of one also shows that the command sent before the hook was set was dropped and not
    // kept for later.
    ASSERT_EQ(received.size(), 1U);
    EXPECT_EQ(received[0], std::make_pair(GraphKind::Efficiency, 603));
    EXPECT_EQ(image, graphs.efficiencyCanvas.bitmap.get());
    // Needed beside the comparison above, which would also hold if both pointers were null.
    EXPECT_NE(image, nullptr);
}

TEST_F(GraphWindows, AMinimizedWindowMakesNoImageUntilItHasASize)
{
    command(MainCommand::GraphExtinction);
    ScriptedWindow& window = graphWindow("orvane Graphs");
    // Clears bitmapMade so that the next paint has to create an image; otherwise the one made on
    // opening would hide what happens at size 0 by 0.
    graphs.reset();
    window.resizeClient(0, 0);
    window.update();
    EXPECT_TRUE(window.lastPaint().calls.empty());
    EXPECT_FALSE(graphs.efficiencyCanvas.bitmapMade);
    window.resizeClient(398, 390);
    window.update();
    // Opening made image1, so getting image2 here shows that the paint at size zero did not use up
    // a number.
    EXPECT_EQ(describe(window.lastPaint().calls)[0], "copyTo image2 398x390");
}

TEST_F(GraphWindows, OtherCommandsAreNotGraphCommands)
{
    for (int id : {101, 401, 601, 610, 615, 619, 621, 701}) {
        SCOPED_TRACE(id);
        command(id);
        EXPECT_FALSE(main.handled);
    }
    // Checked once after the loop, since windows and messages are both kept once made and an extra
    // one from any id would still be counted.
    EXPECT_EQ(windowCount(), 1U);
    EXPECT_TRUE(platform.messages().empty());
}

} // namespace
} // namespace orvane
