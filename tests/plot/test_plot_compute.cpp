/*
 * Checks the computing side of the plots: settings go through computePlot, and the curves that
 * come back are held against direct calls of the mie library for the same sphere, by exact
 * equality where the arithmetic allows it. For that the tests repeat by hand the steps from
 * settings to library input: indices divided by the medium's, lengths brought to one unit, layer
 * fractions turned into sizes. The later tests take finished numbers and check axis ranges, tick
 * labels, the written table and the thinning of long curves. The tests share only the process-wide
 * C locale, which the first one changes and must set back.
 */
#include <algorithm>
#include <chrono>
#include <clocale>
#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <thread>

#include "orvane/mie/distribution.h"
#include "orvane/mie/distribution_parameters.h"
#include "orvane/mie/index_table.h"
#include "orvane/mie/layered.h"
#include "orvane/mie/mie.h"
#include "plot/plot_axes.h"
#include "plot/plot_checks.h"
#include "plot/plot_compute.h"
#include "plot/plot_csv.h"
#include "plot/plot_file.h"
#include "tests/support/temporary_folder.h"

#include <gtest/gtest.h>

namespace orvane::plot {
namespace {

// Splits one line of a table into its cells and keeps the empty ones, since an empty cell marks a
// curve without a value at that x. An empty line gives no cells at all.
std::vector<std::string> splitLine(const std::string& line, char separator)
{
    std::vector<std::string> cells;
    std::stringstream in(line);
    std::string cell;
    while (std::getline(in, cell, separator))
        cells.push_back(cell);
    // std::getline yields nothing after a final separator, so the last empty cell is added by
    // hand: "3,2," gives 3, 2 and an empty cell, not two cells.
    if (!line.empty() && line.back() == separator)
        cells.emplace_back();
    return cells;
}

// The newline that ends the last row starts no further one, so the result holds the header and one
// row for each line of values.
std::vector<std::vector<std::string>> tableRows(const std::string& text, char separator)
{
    std::vector<std::vector<std::string>> rows;
    std::stringstream in(text);
    std::string line;
    while (std::getline(in, line))
        rows.push_back(splitLine(line, separator));
    return rows;
}

// The CSV of a plot holds, for every size, exactly the library's own values, whatever the
// locale: every number reads back as the double the library gave.
TEST(PlotCompute, TheTableHoldsTheLibrarysValues)
{
    // A German locale writes 1.5 as "1,5", which would split a number into two cells of the CSV.
    // Where that locale is not installed setlocale returns null and changes nothing, and the test
    // goes on with a decimal point.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr)
        std::setlocale(LC_NUMERIC, "C.UTF-8");
    PlotSettings s;
    s.inputs.sphere = {1.5, 0.01, 1.2, SizeGiven::RadiusAndWavelength,
                       1.0, 0.5,  0.6, LengthUnit::Micrometre,
                       {},  {}};
    // The range is in nanometres while the sphere's own lengths are in micrometres, so the
    // computation has to convert between them: the wavelength of 0.6 um is the 600.0 used below.
    s.inputs.vary = {VaryInput::Radius, 100.0, 2000.0, 37, Spacing::Log, LengthUnit::Nanometre};
    s.quantities = {Quantity::QExt, Quantity::QAbs, Quantity::G, Quantity::CSca};
    const ComputeOutcome outcome = computePlot(s, {}, nullptr, 3);
    ASSERT_TRUE(outcome.ok()) << outcome.error;
    // The table must be written before the locale is set back, or the test would say nothing about
    // the locale.
    const std::string table = plotTable(plottedPoints(outcome.data, s));
    // std::stod follows the C locale too: under the German one it would stop at the point and read
    // "1.5" as 1. The reset therefore comes before any cell is read, and before the first ASSERT
    // on the rows that could leave the test early.
    std::setlocale(LC_ALL, "C");
    const auto rows = tableRows(table, ',');
    ASSERT_EQ(rows.size(), 38u);
    EXPECT_EQ(rows[0][0], "radius (nm)");
    // The cross-section takes the unit of the varied radius, nm^2, although the wavelength in the
    // same header keeps its own um.
    EXPECT_EQ(rows[0][4], "csca (nm^2) m=1.5 k=0.01 medium=1.2 wavelength=0.6um");
    // The same function that gives the plot its sizes gives them here, so the radii are the same
    // doubles and the results can be compared exactly.
    const std::vector<double> radii = rangeValues(s.inputs.vary);
    for (std::size_t i = 0; i < radii.size(); ++i) {
        SCOPED_TRACE(i);
        const double radius = radii[i];
        mie::Input in;
        // The library takes the index relative to the medium: 1.5 / 1.2 is 1.25. The absorption k
        // is divided in the same way.
        in.m = 1.5 / 1.2;
        in.k = 0.01 / 1.2;
        // The size parameter uses the wavelength inside the medium, 600 / 1.2 = 500 nm. The first
        // radius, 100 nm, gives x = 2 pi * 100 / 500, about 1.257.
        in.x = 2.0 * std::numbers::pi * radius * 1.2 / 600.0;
        mie::Result r;
        ASSERT_TRUE(mie::compute(in, r).ok());
        const auto& row = rows[i + 1];
        ASSERT_EQ(row.size(), 5u);
        // Exact equality holds only if the table writes enough digits to tell neighbouring doubles
        // apart; a fixed six digits would fail here.
        EXPECT_EQ(std::stod(row[0]), radius);
        EXPECT_EQ(std::stod(row[1]), r.qExt);
        EXPECT_EQ(std::stod(row[2]), r.qAbs);
        EXPECT_EQ(std::stod(row[3]), r.g);
        // The cross-section is a product of several factors, whose rounding depends on the order
        // of multiplication, so a few units in the last place are allowed.
        EXPECT_DOUBLE_EQ(std::stod(row[4]), r.qSca * std::numbers::pi * radius * radius);
    }
}

TEST(PlotCompute, AngularCurvesAreTheSizeShownAndTheScanHoldsEverySize)
{
    PlotSettings s;
    s.kind = PlotKind::Angular;
    s.quantities = {Quantity::Phase, Quantity::S12Ratio, Quantity::S1Squared};
    s.inputs.vary = {VaryInput::SizeParameter, 1.0, 20.0, 20};
    // The range steps by 1 from 1 to 20, so 7.25 is an extra size and the scan holds 21 values
    // instead of 20.
    s.inputs.shown = 7.25; // between two points of the range: computed as well
    s.inputs.angles = "0:180:30";
    s.inputs.normalization = mie::PhaseNormalization::FourPi;
    // The kept set is a full copy that differs in m alone. With three quantities and two sets
    // there are six curves: 0 to 2 are the current inputs, 3 to 5 the kept set.
    CurveInputs kept = s.inputs;
    kept.sphere.m = 1.5;
    s.kept.push_back(kept);
    const ComputeOutcome outcome = computePlot(s);
    ASSERT_TRUE(outcome.ok()) << outcome.error;
    const PlotData& d = outcome.data;
    ASSERT_EQ(d.curves.size(), 6u);
    ASSERT_EQ(d.scan.values.size(), 21u);
    EXPECT_EQ(d.scan.values[static_cast<std::size_t>(d.scan.shownIndex)], 7.25);
    EXPECT_EQ(d.curves[0].legend, "phase function (x 7.25)");
    // The legend of a kept set adds what sets it apart, here its m, so two curves of one quantity
    // can be told from each other.
    EXPECT_EQ(d.curves[3].legend, "phase function (x 7.25, m 1.5)");

    const std::vector<double> angles{0, 30, 60, 90, 120, 150, 180};
    mie::Input in;
    in.m = 1.33;
    in.x = 7.25;
    in.angles = angles;
    in.normalization = mie::PhaseNormalization::FourPi;
    mie::Result r;
    ASSERT_TRUE(mie::compute(in, r).ok());
    EXPECT_EQ(d.curves[0].x, angles);
    for (std::size_t i = 0; i < angles.size(); ++i) {
        EXPECT_EQ(d.curves[0].y[i], r.phase[i]);
        EXPECT_EQ(d.curves[1].y[i], r.s12[i] / r.s11[i]);
        // The tolerance is scaled by s11 at 0 degrees, not by the value at the angle, which can be
        // far smaller and would turn harmless rounding into a failure.
        EXPECT_NEAR(d.curves[2].y[i], std::norm(r.s1[i]), 1e-12 * r.s11[0]);
    }

    // Another point of the scan, shown at once from what was computed.
    PlotData other = d;
    // The scan is in order of size with 7.25 among the whole numbers, so index 20, the last of 21,
    // is x = 20. Without the extra size that would be index 19.
    showScanPoint(other, s, 20);
    in.x = 20.0;
    ASSERT_TRUE(mie::compute(in, r).ok());
    EXPECT_EQ(other.curves[0].y[2], r.phase[2]);
    EXPECT_EQ(other.curves[0].legend, "phase function (x 20)");
    // Only the current inputs follow the scan; the kept curve still shows the size it was computed
    // for, 7.25.
    EXPECT_EQ(other.curves[3].y, d.curves[3].y); // the kept set stays
}

TEST(PlotCompute, DistributionsAverageAsTheLibraryDoes)
{
    PlotSettings s;
    s.inputs.distribution.enabled = true;
    s.inputs.distribution.kind = "gamma";
    s.inputs.distribution.parameters = {{"reff", 0.4}, {"veff", 0.1}};
    // The wavelengths in nanometres, the distribution's radii in micrometres.
    s.inputs.vary = {VaryInput::Wavelength, 400.0, 800.0, 3, Spacing::Linear,
                     LengthUnit::Nanometre};
    s.quantities = {Quantity::QExt, Quantity::CExt};
    const ComputeOutcome outcome = computePlot(s);
    ASSERT_TRUE(outcome.ok()) << outcome.error;
    mie::DistributionInput in;
    // The three wavelengths are 400, 600 and 800 nm. The middle one becomes 0.6 um, the unit in
    // which reff is given.
    in.wavelength = rangeValues(s.inputs.vary)[1] * 1e-3;
    in.m = 1.33;
    // The average is a numerical integral whose result depends on the tolerance, so the library
    // must be given the plot's own for the values to be equal.
    in.tolerance = s.inputs.distribution.tolerance;
    mie::DistributionResult r;
    ASSERT_TRUE(mie::computeDistribution(
                    mie::distributionByName("gamma", s.inputs.distribution.parameters), in, r)
                    .ok());
    EXPECT_EQ(outcome.data.curves[0].y[1], r.qExt);
    EXPECT_EQ(outcome.data.curves[1].y[1], r.cExt);
    // The area follows the unit of the distribution's radii, not the nanometres of the varied
    // wavelength.
    EXPECT_EQ(outcome.data.curves[1].unit, "um^2");
}

// A coated sphere: the inner layers at their fractions of the outer size at every point.
TEST(PlotCompute, LayeredSpheresAreTheLibrarysLayeredResults)
{
    PlotSettings s;
    s.inputs.sphere.m = 1.33;
    s.inputs.sphere.medium = 1.2;
    // Layers are listed from the core outwards, each as m, k and its outer radius as a fraction of
    // the sphere's. The sphere's own m of 1.33 is the outermost shell and is not in the list.
    s.inputs.sphere.layers = {{1.75, 0.44, 0.4}, {1.5, 0.0, 0.8}};
    s.inputs.vary = {VaryInput::SizeParameter, 0.5, 30.0, 13};
    s.quantities = {Quantity::QExt, Quantity::G};
    const ComputeOutcome outcome = computePlot(s);
    ASSERT_TRUE(outcome.ok()) << outcome.error;
    EXPECT_EQ(outcome.data.curves[0].header,
              "qext m=1.33 k=0 medium=1.2 layer1=m1.75k0.44f0.4 layer2=m1.5k0f0.8");
    const std::vector<double> xs = rangeValues(s.inputs.vary);
    for (std::size_t i = 0; i < xs.size(); ++i) {
        SCOPED_TRACE(xs[i]);
        // The varied size parameter already counts the medium, so only the indices are divided by
        // 1.2. At x = 30 the three layers end at 12, 24 and 30; the shell comes last with the full
        // size.
        const mie::Layer layers[] = {{1.75 / 1.2, 0.44 / 1.2, 0.4 * xs[i]},
                                     {1.5 / 1.2, 0.0, 0.8 * xs[i]},
                                     {1.33 / 1.2, 0.0, xs[i]}};
        mie::LayeredInput in;
        in.layers = layers;
        mie::Result r;
        ASSERT_TRUE(mie::computeLayered(in, r).ok());
        EXPECT_EQ(outcome.data.curves[0].y[i], r.qExt);
        EXPECT_EQ(outcome.data.curves[1].y[i], r.g);
    }
}

// An index table gives m and k at each wavelength, read in its own unit, the range in another.
TEST(PlotCompute, AnIndexTableGivesTheIndexAtEachWavelength)
{
    const test::TemporaryFolder folder("orvane-plot-table");
    const std::string path = (folder.path() / "glass.csv").string();
    // The stream is a temporary, closed at the end of this statement, so the rows are on disk
    // before computePlot opens the file.
    std::ofstream(path) << "# made-up glass\nwavelength (nm),n,k\n400,1.60,0.010\n"
                           "500,1.55,0.002\n700,1.50,0\n";
    PlotSettings s;
    s.inputs.sphere.size = SizeGiven::RadiusAndWavelength;
    s.inputs.sphere.radius = 0.4;
    s.inputs.sphere.medium = 1.33;
    s.inputs.sphere.indexTable = path;
    // Seven points from 0.4 to 0.7 um step by 0.05. The one at 0.45 lies between the rows for 400
    // and 500 nm, so values between rows are tested as well as the rows themselves.
    s.inputs.vary = {VaryInput::Wavelength, 0.4, 0.7, 7, Spacing::Linear, LengthUnit::Micrometre};
    s.quantities = {Quantity::QExt};
    const ComputeOutcome outcome = computePlot(s);
    ASSERT_TRUE(outcome.ok()) << outcome.error;
    // The header names the table by its file name, without the folder, and leaves out m and k,
    // which have no single value here.
    EXPECT_EQ(outcome.data.curves[0].header, "qext medium=1.33 table=glass.csv radius=0.4um");
    mie::IndexTableError error;
    std::ifstream in(path);
    const auto table = mie::IndexTable::parse(in, error);
    ASSERT_TRUE(table);
    const std::vector<double> wavelengths = rangeValues(s.inputs.vary);
    for (std::size_t i = 0; i < wavelengths.size(); ++i) {
        SCOPED_TRACE(wavelengths[i]);
        double n = 0.0;
        double k = 0.0;
        // The range is in micrometres and the table in nanometres. Multiplying by 1000 can round
        // an end to a hair outside 400 to 700, where the table gives no index, so the value is
        // clamped first.
        ASSERT_TRUE(table->at(std::clamp(wavelengths[i] * 1000.0, 400.0, 700.0), n, k));
        mie::Input one;
        one.m = n / 1.33;
        one.k = k / 1.33;
        one.x = 2.0 * std::numbers::pi * 0.4 * 1.33 / wavelengths[i];
        mie::Result r;
        ASSERT_TRUE(mie::compute(one, r).ok());
        EXPECT_EQ(outcome.data.curves[0].y[i], r.qExt);
    }
    // With a layer inside, the table is the outer shell's alone: the core keeps its m and k.
    s.inputs.sphere.layers = {{1.75, 0.44, 0.5}};
    const ComputeOutcome coated = computePlot(s);
    ASSERT_TRUE(coated.ok()) << coated.error;
    for (std::size_t i = 0; i < wavelengths.size(); ++i) {
        SCOPED_TRACE(wavelengths[i]);
        double n = 0.0;
        double k = 0.0;
        ASSERT_TRUE(table->at(std::clamp(wavelengths[i] * 1000.0, 400.0, 700.0), n, k));
        const double x = 2.0 * std::numbers::pi * 0.4 * 1.33 / wavelengths[i];
        // The core reaches half the sphere's size and has the same index at every wavelength; n
        // and k from the table go to the shell alone.
        const mie::Layer layers[] = {{1.75 / 1.33, 0.44 / 1.33, 0.5 * x}, {n / 1.33, k / 1.33, x}};
        mie::LayeredInput layered;
        layered.layers = layers;
        mie::Result r;
        ASSERT_TRUE(mie::computeLayered(layered, r).ok());
        EXPECT_EQ(coated.data.curves[0].y[i], r.qExt);
    }
    s.inputs.sphere.layers.clear();
    // Beyond the table the plot is refused, not extrapolated.
    s.inputs.vary.to = 0.8;
    // With the end at 0.8 um the seven points include 0.7333 and 0.8, both beyond 700 nm. Only the
    // start of the message is compared, so the test does not depend on which of them is reported.
    const std::string beyond = computePlot(s).error;
    EXPECT_EQ(beyond.rfind("at wavelength = 0.", 0), 0u) << beyond;
    EXPECT_NE(beyond.find("lies outside the table's range 400 to 700 nm"), std::string::npos)
        << beyond;
    // m and k cannot vary when the table gives them.
    s.inputs.vary = {VaryInput::RealIndex, 1.2, 1.5, 4};
    EXPECT_EQ(computePlot(s).error,
              "vary.input: m and k come from the index table: vary the size or the wavelength");
}

// A stale computation is abandoned as soon as a newer one asks: a long distribution scan
// stops within a few points of the request, reporting that it was cancelled, not a result.
TEST(PlotCompute, AStopRequestAbandonsALongScan)
{
    PlotSettings s;
    s.inputs.distribution.enabled = true;
    s.inputs.distribution.parameters = {{"rg", 2.0}, {"sigma", 1.6}};
    s.inputs.distribution.tolerance = 1e-8;
    // With 20000 wavelengths, each averaged to a tolerance of 1e-8, the scan is long enough for
    // the stop to arrive in the middle of it.
    s.inputs.vary = {VaryInput::Wavelength, 0.3, 0.9, 20000};
    s.kind = PlotKind::Efficiency;
    s.quantities = {Quantity::QExt};

    std::stop_source before;
    // A token that is stopped before the call must also give a cancelled outcome.
    before.request_stop();
    EXPECT_TRUE(computePlot(s, before.get_token()).cancelled);

    std::stop_source source;
    Progress progress;
    ComputeOutcome outcome;
    // The worker uses source, progress and outcome by reference, so they are declared before it
    // and outlive it.
    std::thread worker([&] { outcome = computePlot(s, source.get_token(), &progress, 4); });
    // Waiting for four finished points makes sure that the scan is under way, so this is not the
    // case of the early stop again.
    while (progress.done.load() < 4)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    source.request_stop();
    // The worker writes outcome, so it may be read only after the join.
    worker.join();
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_TRUE(outcome.data.curves.empty());
    EXPECT_EQ(progress.total.load(), 20000);
    // Points already begun may still finish after the request, hence a loose bound: a tenth of the
    // 20000, not an exact count.
    EXPECT_LT(progress.done.load(), 2000);
}

TEST(PlotCompute, RefusedInputsAreReportedNotComputed)
{
    PlotSettings s;
    s.inputs.sphere.m = 0.0;
    // computePlot checks the settings itself and names the wrong one by its key in a plot file, so
    // settings that never came from a file get the same message.
    const ComputeOutcome outcome = computePlot(s);
    EXPECT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error, "sphere.m: m must be above 0");
}

TEST(PlotAxes, AutomaticRangesAreRoundAndHoldTheData)
{
    // Data from 0.13 to 4.2 get the axis 0 to 5 with ticks 1 apart. A single value has no width,
    // so the axis is opened around it: 2 gives 1.8 to 2.2, and 0 gives -1 to 1. A log axis ends on
    // powers of ten, spans at least one decade, and its tick is the factor 10 rather than a
    // distance.
    struct Row
    {
        const char* name;
        double low, high;
        AxisScale scale;
        double min, max, tick;
    };
    // clang-format off
    const Row rows[] = {
        {"linear",            0.13,  4.2,   AxisScale::Linear, 0.0,   5.0,    1.0},
        {"negative",         -0.93,  0.41,  AxisScale::Linear, -1.0,  0.5,    0.5},
        {"one value",         2.0,   2.0,   AxisScale::Linear, 1.8,   2.2,    0.1},
        {"zero",              0.0,   0.0,   AxisScale::Linear, -1.0,  1.0,    0.5},
        {"log",               0.013, 420.0, AxisScale::Log,    0.01,  1000.0, 10.0},
        {"log one decade",    1.0,   1.0,   AxisScale::Log,    1.0,   10.0,   10.0},
        {"log exact decades", 0.1,   100.0, AxisScale::Log,    0.1,   100.0,  10.0},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const AxisRange r = niceRange(row.low, row.high, row.scale);
        // Holding the data is checked without a tolerance, because an end rounded even slightly
        // inwards would cut off the outermost point.
        EXPECT_LE(r.min, row.low);
        EXPECT_GE(r.max, row.high);
        EXPECT_NEAR(r.min, row.min, 1e-12);
        EXPECT_NEAR(r.max, row.max, 1e-9);
        EXPECT_NEAR(r.tick, row.tick, 1e-12);
    }
}

// A range of a few doubles (a range of m typed to the last digit) gets ticks that adding moves
// on, and a few labels, not one for every double in it.
TEST(PlotAxes, ARangeOfAFewDoublesGetsTicksThatStepThroughIt)
{
    struct Row
    {
        const char* name;
        double min, max;
    };
    const Row rows[] = {
        {"two units in the last place", 1.33, std::nextafter(std::nextafter(1.33, 2.0), 2.0)},
        {"one", 1.0, std::nextafter(1.0, 2.0)},
        {"huge", 1e300, std::nextafter(1e300, 2e300)},
        {"negative", -3.0, std::nextafter(-3.0, 0.0)},
        {"below the normal doubles", 5e-324, 1e-323},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const AxisRange typed = typedRange(row.min, row.max, AxisScale::Linear);
        // A tick smaller than the spacing of the doubles is lost in the addition: 1.0 + 1e-17 is
        // 1.0 again, and a loop that steps by it would never end.
        EXPECT_GT(row.min + typed.tick, row.min);
        const AxisRange nice = niceRange(row.min, row.max, AxisScale::Linear);
        EXPECT_GT(nice.min + nice.tick, nice.min);
        EXPECT_LE(nice.min, row.min);
        EXPECT_GE(nice.max, row.max);
        // min() is the smallest normal positive double, about 2.2e-308, so this leaves out the
        // negative row and the one below the normal doubles.
        if (row.min >= std::numeric_limits<double>::min()) {
            const std::vector<double> labels = logAxisLabels(row.min, row.max);
            EXPECT_GE(labels.size(), 1u);
            EXPECT_LE(labels.size(), 12u);
        }
    }
}

TEST(PlotAxes, ALogAxisLeavesOutWhatItCannotShowAndTheTableToo)
{
    PlotData d;
    Curve a;
    a.header = "qabs";
    a.x = {1, 2, 3};
    a.y = {0.0, 0.5, 2.0};
    Curve b;
    b.header = "qext";
    b.x = {2, 4};
    b.y = {1.0, 3.0};
    d.xTitle = "x";
    d.curves = {a, b};
    PlotSettings s;
    s.y.scale = AxisScale::Log;
    const PlotData drawn = plottedPoints(d, s);
    // The point at x = 1 has y = 0, which has no logarithm, so it is dropped from the curve and
    // not moved to the axis.
    EXPECT_EQ(drawn.curves[0].x, (std::vector<double>{2, 3}));
    // Rows are the union of the curves' x values in order, 2, 3 and 4, with an empty cell where a
    // curve has no point. x = 1 has no row, since its only value was dropped.
    EXPECT_EQ(plotTable(drawn), "x,qabs,qext\n2,0.5,1\n3,2,\n4,,3\n");
    EXPECT_EQ(plotTable(drawn, '\t'), "x\tqabs\tqext\n2\t0.5\t1\n3\t2\t\n4\t\t3\n");
}

// A long curve is drawn from fewer points, but from ones that keep every column's lowest and
// highest value, so what is seen is what every point would draw.
// A log axis labels every decade of its range, the ends included where rounding left them a
// hair inside or out, and at least two values where a range holds fewer than two decades.
TEST(PlotAxes, ALogAxisLabelsEveryDecadeAndAtLeastTwoValues)
{
    // The number of powers of ten inside the range decides the labels. Two or more are labelled
    // themselves, thinned to every third over sixty decades; a single one is joined by multiples
    // of 2 and 5; with none, whole digits are used, and a range within one digit gets even steps.
    // An empty range gets no labels.
    struct Row
    {
        const char* name;
        double min;
        double max;
        std::vector<double> labels;
    };
    const Row rows[] = {
        {"six decades", 0.01, 1000, {0.01, 0.1, 1, 10, 100, 1000}},
        {"ends a hair inside",
         0.01 * (1 + 1e-12),
         1000 * (1 - 1e-12),
         {0.01, 0.1, 1, 10, 100, 1000}},
        {"ends from pow", std::pow(10.0, -4), std::pow(10.0, 1), {0.0001, 0.001, 0.01, 0.1, 1, 10}},
        {"one decade", 1, 10, {1, 10}},
        {"two decades inside", 0.5, 50, {1, 10}},
        {"one decade inside: 1, 2, 5", 0.3, 7, {0.5, 1, 2, 5}},
        {"within a decade: every digit", 2, 8, {2, 3, 4, 5, 6, 7, 8}},
        {"within a digit: a linear scale", 2.1, 2.9, {2.2, 2.4, 2.6, 2.8}},
        {"small values", 3e-7, 8e-7, {3e-7, 4e-7, 5e-7, 6e-7, 7e-7, 8e-7}},
        {"every third decade of sixty", 1e-30, 1e30, {1e-30, 1e-27, 1e-24, 1e-21, 1e-18, 1e-15,
                                                      1e-12, 1e-9,  1e-6,  1e-3,  1,     1e3,
                                                      1e6,   1e9,   1e12,  1e15,  1e18,  1e21,
                                                      1e24,  1e27,  1e30}},
        {"no range", 5, 5, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<double> labels = logAxisLabels(row.min, row.max);
        ASSERT_EQ(labels.size(), row.labels.size());
        // The values run from 1e-30 to 1e30, so the tolerance is a share of each label; a fixed
        // one would pass anything at the small end.
        for (std::size_t i = 0; i < labels.size(); ++i)
            EXPECT_NEAR(labels[i], row.labels[i], row.labels[i] * 1e-12) << i;
    }
}

TEST(PlotAxes, ALongCurveKeepsEveryColumnsExtremes)
{
    std::vector<double> xs;
    std::vector<double> ys;
    for (int i = 0; i < 100000; ++i) {
        xs.push_back(1.0 + i * 1e-3);
        // The second term makes neighbours jump: 7919 leaves 41 when divided by 101, so it runs 0,
        // 0.041, 0.082, 0.022 and so on. A column's extremes then seldom sit at its first or last
        // point, and simply taking every nth point would miss them.
        ys.push_back(std::sin(xs.back() * 7.0) + ((i * 7919) % 101) * 1e-3);
    }
    struct Row
    {
        const char* name;
        double from, to;
        bool log;
    };
    for (const Row& row : {Row{"whole", 1.0, 101.0, false}, Row{"zoomed", 20.0, 30.0, false},
                           Row{"log", 2.0, 90.0, true}}) {
        SCOPED_TRACE(row.name);
        const int columns = 500;
        const auto points = pointsForColumns(xs, ys, row.from, row.to, columns, row.log);
        // Four points for each of the 500 columns and one beyond either edge make at most 2002,
        // from a curve of 100000.
        EXPECT_LE(points.size(), 4u * columns + 2);
        // The points on either side of the range (or the curve's ends), so the line reaches
        // the edges.
        EXPECT_LE(points.front().first, std::max(row.from, xs.front()));
        // The curve ends at 100.999, short of the first row's 101.0, so no more is asked than its
        // last point.
        EXPECT_GE(points.back().first, std::min(row.to, xs.back()));
        // Gives the column of an x, counted in logarithms on a log axis. Over 20 to 30 a column is
        // 0.02 wide, so 20.05 falls in column 2. std::floor sends a point just left of the range
        // to -1, where a plain cast would put it in column 0.
        const auto column = [&](double x) {
            const double p = row.log ? std::log(x) : x;
            const double a = row.log ? std::log(row.from) : row.from;
            const double b = row.log ? std::log(row.to) : row.to;
            return static_cast<int>(std::floor((p - a) / ((b - a) / columns)));
        };
        std::map<int, std::pair<double, double>> all;
        std::map<int, std::pair<double, double>> kept;
        const auto note = [&](std::map<int, std::pair<double, double>>& m, double x, double y) {
            const int c = column(x);
            if (c < 0 || c >= columns)
                return;
            // try_emplace inserts only for a new column, so the first y sets both extremes and
            // later ones can only widen them.
            auto [at, added] = m.try_emplace(c, y, y);
            at->second.first = std::min(at->second.first, y);
            at->second.second = std::max(at->second.second, y);
        };
        for (std::size_t i = 0; i < xs.size(); ++i)
            note(all, xs[i], ys[i]);
        for (const auto& [x, y] : points)
            note(kept, x, y);
        // Equal maps mean that the same columns are filled and that each has the same lowest and
        // highest value, so the thinned curve covers the same height everywhere.
        EXPECT_EQ(kept, all);
    }
    // A short curve comes back whole.
    EXPECT_EQ(pointsForColumns({1, 2, 3}, {4, 5, 6}, 0.0, 10.0, 500, false).size(), 3u);
}

} // namespace
} // namespace orvane::plot
