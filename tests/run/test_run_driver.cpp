#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "run/run_driver.h"
#include "tests/run/run_recorder.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using test::FailingEngine;
using test::RunRecorder;

constexpr long double Pi = 3.141592653589793238462643383279502884L;

// An engine with easily predicted outputs: qExt = 2 + x, qSca = 1 + x, qBak = 0.25, qAbs = 1
// (distinct, so a swap of backscatter and absorption shows), and unnormalised intensities that
// normalise to j at angle j.
struct FakeEngine : ScatteringEngine
{
    std::vector<float> sizes;
    std::vector<std::int16_t> angleCounts;

    void mieg8p(const float& m, const float& k, const float& x, float& qExt, float& qSca,
                float& qBak, float& qAbs, AngleArray& phaseFunction, const AngleArray&,
                const std::int16_t& angleCount, std::int16_t& engineError) override
    {
        EXPECT_FLOAT_EQ(m, 1.42f);
        EXPECT_FLOAT_EQ(k, 0.002f);
        sizes.push_back(x);
        angleCounts.push_back(angleCount);
        qExt = 2.0f + x;
        qSca = 1.0f + x;
        qBak = 0.25f;
        qAbs = 1.0f;
        for (int j = 1; j <= angleCount; ++j)
            phaseFunction[j] = static_cast<float>(j * Pi * qSca * x * x);
        engineError = 0;
    }
};

struct RunDriverTest : ::testing::Test
{
    RunParameters run;
    RunCounters counters;
    FakeEngine engine;
    RunRecorder out;

    void SetUp() override
    {
        run.refIndexReal = 1.42f;
        run.refIndexImag = 0.002f;
        run.angleCount = 0;
        counters.pageLength = 40;
    }
    void sizeRange(int count, float first = 1.0f, float step = 1.0f)
    {
        run.runMode = ModeSizeRange;
        run.xMin = first;
        run.xStep = step;
        run.sizeCount = static_cast<std::int16_t>(count);
    }
    void radiusRange(int count, float first = 1.0f, float step = 0.5f)
    {
        run.runMode = ModeRadiusRange;
        run.rMin = first;
        run.rStep = step;
        run.wavelength = 0.55f;
        run.sizeCount = static_cast<std::int16_t>(count);
    }
    void angles(int n)
    {
        run.angleCount = static_cast<std::int16_t>(n);
        for (int j = 1; j <= n; ++j)
            run.angleDegrees[j] = static_cast<float>((j - 1) * 180.0L / (n - 1));
    }
    void runOnce(Build build = Build::Current8a, ScatteringEngine* engineUsed = nullptr)
    {
        RunDriver driver(build, run, counters, engineUsed != nullptr ? *engineUsed : engine, out);
        driver.runCommand();
    }
    long countFile(const std::string& line) const
    {
        return std::count(out.fileLines.begin(), out.fileLines.end(), line);
    }
    long countDisplay(const std::string& line) const
    {
        const auto texts = out.displayTexts();
        return std::count(texts.begin(), texts.end(), line);
    }
};

TEST_F(RunDriverTest, RunWithoutModeOnlyShowsTheModeMessage)
{
    for (const Build build : {Build::Current8a, Build::Earlier7p}) {
        SCOPED_TRACE(build == Build::Current8a ? "current" : "earlier");
        RunRecorder recorder;
        RunParameters before = run;
        RunDriver driver(build, run, counters, engine, recorder);
        driver.runCommand();
        EXPECT_EQ(recorder.messages, std::vector<std::string>{
                                         "Mode ID Error: You Must select a MODE before running!"});
        EXPECT_TRUE(recorder.file.empty());
        EXPECT_TRUE(recorder.display.empty());
        EXPECT_TRUE(recorder.placements.empty());
        EXPECT_EQ(recorder.repaints + recorder.dataChangedCount, 0);
        EXPECT_TRUE(engine.sizes.empty());
        EXPECT_EQ(counters.runCount, 0);
        EXPECT_EQ(counters.lastLineNumber, 0);
        EXPECT_EQ(counters.outputLineCount, 0);
        EXPECT_EQ(run.sizeResults, before.sizeResults);
    }
}

TEST_F(RunDriverTest, FirstRunNumbersFromZeroAndLaterRunsAreSeparated)
{
    sizeRange(2);
    runOnce();
    ASSERT_EQ(out.display.size(), 5u); // titles, dashes, two data lines, end of run
    for (std::size_t l = 0; l < out.display.size(); ++l)
        EXPECT_EQ(out.display[l].number, static_cast<std::int64_t>(l));
    EXPECT_EQ(out.display[0].text, displayTitlesLine(run));
    EXPECT_EQ(out.display[4].text, displayEndOfRunLine());
    EXPECT_NE(out.fileLines.front(), sizeSeparatorLine(Build::Current8a));
    EXPECT_EQ(counters.lineCount, 5);
    EXPECT_EQ(out.dataChangedCount, 1);

    const auto firstFile = out.fileLines.size();
    runOnce();
    EXPECT_EQ(out.fileLines[firstFile], sizeSeparatorLine(Build::Current8a));
    EXPECT_EQ(out.display[5].text, displayBlankLine());
    EXPECT_EQ(out.display[5].number, 5);
    EXPECT_EQ(out.display.back().number, 10);
    EXPECT_EQ(counters.lineCount, 11);
    EXPECT_EQ(counters.runCount, 2);

    // After Reset the numbering and the separators start afresh.
    counters.reset();
    out = RunRecorder();
    runOnce();
    EXPECT_EQ(out.display.front().number, 0);
    EXPECT_EQ(out.display.front().text, displayTitlesLine(run));
    EXPECT_NE(out.fileLines.front(), sizeSeparatorLine(Build::Current8a));
}

TEST_F(RunDriverTest, HeaderRepeatsWhenThePageIsFull)
{
    struct Row
    {
        int pageLength;
        int sizes;
        bool secondRun;
        long headers; // titles lines in the display after the run(s)
        long blanks;  // blank lines
    };
    // clang-format off
    const Row rows[] = {
        {40, 5, false, 1, 0},
        {7,  5, false, 1, 0},  // 5 data lines fit pageLength - 2
        {6,  5, false, 2, 1},  // the fifth starts a new page
        {4,  5, false, 3, 2},  // a page of two: breaks before lines 3 and 5
        {2,  3, false, 4, 3},  // every data line under its own repeated header
        {1,  2, false, 3, 2},
        {0,  2, false, 3, 2},
        {2,  2, true,  6, 7},  // after the first run each repeat has two blank lines
    };
    // clang-format on
    for (const auto& row : rows) {
        SCOPED_TRACE("pageLength " + std::to_string(row.pageLength) + ", " +
                     std::to_string(row.sizes) + " sizes" + (row.secondRun ? ", two runs" : ""));
        counters = RunCounters();
        counters.pageLength = row.pageLength;
        out = RunRecorder();
        sizeRange(row.sizes);
        runOnce();
        if (row.secondRun)
            runOnce();
        EXPECT_EQ(countDisplay(displayTitlesLine(run)), row.headers);
        EXPECT_EQ(countDisplay(displayBlankLine()), row.blanks);
    }

    // The exact display of a window two lines high.
    counters = RunCounters();
    counters.pageLength = 2;
    out = RunRecorder();
    sizeRange(2);
    runOnce();
    const auto titles = displayTitlesLine(run);
    const auto dashes = displayDashesLine(ModeSizeRange);
    const auto blank = displayBlankLine();
    auto texts = out.displayTexts();
    ASSERT_EQ(texts.size(), 11u);
    EXPECT_EQ((std::vector<std::string>(texts.begin(), texts.begin() + 5)),
              (std::vector<std::string>{titles, dashes, blank, titles, dashes}));
    EXPECT_EQ((std::vector<std::string>(texts.begin() + 6, texts.begin() + 9)),
              (std::vector<std::string>{blank, titles, dashes}));
    EXPECT_EQ(texts.back(), displayEndOfRunLine());
}

TEST_F(RunDriverTest, SizeRangeWithAndWithoutPhaseFunction)
{
    sizeRange(5, 1.0f, 0.1f);
    runOnce();
    const auto header = fileHeaderLines(Build::Current8a, run);
    EXPECT_EQ(countFile(header[1]), 1);
    EXPECT_EQ(countFile(sizeSeparatorLine(Build::Current8a)), 0);
    EXPECT_EQ(out.fileLines.size(), 3u + 5u);
    EXPECT_EQ(out.repaints, 5 + 1);
    // x = (i - 1) * step + first, evaluated in extended precision and stored as a single.
    ASSERT_EQ(engine.sizes.size(), 5u);
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(engine.sizes[i - 1],
                  static_cast<float>(static_cast<long double>(i - 1) * 0.1f + 1.0f))
            << i;
    EXPECT_TRUE(run.sizesAvailable);

    out = RunRecorder();
    angles(37);
    runOnce();
    const auto separator = sizeSeparatorLine(Build::Current8a);
    EXPECT_EQ(out.fileLines.front(), separator); // second run
    EXPECT_EQ(countFile(header[1]), 5);
    EXPECT_EQ(countFile(separator), 1 + 5);
    // Per size: header (3), data line, phase table (4 + 10 rows), separator.
    EXPECT_EQ(out.fileLines.size(), 1u + 5u * (3 + 1 + 14 + 1));
    // Size 1: x = 1, then qExt, qSca, qAbs, qBak (backscatter last, though the engine
    // returns it before absorption).
    EXPECT_EQ(out.fileLines[4].substr(0, 10), " 1.000E+00");
    EXPECT_EQ(out.fileLines[4].substr(10, 40), " 3.000E+00 2.000E+00 1.000E+00 2.500E-01");

    // The store holds every size; the phase function of the last one is normalised.
    for (int i = 1; i <= 5; ++i) {
        const float x = engine.sizes[i - 1];
        EXPECT_EQ(run.sizeResults[i], (SizeResult{x, 2.0f + x, 1.0f + x, 1.0f, 0.25f})) << i;
    }
    for (int j = 1; j <= 37; ++j)
        EXPECT_NEAR(run.phaseFunction[j], j, 1e-5 * j) << j;
}

TEST_F(RunDriverTest, RadiusRangeWithCrossSections)
{
    radiusRange(3);
    run.crossSections = true;
    angles(3);
    runOnce();
    ASSERT_EQ(engine.sizes.size(), 3u);
    for (int i = 1; i <= 3; ++i) {
        const float r = static_cast<float>(static_cast<long double>(i - 1) * 0.5f + 1.0f);
        const float x = static_cast<float>(2 * Pi * r / 0.55f);
        EXPECT_EQ(engine.sizes[i - 1], x) << i;
        const auto area = [r](float q) { return static_cast<float>(Pi * r * r * q); };
        EXPECT_EQ(run.sizeResults[i],
                  (SizeResult{r, area(2.0f + x), area(1.0f + x), area(1.0f), area(0.25f)}))
            << i;
    }
    EXPECT_EQ(run.radius, 2.0f);
    // Normalised with the efficiency, before the conversion.
    for (int j = 1; j <= 3; ++j)
        EXPECT_NEAR(run.phaseFunction[j], j, 1e-5 * j);
    EXPECT_EQ(countFile(fileHeaderLines(Build::Current8a, run)[1]), 3);
    EXPECT_NE(fileHeaderLines(Build::Current8a, run)[1].find("C(ext)"), std::string::npos);
    // The tabulated values are the cross-sections.
    TableFields f;
    fillRunFields(f, run);
    fillSizeFields(f, run);
    EXPECT_EQ(out.fileLines[out.fileLines.size() - 7],
              fileDataLine(Build::Current8a, ModeRadiusRange, f));

    // Size parameters with crossSections still store efficiencies.
    sizeRange(2);
    runOnce();
    EXPECT_EQ(run.sizeResults[1], (SizeResult{1.0f, 3.0f, 2.0f, 1.0f, 0.25f}));
    // and the third radius stays from the previous run.
    EXPECT_EQ(run.sizeResults[3].size, 2.0f);
}

TEST_F(RunDriverTest, SizesAvailableOnlyAfterARangeOfSeveralSizes)
{
    sizeRange(3);
    runOnce();
    EXPECT_TRUE(run.sizesAvailable);
    const auto stored = run.sizeResults;

    // A single radius is a radius range of one size.
    radiusRange(1, 15.0f, 0.0f);
    runOnce();
    EXPECT_FALSE(run.sizesAvailable);
    EXPECT_EQ(run.sizeResults[1].size, 15.0f);

    sizeRange(3);
    runOnce();
    run.runMode = ModeSingleSize;
    run.sizeParam = 10.0f;
    const auto beforeSingle = run.sizeResults;
    runOnce();
    EXPECT_FALSE(run.sizesAvailable);
    EXPECT_EQ(run.sizeResults, beforeSingle);
    EXPECT_EQ(run.sizeResults, stored);
}

TEST_F(RunDriverTest, SingleSizeHasNoPageCheckNoRepaintPerSize)
{
    run.runMode = ModeSingleSize;
    run.sizeParam = 10.0f;
    counters.pageLength = 1;
    angles(37);
    run.longFormPfn = true;
    runOnce();
    EXPECT_EQ(out.display.size(), 4u); // titles, dashes, data line, end of run
    EXPECT_EQ(counters.pageLineCount, 1);
    EXPECT_EQ(out.repaints, 1);
    // Header without blank line, data line, long phase table (4 + 40 lines).
    EXPECT_EQ(out.fileLines.size(), 2u + 1u + 44u);
    EXPECT_EQ(out.fileLines[0], fileHeaderLines(Build::Current8a, run)[0]);
}

TEST_F(RunDriverTest, EngineFailureStopsTheRunWhereItStands)
{
    struct Row
    {
        const char* name;
        Build build;
        std::int16_t mode;
        int failAt;
        const char* message;
    };
    // clang-format off
    const Row rows[] = {
        {"mode 1", Build::Current8a, ModeSingleSize, 1,  "Sorry!: Unknown fatal error in mieg8p"},
        {"mode 3", Build::Current8a, ModeSizeRange, 3,   "Sorry!: Unknown fatal error in mieg8p"},
        {"mode 4", Build::Current8a, ModeRadiusRange, 3,
            "Sorry!: Unknown fatal error in mieg8p\\rSend parameter info to author"},
        {"mode 3", Build::Earlier7p, ModeSizeRange, 3,   "Sorry!: Unknown fatal error in mieg8p"},
        {"mode 4", Build::Earlier7p, ModeRadiusRange, 3,
            "Sorry!: Unknown fatal error in mieg8p\\rSend parameter info to author"},
    };
    // clang-format on
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.name) +
                     (row.build == Build::Current8a ? " current" : " earlier"));
        run = RunParameters();
        SetUp();
        counters = RunCounters();
        counters.pageLength = 40;
        out = RunRecorder();
        for (int i = 1; i <= 5; ++i)
            run.sizeResults[i] = SizeResult{-1, -1, -1, -1, -1};
        if (row.mode == ModeSingleSize) {
            run.runMode = ModeSingleSize;
            run.sizeParam = 10.0f;
        } else if (row.mode == ModeSizeRange) {
            sizeRange(5);
        } else {
            radiusRange(5);
        }
        angles(3);
        FailingEngine failing(engine, row.failAt);
        runOnce(row.build, &failing);

        EXPECT_EQ(out.messages, std::vector<std::string>{row.message});
        EXPECT_EQ(out.dataChangedCount, 0);
        EXPECT_EQ(failing.calls, row.failAt);
        const auto done = row.failAt - 1;
        const long dataLines =
            std::count_if(out.fileLines.begin(), out.fileLines.end(), [](const std::string& l) {
                return l.rfind(" 2.000E-03") != std::string::npos;
            });
        EXPECT_EQ(dataLines, done);
        if (row.build == Build::Current8a) {
            EXPECT_EQ(out.repaints, done); // the sizes done, no final repaint
            EXPECT_EQ(countDisplay(displayEndOfRunLine()), 0);
            EXPECT_EQ(out.display.size(), 2u + done); // header and the lines done
        } else {
            EXPECT_EQ(out.repaints, 0);
            EXPECT_EQ(out.placements.size(), static_cast<std::size_t>(done));
        }
        if (row.mode != ModeSingleSize) {
            EXPECT_EQ(out.fileLines.back(), sizeSeparatorLine(row.build));
            for (int i = 1; i <= 5; ++i)
                EXPECT_EQ(run.sizeResults[i].size == -1.0f, i > done) << i;
            EXPECT_TRUE(run.sizesAvailable);
        }
    }
}

TEST_F(RunDriverTest, NextRunAfterAFailureIsSeparated)
{
    sizeRange(4);
    FailingEngine failing(engine, 3);
    runOnce(Build::Current8a, &failing);
    const auto lines = out.fileLines.size();
    runOnce();
    EXPECT_EQ(out.fileLines[lines], sizeSeparatorLine(Build::Current8a));
    EXPECT_EQ(out.dataChangedCount, 1);
}

TEST_F(RunDriverTest, EarlierBuildPlacesLinesInTheEditControl)
{
    sizeRange(2);
    angles(5); // two short rows: the table counts 1 + 2 lines
    runOnce(Build::Earlier7p);
    EXPECT_TRUE(out.display.empty());
    EXPECT_EQ(counters.lastLineNumber, 0);
    ASSERT_EQ(out.placements.size(), 3u);
    // 1 at the start, +1 per data line, +3 per phase table.
    EXPECT_EQ(out.placements[0].lineNumber, 2);
    EXPECT_EQ(out.placements[1].lineNumber, 6);
    EXPECT_EQ(out.placements[2].lineNumber, 9);
    EXPECT_EQ(counters.outputLineCount, 9);
    EXPECT_EQ(out.placements[0].text.substr(0, 10), " 1.000E+00");
    EXPECT_EQ(out.placements[0].text.substr(out.placements[0].text.size() - 2), "\r\n");
    EXPECT_EQ(out.placements[2].text, editControlRunSeparator());
    EXPECT_EQ(out.repaints, 1); // only at the end of the run
    EXPECT_EQ(out.dataChangedCount, 1);
    // Its own file texts: unpadded, no blank lines of blanks.
    for (const auto& line : out.fileLines)
        EXPECT_TRUE(line.empty() || line.back() != ' ') << line;
    EXPECT_EQ(countFile(sizeSeparatorLine(Build::Earlier7p)), 2);

    // Long form counts four lines per row; the count carries on between runs.
    run.longFormPfn = true;
    out = RunRecorder();
    runOnce(Build::Earlier7p);
    EXPECT_EQ(out.fileLines[0], sizeSeparatorLine(Build::Earlier7p));
    EXPECT_EQ(out.fileLines[1], "");
    EXPECT_EQ(out.placements[0].lineNumber, 10);
    EXPECT_EQ(counters.outputLineCount, 9 + 2 * (1 + 1 + 8));
}

TEST_F(RunDriverTest, LineNumbersNeverWrap)
{
    // A long session: far past the 16-bit range.
    counters.lastLineNumber = 32766;
    counters.lineCount = 32767;
    sizeRange(3);
    runOnce();
    std::vector<std::int64_t> numbers;
    for (const auto& line : out.display)
        numbers.push_back(line.number);
    EXPECT_EQ(numbers, (std::vector<std::int64_t>{32767, 32768, 32769, 32770, 32771, 32772}));
    EXPECT_EQ(counters.lineCount, 32773);

    counters.outputLineCount = 70000;
    out = RunRecorder();
    runOnce(Build::Earlier7p);
    EXPECT_EQ(out.placements.front().lineNumber, 70001);
}

// Three runs in a row, written out line by line from the layout rules: a size range with a
// short phase table, a single radius as cross-sections with a long phase table, a single size
// without phase function. Every expected byte below is typed by hand.
TEST_F(RunDriverTest, SessionOfThreeRunsByteForByte)
{
    const auto pad = [](std::string text, std::size_t width) {
        text.resize(std::max(width, text.size()), ' ');
        return text;
    };
    const std::string sizeTitles =
        "  Mie Size   Q(ext)    Q(sca)    Q(abs)    Q(bak)     M         K";
    const std::string sizeDashes =
        " --------- --------- --------- --------- ---------  --------  --------";
    const std::string crossTitles =
        "   Radius    C(ext)    C(sca)    C(abs)    C(bak)   Lamda     M        K";
    const std::string radiusDashes =
        " --------- --------- --------- --------- ---------  ----- --------- ---------";
    const std::string shortTitles[] = {
        "  Angle Relative     Angle Relative     Angle Relative     Angle Relative",
        "  (deg) Intensity    (deg) Intensity    (deg) Intensity    (deg) Intensity",
        "  ----- ---------    ----- ---------    ----- ---------    ----- ---------"};
    const std::string longTitles[] = {"  Angle Relative", "  (deg) Intensity", "  ----- ---------"};
    const std::string shortRow = "   0.00 1.000E+00    90.00 2.000E+00   180.00 3.000E+00";
    const std::string longRows[] = {"   0.00 1.000E+00", "  90.00 2.000E+00", " 180.00 3.000E+00"};
    const std::string mk = " 1.420E+00 2.000E-03";
    const std::string size1 = " 1.000E+00 3.000E+00 2.000E+00 1.000E+00 2.500E-01" + mk;
    const std::string size2 = " 2.000E+00 4.000E+00 3.000E+00 1.000E+00 2.500E-01" + mk;
    // Radius 1 at a wavelength of 2 pi: x = 1, and every value is pi times the efficiency.
    const std::string radiusValues = " 1.000E+00 9.425E+00 6.283E+00 3.142E+00 7.854E-01";
    const std::string single = " 1.000E+01 1.200E+01 1.100E+01 1.000E+00 2.500E-01" + mk;

    const auto session = [&](Build build) {
        out = RunRecorder();
        counters = RunCounters();
        counters.pageLength = 40;
        run.crossSections = false;
        run.longFormPfn = false;
        angles(3);
        sizeRange(2);
        runOnce(build);
        radiusRange(1, 1.0f, 0.0f);
        run.wavelength = static_cast<float>(2 * Pi);
        run.crossSections = true;
        run.longFormPfn = true;
        runOnce(build);
        run.runMode = ModeSingleSize;
        run.sizeParam = 10.0f;
        run.angleCount = 0;
        runOnce(build);
        EXPECT_TRUE(out.messages.empty());
        EXPECT_EQ(out.dataChangedCount, 3);
    };
    const auto crlf = [](const std::vector<std::string>& lines) {
        std::string bytes;
        for (const auto& line : lines)
            bytes += line + "\r\n";
        return bytes;
    };

    // Current build: every line padded to 78, the long phase table's to 76 and 17.
    session(Build::Current8a);
    const std::string b78(78, ' ');
    // A blank and n "=" characters.
    const auto rule = [](std::size_t n) { return std::string(1, ' ').append(n, '='); };
    const std::string eq77 = rule(77);
    std::vector<std::string> file = {b78, pad(sizeTitles, 78), pad(sizeDashes, 78),
                                     size1 + std::string(8, ' '), b78};
    for (const auto& t : shortTitles)
        file.push_back(pad(t, 78));
    file.push_back(pad(shortRow, 78));
    file.push_back(eq77);
    for (const auto& line :
         {b78, pad(sizeTitles, 78), pad(sizeDashes, 78), size2 + std::string(8, ' '), b78})
        file.push_back(line);
    for (const auto& t : shortTitles)
        file.push_back(pad(t, 78));
    file.push_back(pad(shortRow, 78));
    file.push_back(eq77);
    // Second run: the run separator, then the radius header with its blank line.
    for (const auto& line : {eq77, b78, pad(crossTitles, 78), pad(radiusDashes, 78),
                             radiusValues + "   6.28" + mk + " ", b78})
        file.push_back(line);
    for (const auto& t : longTitles)
        file.push_back(pad(t, 76));
    for (const auto& r : longRows)
        file.push_back(r);
    file.push_back(std::string(17, ' '));
    file.push_back(eq77);
    // Third run: mode 1 has no blank line before its titles.
    for (const auto& line :
         {eq77, pad(sizeTitles, 78), pad(sizeDashes, 78), single + std::string(8, ' ')})
        file.push_back(line);
    EXPECT_EQ(out.file, crlf(file));

    const std::string blankLine = b78 + "\r\n";
    const std::string sizeDisplayTitles =
        pad("  Mie Size    Qext      Qsca      Qabs      Qbak       M         K", 83);
    const std::string crossDisplayTitles =
        pad("  Radius      Cext      Csca      Cabs      Cbak       M         K       Wavln", 83);
    const std::string sizeDisplayDashes = sizeDashes + std::string(8, ' ');
    const std::string radiusDisplayDashes =
        " --------- --------- --------- --------- --------- --------- --------- ---------";
    const std::string tail("\r\n\0", 3);
    const std::string endOfRun = rule(81).append(1, '\0');
    const std::vector<std::string> display = {sizeDisplayTitles,
                                              sizeDisplayDashes,
                                              size1 + tail,
                                              size2 + tail,
                                              endOfRun,
                                              blankLine,
                                              crossDisplayTitles,
                                              radiusDisplayDashes,
                                              radiusValues + mk + " 6.283E+00" + tail,
                                              endOfRun,
                                              blankLine,
                                              sizeDisplayTitles,
                                              sizeDisplayDashes,
                                              single + tail,
                                              endOfRun};
    EXPECT_EQ(out.displayTexts(), display);
    for (std::size_t l = 0; l < out.display.size(); ++l)
        EXPECT_EQ(out.display[l].number, static_cast<std::int64_t>(l));

    // Earlier build: no trailing blanks, its own separators and blank lines.
    session(Build::Earlier7p);
    const std::string eq75 = rule(75);
    file = {"", sizeTitles, sizeDashes, size1, ""};
    for (const auto& t : shortTitles)
        file.push_back(t);
    file.push_back(shortRow);
    file.push_back(eq75);
    for (const auto& line : {std::string(), sizeTitles, sizeDashes, size2, std::string()})
        file.push_back(line);
    for (const auto& t : shortTitles)
        file.push_back(t);
    file.push_back(shortRow);
    file.push_back(eq75);
    // The run separator brings its own empty line; the radius titles have none.
    for (const auto& line : {eq75, std::string(), crossTitles, radiusDashes,
                             radiusValues + "   6.28" + mk, std::string()})
        file.push_back(line);
    for (const auto& t : longTitles)
        file.push_back(t);
    for (const auto& r : longRows)
        file.push_back(r);
    file.push_back("");
    file.push_back(eq75);
    for (const auto& line : {eq75, std::string(), sizeTitles, sizeDashes, single})
        file.push_back(line);
    EXPECT_EQ(out.file, crlf(file));

    // outputLineCount: 1 at the start, one per data line, one per phase-table header and short
    // row, four per long row; the separator goes where the count stands.
    const std::string hyphens = std::string(116, '-') + "\r\r\n\r\r\n";
    std::vector<std::pair<std::string, std::int64_t>> placed;
    for (const auto& p : out.placements)
        placed.emplace_back(p.text, p.lineNumber);
    EXPECT_EQ(placed, (std::vector<std::pair<std::string, std::int64_t>>{
                          {size1 + "\r\n", 2},
                          {size2 + "\r\n", 5},
                          {hyphens, 7},
                          {radiusValues + mk + " 6.283E+00\r\n", 8},
                          {hyphens, 13},
                          {single + "\r\n", 14},
                          {hyphens, 14}}));
    EXPECT_TRUE(out.display.empty());
}

// The widths the layout gives for each kind of results-file line, in both builds.
TEST_F(RunDriverTest, FileLineWidthsOfBothBuilds)
{
    const auto widths = [&](Build build) {
        out = RunRecorder();
        counters = RunCounters();
        counters.pageLength = 40;
        run.longFormPfn = false;
        angles(4);
        sizeRange(1);
        runOnce(build);
        run.longFormPfn = true;
        radiusRange(1);
        runOnce(build);
        std::vector<std::size_t> sizes;
        for (const auto& line : out.fileLines)
            sizes.push_back(line.size());
        return sizes;
    };
    // blank, titles, dashes, data, blank, three phase titles, row, separator; then the run
    // separator, the radius header and data line, the long table, the size separator.
    EXPECT_EQ(widths(Build::Current8a),
              (std::vector<std::size_t>{78, 78, 78, 78, 78, 78, 78, 78, 78, 78, //
                                        78, 78, 78, 78, 78, 78, 76, 76, 76, 17, 17, 17, 17, 78}));
    EXPECT_EQ(widths(Build::Earlier7p),
              (std::vector<std::size_t>{0,  65, 70, 70, 0,  73, 74, 74, 74, 76, //
                                        76, 0,  72, 77, 77, 0,  16, 17, 17, 17, 17, 17, 17, 76}));
}

} // namespace
} // namespace orvane
