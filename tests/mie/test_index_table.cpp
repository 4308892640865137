// Refractive-index tables: reading, linear interpolation, and every refusal with its line.

#include <cmath>
#include <sstream>
#include <string>

#include "orvane/mie/index_table.h"

#include <gtest/gtest.h>

namespace orvane::mie {
namespace {

// Each test hands a short CSV text to IndexTable::parse through an in-memory stream and checks one
// of two outcomes. Either the returned optional holds a table, whose unit, range and looked-up
// values are compared, or it is empty and the caller's IndexTableError carries the line and the
// reason. Only the failure to open a file goes through IndexTable::read instead.
std::optional<IndexTable> parse(const std::string& text, IndexTableError& error)
{
    std::istringstream in(text);
    return IndexTable::parse(in, error);
}

TEST(IndexTable, ReadsAndInterpolatesLinearlyInTheWavelength)
{
    // One text holds the variations a reader must accept: a byte order mark, blank and comment
    // lines, padded header names and a CRLF ending. The columns stand as k, wavelength, n, so
    // taking them by position instead of by header name would give wrong values below.
    const std::string text = "\xef\xbb\xbf# made-up values\n"
                             "\n"
                             "  k, wavelength (nm) ,n\n"
                             "0, 400, 1.34\n"
                             "# a comment between rows\n"
                             "0.1,500,1.32\r\n"
                             "0.3,700,1.30\n";
    IndexTableError error;
    const std::optional<IndexTable> table = parse(text, error);
    ASSERT_TRUE(table) << error.message;
    EXPECT_EQ(table->unit(), "nm");
    // Compared exactly: the factor must be the very double that the literal 1e-9 gives.
    EXPECT_EQ(table->unitInMetres(), 1e-9);
    EXPECT_EQ(table->firstWavelength(), 400.0);
    EXPECT_EQ(table->lastWavelength(), 700.0);
    struct Row
    {
        double wavelength, n, k;
    };
    // At a row its values exactly; between rows on the straight line.
    const Row rows[] = {{400, 1.34, 0.0},  {500, 1.32, 0.1}, {700, 1.30, 0.3},
                        {450, 1.33, 0.05}, {600, 1.31, 0.2}, {650, 1.305, 0.25}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.wavelength);
        double n = 0, k = 0;
        // For 650, three quarters of the way from 500 to 700: n = 1.32 - 0.75 * 0.02 = 1.305 and k
        // = 0.1 + 0.75 * 0.2 = 0.25.
        ASSERT_TRUE(table->at(row.wavelength, n, k));
        EXPECT_NEAR(n, row.n, 1e-15);
        EXPECT_NEAR(k, row.k, 1e-15);
    }
    double n = 7, k = 7;
    EXPECT_EQ((table->at(500.0, n, k)), true);
    EXPECT_EQ(n, 1.32);
    // NaN compares false with everything, so a range check that only asks "below the first or
    // above the last" would let it through.
    for (const double outside : {399.999, 700.001, -1.0, std::nan("")}) {
        // Set afresh before each lookup, to show that a refused one leaves n as it was.
        n = 7;
        EXPECT_FALSE(table->at(outside, n, k)) << outside;
        EXPECT_EQ(n, 7.0);
    }
    EXPECT_EQ(table->outsideMessage(300), "the wavelength 300 lies outside the table's range 400 "
                                          "to 700 nm");

    const std::optional<IndexTable> micron = parse("wavelength_micron,n,k\n0.5,1.5,0\n", error);
    ASSERT_TRUE(micron) << error.message;
    EXPECT_EQ(micron->unit(), "um");
    // With a single row the first and last wavelengths coincide; the lookup must succeed without a
    // second row to interpolate towards.
    EXPECT_TRUE(micron->at(0.5, n, k));
}

TEST(IndexTable, RefusesWithTheLineAndTheReason)
{
    struct Row
    {
        const char* name;
        const char* text;
        // Counted from 1 with comment lines included, so "repeated" expects 4; 0 when the fault
        // belongs to no single line.
        long line;
        const char* message;
    };
    // clang-format off
    const Row rows[] = {
        {"unsorted",       "wavelength_um,n,k\n0.5,1.3,0\n0.4,1.3,0\n", 3,
         "line 3: the wavelength 0.4 is below the one of line 2 (0.5): the wavelengths must increase"},
        {"repeated",       "wavelength_um,n,k\n0.5,1.3,0\n# c\n0.5,1.4,0\n", 4,
         "line 4: the wavelength 0.5 repeats the one of line 2"},
        {"not a number",   "wavelength_um,n,k\n0.5,1.3,0\n0.6,abc,0\n", 3,
         "line 3: n 'abc' is not a finite number"},
        {"infinite",       "wavelength_um,n,k\n0.5,1.3,inf\n", 2, "line 2: k 'inf' is not a finite number"},
        {"short row",      "wavelength_um,n,k\n0.5,1.3\n", 2, "line 2: the row has 2 fields, the header 3"},
        {"negative k",     "wavelength_um,n,k\n0.5,1.3,-0.1\n", 2, "line 2: k = -0.1 must be 0 or above"},
        {"n zero",         "wavelength_um,n,k\n0.5,0,0\n", 2, "line 2: n = 0 must be above 0"},
        {"wavelength 0",   "wavelength_um,n,k\n0,1.3,0\n", 2, "line 2: the wavelength 0 must be above 0"},
        {"no unit",        "wavelength,n,k\n0.5,1.3,0\n", 1,
         "line 1: the wavelength column names no unit of nm, um, mm, cm, m (as wavelength_um or wavelength (um))"},
        {"unknown unit",   "wavelength_furlong,n,k\n0.5,1.3,0\n", 1,
         "line 1: the wavelength column names no unit of nm, um, mm, cm, m (as wavelength_um or wavelength (um))"},
        {"no k",           "wavelength_um,n\n0.5,1.3\n", 1,
         "line 1: the header must name the columns wavelength_UNIT, n and k"},
        {"other column",   "wavelength_um,n,k,source\n", 1,
         "line 1: the header names a column 'source'; it names wavelength_UNIT, n and k"},
        {"n twice",        "wavelength_um,n,n,k\n", 1, "line 1: the header names the column 'n' twice"},
        {"no rows",        "# nothing\nwavelength_um,n,k\n", 0, "the table has no rows"},
        {"empty",          "", 0, "the table has no header naming its columns wavelength_UNIT, n and k"},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Fresh for each row, so a line or message left by the previous refusal cannot satisfy
        // this one.
        IndexTableError error;
        // Some header cases have no data rows, yet expect the header's message: it takes
        // precedence over "the table has no rows".
        EXPECT_FALSE(parse(row.text, error));
        EXPECT_EQ(error.line, row.line);
        EXPECT_EQ(error.message, row.message);
    }
    IndexTableError error;
    EXPECT_FALSE(IndexTable::read("/nonexistent/table.csv", error));
    EXPECT_EQ(error.message, "cannot open the index table '/nonexistent/table.csv'");
}

} // namespace
} // namespace orvane::mie
