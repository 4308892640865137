/*
 * Compares number fields, file lines, display lines, edit control texts and phase function tables
 * with literal strings, so a single shifted blank fails a test. The tests set values in a
 * RunParameters, turn them into fixed-width texts in a TableFields through fillRunFields and
 * fillSizeFields, and pass those texts to the line builders. Both builds are covered: the current
 * one pads its file lines with blanks, while the earlier one ends them without trailing blanks.
 * Field texts change only when refilled, so a test that alters a value must do so before calling
 * fill. The phase table tests skip fill, because that table is built from the angles in the run
 * itself.
 */
#include <string>
#include <vector>

#include "run/result_tables.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

std::string blanks(std::size_t n) { return std::string(n, ' '); }
std::string repeated(char c, std::size_t n) { return std::string(n, c); }
// A blank followed by n copies of c.
std::string blankThen(char c, std::size_t n)
{
    // The blank counts towards the width: blankThen('=', 77) is 78 characters long, the full width
    // of a file line in the current build.
    std::string text(1, ' ');
    text.append(n, c);
    return text;
}
// The explicit length keeps the final NUL. Built from the literal alone, the string would stop at
// that NUL and hold just the two line-end characters.
const std::string CrLfZero("\r\n\0", 3);
const std::string CrLf = "\r\n";

// The grid the options give for n angles: 0 to 180 degrees in equal steps.
void setGrid(RunParameters& run, int n)
{
    // The angle arrays are filled from index 1, so entry 0 is left alone. Entries past n also keep
    // what an earlier, larger grid put there; angleCount marks the end of the valid ones.
    run.angleCount = static_cast<std::int16_t>(n);
    for (int j = 1; j <= n; ++j) {
        // With n = 37 the step is 180 / 36 = 5 degrees, so j = 2 gives 5 and j = 37 gives exactly
        // 180. The test for n > 1 avoids dividing zero by zero when there is a single angle.
        run.angleDegrees[j] = n > 1 ? static_cast<float>((j - 1) * 180.0L / (n - 1)) : 0.0f;
        // Each intensity identifies its index, so a misplaced entry shows up in the table: angle
        // 37 must read 1.850E+01.
        run.phaseFunction[j] = static_cast<float>(j) * 0.5f; // 0.5, 1.0, 1.5, ...
    }
}

// A size computed in each mode, with values whose texts are easy to read back.
struct TablesTest : ::testing::Test
{
    // GoogleTest builds a new fixture for each test, so changes to these two members don't reach
    // the next test. Within one test they do carry over from one fill to the next.
    RunParameters run;
    TableFields fields;

    void SetUp() override
    {
        run.refIndexReal = 1.42f;
        run.refIndexImag = 0.002f;
        run.wavelength = 0.55f;
        run.sizeParam = 10.0f;
        run.radius = 2.5f;
        run.qExt = 2.5f;
        run.qSca = -0.5f; // a negative value keeps the 10-character field
        run.qAbs = 0.0f;
        // 1234.5 is exact in binary, so this is a true tie. Rounding half to even would give
        // 1.234E+03; the expected text needs the half rounded up.
        run.qBak = 1234.5f; // a half in the fourth digit: shown as 1.235E+03
    }
    // Sets the mode before filling, so both fill functions see the run as it will be tabulated.
    // The line builders take the mode as a separate argument and read their texts from fields, so
    // call this again after changing a value in run.
    void fill(std::int16_t mode)
    {
        run.runMode = mode;
        fillRunFields(fields, run);
        fillSizeFields(fields, run);
    }
};

// A scientific field is 10 characters wide, with its first position holding either a blank or the
// minus sign. A fixed field is right-aligned in 7 characters with two decimals, and grows instead
// of cutting digits: 9999.00 just fits, 10000.00 takes 8.
TEST(NumberFields, ScientificAndFixedForms)
{
    struct Row
    {
        const char* name;
        std::string actual;
        std::string expected;
    };
    // clang-format off
    const Row rows[] = {
        {"ten",              scientificField(10.0f),    " 1.000E+01"},
        {"k default",        scientificField(0.002f),   " 2.000E-03"},
        {"negative",         scientificField(-0.5f),    "-5.000E-01"},
        {"zero",             scientificField(0.0f),     " 0.000E+00"},
        {"m default",        scientificField(1.42f),    " 1.420E+00"},
        {"large",            scientificField(6.02e23f), " 6.020E+23"},
        {"wavelength",       fixedField(0.55f),         "   0.55"},
        {"180 degrees",      fixedField(180.0f),        " 180.00"},
        {"zero fixed",       fixedField(0.0f),          "   0.00"},
        {"negative fixed",   fixedField(-1.5f),         "  -1.50"},
        {"widest in 7",      fixedField(9999.0f),       "9999.00"},
        {"10000 widens",     fixedField(10000.0f),      "10000.00"},
    };
    // clang-format on
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.actual, row.expected);
    }
}

TEST_F(TablesTest, FileLinesOfBothBuilds)
{
    // These runs are local and differ in mode and cross-section flag alone, so the differences
    // between the expected headers come from those two settings.
    RunParameters single;
    single.runMode = ModeSingleSize;
    RunParameters sizes;
    sizes.runMode = ModeSizeRange;
    RunParameters radii;
    radii.runMode = ModeRadiusRange;
    RunParameters cross = radii;
    cross.crossSections = true;

    // The titles are 65 characters and the dashes below them 70, which is why the current build's
    // rows add 13 and 8 blanks to reach 78. For the radius tables the lengths are 72 and 77,
    // padded by 6 and 1.
    const std::string sizeTitles =
        "  Mie Size   Q(ext)    Q(sca)    Q(abs)    Q(bak)     M         K";
    const std::string sizeDashes =
        " --------- --------- --------- --------- ---------  --------  --------";
    const std::string radiusTitles =
        "   Radius    Q(ext)    Q(sca)    Q(abs)    Q(bak)   Lamda     M        K";
    const std::string crossTitles =
        "   Radius    C(ext)    C(sca)    C(abs)    C(bak)   Lamda     M        K";
    const std::string radiusDashes =
        " --------- --------- --------- --------- ---------  ----- --------- ---------";

    // Each name appears once per build. The blank line before the titles depends on both mode and
    // build: the current build has it in modes 3 and 4, the earlier one in mode 3 alone, where its
    // run separator supplies an empty line of its own.
    struct Row
    {
        const char* name;
        Build build;
        std::vector<std::string> actual;
        std::vector<std::string> expected;
    };
    // clang-format off
    const Row rows[] = {
        {"run separator", Build::Current8a, runSeparatorLines(Build::Current8a),
            {blankThen('=', 77)}},
        {"run separator", Build::Earlier7p, runSeparatorLines(Build::Earlier7p),
            {blankThen('=', 75), ""}},
        {"size separator", Build::Current8a, {sizeSeparatorLine(Build::Current8a)},
            {blankThen('=', 77)}},
        {"size separator", Build::Earlier7p, {sizeSeparatorLine(Build::Earlier7p)},
            {blankThen('=', 75)}},
        {"mode 1 header", Build::Current8a, fileHeaderLines(Build::Current8a, single),
            {sizeTitles + blanks(13), sizeDashes + blanks(8)}},
        {"mode 1 header", Build::Earlier7p, fileHeaderLines(Build::Earlier7p, single),
            {sizeTitles, sizeDashes}},
        {"mode 3 header", Build::Current8a, fileHeaderLines(Build::Current8a, sizes),
            {blanks(78), sizeTitles + blanks(13), sizeDashes + blanks(8)}},
        {"mode 3 header", Build::Earlier7p, fileHeaderLines(Build::Earlier7p, sizes),
            {"", sizeTitles, sizeDashes}},
        {"mode 4 header", Build::Current8a, fileHeaderLines(Build::Current8a, radii),
            {blanks(78), radiusTitles + blanks(6), radiusDashes + blanks(1)}},
        {"mode 4 header", Build::Earlier7p, fileHeaderLines(Build::Earlier7p, radii),
            {radiusTitles, radiusDashes}},
        {"cross-section header", Build::Current8a, fileHeaderLines(Build::Current8a, cross),
            {blanks(78), crossTitles + blanks(6), radiusDashes + blanks(1)}},
        {"cross-section header", Build::Earlier7p, fileHeaderLines(Build::Earlier7p, cross),
            {crossTitles, radiusDashes}},
    };
    // clang-format on
    for (const auto& row : rows) {
        // The name is shared by two rows, so the build is added to tell them apart in a failure
        // report.
        SCOPED_TRACE(std::string(row.name) +
                     (row.build == Build::Current8a ? " (current)" : " (earlier)"));
        EXPECT_EQ(row.actual, row.expected);
        for (const auto& line : row.actual) {
            // A width check independent of the typed texts, which catches a slip in the expected
            // strings too. For the earlier build, the test for an empty line must come first,
            // because back() on an empty string is undefined.
            if (row.build == Build::Current8a)
                EXPECT_EQ(line.size(), 78u) << line;
            else
                EXPECT_TRUE(line.empty() || line.back() != ' ') << line;
        }
    }
}

TEST_F(TablesTest, DataLinesOfEveryMode)
{
    // The order is extinction, scattering, absorption, backscatter. Fields are joined without a
    // separator, so the minus sign of the second one touches the field before it.
    const std::string values = " 2.500E+00-5.000E-01 0.000E+00 1.235E+03";
    const std::string mk = " 1.420E+00 2.000E-03";

    fill(ModeSizeRange);
    // Seven fields of 10 characters make 70, and 8 blanks bring the line to 78.
    EXPECT_EQ(fileDataLine(Build::Current8a, ModeSizeRange, fields),
              " 1.000E+01" + values + mk + blanks(8));
    EXPECT_EQ(fileDataLine(Build::Earlier7p, ModeSizeRange, fields), " 1.000E+01" + values + mk);
    EXPECT_EQ(displayDataLine(ModeSizeRange, fields), " 1.000E+01" + values + mk + CrLfZero);
    // 70 characters of fields plus carriage return, line feed and NUL.
    EXPECT_EQ(displayDataLine(ModeSizeRange, fields).size(), 73u);
    // Hiding the last three characters removes exactly that ending, so the visible text is the
    // bare fields.
    EXPECT_EQ(visibleDisplayText(displayDataLine(ModeSizeRange, fields)),
              " 1.000E+01" + values + mk);
    EXPECT_EQ(editControlDataText(ModeSizeRange, fields), " 1.000E+01" + values + mk + CrLf);
    // A single size and a size range share one line layout, so the same fields must give the same
    // line in both modes.
    EXPECT_EQ(fileDataLine(Build::Current8a, ModeSingleSize, fields),
              fileDataLine(Build::Current8a, ModeSizeRange, fields));

    fill(ModeRadiusRange);
    // Here the wavelength is a 7-character fixed field between the values and the last two fields:
    // 10 + 40 + 7 + 20 = 77, so one blank completes the 78.
    EXPECT_EQ(fileDataLine(Build::Current8a, ModeRadiusRange, fields),
              " 2.500E+00" + values + "   0.55" + mk + " ");
    EXPECT_EQ(fileDataLine(Build::Current8a, ModeRadiusRange, fields).size(), 78u);
    EXPECT_EQ(fileDataLine(Build::Earlier7p, ModeRadiusRange, fields),
              " 2.500E+00" + values + "   0.55" + mk);
    // The display puts the wavelength last, in scientific form.
    EXPECT_EQ(displayDataLine(ModeRadiusRange, fields),
              " 2.500E+00" + values + mk + " 5.500E-01" + CrLfZero);
    // Eight fields of 10 plus the three ending characters give 83, exactly the most that
    // storedDisplayText keeps. One more character would cost the line its NUL.
    EXPECT_EQ(displayDataLine(ModeRadiusRange, fields).size(), 83u);
    EXPECT_EQ(editControlDataText(ModeRadiusRange, fields),
              " 2.500E+00" + values + mk + " 5.500E-01" + CrLf);
}

TEST_F(TablesTest, LongWavelengthWidensOnlyTheFileLine)
{
    // Must be set before fill, which turns it into text. 12345.00 needs 8 characters instead of 7,
    // so it touches the field before it and pushes the rest of the file line one column right.
    run.wavelength = 12345.0f;
    fill(ModeRadiusRange);
    const std::string values = " 2.500E+00-5.000E-01 0.000E+00 1.235E+03";
    const std::string mk = " 1.420E+00 2.000E-03";
    EXPECT_EQ(fileDataLine(Build::Current8a, ModeRadiusRange, fields),
              " 2.500E+00" + values + "12345.00" + mk + " ");
    // 10 + 40 + 8 + 20 + 1 = 79: the closing blank is still added and the line is not cut back to
    // 78. The display line is unaffected because its scientific field has a fixed width here.
    EXPECT_EQ(fileDataLine(Build::Current8a, ModeRadiusRange, fields).size(), 79u);
    EXPECT_EQ(fileDataLine(Build::Earlier7p, ModeRadiusRange, fields),
              " 2.500E+00" + values + "12345.00" + mk);
    EXPECT_EQ(displayDataLine(ModeRadiusRange, fields),
              " 2.500E+00" + values + mk + " 1.235E+04" + CrLfZero);
    // The header above it keeps its width.
    EXPECT_EQ(fileHeaderLines(Build::Current8a, run)[1].size(), 78u);
}

TEST_F(TablesTest, DisplayHeaderAndSeparators)
{
    const std::string sizeTitles =
        "  Mie Size    Qext      Qsca      Qabs      Qbak       M         K";
    const std::string radiusTitles =
        "  Radius      Qext      Qsca      Qabs      Qbak       M         K       Wavln";
    const std::string crossTitles =
        "  Radius      Cext      Csca      Cabs      Cbak       M         K       Wavln";
    const std::string sizeDashes =
        " --------- --------- --------- --------- ---------  --------  --------";
    // Eight columns of 10 characters fill 80 positions with no line ending. The three hidden
    // characters are therefore hyphens, leaving 77 visible.
    std::string radiusDashes;
    for (int c = 0; c < 8; ++c)
        radiusDashes += " ---------";

    // stored is the text as built, expected its full bytes, and visible what remains once the last
    // three characters are dropped, whatever they are. The blank line has 80 characters with no
    // NUL, so it loses its line ending and one blank; the end-of-run line has 83 and loses two "="
    // signs and its NUL.
    struct Row
    {
        const char* name;
        std::string stored;
        std::string expected;
        std::string visible;
    };
    RunParameters sizes;
    sizes.runMode = ModeSizeRange;
    RunParameters radii;
    radii.runMode = ModeRadiusRange;
    RunParameters cross = radii;
    cross.crossSections = true;
    // clang-format off
    const Row rows[] = {
        {"blank line",      displayBlankLine(),          blanks(78) + CrLf,           blanks(77)},
        {"size titles",     displayTitlesLine(sizes),    sizeTitles + blanks(17),     sizeTitles + blanks(14)},
        {"radius titles",   displayTitlesLine(radii),    radiusTitles + blanks(5),    radiusTitles + blanks(2)},
        {"cross titles",    displayTitlesLine(cross),    crossTitles + blanks(5),     crossTitles + blanks(2)},
        {"size dashes",     displayDashesLine(ModeSizeRange), sizeDashes + blanks(8), sizeDashes + blanks(5)},
        // The last column shows only 6 of its 9 hyphens.
        {"radius dashes",   displayDashesLine(ModeRadiusRange), radiusDashes,
                            radiusDashes.substr(0, 70) + " ------"},
        {"end of run",      displayEndOfRunLine(),       blankThen('=', 81) + std::string(1, '\0'),
                            blankThen('=', 79)},
    };
    // clang-format on
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.stored, row.expected);
        EXPECT_EQ(visibleDisplayText(storedDisplayText(row.stored)), row.visible);
    }

    // With true the header starts at the titles; with false, as below, a blank line comes first.
    EXPECT_EQ(displayHeaderLines(sizes, true),
              (std::vector<std::string>{sizeTitles + blanks(17), sizeDashes + blanks(8)}));
    EXPECT_EQ(
        displayHeaderLines(radii, false),
        (std::vector<std::string>{blanks(78) + CrLf, radiusTitles + blanks(5), radiusDashes}));
}

TEST(DisplayText, StoresAtMost83AndHidesTheLastThree)
{
    // 86 characters: storing cuts "efg", then showing hides "bcd", which leaves the 80 copies of
    // a.
    const std::string longText = repeated('a', 80) + "bcdefg";
    EXPECT_EQ(storedDisplayText(longText), repeated('a', 80) + "bcd");
    EXPECT_EQ(visibleDisplayText(storedDisplayText(longText)), repeated('a', 80));
    EXPECT_EQ(storedDisplayText("short"), "short");
    // Texts shorter than three characters must give an empty result. An unsigned size minus three
    // would wrap round to a huge length.
    EXPECT_EQ(visibleDisplayText("ab"), "");
    EXPECT_EQ(visibleDisplayText(""), "");
}

TEST(EditControl, RunSeparator)
{
    // Each line ending here has two carriage returns before its line feed, unlike CrLf, and the
    // second one leaves an empty line after the hyphens.
    EXPECT_EQ(editControlRunSeparator(), repeated('-', 116) + "\r\r\n\r\r\n");
}

// Rows of both forms: groups of four angles, an angle past angleCount blank in both fields.
TEST_F(TablesTest, PhaseTableFormsAndRowCounts)
{
    const std::string shortTitles[] = {
        "  Angle Relative     Angle Relative     Angle Relative     Angle Relative",
        "  (deg) Intensity    (deg) Intensity    (deg) Intensity    (deg) Intensity",
        "  ----- ---------    ----- ---------    ----- ---------    ----- ---------"};
    // These titles are 16 or 17 characters wide, but the current build pads them to 76, while the
    // rows below them stay at 17.
    const std::string longTitles[] = {"  Angle Relative", "  (deg) Intensity", "  ----- ---------"};

    struct Row
    {
        int angles;
        bool longForm;
        // The short form has one row per started group of four angles, the long form four lines
        // per group. So 37 angles give 10 rows or 40 lines, and 181 give 46 or 184.
        std::size_t rows; // lines after the four title lines
        std::string lastRowCurrent;
        std::string lastRowEarlier;
    };
    // An angle of 7 characters and an intensity of 10. A short row is four such groups, two blanks
    // between neighbours and four at the end: 68 + 6 + 4 = 78.
    const std::string blankGroup = blanks(17);
    // clang-format off
    const Row rows[] = {
        {3,   false, 1,   "   0.00 5.000E-01    90.00 1.000E+00   180.00 1.500E+00  " + blankGroup + blanks(4),
                          "   0.00 5.000E-01    90.00 1.000E+00   180.00 1.500E+00"},
        {3,   true,  4,   blankGroup, ""},
        {37,  false, 10,  " 180.00 1.850E+01  " + blankGroup + "  " + blankGroup + "  " + blankGroup + blanks(4),
                          " 180.00 1.850E+01"},
        {37,  true,  40,  blankGroup, ""},
        {181, false, 46,  " 180.00 9.050E+01  " + blankGroup + "  " + blankGroup + "  " + blankGroup + blanks(4),
                          " 180.00 9.050E+01"},
        {181, true,  184, blankGroup, ""},
        {4,   false, 1,   "   0.00 5.000E-01    60.00 1.000E+00   120.00 1.500E+00   180.00 2.000E+00    ",
                          "   0.00 5.000E-01    60.00 1.000E+00   120.00 1.500E+00   180.00 2.000E+00"},
        {4,   true,  4,   " 180.00 2.000E+00", " 180.00 2.000E+00"},
    };
    // clang-format on
    for (const auto& row : rows) {
        for (const Build build : {Build::Current8a, Build::Earlier7p}) {
            const bool current = build == Build::Current8a;
            SCOPED_TRACE(std::to_string(row.angles) + (row.longForm ? " long" : " short") +
                         (current ? " current" : " earlier"));
            setGrid(run, row.angles);
            run.longFormPfn = row.longForm;
            const auto lines = phaseTableLines(build, run, fields);
            // Asserted, not just expected, because the checks below index the title lines and
            // would read past the end of a shorter table.
            ASSERT_EQ(lines.size(), 4 + row.rows);
            EXPECT_EQ(lines[0], current ? blanks(78) : "");
            for (int t = 0; t < 3; ++t) {
                const std::string& title = row.longForm ? longTitles[t] : shortTitles[t];
                EXPECT_EQ(lines[1 + t],
                          current ? title + blanks((row.longForm ? 76 : 78) - title.size())
                                  : title);
            }
            EXPECT_EQ(lines.back(), current ? row.lastRowCurrent : row.lastRowEarlier);
            // Starts after the four title lines, whose padding in the long form differs from that
            // of the rows.
            for (std::size_t l = 4; l < lines.size(); ++l) {
                if (current)
                    EXPECT_EQ(lines[l].size(), row.longForm ? 17u : 78u) << l;
                else
                    EXPECT_TRUE(lines[l].empty() || lines[l].back() != ' ') << l;
            }
            // The count takes the whole title block as one line, so it is three less than the
            // number of lines in the table: 181 angles in long form count 185, while the table has
            // 188.
            EXPECT_EQ(phaseTableLineCount(run), 1 + static_cast<int>(row.rows));
        }
    }
}

TEST_F(TablesTest, PhaseRowsInOrder)
{
    setGrid(run, 37);
    const auto shortLines = phaseTableLines(Build::Current8a, run, fields);
    // Angles run across a short row before moving down, so the next row continues at 20 degrees.
    EXPECT_EQ(shortLines[4], "   0.00 5.000E-01     5.00 1.000E+00    10.00 1.500E+00    15.00 "
                             "2.000E+00    ");
    EXPECT_EQ(shortLines[5], "  20.00 2.500E+00    25.00 3.000E+00    30.00 3.500E+00    35.00 "
                             "4.000E+00    ");

    run.longFormPfn = true;
    const auto longLines = phaseTableLines(Build::Current8a, run, fields);
    // Six lines reach past the first group of four, which shows that the long form puts no gap or
    // repeated title between groups.
    const std::vector<std::string> firstRows(longLines.begin() + 4, longLines.begin() + 10);
    EXPECT_EQ(firstRows, (std::vector<std::string>{"   0.00 5.000E-01", "   5.00 1.000E+00",
                                                   "  10.00 1.500E+00", "  15.00 2.000E+00",
                                                   "  20.00 2.500E+00", "  25.00 3.000E+00"}));
    // The last group holds 180 degrees and three blank lines.
    const std::vector<std::string> lastRows(longLines.end() - 4, longLines.end());
    EXPECT_EQ(lastRows,
              (std::vector<std::string>{" 180.00 1.850E+01", blanks(17), blanks(17), blanks(17)}));
}

// The same field buffers serve every size and every run: a new grid must show its own angles.
TEST_F(TablesTest, PhaseTableFollowsANewGrid)
{
    setGrid(run, 37);
    // Columns 17 and 18 are the gap after the first group and the next 7 hold the second angle,
    // the first one that depends on the step.
    EXPECT_EQ(phaseTableLines(Build::Current8a, run, fields)[4].substr(17, 9), "     5.00");
    setGrid(run, 19);
    const auto lines = phaseTableLines(Build::Current8a, run, fields);
    EXPECT_EQ(lines[4].substr(17, 9), "    10.00");
    EXPECT_EQ(lines.back().substr(0, 7), " 160.00"); // 160, 170, 180
    // Changes one angle but not the count, so a table that refreshed its angle texts only when
    // angleCount changed would fail here.
    run.angleDegrees[2] = 12.5f;
    EXPECT_EQ(phaseTableLines(Build::Current8a, run, fields)[4].substr(17, 9), "    12.50");
}

TEST_F(TablesTest, FieldBuffersKeepTheirTextsUntilRefilled)
{
    fill(ModeSizeRange);
    // A copy, so that the later comparison is against the text as it was before the refill.
    const std::string sizeText = fields.sizeText;
    run.runMode = ModeRadiusRange;
    run.refIndexReal = 2.0f;
    // Refills the size fields alone, although refIndexReal has changed too. The new value must not
    // show until fillRunFields runs below.
    fillSizeFields(fields, run);
    // Only the run fields change m; the size text stays for the modes that use it.
    EXPECT_EQ(fields.mText, " 1.420E+00");
    EXPECT_EQ(fields.sizeText, sizeText);
    EXPECT_EQ(fields.radiusText, " 2.500E+00");
    fillRunFields(fields, run);
    EXPECT_EQ(fields.mText, " 2.000E+00");
}

} // namespace
} // namespace orvane
