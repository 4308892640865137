/*
 * Checks the drawing of the efficiency and phase graphs by running it on a scripted canvas and
 * comparing the recorded calls, as text, with known pixel positions. The builders at the top make
 * runs of known shape; the drawing tests draw them into a fresh canvas, then compare the whole
 * list or pick out calls by prefix. The axis, legend and pixel helpers are also tested directly,
 * and the last test sends extreme values through both graphs. The expected numbers build on a plot
 * frame from x 70 to 350 and y 40 to 340.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "graphs/efficiency_graph.h"
#include "graphs/graph_frame.h"
#include "graphs/phase_graph.h"
#include "platform/scripted/scripted_platform.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

// A canvas of the scripted backend; calls() gives what was drawn, one call a line.
struct Drawing
{
    // Declared before dc, which is constructed from it.
    ScriptedMetrics metrics;
    ScriptedCanvas dc{metrics, nullptr};
    std::vector<std::string> calls() const { return describe(dc.calls()); }
};

// The main window's line height in these tests; every text position below follows from it.
constexpr int LineHeight = 16;

// Comparing two joined texts instead of two vectors makes a failed EXPECT_EQ show the lines that
// differ.
std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// The calls that start with prefix ("text", "move", ...), in order.
std::vector<std::string> callsOf(const std::vector<std::string>& calls, std::string_view prefix)
{
    std::vector<std::string> selected;
    for (const std::string& call : calls)
        if (call.starts_with(prefix))
            selected.push_back(call);
    return selected;
}

// The whole call must match, position and text included; a prefix is not enough.
bool contains(const std::vector<std::string>& calls, std::string_view call)
{
    for (const std::string& c : calls)
        if (c == call)
            return true;
    return false;
}

// Entry texts as the dialogs keep them after a successful OK.
DialogEntries acceptedEntries()
{
    // The first character of each text is the place of the sign, blank for a positive value. The
    // legend drops it, so these texts need the leading blank.
    DialogEntries entries;
    entries.entryMText = " 1.420E+00";
    entries.entryKText = " 2.000E-03";
    entries.entryWavelengthText = " 5.500E-01";
    return entries;
}

// A range run whose records are sizes[i] with ext = exts[i] and the other fields 1.
RunParameters rangeRun(std::int16_t mode, const std::vector<float>& sizes,
                       const std::vector<float>& exts, bool crossSections = false)
{
    RunParameters run;
    run.runMode = mode;
    run.crossSections = crossSections;
    run.sizeCount = static_cast<std::int16_t>(sizes.size());
    // One size gives no range to draw over, so the sizes count as available from two on.
    run.sizesAvailable = sizes.size() > 1;
    // The records are 1-based: sizes[0] goes to sizeResults[1], and slot 0 stays as it was.
    for (std::size_t i = 0; i < sizes.size(); ++i)
        run.sizeResults[i + 1] = {sizes[i], exts[i], 1.0f, 1.0f, 1.0f};
    return run;
}

// A 37-angle grid from 0 to 180 degrees with a phase function falling from first to last
// in equal decade steps.
RunParameters phaseRun(std::int16_t mode, float first, float last)
{
    RunParameters run;
    run.runMode = mode;
    run.angleCount = 37;
    run.angleStep = 5;
    // 37 angles have 36 steps between them, so each value is the one before times exp(ratio). From
    // 30 to 0.02 the ratio is about -0.203, a factor of about 0.816 a step. Both ends must be
    // positive for the logarithm.
    const long double ratio = std::log(static_cast<long double>(last) / first) / 36;
    for (int i = 1; i <= 37; ++i) {
        run.angleDegrees[i] = static_cast<float>((i - 1) * 5);
        run.phaseFunction[i] = static_cast<float>(first * std::exp(ratio * (i - 1)));
    }
    // The exponential may miss last by a rounding error, and a value at a power of ten could then
    // move the axis by a decade, so the end is set exactly.
    run.phaseFunction[37] = last;
    return run;
}

// The whole list is compared, so an added, missing or reordered call fails here, even one that
// would leave the picture unchanged.
TEST(EfficiencyGraph, LinearAxisOfASizeParameterRangeDrawsEveryCallInOrder)
{
    // Sizes 1 to 9, ext = 0.5 * size: x = 70 + 35 * (size - 1), y = 340 - 30 * size.
    std::vector<float> sizes, exts;
    for (int i = 1; i <= 9; ++i) {
        sizes.push_back(static_cast<float>(i));
        exts.push_back(0.5f * static_cast<float>(i));
    }
    const RunParameters run = rangeRun(ModeSizeRange, sizes, exts);
    Drawing drawing;
    Canvas& dc = drawing.dc;
    GraphScale scale;
    drawEfficiencyGraph(dc, scale, run, acceptedEntries(), QuantityExt, LineHeight, 1);

    // The order is pen, titles, the four frame edges, the y axis, the x axis, the legend and the
    // curve. The six y ticks are 300 / 5 = 60 pixels apart and the five x ticks 280 / 4 = 70
    // apart; each y label starts 8 pixels above its tick, each x label 16 pixels left of it.
    std::vector<std::string> expected = {
        "pen 1",
        "text 54,16 \"Q(ext)\"",
        "text 130,372 \"Size parameter (X)\"",
        "text 8,35 \"  1.0\"",
        "moveTo 70,340",
        "lineTo 350,340",
        "moveTo 70,40",
        "lineTo 350,40",
        "moveTo 70,340",
        "lineTo 70,40",
        "moveTo 350,340",
        "lineTo 350,40",
        "moveTo 66,340",
        "lineTo 74,340",
        "text 8,332 \"  0.0\"",
        "moveTo 66,280",
        "lineTo 74,280",
        "text 8,272 \"  1.0\"",
        "moveTo 66,220",
        "lineTo 74,220",
        "text 8,212 \"  2.0\"",
        "moveTo 66,160",
        "lineTo 74,160",
        "text 8,152 \"  3.0\"",
        "moveTo 66,100",
        "lineTo 74,100",
        "text 8,92 \"  4.0\"",
        "moveTo 66,40",
        "lineTo 74,40",
        "text 8,32 \"  5.0\"",
        "moveTo 70,338",
        "lineTo 70,342",
        "text 54,356 \"  1.0\"",
        "moveTo 140,338",
        "lineTo 140,342",
        "text 124,356 \"  3.0\"",
        "moveTo 210,338",
        "lineTo 210,342",
        "text 194,356 \"  5.0\"",
        "moveTo 280,338",
        "lineTo 280,342",
        "text 264,356 \"  7.0\"",
        "moveTo 350,338",
        "lineTo 350,342",
        "text 334,356 \"  9.0\"",
        "alignLeftTop",
        "text 230,72 \"M = 1.420E+00\"", // 40 + 2 line heights
        "text 230,88 \"K =  2.000E-03\"",
        "alignLeftTop",
        "moveTo 70,310",
    };
    // Each segment starts with its own moveTo to the previous point, so 70,310 appears twice: once
    // as the start of the curve and once for the first segment. Size 2 gives moveTo 70,310 and
    // lineTo 105,280; size 9 ends at 350,70.
    for (int size = 2; size <= 9; ++size) {
        expected.push_back("moveTo " + std::to_string(70 + 35 * (size - 2)) + "," +
                           std::to_string(340 - 30 * (size - 1)));
        expected.push_back("lineTo " + std::to_string(70 + 35 * (size - 1)) + "," +
                           std::to_string(340 - 30 * size));
    }
    EXPECT_EQ(joined(drawing.calls()), joined(expected));
    // 280 pixels over a size range of 8 give 35 a unit, and 300 pixels over the axis from 0 to 5
    // give 60. The y scale is negative because pixel rows count downward; the offset 340 is the
    // row of the value 0.
    EXPECT_FLOAT_EQ(scale.plotXScale, 35.0f);
    EXPECT_FLOAT_EQ(scale.plotYScale, -60.0f);
    EXPECT_FLOAT_EQ(scale.plotYOffset, 340.0f);
}

// The linear axis stays at 0 to 5 whatever the values are, so a value outside it leaves the frame
// instead of rescaling the graph: 6 lies at 340 - 60 * 6 = -20, and -1 at 340 + 60 = 400.
TEST(EfficiencyGraph, ValuesBeyondTheAxisAreDrawnWhereTheyFallAndHugeOnesAreClamped)
{
    struct Row
    {
        const char* name;
        float ext;
        int y;
    };
    const Row rows[] = {
        {"above 5 lies above the frame", 6.0f, -20},
        {"negative lies below the frame", -1.0f, 400},
        {"far above is held within the pixel limit", 1e30f, -PixelLimit},
        {"far below is held within the pixel limit", -1e30f, PixelLimit},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const RunParameters run = rangeRun(ModeSizeRange, {1.0f, 9.0f}, {1.0f, row.ext});
        Drawing drawing;
        Canvas& dc = drawing.dc;
        GraphScale scale;
        drawEfficiencyGraph(dc, scale, run, acceptedEntries(), QuantityExt, LineHeight, 1);
        const std::vector<std::string> calls = drawing.calls();
        ASSERT_FALSE(calls.empty());
        // With two sizes the curve is a single segment and the last thing drawn, so the last call
        // ends at the second point, on the right edge of the frame.
        EXPECT_EQ(calls.back(), "lineTo 350," + std::to_string(row.y));
    }
}

// The quantity picks the name in the title, the cross-section option its letter Q or C and the
// place of the legend, and the mode the x title and the wavelength line. A cross-section legend
// starts at 72 + 13 * 16 = 280.
TEST(EfficiencyGraph, TitlesAndLegendFollowTheQuantityTheModeAndTheAxis)
{
    struct Row
    {
        const char* name;
        std::int16_t mode;
        bool crossSections;
        int quantity;
        std::vector<std::string> texts; // the texts outside the axes, in drawing order
    };
    // clang-format off
    const Row rows[] = {
        {"size range, scattering efficiency", ModeSizeRange, false, QuantitySca,
         {"text 54,16 \"Q(sca)\"", "text 130,372 \"Size parameter (X)\"",
          "text 230,72 \"M = 1.420E+00\"", "text 230,88 \"K =  2.000E-03\""}},
        {"radius range, absorption efficiency: the wavelength line", ModeRadiusRange, false, QuantityAbs,
         {"text 54,16 \"Q(abs)\"", "text 130,372 \"Radius (your units)\"",
          "text 230,72 \"M = 1.420E+00\"", "text 230,88 \"K =  2.000E-03\"",
          "text 230,104 \"Wav = 5.500E-01\""}},
        {"radius range, cross-sections: legend 13 lines lower", ModeRadiusRange, true, QuantityBak,
         {"text 54,16 \"C(bak)\"", "text 130,372 \"Radius (your units)\"",
          "text 230,280 \"M = 1.420E+00\"", "text 230,296 \"K =  2.000E-03\"",
          "text 230,312 \"Wav = 5.500E-01\""}},
        {"size range with cross-sections set: the axis follows the option alone", ModeSizeRange, true, QuantityExt,
         {"text 54,16 \"C(ext)\"", "text 130,372 \"Size parameter (X)\"",
          "text 230,280 \"M = 1.420E+00\"", "text 230,296 \"K =  2.000E-03\""}},
        {"no mode: no x-axis title", ModeNone, false, QuantityExt,
         {"text 54,16 \"Q(ext)\"",
          "text 230,72 \"M = 1.420E+00\"", "text 230,88 \"K =  2.000E-03\""}},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The fields other than ext are 1 in each record, so the cross-section row for another
        // quantity still has positive values to fit its decade axis to.
        const RunParameters run =
            rangeRun(row.mode, {1.0f, 2.0f, 3.0f}, {0.5f, 2.0f, 3.0f}, row.crossSections);
        Drawing drawing;
        Canvas& dc = drawing.dc;
        GraphScale scale;
        drawEfficiencyGraph(dc, scale, run, acceptedEntries(), row.quantity, LineHeight, 1);
        std::vector<std::string> texts;
        // Labels of the y axis start at x 8 and labels of the x axis lie at y 356; without them
        // the titles and the legend are left.
        for (const std::string& call : callsOf(drawing.calls(), "text "))
            if (!call.starts_with("text 8,") && call.find(",356 \"") == std::string::npos)
                texts.push_back(call);
        EXPECT_EQ(joined(texts), joined(row.texts));
    }
}

// Sizes 1 to 3 put the second point at x 70 + 140 = 210. The other fields are 1 throughout, which
// would put the bottom of the axis at 1, so the label 1.0E-02 also shows that ext was the field
// fitted.
TEST(EfficiencyGraph, CrossSectionsUseADecadeAxisFittedToTheSelectedField)
{
    // Cext from 0.05 to 3.2: three decades from 0.01 to 10, ticks every 100 pixels.
    RunParameters run = rangeRun(ModeRadiusRange, {1.0f, 2.0f, 3.0f}, {0.05f, 1.0f, 3.2f}, true);
    Drawing drawing;
    Canvas& dc = drawing.dc;
    GraphScale scale;
    drawEfficiencyGraph(dc, scale, run, acceptedEntries(), QuantityExt, LineHeight, 1);
    const std::vector<std::string> calls = drawing.calls();
    EXPECT_TRUE(contains(calls, "text 8,332 \" 1.0E-02\""));
    EXPECT_TRUE(contains(calls, "text 8,32 \" 1.0E+01\""));
    // The point of 1.0 lies on the tick of 1: two decades above the bottom.
    EXPECT_TRUE(contains(calls, "lineTo 210,140"));
}

// The line is the caption and exactly nine characters: the first one of the text is skipped, the
// rest is cut or filled with blanks. The text " 2.000E-0003" thus gives "2.000E-00", and " 2.0"
// gives "2.0" with six blanks.
TEST(EfficiencyGraph, LegendShowsTheNineCharactersAfterTheSignPosition)
{
    struct Row
    {
        const char* name;
        std::string kText;
        std::string line;
    };
    const Row rows[] = {
        {"short exponent form", " 2.000E-03", "K =  2.000E-03"},
        {"long exponent form of a refused entry", " 2.000E-0003", "K =  2.000E-00"},
        {"negative value: its sign is dropped too", "-1.500E+01", "K =  1.500E+01"},
        {"a text shorter than ten characters is padded", " 2.0", "K =  2.0      "},
        {"an empty text", "", "K =           "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(legendText("K =  ", row.kText), row.line);
    }
}

// The axis runs over whole decades, from the power of ten at or below the minimum to the one at or
// above the maximum, compared as the singles are held. The tick distance is 300 / decades cut to a
// whole pixel: seven decades give 42, so the top tick lies at 340 - 7 * 42 = 46, not 40.
TEST(DecadeAxis, FitsTicksAndLabelsToTheValues)
{
    struct Row
    {
        const char* name;
        std::vector<float> values;
        // Powers of ten: -2 stands for an axis that starts at 0.01.
        float bottomExponent;
        float topExponent;
        std::vector<std::string> ticksAndLabels; // tick start and label per decade
    };
    // clang-format off
    const Row rows[] = {
        {"0.05 to 3.2: three decades", {0.05f, 3.2f, 1.0f}, -2, 1,
         {"moveTo 66,340", "text 8,332 \" 1.0E-02\"", "moveTo 66,240", "text 8,232 \" 1.0E-01\"",
          "moveTo 66,140", "text 8,132 \" 1.0E+00\"", "moveTo 66,40", "text 8,32 \" 1.0E+01\""}},
        {"all values 2.0: one decade", {2.0f, 2.0f, 2.0f}, 0, 1,
         {"moveTo 66,340", "text 8,332 \" 1.0E+00\"", "moveTo 66,40", "text 8,32 \" 1.0E+01\""}},
        {"a maximum of exactly 100 is the axis top", {3.0f, 100.0f}, 0, 2,
         {"moveTo 66,340", "text 8,332 \" 1.0E+00\"", "moveTo 66,190", "text 8,182 \" 1.0E+01\"",
          "moveTo 66,40", "text 8,32 \" 1.0E+02\""}},
        {"a minimum of exactly 1.0 is the axis bottom", {1.0f, 5.0f}, 0, 1,
         {"moveTo 66,340", "text 8,332 \" 1.0E+00\"", "moveTo 66,40", "text 8,32 \" 1.0E+01\""}},
        // The single nearest 0.01 lies just below it, so its decade starts at 0.001.
        {"a minimum of 0.01 as held", {0.01f, 5.0f}, -3, 1,
         {"moveTo 66,340", "text 8,332 \" 1.0E-03\"", "moveTo 66,265", "text 8,257 \" 1.0E-02\"",
          "moveTo 66,190", "text 8,182 \" 1.0E-01\"", "moveTo 66,115", "text 8,107 \" 1.0E+00\"",
          "moveTo 66,40", "text 8,32 \" 1.0E+01\""}},
        {"a minimum just above 0.01", {std::nextafter(0.01f, 1.0f), 5.0f}, -2, 1,
         {"moveTo 66,340", "text 8,332 \" 1.0E-02\"", "moveTo 66,240", "text 8,232 \" 1.0E-01\"",
          "moveTo 66,140", "text 8,132 \" 1.0E+00\"", "moveTo 66,40", "text 8,32 \" 1.0E+01\""}},
        {"0.02 to 30: four decades", {30.0f, 0.02f}, -2, 2,
         {"moveTo 66,340", "text 8,332 \" 1.0E-02\"", "moveTo 66,265", "text 8,257 \" 1.0E-01\"",
          "moveTo 66,190", "text 8,182 \" 1.0E+00\"", "moveTo 66,115", "text 8,107 \" 1.0E+01\"",
          "moveTo 66,40", "text 8,32 \" 1.0E+02\""}},
        {"seven decades: the top tick stays below the frame", {0.5f, 2e5f}, -1, 6,
         {"moveTo 66,340", "text 8,332 \" 1.0E-01\"", "moveTo 66,298", "text 8,290 \" 1.0E+00\"",
          "moveTo 66,256", "text 8,248 \" 1.0E+01\"", "moveTo 66,214", "text 8,206 \" 1.0E+02\"",
          "moveTo 66,172", "text 8,164 \" 1.0E+03\"", "moveTo 66,130", "text 8,122 \" 1.0E+04\"",
          "moveTo 66,88", "text 8,80 \" 1.0E+05\"", "moveTo 66,46", "text 8,38 \" 1.0E+06\""}},
        // The search for the minimum starts from 1e37.
        {"values all above 1e37 keep the axis bottom at 1e36", {2e37f, 5e37f}, 36, 38,
         {"moveTo 66,340", "text 8,332 \" 1.0E+36\"", "moveTo 66,190", "text 8,182 \" 1.0E+37\"",
          "moveTo 66,40", "text 8,32 \" 1.0E+38\""}},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        GraphScale scale;
        // The exponents and the drawing below mean something only for an accepted axis, so a
        // refusal ends the test here.
        ASSERT_EQ(setDecadeAxis(scale, row.values), GraphProblem::None);
        EXPECT_EQ(scale.bottomExponent, row.bottomExponent);
        EXPECT_EQ(scale.topExponent, row.topExponent);
        EXPECT_EQ(scale.yDivisions, row.topExponent - row.bottomExponent);
        Drawing drawing;
        Canvas& dc = drawing.dc;
        drawDecadeAxis(dc, scale);
        std::vector<std::string> ticksAndLabels;
        const std::vector<std::string> calls = drawing.calls();
        // The lineTo of each tick is left out of this list; it is covered by the count of calls
        // below.
        for (const std::string& call : calls)
            if (call.starts_with("move") || call.starts_with("text"))
                ticksAndLabels.push_back(call);
        EXPECT_EQ(joined(ticksAndLabels), joined(row.ticksAndLabels));
        // A tick takes three calls, moveTo, lineTo and text, of which the list holds two. One
        // decade has two ticks, so 4 entries and 3 * 4 / 2 = 6 calls; more would mean that
        // something besides the ticks was drawn.
        EXPECT_EQ(calls.size(), 3 * row.ticksAndLabels.size() / 2);
    }
}

TEST(DecadeAxis, ValuesAtTheAxisEndsFallOnTheFrameWithinAPixel)
{
    // The transform keeps single-precision scale and offset, so an end value lands a hair
    // inside the frame and truncates to the pixel next to it.
    struct Row
    {
        const char* name;
        std::vector<float> values;
        // The value to place, which need not be one of those the axis was fitted to.
        float value;
        int y;
    };
    const Row rows[] = {
        {"top of seven decades", {0.5f, 1e6f}, 1e6f, 39},
        {"a maximum of exactly 100", {3.0f, 100.0f}, 100.0f, 39},
        {"bottom of one decade", {1.0f, 2.0f}, 1.0f, 340},
        {"the middle of four decades", {0.02f, 30.0f}, 1.0f, 190},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        GraphScale scale;
        ASSERT_EQ(setDecadeAxis(scale, row.values), GraphProblem::None);
        // In the last row the axis goes from 0.01 to 100 at 75 pixels a decade, so 1.0 lies at 340
        // - 2 * 75 = 190. A value at the top belongs at 40 and comes out as 39 because of the
        // truncation.
        EXPECT_EQ(decadeY(scale, row.value), row.y);
    }
}

// One bad value refuses the whole set, since a logarithm needs every value positive and finite.
// Zero of either sign, negative values and an empty set are NotPositive; NaN and infinity are
// OutOfRange. So is 3e38, itself a finite single, because the decade above it ends at 1e39, past
// the largest single of about 3.4e38.
TEST(DecadeAxis, RefusesValuesThatCannotBePlaced)
{
    constexpr float Inf = std::numeric_limits<float>::infinity();
    constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
    struct Row
    {
        const char* name;
        std::vector<float> values;
        GraphProblem problem;
    };
    const Row rows[] = {
        {"no values", {}, GraphProblem::NotPositive},
        {"a zero (absorption of a non-absorbing sphere)",
         {1.0f, 0.0f, 2.0f},
         GraphProblem::NotPositive},
        {"all zeros (no phase function yet)", {0.0f, 0.0f}, GraphProblem::NotPositive},
        {"a negative value", {1.0f, -1.0f}, GraphProblem::NotPositive},
        {"negative zero", {-0.0f, 1.0f}, GraphProblem::NotPositive},
        {"not a number", {1.0f, NaN}, GraphProblem::OutOfRange},
        {"infinite", {1.0f, Inf}, GraphProblem::OutOfRange},
        {"a top decade beyond single precision", {1.0f, 3e38f}, GraphProblem::OutOfRange},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        GraphScale scale;
        EXPECT_EQ(setDecadeAxis(scale, row.values), row.problem);
    }
    GraphScale scale;
    // The literal rounds to the smallest positive single, about 1.4e-45. With 1.0 as the maximum
    // the axis spans some 45 decades and must still be accepted.
    EXPECT_EQ(setDecadeAxis(scale, std::vector<float>{1.5e-45f, 1.0f}), GraphProblem::None)
        << "the smallest single still has a decade";
}

// The values from 30 down to 0.02 give an axis from 0.01 to 100, four decades of 75 pixels. The
// head, the angle axis with the legend, and the curve are checked apart; of the decade axis
// between them only the end labels are, as its ticks have their own test.
TEST(PhaseGraph, DrawsFixedAngleLabelsLegendAndCurve)
{
    RunParameters run = phaseRun(ModeSizeRange, 30.0f, 0.02f);
    run.sizeParam = 10.0f;
    Drawing drawing;
    Canvas& dc = drawing.dc;
    GraphScale scale;
    drawPhaseGraph(dc, scale, run, acceptedEntries(), LineHeight, 1);

    // Everything before the curve, in order (the decade axis of 0.02 .. 30 in between).
    const std::vector<std::string> calls = drawing.calls();
    const std::vector<std::string> head(calls.begin(), calls.begin() + 5);
    EXPECT_EQ(joined(head), joined({"pen 1", "text 10,16 \"Phase Function\"",
                                    "text 130,372 \"Scattering Angle (deg)\"",
                                    "text 8,35 \"  1.0\"", "moveTo 70,340"}));
    // 180 degrees over 280 pixels put the ticks of every 45 degrees 70 pixels apart. The label of
    // 0 degrees comes without a tick.
    const std::vector<std::string> angleLabels = {
        "text 65,348 \" 0\"",
        "moveTo 140,338",
        "lineTo 140,342",
        "text 130,348 \"45\"",
        "moveTo 210,338",
        "lineTo 210,342",
        "text 200,348 \"90\"",
        "moveTo 280,338",
        "lineTo 280,342",
        "text 270,348 \"135\"",
        "moveTo 350,338",
        "lineTo 350,342",
        "text 340,348 \"180\"",
        "alignLeftTop",
        "text 230,56 \"X = 1.000E+01\"",
        "text 230,72 \"M = 1.420E+00\"",
        "text 230,88 \"K =  2.000E-03\"",
        "alignLeftTop",
    };
    // How many calls come before the angle labels depends on the number of decades, so the start
    // is searched for instead of counted. From there the calls must follow one another without a
    // gap.
    const auto labelsStart = std::find(calls.begin(), calls.end(), angleLabels.front());
    ASSERT_NE(labelsStart, calls.end());
    const std::vector<std::string> tail(labelsStart,
                                        labelsStart + static_cast<long>(angleLabels.size()));
    EXPECT_EQ(joined(tail), joined(angleLabels));
    // The curve starts at 0 degrees with 30 on the axis from 0.01 to 100:
    // 340 - 75 * (log10 30 + 2) = 79.2.
    ASSERT_NE(labelsStart + static_cast<long>(angleLabels.size()), calls.end());
    EXPECT_EQ(*(labelsStart + static_cast<long>(angleLabels.size())), "moveTo 70,79");

    // 37 points: every 5 degrees; the 19th point, 90 degrees, lies under the "90" tick.
    const std::vector<std::string> lines = callsOf(calls, "lineTo ");
    // The curve is drawn last, so its 36 segments are the last 36 lineTo calls. Entry k ends at
    // point k + 2: entry 17 at the 19th point, 90 degrees and x 210, and entry 35 at the 37th, 180
    // degrees and x 350.
    const std::vector<std::string> curve(lines.end() - 36, lines.end());
    EXPECT_TRUE(curve[17].starts_with("lineTo 210,")) << curve[17];
    EXPECT_TRUE(curve[35].starts_with("lineTo 350,")) << curve[35];
    EXPECT_TRUE(contains(calls, "text 8,332 \" 1.0E-02\""));
    EXPECT_TRUE(contains(calls, "text 8,32 \" 1.0E+02\""));
}

// The size line has a fixed place one line above M. Without a mode it is missing and the other
// lines do not move up.
TEST(PhaseGraph, SizeLegendFollowsTheMode)
{
    struct Row
    {
        const char* name;
        std::int16_t mode;
        std::vector<std::string> legend;
    };
    const Row rows[] = {
        {"single size parameter",
         ModeSingleSize,
         {"text 230,56 \"X = 1.000E+01\"", "text 230,72 \"M = 1.420E+00\"",
          "text 230,88 \"K =  2.000E-03\""}},
        {"single radius or radius range: R and Wav lines",
         ModeRadiusRange,
         {"text 230,56 \"R = 1.500E+01\"", "text 230,72 \"M = 1.420E+00\"",
          "text 230,88 \"K =  2.000E-03\"", "text 230,104 \"Wav = 5.500E-01\""}},
        {"no mode: no size line",
         ModeNone,
         {"text 230,72 \"M = 1.420E+00\"", "text 230,88 \"K =  2.000E-03\""}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RunParameters run = phaseRun(row.mode, 2.0f, 0.1f);
        // Both sizes are set in every row, so it is the mode that decides whether X or R is shown.
        run.sizeParam = 10.0f;
        run.radius = 15.0f;
        Drawing drawing;
        Canvas& dc = drawing.dc;
        GraphScale scale;
        drawPhaseGraph(dc, scale, run, acceptedEntries(), LineHeight, 1);
        // Among the texts of this graph the legend lines are the ones at x 230, so the prefix
        // alone selects them.
        EXPECT_EQ(joined(callsOf(drawing.calls(), "text 230,")), joined(row.legend));
    }
}

// The refusal has to come before the first title or tick is drawn; otherwise half a graph would
// stand beside the note.
TEST(GraphDrawing, UndrawableDataPaintOnlyTheFrameAndANote)
{
    RunParameters noPhase; // before any run: the phase function is all zeros
    RunParameters oneSize = rangeRun(ModeSizeRange, {1.0f}, {1.0f});
    // Two equal sizes give a range of zero, and the x scale divides the frame's width by that
    // range.
    RunParameters noRange = rangeRun(ModeSizeRange, {2.0f, 2.0f}, {1.0f, 1.0f});
    RunParameters zeroAbs = rangeRun(ModeRadiusRange, {1.0f, 2.0f}, {1.0f, 1.0f}, true);
    zeroAbs.sizeResults[2].abs = 0.0f;

    // Ten calls: the pen, a moveTo and a lineTo for each of the four edges, and the note. Titles,
    // ticks and legend are absent.
    const std::string expected =
        joined({"pen 1", "moveTo 70,340", "lineTo 350,340", "moveTo 70,40", "lineTo 350,40",
                "moveTo 70,340", "lineTo 70,40", "moveTo 350,340", "lineTo 350,40",
                "text 110,182 \"" + std::string(NothingToShowNote) + "\""});
    struct Row
    {
        const char* name;
        // A reference, so the runs must be declared before the table and outlive it.
        const RunParameters& run;
        bool phase;
        // Read for the efficiency graph only; the phase row just fills it with 0.
        int quantity;
    };
    const Row rows[] = {
        {"phase function of zeros", noPhase, true, 0},
        {"one size", oneSize, false, QuantityExt},
        {"sizes of no range", noRange, false, QuantityExt},
        {"zero absorption cross-section", zeroAbs, false, QuantityAbs},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Drawing drawing;
        Canvas& dc = drawing.dc;
        GraphScale scale;
        if (row.phase)
            drawPhaseGraph(dc, scale, row.run, acceptedEntries(), LineHeight, 1);
        else
            drawEfficiencyGraph(dc, scale, row.run, acceptedEntries(), row.quantity, LineHeight, 1);
        EXPECT_EQ(joined(drawing.calls()), expected);
    }
}

// Asks for the problem without drawing. Each case changes one thing in a run that is otherwise
// drawable, so the answer can come from that change alone.
TEST(GraphDrawing, ProblemsOfTheData)
{
    RunParameters phase37 = phaseRun(ModeSizeRange, 2.0f, 0.1f);
    RunParameters noAngles = phase37;
    noAngles.angleCount = 0;
    RunParameters oneAngle = phase37;
    oneAngle.angleCount = 1;
    RunParameters tooManyAngles = phase37;
    // A count that is too large gets the same answer as one that is too small: TooFewPoints covers
    // both ends of the range, here and for the 102 sizes below.
    tooManyAngles.angleCount = 182;
    RunParameters regrid = phase37; // the angle count changed: a new grid of zeros
    for (int i = 1; i <= 37; ++i)
        regrid.phaseFunction[i] = 0.0f;

    RunParameters sizes = rangeRun(ModeSizeRange, {1.0f, 2.0f}, {1.0f, 1.0f});
    RunParameters tooManySizes = sizes;
    tooManySizes.sizeCount = 102;
    // The two sizes differ by 2^-23, about 1.2e-7, so the x scale is about 280 / 1.2e-7 = 2.3e9
    // pixels a unit: large, but finite.
    RunParameters tinyRange =
        rangeRun(ModeSizeRange, {1.0f, std::nextafter(1.0f, 2.0f)}, {1.0f, 1.0f});
    RunParameters infiniteSize =
        rangeRun(ModeSizeRange, {1.0f, std::numeric_limits<float>::infinity()}, {1.0f, 1.0f});
    // This run uses the linear axis, which takes no logarithm, yet a value that is not a number is
    // refused there too.
    RunParameters nanEfficiency = rangeRun(ModeSizeRange, {1.0f, 2.0f}, {1.0f, std::nanf("")});

    EXPECT_EQ(phaseGraphProblem(phase37), GraphProblem::None);
    EXPECT_EQ(phaseGraphProblem(noAngles), GraphProblem::TooFewPoints);
    EXPECT_EQ(phaseGraphProblem(oneAngle), GraphProblem::TooFewPoints);
    EXPECT_EQ(phaseGraphProblem(tooManyAngles), GraphProblem::TooFewPoints);
    EXPECT_EQ(phaseGraphProblem(regrid), GraphProblem::NotPositive);

    EXPECT_EQ(efficiencyGraphProblem(sizes, QuantityExt), GraphProblem::None);
    EXPECT_EQ(efficiencyGraphProblem(tooManySizes, QuantityExt), GraphProblem::TooFewPoints);
    EXPECT_EQ(efficiencyGraphProblem(tinyRange, QuantityExt), GraphProblem::None)
        << "the smallest range of two singles still has a finite scale";
    EXPECT_EQ(efficiencyGraphProblem(infiniteSize, QuantityExt), GraphProblem::OutOfRange);
    EXPECT_EQ(efficiencyGraphProblem(nanEfficiency, QuantityExt), GraphProblem::OutOfRange);
}

// The limit has to be applied before the conversion to int, because converting NaN or a value
// outside the range of int is undefined. NaN ends at the upper limit.
TEST(GraphDrawing, PixelPositionsTruncateTowardZeroAndStayWithinTheLimit)
{
    struct Row
    {
        const char* name;
        long double position;
        int pixel;
        int x; // plotX of the same offset
    };
    const Row rows[] = {
        {"just below one", 0.999L, 0, 70},
        {"just above minus one: toward zero, not down", -0.999L, 0, 70},
        {"minus one and a half", -1.5L, -1, 69},
        {"far below", -1e30L, -PixelLimit, -PixelLimit + 70},
        {"far above", 1e30L, PixelLimit, PixelLimit},
        {"just inside the limit", PixelLimit - 0.5L, PixelLimit - 1, PixelLimit},
        {"not a number", std::numeric_limits<long double>::quiet_NaN(), PixelLimit, PixelLimit},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(toPixel(row.position), row.pixel);
        // plotX truncates first and adds 70 afterwards: -1.5 becomes -1 and then 69, while
        // truncating 68.5 would give 68. The sum is held to the upper limit again, so PixelLimit -
        // 1 + 70 comes out as PixelLimit.
        EXPECT_EQ(plotX(row.position), row.x);
    }
}

// Every pair of extreme singles as first and last size, and as values, through both graphs:
// either the graph is refused and only the frame and the note are drawn, or every point lies
// within the pixel limit and the curve has one line per further point.
TEST(GraphDrawing, ExtremeValuesNeverLeaveThePixelRangeOrDrawAPartialGraph)
{
    constexpr float Max = std::numeric_limits<float>::max();
    constexpr float Inf = std::numeric_limits<float>::infinity();
    const std::vector<float> extremes = {0.0f,
                                         -0.0f,
                                         std::numeric_limits<float>::denorm_min(),
                                         1e-30f,
                                         0.5f,
                                         1.0f,
                                         6.0f,
                                         1e30f,
                                         Max,
                                         -1.0f,
                                         -Max,
                                         Inf,
                                         -Inf,
                                         std::numeric_limits<float>::quiet_NaN()};
    // A position exactly at the limit passes, since that is where clamped points lie.
    const auto withinLimit = [](const std::vector<DrawCall>& calls) {
        for (const DrawCall& call : calls)
            if (std::abs(call.x) > PixelLimit || std::abs(call.y) > PixelLimit)
                return false;
        return true;
    };
    const auto lineCount = [](const std::vector<DrawCall>& calls) {
        return std::count_if(calls.begin(), calls.end(),
                             [](const DrawCall& c) { return c.kind == DrawCall::Kind::LineTo; });
    };
    constexpr long FrameLines = 4;
    for (const bool crossSections : {false, true})
        for (const float first : extremes)
            for (const float last : extremes)
                for (const float value : extremes) {
                    SCOPED_TRACE(testing::Message()
                                 << "sizes " << first << " .. " << last << ", value " << value
                                 << ", cross-sections " << crossSections);
                    // The extreme value belongs to the middle size, between two ordinary ones, so
                    // that both segments of the curve touch it. The first and last size set the x
                    // scale.
                    const RunParameters run = rangeRun(ModeRadiusRange, {first, 1.0f, last},
                                                       {1.0f, value, 2.0f}, crossSections);
                    Drawing drawing;
                    GraphScale scale;
                    drawEfficiencyGraph(drawing.dc, scale, run, acceptedEntries(), QuantityExt,
                                        LineHeight, 1);
                    const std::vector<DrawCall>& calls = drawing.dc.calls();
                    // An assertion, so that the first point out of range ends the test instead of
                    // repeating the failure over thousands of combinations.
                    ASSERT_TRUE(withinLimit(calls));
                    // The problem is asked for separately from the drawing, so this also checks
                    // that the two agree on which runs can be drawn.
                    if (efficiencyGraphProblem(run, QuantityExt) == GraphProblem::None)
                        EXPECT_EQ(lineCount(calls), FrameLines + scale.yDivisions + 1 + 5 + 2);
                    else
                        EXPECT_EQ(calls.size(), 10U) << "pen, frame and note";
                }
    for (const float value : extremes)
        for (const float other : extremes) {
            SCOPED_TRACE(testing::Message() << "phase values " << value << ", " << other);
            RunParameters run = phaseRun(ModeSizeRange, 2.0f, 0.1f);
            // Only the values at 0 and 180 degrees are replaced; the 35 between them stay positive
            // and finite, so a refusal comes from one of the two.
            run.phaseFunction[1] = value;
            run.phaseFunction[37] = other;
            Drawing drawing;
            GraphScale scale;
            drawPhaseGraph(drawing.dc, scale, run, acceptedEntries(), LineHeight, 1);
            const std::vector<DrawCall>& calls = drawing.dc.calls();
            ASSERT_TRUE(withinLimit(calls));
            if (phaseGraphProblem(run) == GraphProblem::None)
                EXPECT_EQ(lineCount(calls), FrameLines + scale.yDivisions + 1 + 4 + 36);
            else
                EXPECT_EQ(calls.size(), 10U) << "pen, frame and note";
        }
}

} // namespace
} // namespace orvane
