/*
 * Runs mieCommand in memory: arguments and input text go in through run, and the status, the table
 * and the messages come back as one Outcome. lines and fieldsOf then cut the table up, and its
 * cells are compared with fixed texts or with values computed directly through the mie library.
 * The status is 0 when the rows were computed, 1 when a row was refused or the input broke off,
 * and 2 when the command line, the header or a named file made the run impossible. The tests go
 * from angle lists through single spheres, input limits, layered spheres and index tables to size
 * distributions. They share nothing that changes except the test directory, where writeTable puts
 * files under a different name for each use.
 */
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "batch/mie_command.h"
#include "numtext/plain_number.h"
#include "orvane/mie/distribution.h"
#include "orvane/mie/layered.h"
#include "orvane/mie/mie.h"
#include "tests/batch/failing_input.h"

#include <gtest/gtest.h>

namespace orvane::batch {
namespace {

// The table and the messages are kept apart because a refused row reports in the table's error
// column, while the error stream is for trouble with the run itself. The unnamed namespace keeps
// this struct and run separate from those of the same name in test_engine_command.cpp.
struct Outcome
{
    int status;
    std::string out, err;
};

// The arguments are views, so the strings behind them must live until the call returns;
// temporaries written inside the call do. The text in input plays the part of standard input.
Outcome run(std::vector<std::string_view> args, const std::string& input)
{
    std::istringstream in(input);
    std::ostringstream out, err;
    const int status = mieCommand(args, in, out, err);
    return {status, out.str(), err.str()};
}

// A line feed at the end adds no empty line, so a table with a header and n rows gives n + 1
// lines, and a last line without a line feed still counts. A carriage return would stay in the
// text.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    std::istringstream stream(text);
    std::string line;
    while (std::getline(stream, line))
        result.push_back(line);
    return result;
}

// Starts with one empty field, so n separators give n + 1 fields and an empty line gives one.
// Quotes are dropped and hide the separators between them: 1,,"a,b" gives 1, an empty field and
// a,b. That matters for error texts that contain a comma. A doubled quote inside a quoted field
// switches twice and disappears, so it cannot be checked with this helper.
std::vector<std::string> fieldsOf(const std::string& line, char separator = ',')
{
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (const char c : line) {
        if (c == '"')
            quoted = !quoted;
        else if (c == separator && !quoted)
            fields.emplace_back();
        else
            fields.back() += c;
    }
    return fields;
}

// The comma is what makes a lone number a list: "30," is one angle, "5" is refused. A range ends
// on its last step within the limit, so 0:1:0.3 stops at 0.9, and n=5 divides 180 by 4 to step by
// 45. The comparison is exact, so the last angle of 0:0.3:0.1 must be the double 0.3; a plain 3 *
// 0.1 gives 0.30000000000000004 and would not match.
TEST(MieCommandAngles, ListsRangesAndCounts)
{
    struct Row
    {
        const char* text;
        bool ok;
        std::vector<double> angles;
    };
    // clang-format off
    const Row rows[] = {
        {"0,1,2.5",     true,  {0, 1, 2.5}},
        {"0:180:30",    true,  {0, 30, 60, 90, 120, 150, 180}},
        {"0:1:0.3",     true,  {0, 0.3, 0.6, 0.9}},
        {"0:0.3:0.1",   true,  {0, 0.1, 0.2, 0.3}},
        {"n=5",         true,  {0, 45, 90, 135, 180}},
        {"n=1",         true,  {0}},
        {"30,",         true,  {30}},
        {"180,",        true,  {180}},
        {"180",         false, {}},
        {"5",           false, {}},
        {"n=0",         false, {}},
        {"n=2.5",       false, {}},
        {"n=",          false, {}},
        {"0,181",       false, {}},
        {"-1:10:1",     false, {}},
        {"0:180:0",     false, {}},
        {"10:0:1",      false, {}},
        {"0",           false, {}},
        {"2.5",         false, {}},
        {"abc",         false, {}},
        {"1,,x",        false, {}},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // The 99 checks both halves of the contract: a success replaces what the vector held
        // instead of adding to it, and a refusal leaves it untouched.
        std::vector<double> angles = {99.0};
        EXPECT_EQ(parseAngles(row.text, angles), row.ok);
        if (row.ok)
            EXPECT_EQ(angles, row.angles);
        else
            EXPECT_EQ(angles, std::vector<double>{99.0});
    }
}

// A list of angles refused for its length says so, and how many angles are allowed; a lone
// number, which could be one angle or a count, is refused with both ways to say it.
TEST(MieCommandAngles, TooManyAnglesAndALoneNumberAreCalledSo)
{
    // The 0 and the 100000 entries after it make 100001 angles, one above the limit.
    std::string longList = "0";
    for (int i = 0; i < 100000; ++i)
        longList += ",1";
    // The range with step 0.001 has 180 / 0.001 + 1 = 180001 angles and the message can say so.
    // With step 1e-300 the count is near 1.8e302, beyond any integer type, so that message says
    // only "more than".
    const std::pair<std::string, std::string> rows[] = {
        {"0:180:0.001", "--angles: the range 0:180:0.001 gives 180001 angles, at most 100000; "
                        "take a larger step"},
        {"0:180:1e-300", "--angles: the range 0:180:1e-300 gives more than 100000 angles; "
                         "take a larger step"},
        {"n=100001", "--angles: a count of angles n=N is a whole number N from 1 to 100000"},
        {"180", "--angles: '180' alone could be one angle or a count: write 180, for the one "
                "angle 180 degrees, or n=180 for 180 angles evenly spaced from 0 to 180"},
        {longList, "--angles: the list holds 100001 angles, at most 100000"},
        {"0:200:1", "--angles: give a list 0,1,2.5 (one angle: 180,), a range 0:180:0.5 or a "
                    "count n=181, every angle in [0, 180]"},
    };
    for (const auto& [text, message] : rows) {
        // The long list has 200001 characters, so only its start goes into the trace.
        SCOPED_TRACE(text.substr(0, 20));
        const Outcome result = run({"--angles", text}, "m,k,x\n1,0,1\n");
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err, "orvane-batch mie: " + message + " (see orvane-batch mie --help)\n");
    }
    // The limit itself is allowed: 99.999 / 0.001 is 99999 steps, which makes 100000 angles with
    // both ends, and the last one must be exactly the end that was asked for.
    std::vector<double> angles;
    ASSERT_TRUE(parseAngles("0:99.999:0.001", angles));
    EXPECT_EQ(angles.size(), 100000u);
    EXPECT_EQ(angles.back(), 99.999);
}

// An angle's columns carry the shortest text that reads back as the angle's double: one angle
// of a count of 180 (n=180) is 180 / 179 degrees, written 1.005586592178771; a single angle 180 is
// 180.
TEST(MieCommandAngles, ColumnsNameEachAngleByItsShortestText)
{
    struct Row
    {
        const char* angles;
        std::vector<std::string> columns; // the s11 columns
    };
    // 179.99999999999997 is the double next below 180; rounded to 15 digits it would be named 180.
    // An empty column list asks for the check against parseAngles further down, since 180 names
    // are too many to write out.
    const Row rows[] = {
        {"180,", {"s11_180"}},
        {"0.1,1e-5,179.99999999999997", {"s11_0.1", "s11_1e-05", "s11_179.99999999999997"}},
        {"n=180", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.angles);
        const Outcome result =
            run({"--angles", row.angles, "--quantities", "s11"}, "m,k,x\n1.33,0,10\n");
        // Must stop the test on failure: after a refused command line there may be no first line
        // to index.
        ASSERT_EQ(result.status, 0) << result.err;
        const std::vector<std::string> header = fieldsOf(lines(result.out)[0]);
        std::vector<std::string> columns;
        for (const std::string& name : header)
            if (name.starts_with("s11_"))
                columns.push_back(name);
        if (row.columns.empty()) {
            std::vector<double> grid;
            ASSERT_TRUE(parseAngles(row.angles, grid));
            ASSERT_EQ(columns.size(), grid.size());
            // The text behind the four characters of "s11_" must read back as the very double that
            // parseAngles gives, so the comparison allows no tolerance.
            for (std::size_t i = 0; i < grid.size(); ++i)
                EXPECT_EQ(std::stod(columns[i].substr(4)), grid[i]) << columns[i];
            EXPECT_EQ(columns[1], "s11_1.005586592178771");
        } else {
            EXPECT_EQ(columns, row.columns);
        }
    }
}

// Every good row has its own x, 1 + i, so a row that is lost, doubled or out of place shows at
// once. Rows 77 and 300 fail for different reasons, one for a value out of range and one for text
// that is no number.
TEST(MieCommand, OneRowPerInputRowInOrderWithRefusalsInPlace)
{
    std::string input = "m,k,x\n";
    for (int i = 0; i < 500; ++i)
        input += i == 77    ? "1.5,0,-1\n"
                 : i == 300 ? "1.5,abc,2\n"
                            : "1.5,0.01," + std::to_string(1 + i) + "\n";
    for (const char* threads : {"1", "7"}) {
        SCOPED_TRACE(threads);
        const Outcome result =
            run({"--threads", threads, "--angles", "0,90,180", "--mueller"}, input);
        EXPECT_EQ(result.status, 1);
        const std::vector<std::string> out = lines(result.out);
        ASSERT_EQ(out.size(), 501u);
        const std::vector<std::string> header = fieldsOf(out[0]);
        EXPECT_EQ(header.front(), "m");
        EXPECT_EQ(header.back(), "error");
        // Eight columns lie between x at index 2 and the first angular column at index 11, so a
        // change in the quantities written by default shows up here.
        EXPECT_EQ(header[11], "s11_0");
        for (int i = 0; i < 500; ++i) {
            const std::vector<std::string> f = fieldsOf(out[static_cast<std::size_t>(i) + 1]);
            ASSERT_EQ(f.size(), header.size()) << i;
            if (i == 77) {
                // The -1 was read as a number, so it is echoed even though the sphere is refused;
                // the results after it are blank.
                EXPECT_EQ(f[2], "-1");
                EXPECT_EQ(f[3], "");
                EXPECT_EQ(f.back(), "x-not-positive: the size parameter x must be above 0");
            } else if (i == 300) {
                // Nothing could be read for k, so there is no value to echo and the field is
                // blank.
                EXPECT_EQ(f[1], "");
                EXPECT_EQ(f.back(), "not-a-number: the value of 'k' is not a number");
            } else {
                EXPECT_EQ(std::stod(f[2]), 1 + i);
                EXPECT_EQ(f.back(), "");
            }
        }
        // For the pass with seven threads this compares the whole table, byte for byte, with the
        // one from a single thread.
        const Outcome single = run({"--threads", "1", "--angles", "0,90,180", "--mueller"}, input);
        EXPECT_EQ(single.out, result.out);
    }
}

// The values are the library's, with 17 digits; the output reads back as input.
TEST(MieCommand, ValuesAreTheLibrarysAndTheOutputIsValidInput)
{
    // The input is separated by blanks here, while the output has commas, so the second run below
    // also shows that the command takes either.
    const Outcome first =
        run({"--angles", "0:180:45", "--amplitudes", "--phase", "4pi"}, "m k x\n1.33 0.001 25\n");
    ASSERT_EQ(first.status, 0) << first.err;
    const std::vector<std::string> out = lines(first.out);
    ASSERT_EQ(out.size(), 2u);
    const std::vector<std::string> header = fieldsOf(out[0]);
    const std::vector<std::string> values = fieldsOf(out[1]);
    const std::vector<double> angles = {0, 45, 90, 135, 180};
    // These settings must mirror the options of the run above: 0:180:45 is the angle list, and
    // --phase 4pi is the FourPi normalization. A difference in either would make the comparisons
    // fail without any fault in the command.
    mie::Input input;
    input.m = 1.33;
    input.k = 0.001;
    input.x = 25;
    input.angles = angles;
    input.normalization = mie::PhaseNormalization::FourPi;
    mie::Result expected;
    ASSERT_TRUE(mie::compute(input, expected).ok());
    // Looks a value up by its column name, so the checks do not depend on where the chosen options
    // place the column. A missing name fails the test and gives an empty text.
    const auto valueOf = [&](const std::string& name) {
        for (std::size_t i = 0; i < header.size(); ++i)
            if (header[i] == name)
                return values[i];
        ADD_FAILURE() << "no column " << name;
        return std::string();
    };
    // qext is compared as text, which fixes how numbers are written; the checks below it compare
    // doubles and fix only the value.
    std::string text;
    appendDouble(text, expected.qExt);
    EXPECT_EQ(valueOf("qext"), text);
    EXPECT_EQ(std::stod(valueOf("g")), expected.g);
    // Index 3 of the angles 0, 45, 90, 135, 180 is 135 degrees; phase_90 below is index 2 in the
    // same way.
    EXPECT_EQ(std::stod(valueOf("s1im_135")), expected.s1[3].imag());
    EXPECT_EQ(std::stod(valueOf("phase_90")), expected.phase[2]);
    EXPECT_EQ(valueOf("terms"), std::to_string(expected.termCount));

    // The first table goes back in with its result columns still there, and they are ignored. The
    // tables can agree byte for byte only because the echoed m, k and x read back as the same
    // doubles.
    const Outcome second =
        run({"--angles", "0:180:45", "--amplitudes", "--phase", "4pi"}, first.out);
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.out, first.out);
}

// The size comes in as a radius and a wavelength but goes out as x, so the output header has
// neither radius, wavelength nor medium.
TEST(MieCommand, RadiusWavelengthAndMedium)
{
    const Outcome result = run({"--quantities", "qext"},
                               "m,k,radius,wavelength,medium\n1.2,0,0.5,0.6,1.33\n1.2,0,0.5,0,1\n");
    EXPECT_EQ(result.status, 1);
    const std::vector<std::string> out = lines(result.out);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0], "m,k,x,qext,error");
    // The medium's index shortens the wavelength, so it multiplies x: 2 pi * 0.5 * 1.33 / 0.6 is
    // about 6.96. The tolerance is relative, because the command may multiply in another order and
    // round differently.
    const double x = 2.0 * 3.141592653589793 * 0.5 * 1.33 / 0.6;
    EXPECT_NEAR(std::stod(fieldsOf(out[1])[2]), x, 1e-14 * x);
    // A wavelength of 0 would divide by zero in the formula for x, so the row is refused for its
    // wavelength, not for the x that would result.
    EXPECT_EQ(fieldsOf(out[2]).back(),
              "bad-wavelength: the wavelength must be a finite number above 0");
}

// A finite decimal beyond the range of a double is out of range, not "not a number": it is
// refused as a value of that size would be, and not echoed as a value it is not.
TEST(MieCommand, DecimalsBeyondTheRangeOfADoubleAreOutOfRange)
{
    // 1e100000 and 1e-401 written out in plain digits, so that the range has to be judged without
    // an exponent to look at. The largest double is near 1.8e308 and the smallest above zero near
    // 4.9e-324.
    const std::string huge = "1" + std::string(100000, '0');
    const std::string tiny = "0." + std::string(400, '0') + "1";
    struct Row
    {
        std::string line, echo, error;
    };
    // Only the field out of range is left blank in the echo; the others keep their values, as in
    // "1.5,,1". The exponent of twenty nines does not even fit a 64-bit integer, yet the row must
    // still be called too small.
    const Row rows[] = {
        {"1.5,0," + huge, "1.5,0,", "x-too-large: the size parameter x must be at most 1e6"},
        {"1.5,0,-" + huge + ".5", "1.5,0,", "x-not-positive: the size parameter x must be above 0"},
        {"1.5,0," + tiny, "1.5,0,", "x-too-small: the size parameter x must be at least 1e-8"},
        {"1.5,0,1e99999", "1.5,0,", "x-too-large: the size parameter x must be at most 1e6"},
        {"1.5,0,1e-99999999999999999999", "1.5,0,",
         "x-too-small: the size parameter x must be at least 1e-8"},
        {"1.5," + huge + ",1", "1.5,,1",
         "index-too-large: the refractive index |m - ik| must be at most 1e6"},
        {huge + ",0,1", ",0,1",
         "index-too-large: the refractive index |m - ik| must be at most 1e6"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line.substr(0, 30));
        const Outcome result = run({"--quantities", "qext"}, "m,k,x\n" + row.line + "\n");
        EXPECT_EQ(result.status, 1);
        const std::vector<std::string> out = lines(result.out);
        ASSERT_EQ(out.size(), 2u);
        const std::vector<std::string> f = fieldsOf(out[1]);
        ASSERT_EQ(f.size(), 5u);
        EXPECT_EQ(f[0] + "," + f[1] + "," + f[2], row.echo);
        EXPECT_EQ(f[4], row.error);
    }
    // The same rule for an x that is derived: a huge radius gives an x too large, and a huge
    // wavelength gives one too small.
    const Outcome radius =
        run({"--quantities", "qext"}, "m,k,radius,wavelength\n1.5,0," + huge + ",1\n1.5,0,1," +
                                          huge + "\n1.5,0,1e300,1e-300\n");
    const std::vector<std::string> out = lines(radius.out);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[1], "1.5,0,,,x-too-large: the size parameter x must be at most 1e6");
    EXPECT_EQ(out[2], "1.5,0,,,x-too-small: the size parameter x must be at least 1e-8");
    // Here both numbers are ordinary doubles, but 1e300 / 1e-300 overflows. The infinite x counts
    // as too large, and its field stays blank.
    EXPECT_EQ(out[3], "1.5,0,,,x-too-large: the size parameter x must be at most 1e6");
}

// Numbers as a spreadsheet or another program may write them read as the same doubles; a
// field the header names no column for, most often a decimal comma, refuses its row rather
// than being dropped (2,5 would otherwise be computed as 2).
TEST(MieCommand, OddButValidNumbersAndFieldsBeyondTheHeader)
{
    struct Row
    {
        const char* name;
        std::string line, echo, error;
    };
    // A denormal is echoed as the double it really became, hence 9.9998886718268301e-321 for
    // 1e-320, and the sign of a negative zero is kept. A field that is no number blanks the whole
    // echo, unlike a decimal out of range in the test above. One empty field beyond the header is
    // allowed, but a filled one is not.
    const Row rows[] = {
        {"plain", "1.5,0,2.5", "1.5,0,2.5", ""},
        {"signs and exponents", "+1.5,+0,2.5e+00", "1.5,0,2.5", ""},
        {"blanks and CRLF", " 1.5 ,\t0 , 2.5\r", "1.5,0,2.5", ""},
        {"leading and trailing point", "1.5,0.,.25e1", "1.5,0,2.5", ""},
        {"denormal k", "1.5,1e-320,2.5", "1.5,9.9998886718268301e-321,2.5", ""},
        {"negative zero k", "1.5,-0,2.5", "1.5,-0,2.5", ""},
        {"an empty field beyond", "1.5,0,2.5,", "1.5,0,2.5", ""},
        {"two signs", "+-1.5,0,2.5", ",,", "not-a-number: the value of 'm' is not a number"},
        {"decimal comma", "1.5,0,2,5", ",,",
         "extra-field: the row has 4 fields, the header names 3 columns (is a decimal comma in "
         "it?)"},
    };
    // The reference for the rows below: each other way of writing the same sphere must give this
    // very text for qext.
    const Outcome plain = run({"--quantities", "qext"}, "m,k,x\n1.5,0,2.5\n");
    ASSERT_EQ(plain.status, 0);
    const std::string qext = fieldsOf(lines(plain.out)[1])[3];
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The header ends in CR LF whatever the row does, so the last column name must be read
        // without its carriage return.
        const Outcome result = run({"--quantities", "qext"}, "m,k,x\r\n" + row.line + "\n");
        EXPECT_EQ(result.status, row.error.empty() ? 0 : 1);
        const std::vector<std::string> out = lines(result.out);
        ASSERT_EQ(out.size(), 2u);
        const std::vector<std::string> f = fieldsOf(out[1]);
        // The columns are m, k, x, qext and error. The extra-field message has a comma of its own,
        // so the count holds only if the command quotes it.
        ASSERT_EQ(f.size(), 5u);
        EXPECT_EQ(f[0] + "," + f[1] + "," + f[2], row.echo);
        EXPECT_EQ(f[4], row.error);
        // The denormal row has a k slightly above 0, so its qext need not match the reference to
        // the last digit. With a std::string on one side the names are compared by content; two
        // char pointers would be compared by address.
        if (row.error.empty() && row.name != std::string("denormal k")) {
            EXPECT_EQ(f[3], qext);
        }
    }
}

// The long form writes one line per angle, and the JSON form one object per row without a header
// line. In JSON a missing value is null where a table has an empty field.
TEST(MieCommand, LongFormAndJsonLines)
{
    const Outcome longForm =
        run({"--angles", "0,90", "--quantities", "g,s11", "--long", "--format", "tsv"},
            "m,k,x\n1.5,0,2\n1.5,0,0\n");
    EXPECT_EQ(longForm.status, 1);
    const std::vector<std::string> out = lines(longForm.out);
    // Two spheres at two angles give four lines below the header. The refused sphere takes its two
    // lines as well, with s11 blank.
    ASSERT_EQ(out.size(), 5u);
    EXPECT_EQ(out[0], "m\tk\tx\tg\tangle\ts11\terror");
    EXPECT_EQ(fieldsOf(out[1], '\t')[4], "0");
    EXPECT_EQ(fieldsOf(out[2], '\t')[4], "90");
    EXPECT_EQ(fieldsOf(out[3], '\t')[5], "");

    // The three angles of n=3 are 0, 90 and 180, which is where the name pol_90 comes from.
    const Outcome json = run({"--angles", "n=3", "--mueller", "--moments", "2", "--format", "jsonl",
                              "--quantities", "g"},
                             "m,k,x\n1.5,0,2\n1.5,-1,2\n");
    EXPECT_EQ(json.status, 1);
    const std::vector<std::string> rows = lines(json.out);
    ASSERT_EQ(rows.size(), 2u);
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(rows[0].rfind("{\"m\":1.5,\"k\":0,\"x\":2,\"g\":", 0), 0u) << rows[0];
    EXPECT_NE(rows[0].find("\"moment_0\":1,\"moment_1\":"), std::string::npos) << rows[0];
    EXPECT_NE(rows[0].find("\"pol_90\":"), std::string::npos);
    EXPECT_NE(rows[0].find("\"error\":null}"), std::string::npos);
    EXPECT_NE(rows[1].find("\"g\":null"), std::string::npos);
    EXPECT_NE(rows[1].find("\"error\":\"k-negative: the absorption k must be 0 or above\"}"),
              std::string::npos);
}

// All of these faults are found before anything is written, so the output is empty, without even a
// header line.
TEST(MieCommand, WrongCommandLinesAndHeaders)
{
    struct Row
    {
        const char* name;
        std::vector<std::string_view> args;
        const char* input;
    };
    // Several rows use a word that is valid elsewhere: reff belongs to gamma and not to lognormal,
    // terms to spheres and cext to distributions. Such a word is refused instead of being ignored.
    // A column given twice is refused as well, even when one of the two names is quoted, and so is
    // a parameter that is both fixed and a column.
    const Row rows[] = {
        {"unknown option", {"--colour"}, "m,k,x\n1,0,1\n"},
        {"bad angles", {"--angles", "0:200:1"}, "m,k,x\n1,0,1\n"},
        {"bad phase", {"--angles", "n=3", "--phase", "two"}, "m,k,x\n1,0,1\n"},
        {"mueller without angles", {"--mueller"}, "m,k,x\n1,0,1\n"},
        {"bad quantity", {"--quantities", "qext,colour"}, "m,k,x\n1,0,1\n"},
        {"bad threads", {"--threads", "0"}, "m,k,x\n1,0,1\n"},
        {"bad format", {"--format", "xml"}, "m,k,x\n1,0,1\n"},
        {"missing value", {"--angles"}, "m,k,x\n1,0,1\n"},
        {"no header", {}, ""},
        {"header without x", {}, "m,k,radius\n1,0,1\n"},
        {"missing file", {"/nonexistent/spheres.csv"}, ""},
        {"distribution without kind", {"--distribution"}, "wavelength\n1\n"},
        {"unknown distribution", {"--distribution", "normal", "m=1.3"}, "wavelength\n1\n"},
        {"unknown parameter",
         {"--distribution", "lognormal", "m=1.3", "reff=1"},
         "wavelength\n1\n"},
        {"parameter given twice",
         {"--distribution", "lognormal", "m=1.3", "m=1.4"},
         "wavelength\n1\n"},
        {"parameter not a number", {"--distribution", "lognormal", "m=one"}, "wavelength\n1\n"},
        {"fixed and a column",
         {"--distribution", "lognormal", "m=1.3", "rg=1"},
         "wavelength,rg\n1,1\n"},
        {"no wavelength", {"--distribution", "lognormal", "m=1.3"}, "rg,sigma\n1,1.5\n"},
        {"no m", {"--distribution", "lognormal", "wavelength=1"}, "rg,sigma\n1,1.5\n"},
        {"amplitudes of a distribution",
         {"--distribution", "lognormal", "--angles", "n=3", "--amplitudes"},
         "m,wavelength\n1.3,1\n"},
        {"sphere scalar of a distribution",
         {"--distribution", "gamma", "--quantities", "terms"},
         "m,wavelength\n1.3,1\n"},
        {"distribution scalar of a sphere", {"--quantities", "cext"}, "m,k,x\n1,0,1\n"},
        {"tolerance of a sphere", {"--tolerance", "1e-6"}, "m,k,x\n1,0,1\n"},
        {"bad tolerance", {"--distribution", "gamma", "--tolerance", "0"}, "m,wavelength\n1.3,1\n"},
        {"m twice", {}, "m,m,k,x\n1,2,0,10\n"},
        {"x twice, once quoted", {}, "m,k,x,\"x\"\n1,0,1,2\n"},
        {"medium twice", {}, "m\tk\tradius\twavelength\tmedium\tmedium\n1\t0\t1\t1\t1\t2\n"},
        {"distribution parameter twice",
         {"--distribution", "lognormal", "sigma=1.5"},
         "m,wavelength,rg,rg\n1.3,1,0.5,0.6\n"},
        {"distribution value twice", {"--distribution", "gamma"}, "m,wavelength,k,k\n1.3,1,0,0\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Outcome result = run(row.args, row.input);
        EXPECT_EQ(result.status, 2);
        EXPECT_TRUE(result.out.empty());
        EXPECT_NE(result.err.find("orvane-batch mie: "), std::string::npos);
    }
    const Outcome twice = run({}, "m,m,k,x\n1,2,0,10\n");
    EXPECT_EQ(twice.err, "orvane-batch mie: the header names the column 'm' more than once\n");
    // Columns the command does not read may repeat, as in a table of several runs side by side.
    const Outcome ignored =
        run({"--quantities", "qext"}, "m,k,x,qext,qext,note,note\n1.5,0,1,,,a,b\n");
    // The two empty fields under qext are not reported as missing either, since that column is
    // never used as input.
    EXPECT_EQ(ignored.status, 0) << ignored.err;
    EXPECT_EQ(lines(ignored.out).size(), 2u);

    // Help is answered before any input is wanted: the same empty input without --help is a
    // missing header and status 2. Its text goes to the output, not to the error stream.
    const Outcome help = run({"--help"}, "");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Examples:"), std::string::npos);
    EXPECT_NE(help.out.find("--distribution lognormal rg=0.5 sigma=1.5"), std::string::npos);
}

// A table saved by a spreadsheet as UTF-8 starts with a byte-order mark: its header still
// names the columns.
// Every line has a bound: a longer one is refused as a row of its own, with the rows around it
// computed in order, in the plain and the distribution form; a header beyond it is no header;
// a line that never ends (as /dev/zero's) ends the input after the rows before it.
TEST(MieCommand, LinesBeyondTheBoundAreRefusedAndTheRestIsRead)
{
    // One byte more than 1048576, the shortest line that must be refused.
    const std::string longLine((1u << 20) + 1, '1');
    const std::string tooLong = "too-long: the line is longer than 1048576 bytes: not read";
    {
        SCOPED_TRACE("single spheres, on four threads");
        const Outcome o = run({"--quantities", "qext", "--threads", "4"},
                              "m,k,x\n1.33,0,10\n" + longLine + "\n1.33,0,1\n");
        EXPECT_EQ(o.status, 1);
        const std::vector<std::string> out = lines(o.out);
        ASSERT_EQ(out.size(), 4u) << o.out;
        EXPECT_EQ(fieldsOf(out[1])[0], "1.3300000000000001");
        // Four blank fields stand for m, k, x and qext, then comes the reason. The row sits
        // between its computed neighbours although four threads share the work.
        EXPECT_EQ(out[2], ",,,," + tooLong);
        EXPECT_EQ(fieldsOf(out[3])[2], "1");
        // A line that is too long but does end is a matter for its row alone; nothing goes to the
        // error stream.
        EXPECT_EQ(o.err, "");
    }
    {
        SCOPED_TRACE("distributions");
        const Outcome o = run({"--distribution", "lognormal", "rg=0.5", "sigma=1.5", "m=1.333",
                               "--quantities", "qext"},
                              "wavelength\n" + longLine + "\n0.55\n");
        EXPECT_EQ(o.status, 1);
        const std::vector<std::string> out = lines(o.out);
        ASSERT_EQ(out.size(), 3u) << o.out;
        EXPECT_EQ(fieldsOf(out[1]).back(), tooLong);
        EXPECT_EQ(fieldsOf(out[2]).back(), "");
    }
    {
        SCOPED_TRACE("a header beyond the bound");
        // The columns the command needs are in this line, behind the long field, but a header is
        // not searched beyond the bound. Without a header no row can be read, so the status is 2
        // and not 1.
        const Outcome o = run({}, longLine + ",m,k,x\n1.33,0,10\n");
        EXPECT_EQ(o.status, 2);
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err, "orvane-batch mie: the header line is longer than 1048576 bytes\n");
    }
    {
        SCOPED_TRACE("a line without an end");
        const Outcome o = run({"--quantities", "qext"},
                              "m,k,x\n1.33,0,10\n" + std::string((17u << 20) + 2, '\0'));
        EXPECT_EQ(o.status, 1);
        const std::vector<std::string> out = lines(o.out);
        ASSERT_EQ(out.size(), 3u) << o.out.substr(0, 300);
        EXPECT_EQ(out[2], ",,,," + tooLong);
        EXPECT_EQ(o.err, "orvane-batch mie: line 3 of standard input runs on past 16777216 "
                         "bytes without ending: the input is read no further\n");
    }
}

TEST(MieCommand, AByteOrderMarkBeforeTheHeaderIsNoPartOfIt)
{
    const Outcome plain = run({"--quantities", "qext"}, "m,k,x\r\n1.33,0,10\r\n");
    // The mark is the three bytes EF BB BF. The last escape ends there only because m is no
    // hexadecimal digit; a header that begins with a letter from a to f would be drawn into it. If
    // the mark were kept, the first column would no longer be named m.
    const Outcome marked = run({"--quantities", "qext"}, "\xEF\xBB\xBFm,k,x\r\n1.33,0,10\r\n");
    EXPECT_EQ(marked.status, 0) << marked.err;
    EXPECT_EQ(marked.out, plain.out);
    EXPECT_EQ(lines(marked.out).size(), 2u);
}

// Input that cannot be read is said to be so, not taken for its end: a folder named as the
// file is refused with status 2 (not a crash), and a read that fails after some rows keeps
// the rows computed and ends with status 1 and the reason.
TEST(MieCommand, InputThatCannotBeRead)
{
    // The test directory is a folder that is sure to exist, so the failure comes from reading it
    // and not from a missing name.
    const std::string folder = ::testing::TempDir();
    const Outcome named = run({"--quantities", "qext", folder}, "");
    EXPECT_EQ(named.status, 2);
    EXPECT_EQ(named.out, "");
    // Only the start of the message is compared, because what follows it can differ between
    // systems.
    EXPECT_EQ(named.err.rfind("orvane-batch mie: '" + folder + "' could not be read", 0), 0)
        << named.err;

    FailingInput failing("m,k,x\n1.33,0,10\n1.5,0,5\n");
    std::istream in(&failing);
    std::ostringstream out, err;
    const std::vector<std::string_view> args = {"--quantities", "qext", "--threads", "2"};
    EXPECT_EQ(mieCommand(args, in, out, err), 1);
    EXPECT_EQ(lines(out.str()).size(), 3u) << out.str();
    EXPECT_EQ(err.str(), "orvane-batch mie: standard input could not be read past line 3: " +
                             std::string(std::strerror(EIO)) + "\n");
}

// A size distribution per input row: its values fixed on the command line or read from
// columns, the results the library's own, a refused row in its place, on any thread count.
// Layer columns m1,k1,x1,... (or radii r1,... with a wavelength) give layered spheres, with the
// library's values, refusals naming the layer at fault and output that is valid input.
TEST(MieCommandLayers, LayeredSpheresByLayerColumns)
{
    // The first row is good. In the second x falls from 3 to 2, in the third the outer layer has a
    // negative k, and the fourth ends before x2.
    const std::string input = "m1,k1,x1,m2,k2,x2\n"
                              "1.75,0.44,5,1.33,0,10\n"
                              "1.5,0,3,1.33,0,2\n"
                              "1.5,0,1,1.33,-1,2\n"
                              "1.5,0,1,1.33,0\n";
    const Outcome first = run({"--angles", "0:180:30", "--threads", "3"}, input);
    EXPECT_EQ(first.status, 1) << first.err;
    const std::vector<std::string> out = lines(first.out);
    ASSERT_EQ(out.size(), 5u);
    const std::vector<std::string> header = fieldsOf(out[0]);
    EXPECT_EQ(out[0].substr(0, 25), "m1,k1,x1,m2,k2,x2,qext,qs");
    // The core comes first and the outermost layer last, the same order as the numbers in the
    // column names.
    const std::vector<mie::Layer> layers = {{1.75, 0.44, 5.0}, {1.33, 0.0, 10.0}};
    const std::vector<double> angles = {0, 30, 60, 90, 120, 150, 180};
    mie::LayeredInput layered;
    layered.layers = layers;
    layered.angles = angles;
    mie::Result expected;
    ASSERT_TRUE(mie::computeLayered(layered, expected).ok());
    const std::vector<std::string> values = fieldsOf(out[1]);
    ASSERT_EQ(values.size(), header.size());
    // Returns a double, unlike the lookup for single spheres. The exact comparisons below still
    // hold, because the digits written read back as the same double.
    const auto valueOf = [&](const std::string& name) {
        for (std::size_t i = 0; i < header.size(); ++i)
            if (header[i] == name)
                return std::stod(values[i]);
        ADD_FAILURE() << "no column " << name;
        return 0.0;
    };
    EXPECT_EQ(valueOf("qext"), expected.qExt);
    EXPECT_EQ(valueOf("g"), expected.g);
    EXPECT_EQ(valueOf("phase_150"), expected.phase[5]);
    EXPECT_EQ(values.back(), "");
    EXPECT_EQ(fieldsOf(out[2]).back(), "layers-out-of-order: layer 2: the layers' size "
                                       "parameters must increase from the core outwards");
    EXPECT_EQ(fieldsOf(out[3]).back(), "k-negative: layer 2: the absorption k must be 0 or above");
    EXPECT_EQ(fieldsOf(out[4]).back(), "missing-field: the row has no value for 'x2'");
    // The output is valid input and gives itself again.
    const Outcome second = run({"--angles", "0:180:30"}, first.out);
    // This covers the refused rows too: what they echo must lead to the same refusal again. The
    // second run also leaves out --threads, so the number of threads must not show in the table.
    EXPECT_EQ(second.out, first.out);

    // Radii in the unit of the wavelength, in a medium.
    const Outcome radii = run({"--quantities", "qext"}, "m1,k1,r1,m2,k2,r2,wavelength,medium\n"
                                                        "1.75,0.44,0.1,1.33,0,0.2,0.55,1.2\n"
                                                        "1.75,0.44,0,1.33,0,0.2,0.55,1.2\n");
    const std::vector<std::string> rows = lines(radii.out);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], "m1,k1,x1,m2,k2,x2,qext,error");
    // 2 pi * 0.2 * 1.2 / 0.55 is about 2.74. The output names the layers' sizes as x1 and x2,
    // whatever the input gave.
    const double x2 = 2.0 * 3.141592653589793 * 0.2 * 1.2 / 0.55;
    EXPECT_NEAR(std::stod(fieldsOf(rows[1])[5]), x2, 1e-14 * x2);
    // The message names the radius by its input column, r1, although the output has only x1.
    EXPECT_EQ(fieldsOf(rows[2]).back(),
              "bad-radius: the radius 'r1' must be a finite number above 0");
}

// A layer that is begun must be complete in the header: an index, as m and k or through a table,
// and a size. A gap there concerns every row, so the run ends with status 2 instead of refusing
// the rows one by one.
TEST(MieCommandLayers, HeadersThatNameLayersBadly)
{
    struct Row
    {
        const char* name;
        const char* input;
        const char* message;
    };
    // clang-format off
    const Row rows[] = {
        {"no k",           "m1,x1,m2,k2,x2\n1,1,1,0,2\n", "layer 1 needs the columns m1,k1 (or index1 or an --index-table) and x1 or r1"},
        {"radius alone",   "m1,k1,r1\n1.5,0,1\n",         "the radius r1 needs a column wavelength"},
        {"repeated",       "m1,k1,x1,x1\n1.5,0,1,1\n",    "the column 'x1' more than once"},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Outcome result = run({}, row.input);
        EXPECT_EQ(result.status, 2);
        EXPECT_NE(result.err.find(row.message), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
    }
}

// A small index table in a file of the test's own.
std::string writeTable(const std::string& name, const std::string& text)
{
    // The name is joined on directly, so the directory's path must already end in a separator.
    const std::string path = testing::TempDir() + name;
    // The stream is a temporary and closes at the end of the statement, so the text is in the file
    // before the command opens it.
    std::ofstream(path) << text;
    return path;
}

// The wavelengths are unevenly spaced, 0.4, 0.5 and 0.7, so the interpolation has to use the
// distance between neighbours and not just the row's position. The first line is a comment the
// reader must skip.
const char* const MadeUpTable = "# made up\n"
                                "wavelength_um,n,k\n"
                                "0.4,1.6,0.001\n"
                                "0.5,1.58,0.002\n"
                                "0.7,1.56,0.009\n";

// --index-table gives each row the index at its wavelength, linear between the table's rows,
// and --wavelengths repeats each row for every wavelength; the output begins with it.
TEST(MieCommandTables, ScansAHomogeneousSphereThroughAnIndexTable)
{
    const std::string table = writeTable("scan_index.csv", MadeUpTable);
    // The scan stops at 0.4, 0.55 and 0.7, so two input rows give six output rows and a header. A
    // row runs through all its wavelengths before the next one starts.
    const Outcome result = run({"--index-table", table, "--wavelengths", "0.4:0.7:0.15",
                                "--quantities", "qext", "--threads", "2"},
                               "radius,medium\n0.5,1\n0.25,1.2\n");
    EXPECT_EQ(result.status, 0) << result.err;
    const std::vector<std::string> out = lines(result.out);
    ASSERT_EQ(out.size(), 7u);
    EXPECT_EQ(out[0], "wavelength,m,k,x,qext,error");
    struct Row
    {
        double wavelength, m, k, radius, medium;
    };
    // 0.55 lies a quarter of the way from 0.5 to 0.7, so m is 1.58 - 0.02 / 4 = 1.575 and k is
    // 0.002 + 0.007 / 4 = 0.00375.
    const Row rows[] = {{0.4, 1.6, 0.001, 0.5, 1.0},       {0.55, 1.575, 0.00375, 0.5, 1.0},
                        {0.7, 1.56, 0.009, 0.5, 1.0},      {0.4, 1.6, 0.001, 0.25, 1.2},
                        {0.55, 1.575, 0.00375, 0.25, 1.2}, {0.7, 1.56, 0.009, 0.25, 1.2}};
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        const std::vector<std::string> f = fieldsOf(out[i + 1]);
        EXPECT_EQ(std::stod(f[0]), rows[i].wavelength);
        EXPECT_NEAR(std::stod(f[1]), rows[i].m, 1e-15);
        EXPECT_NEAR(std::stod(f[2]), rows[i].k, 1e-15);
        mie::Input input;
        input.m = std::stod(f[1]);
        input.k = std::stod(f[2]);
        input.x = 2.0 * 3.141592653589793 * rows[i].radius * rows[i].medium / rows[i].wavelength;
        EXPECT_NEAR(std::stod(f[3]), input.x, 1e-15 * input.x);
        // The x from the table replaces the one computed here once the two are found to agree
        // within rounding. With exactly the inputs that were echoed, qext can be compared without
        // a tolerance.
        input.x = std::stod(f[3]);
        mie::Result expected;
        ASSERT_TRUE(mie::compute(input, expected).ok());
        EXPECT_EQ(std::stod(f[4]), expected.qExt);
    }
}

TEST(MieCommandTables, NamedTablesPerLayerAndTheirRefusals)
{
    const std::string table = writeTable("layer_index.csv", MadeUpTable);
    const std::string nm = writeTable("layer_index_nm.csv", "wavelength (nm),n,k\n"
                                                            "300,1.4,0\n"
                                                            "600,1.3,0\n");
    // The index columns pick a table by name for each row and layer. The rows are one that works,
    // one with an unknown name, one outside the shell's table and one without a wavelength.
    const Outcome result = run(
        {"--index-table", "core=" + table, "--index-table", "shell=" + nm, "--quantities", "qext"},
        "r1,r2,index1,index2,wavelength\n"
        "0.1,0.2,core,shell,0.45\n"
        "0.1,0.2,core,glass,0.45\n"
        "0.1,0.2,core,shell,0.65\n"
        "0.1,0.2,core,shell,\n");
    EXPECT_EQ(result.status, 1) << result.err;
    const std::vector<std::string> out = lines(result.out);
    ASSERT_EQ(out.size(), 5u);
    EXPECT_EQ(out[0], "wavelength,m1,k1,x1,m2,k2,x2,qext,error");
    // The second table's nanometres are converted from the first's micrometres.
    const std::vector<std::string> first = fieldsOf(out[1]);
    // At 0.45 the core is halfway between 1.6 and 1.58, so 1.59. For the shell the same wavelength
    // is 450 nm, halfway between 1.4 and 1.3, so 1.35.
    EXPECT_NEAR(std::stod(first[1]), 1.59, 1e-15);
    EXPECT_NEAR(std::stod(first[4]), 1.35, 1e-15);
    EXPECT_EQ(first.back(), "");
    EXPECT_EQ(fieldsOf(out[2]).back(),
              "unknown-table: layer 2: no index table is named 'glass' (--index-table glass=FILE)");
    // 0.65 is still inside the core's table, so only layer 2 is at fault. The message gives the
    // wavelength in the unit of the table it missed, 650 and not 0.65.
    EXPECT_EQ(fieldsOf(out[3]).back(), "outside-table: layer 2: the wavelength 650 lies outside "
                                       "the table's range 300 to 600 nm of '" +
                                           nm + "'");
    EXPECT_EQ(fieldsOf(out[4]).back(), "missing-field: the row has no value for 'wavelength'");
}

TEST(MieCommandTables, CommandLinesThatCannotWork)
{
    const std::string table = writeTable("usage_index.csv", MadeUpTable);
    // The same wavelength twice with two different indices leaves no single value to interpolate
    // from, so the file is refused. The lines are counted from the header.
    const std::string broken =
        writeTable("broken_index.csv", "wavelength_um,n,k\n0.5,1.5,0\n0.5,1.6,0\n");
    struct Row
    {
        const char* name;
        // Held as strings and not views, because the table paths are built while the test runs.
        std::vector<std::string> args;
        const char* input;
        std::string message;
    };
    // An option that would have no effect is an error too: a header that gives x directly leaves
    // nothing for --wavelengths to change.
    const Row rows[] = {
        {"unreadable table",
         {"--index-table", broken},
         "radius,wavelength\n1,0.5\n",
         "the index table '" + broken + "', line 3: the wavelength 0.5 repeats the one of line 2"},
        {"no wavelength",
         {"--index-table", table},
         "x\n1\n",
         "an index table needs the column wavelength or --wavelengths"},
        {"scan of x",
         {"--wavelengths", "0.5,0.6"},
         "m,k,x\n1.5,0,1\n",
         "--wavelengths changes nothing"},
        {"bad scan", {"--wavelengths", "0.5:0.4:0.1"}, "radius\n1\n", "--wavelengths: give"},
        {"two unnamed",
         {"--index-table", table, "--index-table", table},
         "radius\n1\n",
         "only one table without a name"},
        {"index without names",
         {},
         "index,x,wavelength\nglass,1,0.5\n",
         "names tables given with --index-table NAME=FILE"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // These views point into the strings of row.args, which outlive the call.
        std::vector<std::string_view> args(row.args.begin(), row.args.end());
        const Outcome result = run(args, row.input);
        EXPECT_EQ(result.status, 2);
        EXPECT_NE(result.err.find(row.message), std::string::npos) << result.err;
    }
}

// --core-layer makes the particles of a distribution core-shell spheres, the core a fixed
// fraction of each radius: the library's values, and refusals with the layer's reason.
TEST(MieCommandDistribution, CoreShellParticles)
{
    const Outcome result = run({"--distribution", "gamma", "reff=0.3", "veff=0.1", "m=1.33",
                                "--core-layer", "1.75,0.44,0.6", "--quantities", "qext,qabs"},
                               "wavelength\n0.55\n");
    ASSERT_EQ(result.status, 0) << result.err;
    const std::vector<std::string> out = lines(result.out);
    ASSERT_EQ(out.size(), 2u);
    // The three numbers of --core-layer in the same order: m, k and the fraction of each
    // particle's radius.
    const mie::DistributionLayer core[] = {{1.75, 0.44, 0.6}};
    mie::DistributionInput input;
    input.wavelength = 0.55;
    input.m = 1.33;
    input.innerLayers = core;
    mie::DistributionResult expected;
    ASSERT_TRUE(
        mie::computeDistribution(mie::SizeDistribution::gammaEffective(0.3, 0.1), input, expected)
            .ok());
    const std::vector<std::string> values = fieldsOf(out[1]);
    // Counted from the end, where qext, qabs and error stand, so the number of echoed parameters
    // before them does not matter.
    EXPECT_EQ(std::stod(values[values.size() - 3]), expected.qExt);
    EXPECT_EQ(std::stod(values[values.size() - 2]), expected.qAbs);

    // 1.5 would put the core outside its own particle. It is a readable number, so the refusal
    // comes in the row with status 1; the malformed values below are found on the command line and
    // give status 2.
    const Outcome bad = run({"--distribution", "gamma", "reff=0.3", "veff=0.1", "m=1.33",
                             "--core-layer", "1.75,0.44,1.5", "--quantities", "qext"},
                            "wavelength\n0.55\n");
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.out.find("refused: layer 1: the fraction of the radius"), std::string::npos)
        << bad.out;
    for (const std::vector<std::string_view>& args :
         {std::vector<std::string_view>{"--core-layer", "1.75,0.44"},
          std::vector<std::string_view>{"--distribution", "gamma", "reff=0.3", "veff=0.1", "m=1.33",
                                        "--core-layer", "a,0,0.5"}}) {
        const Outcome usage = run(args, "wavelength\n0.55\n");
        EXPECT_EQ(usage.status, 2);
        EXPECT_NE(usage.err.find("--core-layer"), std::string::npos) << usage.err;
    }
}

TEST(MieCommandDistribution, OneRowPerDistributionWithTheLibrarysValues)
{
    const std::string input = "rg,wavelength,k\n"
                              "0.2,0.55,0\n"
                              "0.3,0.44,0.01\n"
                              "-1,0.55,0\n"
                              "0.1,,0\n"
                              "0.25,0.55,0\n";
    // The list ends on --threads without its value; the loop adds the count to a copy.
    const std::vector<std::string_view> args = {
        "--distribution", "lognormal", "sigma=1.3",    "m=1.5",        "medium=1.33", "--angles",
        "0,90",           "--mueller", "--quantities", "qext,g,sizes", "--threads"};
    std::vector<std::string> first;
    for (const std::string_view threads : {"1", "3"}) {
        SCOPED_TRACE(threads);
        std::vector<std::string_view> withThreads = args;
        withThreads.push_back(threads);
        const Outcome result = run(withThreads, input);
        EXPECT_EQ(result.status, 1) << result.err;
        const std::vector<std::string> out = lines(result.out);
        ASSERT_EQ(out.size(), 6u);
        // The echo has an order of its own: the family's parameters first, then wavelength,
        // medium, m and k, whether they came from columns or from the command line.
        EXPECT_EQ(out[0], "rg,sigma,wavelength,medium,m,k,qext,g,sizes,s11_0,s11_90,s12_0,"
                          "s12_90,s33_0,s33_90,s34_0,s34_90,pol_0,pol_90,error");
        EXPECT_EQ(fieldsOf(out[3]).back(), "refused: the geometric mean radius rg must be above 0");
        EXPECT_EQ(fieldsOf(out[3])[6], "");
        EXPECT_EQ(fieldsOf(out[4]).back(), "missing-field: the row has no value for 'wavelength'");
        // The pass with one thread sets the reference, so the comparison below first tests
        // something in the pass with three.
        if (first.empty())
            first = out;
        EXPECT_EQ(out, first);
    }

    // The second row against the library called directly.
    const std::vector<double> angles = {0.0, 90.0};
    mie::DistributionInput in;
    in.wavelength = 0.44;
    in.mediumIndex = 1.33;
    in.m = 1.5;
    in.k = 0.01;
    in.angles = angles;
    mie::DistributionResult r;
    ASSERT_TRUE(mie::computeDistribution(mie::SizeDistribution::logNormal(0.3, 1.3), in, r).ok());
    // 0.3 appears as 0.29999999999999999 because 17 digits are written, enough for any double to
    // read back unchanged.
    std::string expected = "0.29999999999999999,1.3,0.44,1.3300000000000001,1.5,0.01";
    // The order must follow the header: the scalars, then each quantity at both angles. The count
    // of sizes is converted because a braced list in a loop needs one type throughout.
    for (const double v :
         {r.qExt, r.g, static_cast<double>(r.sizeCount), r.s11[0], r.s11[1], r.s12[0], r.s12[1],
          r.s33[0], r.s33[1], r.s34[0], r.s34[1], r.polarization[0], r.polarization[1]}) {
        expected += ',';
        appendDouble(expected, v);
    }
    // The comma at the end is the empty error field of a row that succeeded.
    EXPECT_EQ(first[2], expected + ",");
}

// Every family by its names, parameters from columns, tolerance and the long JSON form.
TEST(MieCommandDistribution, FamiliesColumnsAndLongForm)
{
    const Outcome gamma = run({"--distribution", "gamma", "m=1.33", "wavelength=0.55",
                               "--quantities", "reff_integrated,converged"},
                              "reff,veff\n0.5,0.1\n");
    EXPECT_EQ(gamma.status, 0) << gamma.err;
    const std::vector<std::string> row = fieldsOf(lines(gamma.out)[1]);
    // Six echoed values, reff, veff, wavelength, medium, m and k, then the two quantities and the
    // error. That puts reff_integrated at index 6.
    ASSERT_EQ(row.size(), 9u);
    EXPECT_NEAR(std::stod(row[6]), 0.5, 1e-3); // reff actually integrated
    EXPECT_EQ(row[7], "1");

    const Outcome power =
        run({"--distribution", "power-law", "r1=0.1", "r2=1", "--format", "jsonl", "--long",
             "--angles", "0:180:90", "--quantities", "qsca,phase", "--tolerance", "1e-4"},
            "alpha\tm\twavelength\n3\t1.4\t0.6\n");
    EXPECT_EQ(power.status, 0) << power.err;
    const std::vector<std::string> rows = lines(power.out);
    // The angles 0, 90 and 180 give one object each, so index 1 is the one at 90 degrees.
    ASSERT_EQ(rows.size(), 3u);
    // The medium of 1 and the k of 0 were given nowhere; the values assumed for them are echoed
    // like the rest.
    EXPECT_TRUE(rows[1].starts_with(
        "{\"r1\":0.10000000000000001,\"r2\":1,\"alpha\":3,\"wavelength\":0.59999999999999998,"
        "\"medium\":1,\"m\":1.3999999999999999,\"k\":0,\"qsca\":"))
        << rows[1];
    EXPECT_NE(rows[1].find("\"angle\":90,\"phase\":"), std::string::npos);
    EXPECT_NE(rows[1].find("\"error\":null}"), std::string::npos);
}

} // namespace
} // namespace orvane::batch
