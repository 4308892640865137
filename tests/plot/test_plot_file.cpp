/*
 * Checks how plots are read from and written to text: the JSON layer, the plot file built on it,
 * and the small parsers for numbers, angles and ranges. Text goes through parseJson for syntax and
 * then parsePlotFile for meaning, and readPlotFile adds the file system around both. Errors are
 * compared word for word, because they are what the user sees: syntax errors give a line and
 * column, errors of meaning give the path of the key. The other direction is tested by writing
 * settings, reading them back and comparing.
 */
#include <cmath>
#include <fstream>
#include <string>

#include "plot/json_value.h"
#include "plot/plot_checks.h"
#include "plot/plot_file.h"
#include "tests/support/temporary_folder.h"

#include <gtest/gtest.h>

namespace orvane::plot {
namespace {

TEST(PlotJson, ReadsValuesAndNamesWhereTheTextGoesWrong)
{
    const JsonParse good = parseJson(R"({"a": [1, -2.5e3, true, null], "b": "\u00b5m\n"})");
    ASSERT_TRUE(good.ok()) << good.error;
    // find gives a null pointer for a key that is absent, so this must hold before the pointer is
    // followed.
    ASSERT_NE(good.value.find("a"), nullptr);
    EXPECT_EQ(good.value.find("a")->items()[1].asNumber(), -2500.0);
    EXPECT_EQ(good.value.find("b")->asString(), "\xc2\xb5m\n");

    struct Row
    {
        const char* name;
        const char* text;
        const char* error;
    };
    // A 1 with 400 zeros and the exponent -1 is 1e399. The exponent looks harmless, but the value
    // is still beyond the largest double, about 1.8e308. The string must outlive the rows, which
    // hold only a pointer to its characters.
    const std::string hugeByDigits = "[1" + std::string(400, '0') + "e-1]";
    // Lines and columns count from 1. In {"a": 1,} the closing brace, the first character that
    // does not fit, is column 9. A number out of range is reported where it starts, and an
    // unclosed string just past the end of the text. In [01] the 0 is already a whole number, so
    // the 1 after it stands where a comma should be.
    const Row rows[] = {
        {"trailing comma", "{\"a\": 1,}", "line 1, column 9: a key in quotes is expected"},
        {"second line", "{\"a\": 1,\n \"a\": 2}", "line 2, column 2: the key \"a\" is given twice"},
        {"leading zero", "[01]", "line 1, column 3: ',' or ']' is expected"},
        {"huge number", "[1e400]", "line 1, column 2: the number is beyond the range of a double"},
        {"huge by its digits", hugeByDigits.c_str(),
         "line 1, column 2: the number is beyond the range of a double"},
        {"bare word", "{\"a\": nan}", "line 1, column 7: a value is expected"},
        {"after the value", "{} {}", "line 1, column 4: nothing may follow the value"},
        {"open string", "[\"abc", "line 1, column 6: a string is not closed"},
        {"empty", "", "line 1, column 1: the text ends where a value is expected"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(parseJson(row.text).error, row.error);
    }
    // Sixty-four open brackets are accepted, so the error falls on the 65th although the text has
    // 100.
    EXPECT_EQ(parseJson(std::string(100, '[')).error,
              "line 1, column 65: nested more than 64 deep");
    // A tiny number underflows to zero rather than being refused, however it is written; one
    // of many digits is read as the double nearest it.
    for (const std::string& tiny : {std::string("1e-400"), "0." + std::string(400, '0') + "1e+1",
                                    std::string("-1e-99999999999999999999999")}) {
        // The three texts reach zero in different ways: by a small exponent, by 400 zeros after
        // the point that the exponent 1 cannot make up for, and by an exponent too long for a
        // 64-bit integer, which must not wrap round to a large number.
        const JsonParse read = parseJson("[" + tiny + "]");
        ASSERT_TRUE(read.ok()) << read.error;
        // -0.0 compares equal to 0.0, so the negative text passes the same check.
        EXPECT_EQ(read.value.items()[0].asNumber(), 0.0);
    }
    // The digits alone stand for 1e400, which no double holds, but with the exponent -400 the
    // value is exactly 1. Digits and exponent therefore have to be weighed together before a
    // number is refused.
    const JsonParse many = parseJson("[1" + std::string(400, '0') + "e-400]");
    ASSERT_TRUE(many.ok()) << many.error;
    EXPECT_EQ(many.value.items()[0].asNumber(), 1.0);
}

TEST(PlotJson, WritesNumbersThatReadBackExactly)
{
    // The values cover fractions with no exact binary form, large and small exponents, and 5e-324,
    // the smallest double above zero. For -0.0 only the value is compared, since it equals 0.0
    // whatever the sign.
    for (const double v : {0.1, 1.0 / 3.0, 1e-300, 6.02214076e23, -0.0, 5e-324}) {
        JsonValue list = JsonValue::array();
        list.push(JsonValue::number(v));
        const JsonParse back = parseJson(writeJson(list));
        ASSERT_TRUE(back.ok());
        EXPECT_EQ(back.value.items()[0].asNumber(), v);
    }
    // Numbers are written without padding digits, so 1.5 stays "1.5", and a large one takes an
    // exponent instead of a row of zeros.
    EXPECT_EQ(formatNumber(1.5), "1.5");
    EXPECT_EQ(formatNumber(1e21), "1e+21");
}

TEST(PlotFile, ReadsTheKeysOfTheExample)
{
    // All groups of keys appear together here, with a kept set that gives nothing but its sphere.
    const PlotFileParse parse = parsePlotFile(R"({"version": 1,
     "sphere": {"m": 1.33, "k": 0.0, "medium": 1.0},
     "vary": {"input": "x", "from": 1, "to": 50, "points": 500, "spacing": "linear"},
     "plot": "efficiency", "quantities": ["qext", "qsca"],
     "axes": {"x": {"scale": "linear"}, "y": {"scale": "log"}},
     "keep": [{"sphere": {"m": 1.5, "k": 0.01, "medium": 1.0}}]})");
    ASSERT_TRUE(parse.ok()) << parse.error;
    const PlotSettings& s = parse.settings;
    EXPECT_EQ(s.inputs.sphere.m, 1.33);
    EXPECT_EQ(s.inputs.vary.points, 500);
    EXPECT_EQ(s.inputs.vary.to, 50.0);
    EXPECT_EQ(s.kind, PlotKind::Efficiency);
    EXPECT_EQ(s.quantities, (std::vector<Quantity>{Quantity::QExt, Quantity::QSca}));
    EXPECT_EQ(s.y.scale, AxisScale::Log);
    EXPECT_EQ(s.x.scale, AxisScale::Linear);
    ASSERT_EQ(s.kept.size(), 1u);
    // The kept set overrides the sphere and keeps the rest of the current inputs.
    EXPECT_EQ(s.kept[0].sphere.m, 1.5);
    EXPECT_EQ(s.kept[0].sphere.k, 0.01);
    // The entry under keep has no vary of its own; the 500 points come from the one at the top of
    // the file.
    EXPECT_EQ(s.kept[0].vary.points, 500);
}

TEST(PlotFile, WritesWhatReadsBackTheSame)
{
    PlotSettings s;
    s.kind = PlotKind::Angular;
    s.quantities = {Quantity::Phase, Quantity::Polarization};
    // A quantity on the right axis must also be among those plotted, or the file would be refused
    // when it is read back.
    s.right = {Quantity::Polarization};
    s.inputs.vary = {VaryInput::Radius, 0.1, 2.0, 300, Spacing::Log, LengthUnit::Nanometre};
    // The unit of the range is nanometres, so the ends become 100 and 2000 in place of the 0.1 and
    // 2.0 above.
    s.inputs.vary.from = 100.0;
    s.inputs.vary.to = 2000.0;
    s.inputs.sphere.size = SizeGiven::RadiusAndWavelength;
    s.inputs.sphere.wavelength = 0.6328;
    // A third has no short decimal form, so it comes back equal only if the file keeps its full
    // precision.
    s.inputs.sphere.k = 1.0 / 3.0;
    // The size shown is in the unit of the range and must lie inside it, here between 100 and
    // 2000.
    s.inputs.shown = 1000.0;
    s.inputs.sphere.layers = {{2.0, 0.5, 0.25}, {1.6, 0.0, 0.75}};
    s.inputs.angles = "0:180:0.5";
    s.inputs.normalization = mie::PhaseNormalization::FourPi;
    s.y = {AxisScale::Log, std::make_pair(1e-3, 1e4)};
    s.polar = true;
    s.grid = false;
    CurveInputs kept = s.inputs;
    // A size distribution is accepted for homogeneous spheres only, so the copied layers must go
    // before it is switched on. It also gives the sizes itself, which is why the radius gives way
    // to the wavelength in the range, and why the size shown moves to 600, between 400 and 800.
    kept.sphere.layers.clear();
    kept.distribution.enabled = true;
    kept.vary = {VaryInput::Wavelength, 400.0, 800.0, 50, Spacing::Linear, LengthUnit::Nanometre};
    kept.shown = 600.0;
    s.kept.push_back(kept);

    const std::string text = plotFileText(s);
    const PlotFileParse back = parsePlotFile(text);
    ASSERT_TRUE(back.ok()) << back.error << "\n" << text;
    // Comparing the two texts covers all that the writer puts into the file at once. A setting the
    // writer left out would be absent from both and go unnoticed, so the checks below look at
    // single settings as well.
    EXPECT_EQ(plotFileText(back.settings), text);
    EXPECT_EQ(back.settings.inputs.sphere.k, 1.0 / 3.0);
    EXPECT_EQ(back.settings.inputs.vary.unit, LengthUnit::Nanometre);
    EXPECT_EQ(back.settings.inputs.shown, 1000.0);
    ASSERT_EQ(back.settings.kept.size(), 1u);
    EXPECT_TRUE(back.settings.kept[0].distribution.enabled);
    EXPECT_EQ(back.settings.kept[0].distribution.parameters, kept.distribution.parameters);
    EXPECT_EQ(back.settings.y.range, s.y.range);
    EXPECT_EQ(back.settings.inputs.sphere.layers, s.inputs.sphere.layers);
    // The current inputs have layers and the kept set has none. As a kept set starts from the
    // current inputs, the file has to say outright that the layers are gone, or they would come
    // back.
    EXPECT_TRUE(back.settings.kept[0].sphere.layers.empty());

    // A kept layered sphere stays one sphere, and layered, beside a distribution's curves.
    PlotSettings d;
    // This is the opposite case: the current inputs have a distribution and the kept set does not.
    // Written without a word about it, the kept set would take over the distribution on reading,
    // and its layers would then be refused.
    d.inputs.distribution.enabled = true;
    d.inputs.vary = {VaryInput::Wavelength, 0.4, 0.8, 5};
    CurveInputs plain;
    plain.vary = d.inputs.vary;
    // A varied wavelength needs a radius to give a size, so the sphere cannot be given by x alone.
    plain.sphere.size = SizeGiven::RadiusAndWavelength;
    plain.sphere.layers = {{1.6, 0.0, 0.5}};
    d.kept.push_back(plain);
    const PlotFileParse again = parsePlotFile(plotFileText(d));
    ASSERT_TRUE(again.ok()) << again.error;
    EXPECT_FALSE(again.settings.kept[0].distribution.enabled);
    EXPECT_EQ(again.settings.kept[0].sphere.layers, plain.sphere.layers);
}

TEST(PlotFile, RefusesWithTheKeyAndTheReason)
{
    // Each message starts with the path of the key at fault, with places in lists counted from 0:
    // keep[1].sphere.m is the second kept set. What a text leaves out takes its default, so a row
    // needs only the keys that matter: the size shown of 60 is refused against a range of 1 to 50
    // that its text does not mention.
    struct Row
    {
        const char* name;
        const char* text;
        const char* error;
    };
    // The list opens with one set and the loop adds MaxKeptSets more, so it is one over the limit:
    // 1001 sets where 1000 are allowed.
    std::string tooManyKept = R"({"version": 1, "keep": [{})";
    for (std::size_t i = 0; i < MaxKeptSets; ++i)
        tooManyKept += ", {}";
    tooManyKept += "]}";
    // Kept sets that hold too many values between them, though each alone would do.
    const auto keptMany = [](const std::string& head, int count) {
        // The head is an object left open, to which the list is added. It starts with one set, so
        // the loop begins at 1 and count is the number of kept sets.
        std::string text = head + R"(, "keep": [{})";
        for (int i = 1; i < count; ++i)
            text += ", {}";
        return text + "]}";
    };
    // 100000 points of 2 quantities are 200000 values a set. Fifty kept sets and the current one
    // make 51 * 200000 = 10200000, just above the limit of 1e7; 49 kept sets would still fit.
    const std::string tooManyPoints = keptMany(
        R"({"version": 1, "vary": {"from": 1, "to": 2, "points": 100000}, "quantities": ["qext", "qsca"])",
        50);
    // Here 100000 angles of 2 quantities make the 200000 values. The expected total is again 51
    // times that, though only 48 sets are kept: the other three shares belong to the current
    // inputs, whose curves are held for the sizes of the scan and not for one size alone.
    const std::string tooManyAngles = keptMany(
        R"({"version": 1, "plot": "angular", "vary": {"from": 1, "to": 2, "points": 2}, "angles": 100000, "quantities": ["phase", "s11"])",
        48);
    // clang-format off
    const Row rows[] = {
        {"no version", R"({"plot": "efficiency"})",
         "version: missing: a plot file starts with \"version\": 1"},
        {"newer version", R"({"version": 2})",
         "version: the file is of a newer version than this program reads (1)"},
        {"unknown top key", R"({"version": 1, "colour": "red"})", "colour: unknown key"},
        {"unknown sphere key", R"({"version": 1, "sphere": {"n": 1}})", "sphere.n: unknown key"},
        {"m as text", R"({"version": 1, "sphere": {"m": "1.33"}})",
         "sphere.m: must be a number, not a string"},
        {"m negative", R"({"version": 1, "sphere": {"m": -1}})", "sphere.m: m must be above 0"},
        {"k negative", R"({"version": 1, "sphere": {"k": -0.1}})", "sphere.k: k must be 0 or above"},
        {"x and radius", R"({"version": 1, "sphere": {"x": 1, "radius": 2}})",
         "sphere.radius: give the size as x or as a radius, not both"},
        {"unit", R"({"version": 1, "sphere": {"unit": "inch"}})",
         "sphere.unit: \"inch\" is not one of nm, um, mm, cm, m"},
        {"vary input", R"({"version": 1, "vary": {"input": "r"}})",
         "vary.input: \"r\" is not one of x, radius, wavelength, m, k"},
        {"points", R"({"version": 1, "vary": {"points": 2.5}})",
         "vary.points: the number of points is a whole number from 2 to 100000"},
        {"backwards", R"({"version": 1, "vary": {"from": 5, "to": 2}})",
         "vary.to: the range must end above its start"},
        {"log from 0", R"({"version": 1, "vary": {"input": "k", "from": 0, "to": 1, "spacing": "log"}})",
         "vary.spacing: log spacing needs a range above 0"},
        {"x too large", R"({"version": 1, "vary": {"from": 1, "to": 2e6}})",
         "vary.to: the size parameter must lie from 1e-8 to 1e6"},
        {"radius to x", R"({"version": 1, "sphere": {"wavelength": 1e-9}, "vary": {"input": "radius", "from": 1, "to": 2}})",
         "vary: the sizes give size parameters beyond 1e-8 to 1e6 (6283185307.179585 to 12566370614.35917)"},
        {"quantity", R"({"version": 1, "quantities": ["qext", "Q"]})",
         "quantities: \"Q\" is not a quantity (qext, qsca, qabs, qback, qpr, g, albedo, cext, csca, cabs, cback, cpr, phase, s11, s12/s11, s33/s11, s34/s11, polarization, |s1|^2, |s2|^2)"},
        {"wrong kind", R"({"version": 1, "quantities": ["phase"]})",
         "quantities: phase is not a quantity of an efficiency plot"},
        {"cross-section of x", R"({"version": 1, "quantities": ["cext"]})",
         "quantities: cext needs a radius and a wavelength, not x alone"},
        {"right not plotted", R"({"version": 1, "right": ["g"]})",
         "right: g stands on the right axis but is not plotted"},
        {"axis half range", R"({"version": 1, "axes": {"y": {"min": 1}}})",
         "axes.y.max: give min and max together"},
        {"log axis from 0", R"({"version": 1, "axes": {"y": {"scale": "log", "min": 0, "max": 1}}})",
         "axes.y.min: a log axis must start above 0"},
        {"angles", R"({"version": 1, "plot": "angular", "angles": "0:200:1"})",
         "angles: every angle must lie from 0 to 180 degrees"},
        {"shown outside", R"({"version": 1, "plot": "angular", "x": 60})",
         "x: the size shown must lie in the range, from 1 to 50"},
        {"distribution kind", R"({"version": 1, "distribution": {"kind": "normal"}})",
         "distribution.kind: \"normal\" is not one of lognormal, lognormal-volume, gamma, modified-gamma, power-law"},
        {"distribution varies x", R"({"version": 1, "distribution": {"kind": "lognormal", "rg": 0.5, "sigma": 1.5}})",
         "vary.input: a distribution gives the sizes itself: vary the wavelength, m or k"},
        {"keep entry", R"({"version": 1, "keep": [{}, {"sphere": {"m": 0}}]})",
         "keep[1].sphere.m: m must be above 0"},
        {"too many kept", tooManyKept.c_str(), "keep: a plot keeps at most 1000 sets"},
        {"kept points", tooManyPoints.c_str(), "keep: the plot would keep 10200000 values with its kept sets, at most 1e7: keep fewer sets, or take fewer points, angles or quantities"},
        {"kept angles", tooManyAngles.c_str(), "keep: the plot would keep 10200000 values with its kept sets, at most 1e7: keep fewer sets, or take fewer points, angles or quantities"},
        {"kept angles refused", R"({"version": 1, "plot": "angular", "keep": [{}, {"angles": "0:200:1"}]})",
         "keep[1].angles: every angle must lie from 0 to 180 degrees"},
        {"keep unknown", R"({"version": 1, "keep": [{"plot": "angular"}]})",
         "keep[0].plot: unknown key"},
        {"grid", R"({"version": 1, "grid": 1})", "grid: must be true or false, not a number"},
        {"layer without fraction", R"({"version": 1, "sphere": {"layers": [{"m": 1.5}]}})",
         "sphere.layers[0].fraction: missing: the layer's outer radius as a fraction of the sphere's"},
        {"layers out of order", R"({"version": 1, "sphere": {"layers": [{"m": 1.5, "fraction": 0.6}, {"m": 2, "fraction": 0.5}]}})",
         "sphere.layers[1].fraction: each layer's fraction must lie above the one inside it and below 1"},
        {"layer k", R"({"version": 1, "sphere": {"layers": [{"k": -1, "fraction": 0.5}]}})",
         "sphere.layers[0].k: k must be 0 or above"},
        {"layered distribution", R"({"version": 1, "sphere": {"layers": [{"fraction": 0.5}]}, "vary": {"input": "k", "from": 0, "to": 1}, "distribution": {"kind": "lognormal", "rg": 0.5, "sigma": 1.5}})",
         "sphere.layers: a size distribution is of homogeneous spheres only"},
        {"syntax", "{\"version\": 1,\n  \"plot\": efficiency}", "line 2, column 11: a value is expected"},
        // What the file says is shown on one line, shortened, and a key that is no word in quotes.
        {"control characters", "{\"version\": 1, \"\\u001b[2J\\n\\u009b\": 1}", "\"\\u001b[2J\\n\\u009b\": unknown key"},
        {"empty key", R"({"version": 1, "sphere": {"": 1}})", "sphere.\"\": unknown key"},
        {"long key", R"({"version": 1, "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb": 1})",
         "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb...: unknown key"},
        {"colon in a key", R"({"version": 1, ": x": 1})", "\": x\": unknown key"},
        {"long name", R"({"version": 1, "plot": "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"})",
         "plot: \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa...\" is not one of efficiency, angular"},
        {"twice with a newline", "{\"a\\n\": 1, \"a\\n\": 2}", "line 1, column 12: the key \"a\\n\" is given twice"},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A text that is accepted has an empty error, so it fails here too. In the row "radius to
        // x" the numbers can be followed by hand: a radius of 1 at a wavelength of 1e-9 gives x =
        // 2 pi / 1e-9, about 6.28e9, far above 1e6, and the radius 2 gives twice that.
        EXPECT_EQ(parsePlotFile(row.text).error, row.error);
    }
}

TEST(PlotFile, ReadsAndWritesFilesSafely)
{
    const test::TemporaryFolder folder("orvane-plot-file");
    const auto path = folder.path() / "p.orvplot";
    PlotSettings s;
    s.inputs.sphere.m = 1.5;
    std::string error;
    // The reason for a failed write comes back through error, so it is printed if the assertion
    // fails.
    ASSERT_TRUE(writePlotFile(path, s, error)) << error;
    const PlotFileParse back = readPlotFile(path);
    ASSERT_TRUE(back.ok()) << back.error;
    EXPECT_EQ(back.settings.inputs.sphere.m, 1.5);

    // An index table by a relative path lies beside the plot file; one that cannot be read
    // refuses the file.
    std::ofstream(folder.path() / "water.csv") << "wavelength_um,n,k\n0.4,1.34,0\n0.8,1.33,0\n";
    // Both files lie in the temporary folder, while the test runs in some other one. The bare name
    // "water.csv" is found only if it is taken relative to the plot file.
    std::ofstream(folder.path() / "table.orvplot")
        << R"({"version": 1, "sphere": {"table": "water.csv", "radius": 1, "wavelength": 0.5}})";
    const PlotFileParse table = readPlotFile(folder.path() / "table.orvplot");
    ASSERT_TRUE(table.ok()) << table.error;
    // The settings hold the full path, so a later computation finds the table wherever the program
    // runs.
    EXPECT_EQ(table.settings.inputs.sphere.indexTable, (folder.path() / "water.csv").string());
    std::ofstream(folder.path() / "fifo.orvplot")
        << R"({"version": 1, "keep": [{"sphere": {"table": "/dev/null", "radius": 1, "wavelength": 0.5}}]})";
    // /dev/null exists and can be opened, so opening it is not test enough: a device or a pipe has
    // to be refused by its kind. The message names the plot file first, then the key, then the
    // table.
    EXPECT_EQ(readPlotFile(folder.path() / "fifo.orvplot").error,
              (folder.path() / "fifo.orvplot").string() +
                  ": keep[0].sphere.table: cannot read /dev/null: not a regular file");

    // When the plot file itself cannot be read, the message starts with "cannot read" and the
    // path. When its contents are refused, the path comes first and the key follows, as in the
    // last check of this test.
    EXPECT_EQ(readPlotFile(folder.path() / "none.orvplot").error,
              "cannot read " + (folder.path() / "none.orvplot").string() + ": no such file");
    // A folder exists but holds no text to read, so it gets a reason other than that of a file
    // that is absent.
    EXPECT_EQ(readPlotFile(folder.path()).error,
              "cannot read " + folder.path().string() + ": not a regular file");
    std::ofstream(folder.path() / "bad.orvplot") << "{\"version\": 1, \"sphere\": {\"m\": 0}}";
    EXPECT_EQ(readPlotFile(folder.path() / "bad.orvplot").error,
              (folder.path() / "bad.orvplot").string() + ": sphere.m: m must be above 0");
}

TEST(PlotChecks, ReadNumbersAndAnglesWithoutTheLocale)
{
    // Spaces around the number and a leading plus are accepted, as a user may type them.
    EXPECT_EQ(parseNumberText(" 1.33 "), 1.33);
    EXPECT_EQ(parseNumberText("+2e3"), 2000.0);
    EXPECT_EQ(parseNumberText("-0.5"), -0.5);
    // Several of these are numbers to the C library: strtod reads inf, nan and 0x10, and takes
    // "1,33" under a locale with a decimal comma. Here they are all refused, and so is 1e400,
    // which overflows a double.
    for (const char* bad : {"", "1,33", "inf", "nan", "1e400", "0x10", "1.3.3", "abc"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(parseNumberText(bad).has_value());
    }
    std::vector<double> angles;
    // An empty text means success, and the angles are then in the second argument. From 0 to 180
    // in steps of 0.1 there are 1800 steps, so 1801 angles with both ends.
    EXPECT_EQ(parseAngles("0:180:0.1", angles), "");
    ASSERT_EQ(angles.size(), 1801u);
    // In doubles 3 * 0.1 is 0.30000000000000004, so angles built by multiplying the step would
    // fail here; each must be the double nearest its decimal value.
    EXPECT_EQ(angles[3], 0.3);
    EXPECT_EQ(angles.back(), 180.0);
    EXPECT_EQ(parseAngles("5", angles), "");
    // A single whole number is a count, not an angle: 5 spreads five angles evenly from 0 to 180,
    // which puts them 45 degrees apart.
    EXPECT_EQ(angles, (std::vector<double>{0, 45, 90, 135, 180}));
    EXPECT_EQ(parseAngles("0, 10,20", angles), "");
    EXPECT_EQ(angles.size(), 3u);
    // This range would give 180001 angles.
    EXPECT_EQ(parseAngles("0:180:0.001", angles),
              "the range gives more than 100000 angles; take a larger step");
    // Without a comma or a colon the text is taken as a count, so 1.5 is refused and not read as
    // one angle of 1.5 degrees.
    EXPECT_EQ(parseAngles("1.5", angles), "a count of angles is a whole number from 1 to 100000");
    EXPECT_EQ(parseAngles("10:0:1", angles), "a range of angles must not end below its start");
    EXPECT_EQ(angles.size(), 3u); // a refused text leaves the angles as they were
}

TEST(PlotChecks, RangeValuesKeepTheirEndsExact)
{
    // Seven points from 0.1 to 0.7 are 0.1 apart, a step with no exact binary form. Adding it up
    // can miss 0.7 by a rounding error, yet the last value must equal the end as typed, or a check
    // against the range's limits could refuse it.
    const std::vector<double> linear = rangeValues({VaryInput::SizeParameter, 0.1, 0.7, 7});
    EXPECT_EQ(linear.front(), 0.1);
    EXPECT_EQ(linear.back(), 0.7);
    const std::vector<double> log =
        rangeValues({VaryInput::SizeParameter, 1e-3, 1e3, 7, Spacing::Log});
    ASSERT_EQ(log.size(), 7u);
    EXPECT_EQ(log.back(), 1e3);
    // Seven points over six decades fall one to a decade, so the fourth is 1. Inner points of a
    // log range may carry a rounding error, hence the tolerance, while the ends may not.
    EXPECT_NEAR(log[3], 1.0, 1e-15);
}

} // namespace
} // namespace orvane::plot
