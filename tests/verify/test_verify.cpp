// The library's check of itself: the shipped tables hold on every path, the tables compiled in
// are the tree's files, and a value that is off, a line that cannot be read or a check with
// nothing to run is never reported as held.

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/comma_locale.h"
#include "tests/support/file_bytes.h"
#include "verify/verify.h"

#include <gtest/gtest.h>

namespace orvane::verify {
namespace {

// The lines of a text without their line ends, as the tables are compiled in.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // A last line without a line feed runs to the end of the text; start then lands past the
        // size and the loop ends. A text that does end in a line feed gives no extra empty line:
        // "a\r\nb\n" becomes "a" and "b".
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

std::vector<std::string> copyOf(std::span<const std::string_view> lines)
{
    return {lines.begin(), lines.end()};
}

// Tables held as strings, which a case may change before they are checked.
struct OwnedTables
{
    // Each object copies the shipped lines afresh, so what one case spoils never reaches another
    // case or the shipped tables.
    std::vector<std::string> published = copyOf(shippedTables().published);
    std::vector<std::string> reference = copyOf(shippedTables().reference);
    // Filled by views(). They point into the strings above, so they hold only while those strings
    // stay unchanged and this object lives.
    std::vector<std::string_view> publishedViews, referenceViews;

    // Rebuilds both lists of views on each call, so it must be called after the strings have been
    // changed: an insertion or a resize would leave earlier views pointing at the wrong place.
    Tables views()
    {
        publishedViews.assign(published.begin(), published.end());
        referenceViews.assign(reference.begin(), reference.end());
        return {publishedViews, referenceViews};
    }
};

// The first outcome with this table and quantity, or null when the report has none. The pointer
// goes into report, which must outlive it.
const QuantityOutcome* outcomeOf(const Report& report, std::string_view table,
                                 std::string_view quantity)
{
    for (const QuantityOutcome& q : report.quantities)
        if (q.table == table && q.quantity == quantity)
            return &q;
    return nullptr;
}

TEST(Verify, TheTablesCompiledInAreTheFilesOfTheTree)
{
    const struct
    {
        const char* file;
        std::span<const std::string_view> lines;
    } tables[] = {
        {"published_mie.csv", shippedTables().published},
        {"mie_reference.csv", shippedTables().reference},
    };
    for (const auto& table : tables) {
        SCOPED_TRACE(table.file);
        const std::vector<std::string> expected =
            linesOf(test::readFileBytes(std::string(ORVANE_TEST_DATA_DIR "/") + table.file));
        // readFileBytes gives an empty string for a file it cannot read, so this stops the test
        // there, before a long comparison against nothing.
        ASSERT_GT(expected.size(), 10u);
        EXPECT_EQ(copyOf(table.lines), expected);
    }
}

TEST(Verify, TheShippedTablesHoldOnEveryPathOfThisProcessor)
{
    const Report report = verify(shippedTables(), allSimdPaths());
    EXPECT_TRUE(report.held()) << reportText(report);
    // A path is either run or listed as unavailable, so the two counts add up to 3 on every
    // processor.
    EXPECT_EQ(report.paths.size() + report.unavailable.size(), 3u);
    ASSERT_FALSE(report.paths.empty());
    EXPECT_EQ(report.paths.front(), mie::SimdPath::Baseline);
    const int paths = static_cast<int>(report.paths.size());
    // The first line of the file holds no value, hence one less than the number of lines.
    EXPECT_EQ(report.publishedValues,
              static_cast<int>(
                  linesOf(test::readFileBytes(ORVANE_TEST_DATA_DIR "/published_mie.csv")).size()) -
                  1);
    EXPECT_GE(report.referenceSpheres, 30);
    for (const QuantityOutcome& q : report.quantities) {
        SCOPED_TRACE(q.table + " " + q.quantity);
        EXPECT_GT(q.checks, 0);
        EXPECT_EQ(q.checks % paths, 0) << "every path checks every value";
        EXPECT_LE(q.worst, q.allowed);
        EXPECT_FALSE(q.where.empty());
    }
    // Each reference angle gives one s11 check on each path: 50 angles on 2 paths would make 100
    // checks.
    EXPECT_EQ(outcomeOf(report, "reference", "s11")->checks, report.referenceAngles * paths);
}

// Each case spoils the tables one way; the report must not hold, and must say what and where.
TEST(Verify, WhatDoesNotHoldIsNamedAndNeverReportedAsHeld)
{
    // A case with a table expects exactly one quantity to fail; with a null table it expects a
    // problem instead, and quantity stays unused.
    struct Case
    {
        const char* name;
        std::function<void(OwnedTables&)> spoil;
        const char* table; // the quantity that fails, or nullptr for a problem
        const char* quantity;
        const char* mentioned; // in the failing quantity's where, or in a problem
    };
    // Replaces field `field` of the first line that starts with prefix.
    const auto replaceField = [](std::vector<std::string>& lines, std::string_view prefix,
                                 int field, std::string_view text) {
        for (std::string& line : lines) {
            if (!line.starts_with(prefix))
                continue;
            std::size_t start = 0;
            for (int i = 0; i < field; ++i)
                start = line.find(',', start) + 1;
            line.replace(start, line.find(',', start) - start, text);
            return;
        }
        FAIL() << "no line starts with " << prefix;
    };
    const Case cases[] = {
        {"a reference qback off by 1e-9 relative",
         [&](OwnedTables& t) {
             // sphere,1.33,0.0,100.0,terms,qext,qsca,qabs,qback,g: qback is field 8.
             for (std::string& line : t.reference)
                 if (line.starts_with("sphere,1.33,0.0,100.0,")) {
                     std::size_t start = 0;
                     for (int i = 0; i < 8; ++i)
                         start = line.find(',', start) + 1;
                     const std::size_t end = line.find(',', start);
                     const double qback = std::stod(line.substr(start, end - start));
                     line.replace(start, end - start, std::to_string(qback * (1 + 1e-9)));
                 }
         },
         "reference", "qback", "m=1.33 k=0 x=100"},
        {"a published qext off in its printed digits",
         [&](OwnedTables& t) {
             // The prefix covers fields 0 to 4, ending with the quantity's name; field 6 is two
             // commas further on.
             replaceField(t.published, "Du 2004 Table 1,0.75,0,0.101,qext", 6, "8.033548e-06");
         },
         "published", "qext", "m=0.75 k=0 x=0.101"},
        {"a reference angle whose s34 has Bohren and Huffman's other sign",
         [&](OwnedTables& t) {
             // s34 is the last field of an angle line. Only its sign is turned, "-0.5" to "0.5" or
             // "0.5" to "-0.5", so a check that compared magnitudes would miss it. Should no line
             // match, the tables stay good and the expectation below that the report does not hold
             // fails.
             for (std::string& line : t.reference)
                 if (line.starts_with("angle,1.33,0.0,10.0,30,")) {
                     const std::size_t last = line.rfind(',') + 1;
                     const std::string value = line.substr(last);
                     line.replace(last, std::string::npos,
                                  value.starts_with('-') ? value.substr(1) : "-" + value);
                 }
         },
         "reference", "s34", "m=1.33 k=0 x=10 at 30 deg"},
        {"a line that is no number",
         [&](OwnedTables& t) { replaceField(t.reference, "sphere,1.5,0.1,10.0,", 5, "1.5e"); },
         nullptr, nullptr, "reference table, line"},
        {"an angle of no sphere above it",
         [&](OwnedTables& t) {
             const auto angle =
                 std::find_if(t.reference.begin(), t.reference.end(),
                              [](const std::string& line) { return line.starts_with("angle,"); });
             ASSERT_NE(angle, t.reference.end());
             // The copy goes in front of every sphere line, while the original stays where it was.
             // Inserting an element of the same vector is allowed, even when the vector has to
             // grow.
             t.reference.insert(t.reference.begin(), *angle);
         },
         nullptr, nullptr, "an angle of no sphere above it"},
        {"a spread of no value above it",
         [&](OwnedTables& t) {
             // As the very first line it has no value before it that it could belong to.
             t.reference.insert(t.reference.begin(), "angle-spread,1.33,0.0,10.0,0,1,1,1,1,1,1");
         },
         nullptr, nullptr, "a spread of no value above it"},
        {"a sphere the library refuses",
         [&](OwnedTables& t) { t.reference.push_back("sphere,1.33,0,-1,1,1,1,0,1,0.5"); }, nullptr,
         nullptr, "m=1.33 k=0 x=-1 refused on baseline"},
        {"an empty published table", [&](OwnedTables& t) { t.published.resize(1); }, nullptr,
         nullptr, "the published table holds no values"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OwnedTables tables;
        c.spoil(tables);
        const Report report = verify(tables.views(), allSimdPaths());
        EXPECT_FALSE(report.held());
        const std::string text = reportText(report);
        // The line feed in front requires the verdict to start a line of its own.
        EXPECT_NE(text.find("\nNOT all held: "), std::string::npos) << text;
        if (c.table) {
            const QuantityOutcome* q = outcomeOf(report, c.table, c.quantity);
            ASSERT_NE(q, nullptr);
            // One spoiled value fails once on each path, so 3 paths give 3 failures. The total
            // below must be the same number, which shows that no other quantity failed along with
            // it.
            EXPECT_EQ(q->failures, static_cast<int>(report.paths.size())) << text;
            EXPECT_NE(q->where.find(c.mentioned), std::string::npos) << q->where;
            EXPECT_EQ(report.failures(), q->failures) << text;
            EXPECT_NE(text.find(std::string(c.quantity) + " (" + c.table + ", "), std::string::npos)
                << text;
        } else {
            // Stops here when there is no problem, since front() of an empty vector is undefined.
            ASSERT_FALSE(report.problems.empty());
            EXPECT_NE(report.problems.front().find(c.mentioned), std::string::npos)
                << report.problems.front();
            EXPECT_NE(text.find("problem: "), std::string::npos) << text;
        }
    }

    // No path asked for: nothing was checked, which is no pass.
    const Report none = verify(shippedTables(), {});
    EXPECT_FALSE(none.held());
    EXPECT_NE(reportText(none).find("no path to run"), std::string::npos);
}

TEST(Verify, TheReportReadsTheSameUnderACommaLocale)
{
    Report report = verify(shippedTables(), allSimdPaths());
    // The measured time differs from run to run, so a fixed one takes its place. 1.25 has a
    // fraction, so the text holds a decimal mark that a locale could change to "1,25".
    report.seconds = 1.25;
    const std::string plain = reportText(report);
    EXPECT_TRUE(plain.ends_with("checks on " + std::to_string(report.paths.size()) +
                                (report.paths.size() == 1 ? " path" : " paths") + " in 1.25 s.\n"))
        << plain;
    // Made only after the plain text, and the same report is written again under it, so any
    // difference can come from the locale alone. Its destructor puts the old locale back, also
    // when the assertion below ends the test early.
    const test::CommaLocale locale;
    ASSERT_TRUE(locale.ok()) << locale.why();
    EXPECT_EQ(reportText(report), plain);
}

} // namespace
} // namespace orvane::verify
