// Whole runs through the real engine, compared byte for byte with golden files under
// tests/golden/run/. For every scenario and both builds there are two files:
//   <name>.<build>.results.txt  the results file exactly as written (CR LF line ends);
//   <name>.<build>.window.txt   what reached the window, in order: each display line as
//                               "number |visible part|hidden tail" (\r, \n, \0 spelled out),
//                               edit-control placements, repaints, scrolls, messages and
//                               dataChanged.
// scripts/regen-golden.sh writes them; review the diff before committing.

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/angle_grid.h"
#include "run/mie_scattering_engine.h"
#include "run/run_driver.h"
#include "tests/run/run_recorder.h"
#include "tests/support/golden_file.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using test::FailingEngine;
using test::RunRecorder;

using Setup = std::function<void(RunParameters&)>;

// The setups act on one RunParameters in order, so a later run inherits whatever an earlier one
// set and it does not set itself.
struct Scenario
{
    const char* name;
    std::vector<Setup> runs; // each sets the parameters, then Run is chosen
    int pageLength = 40;
    // With 3 and a first run of radii 1 to 3 in steps of 0.5, five sizes are asked for and the run
    // stops at the third; the second run then starts with engine call 4.
    int failAtCall = 0; // the engine call that fails, counted over all runs; 0: none
};

// Called by each setup that chooses a mode, so a scenario need not list the material; noMode()
// leaves these two fields alone.
void material(RunParameters& run)
{
    run.refIndexReal = 1.42f;
    run.refIndexImag = 0.002f;
}

// What the options dialog does: the count, the forms, and the grid for a count above 0.
Setup options(int angleCount, bool longForm, bool crossSections)
{
    // Captures by value, because the returned function is called long after these arguments are
    // gone.
    return [=](RunParameters& run) {
        run.angleCount = static_cast<std::int16_t>(angleCount);
        run.longFormPfn = longForm;
        run.crossSections = crossSections;
        // A count of 0 skips the build, so the arrays keep the grid of an earlier setup.
        if (angleCount > 0)
            buildAngleGrid(run.angleCount, run.degToRad, run.angleStep, run.angleDegrees,
                           run.angleCosine, run.phaseFunction);
    };
}

Setup singleSize(float x)
{
    return [=](RunParameters& run) {
        material(run);
        run.sizeParam = x;
        run.sizeCount = 1;
        run.runMode = ModeSingleSize;
    };
}

Setup sizeRange(float first, float last, float step)
{
    return [=](RunParameters& run) {
        material(run);
        run.xMin = first;
        run.xMax = last;
        run.xStep = step;
        // Truncates the quotient, then adds 1 to count both ends: 1 to 10 in steps of 1 gives 9 +
        // 1 = 10 sizes, and 0.005 to 0.015 in steps of 0.005 gives 2 + 1 = 3. A quotient that
        // rounds to just below a whole number would lose the last size, so check the count when
        // adding a range.
        run.sizeCount = static_cast<std::int16_t>(static_cast<int>((last - first) / step) + 1);
        run.runMode = ModeSizeRange;
    };
}

Setup radiusRange(float first, float last, float step, float wavelength)
{
    return [=](RunParameters& run) {
        material(run);
        run.rMin = first;
        run.rMax = last;
        run.rStep = step;
        run.wavelength = wavelength;
        // A step of 0 or less means one size; dividing by 0 would give a value that cannot be
        // converted to int. 5000 to 6000 in steps of 500 gives 2 + 1 = 3.
        run.sizeCount =
            static_cast<std::int16_t>(step > 0 ? static_cast<int>((last - first) / step) + 1 : 1);
        run.runMode = ModeRadiusRange;
    };
}

// A single radius runs as a radius range of one size, so it shares ModeRadiusRange; rMax is not
// set here and keeps its previous value.
Setup singleRadius(float radius, float wavelength)
{
    return [=](RunParameters& run) {
        material(run);
        run.radius = radius;
        run.rMin = radius;
        run.rStep = 0;
        run.wavelength = wavelength;
        run.sizeCount = 1;
        run.runMode = ModeRadiusRange;
    };
}

// Applies first before second, so second wins on a field that both set.
Setup both(Setup first, Setup second)
{
    return [=](RunParameters& run) {
        first(run);
        second(run);
    };
}

// Leaves runMode as it stands, so it shows the missing-mode message only before a setup has chosen
// a mode; that is why three_runs puts it first.
Setup noMode()
{
    return [](RunParameters&) {};
}

// clang-format off
const Scenario Scenarios[] = {
    {"mode1_no_angles",       {both(options(0, false, false), singleSize(10.0f))}},
    {"mode1_37_short",        {both(options(37, false, false), singleSize(10.0f))}},
    {"mode1_181_long",        {both(options(181, true, false), singleSize(10.0f))}},
    {"mode3_no_angles",       {both(options(0, false, false), sizeRange(1.0f, 10.0f, 1.0f))}},
    {"mode3_37_short",        {both(options(37, false, false), sizeRange(1.0f, 3.0f, 1.0f))}},
    // Both sides of x = 0.01, where the engine changes its method.
    {"mode3_181_long",        {both(options(181, true, false), sizeRange(0.005f, 0.015f, 0.005f))}},
    {"mode4_no_angles",       {both(options(0, false, false), radiusRange(1.0f, 10.0f, 0.5f, 0.55f))}},
    {"mode4_37_long_cross",   {both(options(37, true, true), radiusRange(1.0f, 2.0f, 0.5f, 0.55f))}},
    {"mode4_181_short",       {both(options(181, false, false), radiusRange(0.1f, 0.2f, 0.1f, 0.55f))}},
    {"single_radius_37",      {both(options(37, false, false), singleRadius(15.0f, 0.55f))}},
    {"long_wavelength_cross", {both(options(0, false, true), radiusRange(5000.0f, 6000.0f, 500.0f, 12000.0f))}},
    {"three_runs",            {noMode(),
                               both(options(0, false, false), sizeRange(1.0f, 3.0f, 1.0f)),
                               both(options(0, false, true), radiusRange(1.0f, 2.0f, 0.5f, 0.55f)),
                               both(options(37, false, false), singleSize(10.0f))}},
    {"two_line_window",       {both(options(0, false, false), sizeRange(1.0f, 4.0f, 1.0f)),
                               both(options(0, false, false), radiusRange(1.0f, 2.0f, 0.5f, 0.55f))},
                              2},
    {"engine_failure_size3",  {both(options(37, false, false), radiusRange(1.0f, 3.0f, 0.5f, 0.55f)),
                               both(options(0, false, false), sizeRange(1.0f, 2.0f, 1.0f))},
                              40, 3},
};
// clang-format on

// Test listings name a scenario rather than dumping its bytes.
void PrintTo(const Scenario& scenario, std::ostream* os) { *os << scenario.name; }

struct Output
{
    std::string results;
    std::string window;
};

// Builds parameters, counters, engine and recorder afresh for each call, so neither scenarios nor
// builds affect one another, while the runs within a scenario share them all.
Output runScenario(const Scenario& scenario, Build build)
{
    RunParameters run;
    // Must come before the grid is built: buildAngleGrid takes it here and again in options().
    run.degToRad = degToRad();
    buildAngleGrid(run.angleCount, run.degToRad, run.angleStep, run.angleDegrees, run.angleCosine,
                   run.phaseFunction);
    // Kept across the runs, so line numbers and run separators carry on from one run to the next.
    RunCounters counters;
    counters.pageLength = scenario.pageLength;
    MieScatteringEngine mie;
    // One wrapper serves the whole scenario, which lets failAtCall count across runs.
    FailingEngine engine(mie, scenario.failAtCall);
    RunRecorder recorder;
    RunDriver driver(build, run, counters, engine, recorder);
    // The driver already refers to run, so changes a setup makes here reach the next runCommand().
    for (const auto& setup : scenario.runs) {
        setup(run);
        driver.runCommand();
    }
    return {recorder.file, recorder.transcript};
}

class GoldenRuns : public ::testing::TestWithParam<Scenario>
{};

TEST_P(GoldenRuns, ResultsFileAndWindowOfBothBuilds)
{
    const Scenario& scenario = GetParam();
    for (const Build build : {Build::Current8a, Build::Earlier7p}) {
        // Gives for example "run/mode1_37_short.8a", to which the two file suffixes are added.
        const std::string stem =
            std::string("run/") + scenario.name + (build == Build::Current8a ? ".8a" : ".7p");
        SCOPED_TRACE(stem);
        const auto output = runScenario(scenario, build);
        // EXPECT rather than ASSERT, so a difference in the results still lets the window and the
        // other build be compared.
        EXPECT_TRUE(
            test::matchesGoldenFile(test::goldenPath(stem + ".results.txt"), output.results));
        EXPECT_TRUE(test::matchesGoldenFile(test::goldenPath(stem + ".window.txt"), output.window));
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, GoldenRuns, ::testing::ValuesIn(Scenarios),
                         [](const ::testing::TestParamInfo<Scenario>& paramInfo) {
                             // GoogleTest accepts only letters, digits and underscores here and
                             // needs unique names, so scenario names must keep to that.
                             return std::string(paramInfo.param.name);
                         });

// The layout rules every results file of the current build keeps, whatever the numbers.
TEST(GoldenRunLayout, EveryCurrentLineIsPaddedAndEndsInCrLf)
{
    for (const auto& scenario : Scenarios) {
        SCOPED_TRACE(scenario.name);
        const auto output = runScenario(scenario, Build::Current8a);
        std::size_t start = 0;
        int line = 1;
        while (start < output.results.size()) {
            const auto end = output.results.find("\r\n", start);
            // Has to stop the test: npos + 2 wraps round to 1, and the loop would start over near
            // the beginning of the file.
            ASSERT_NE(end, std::string::npos) << "line " << line << " has no CR LF";
            const auto text = output.results.substr(start, end - start);
            // The search stops at the first CR LF pair, so this catches a lone CR or LF inside the
            // line.
            EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << line;
            // rfind with position 0 tests for a prefix. The short table's titles begin the same
            // way but are padded to 78, so the size tells them apart.
            const bool longTitle = text.rfind("  Angle Relative", 0) == 0 && text.size() == 76;
            // An angle of 7 characters and an intensity of 10, as in " 180.00 3.000E+00"; the
            // blank line closing the long table is as wide.
            const bool longRow = text.size() == 17;
            // 12000.00 takes 8 characters where "   6.28" takes 7, which pushes the data line from
            // 78 to 79.
            const bool longLambda = text.size() == 79 && text.find("12000.00") != std::string::npos;
            const bool longDashOrUnits =
                text.size() == 76 && (text.rfind("  (deg) Intensity", 0) == 0 ||
                                      text.rfind("  ----- ---------", 0) == 0);
            EXPECT_TRUE(text.size() == 78 || longTitle || longRow || longLambda || longDashOrUnits)
                << "line " << line << " has " << text.size() << " characters: " << text;
            start = end + 2;
            ++line;
        }
    }
}

} // namespace
} // namespace orvane
