/*
 * Recomputes the entries of two CSV tables with the Mie library on each requested instruction-set
 * path and reports how far the results lie from the tabulated ones. verify() drives the run: the
 * readers turn lines into values once, then one pass per available path feeds two tallies, which
 * are moved into the report after the last path. The tallies span the paths, so a quantity's count
 * and worst case cover them together. Unreadable rows and refused inputs become problems in the
 * same report and do not stop the run. Report::held() combines outcomes, problems and paths into
 * the verdict that reportText() prints on its last line.
 */
#include "verify/verify.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <complex>
#include <limits>
#include <optional>
#include <utility>

#include "verify/shipped_tables.h"

namespace orvane::verify {
namespace {

using mie::SimdPath;

// allSimdPaths() hands out a span over this array, which stays valid because the array has static
// storage.
constexpr SimdPath AllPaths[] = {SimdPath::Baseline, SimdPath::Avx2, SimdPath::Avx512};

// The quantities of each table, in the order the report lists them.
constexpr std::string_view PublishedQuantities[] = {"qext", "qsca", "qback", "s11n",
                                                    "pol",  "s33n", "s34n"};
// A name that checkReference() passes to the tally has to appear here, because Tally::indexOf()
// resolves names against this list. The order is also that of the report's rows.
constexpr std::string_view ReferenceQuantities[] = {"qext", "qsca", "qabs", "qback", "g",   "s1",
                                                    "s2",   "s11",  "s12",  "s33",   "s34", "pol"};

// ---- number texts, in the C locale's form whatever the process's locale ----------------------

void appendNumber(std::string& out, double v, int digits)
{
    // With the two significant digits numberText() asks for, the longest text is of the form
    // "-1.2e-308", so 40 characters leave ample room.
    char text[40];
    const auto end =
        std::to_chars(text, text + sizeof text, v, std::chars_format::general, digits).ptr;
    out.append(text, end);
}

void appendShortest(std::string& out, double v)
{
    char text[40];
    const auto end = std::to_chars(text, text + sizeof text, v).ptr;
    out.append(text, end);
}

// Returns a view into the caller's characters, so it lives no longer than they do. Blanks and tabs
// go; a carriage return would stay.
std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// A decimal ("1.33", "7.417859e-06") or hexadecimal ("0x1.5p+0") real, the whole field.
std::optional<double> parseReal(std::string_view field)
{
    field = trimmed(field);
    // The sign and the "0x" prefix are taken off by hand because from_chars accepts neither a
    // leading '+' nor a hexadecimal prefix.
    bool negative = false;
    if (!field.empty() && (field.front() == '-' || field.front() == '+')) {
        negative = field.front() == '-';
        field.remove_prefix(1);
    }
    auto format = std::chars_format::general;
    if (field.size() > 2 && field[0] == '0' && (field[1] == 'x' || field[1] == 'X')) {
        format = std::chars_format::hex;
        field.remove_prefix(2);
    }
    // from_chars would itself accept a minus here, so without this test "--1" or "0x-1" would pass
    // as numbers.
    if (field.empty() || field.front() == '-' || field.front() == '+')
        return std::nullopt;
    double value = 0.0;
    const auto [end, error] =
        std::from_chars(field.data(), field.data() + field.size(), value, format);
    // Text left over refuses the field, as in "1.33abc". This can come before the error test
    // because an out-of-range number is still consumed to its end.
    if (end != field.data() + field.size())
        return std::nullopt;
    if (error == std::errc::result_out_of_range) {
        // Below the smallest double (a reference value of a contrast near 0, "4.4e-600") it
        // reads as the nearest double, 0; beyond the largest it is refused.
        const std::size_t exponentAt = field.find_first_of(
            format == std::chars_format::hex ? std::string_view("pP") : std::string_view("eE"));
        // from_chars reports overflow and underflow with the same error, so the sign of the
        // exponent decides: "4.4e-600" goes on to become 0, while "1e600" is refused, as is a
        // number without an exponent.
        if (exponentAt == std::string_view::npos || exponentAt + 1 >= field.size() ||
            field[exponentAt + 1] != '-')
            return std::nullopt;
        value = 0.0;
    } else if (error != std::errc()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

// The fields of one CSV line; a double-quoted field may hold commas.
std::vector<std::string_view> csvFields(std::string_view line)
{
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    bool quoted = false;
    // The loop runs one step past the end so that the last field is closed like the others. An
    // empty line therefore yields one empty field, and the result is never empty, which
    // readReference() relies on when it takes front().
    for (std::size_t i = 0; i <= line.size(); ++i) {
        if (i < line.size() && line[i] == '"') {
            // Quotes only switch the state and stay in the text until the field is closed: "a,
            // b",1.5 gives the fields a, b and 1.5, the comma inside the quotes being kept.
            quoted = !quoted;
        } else if (i == line.size() || (line[i] == ',' && !quoted)) {
            std::string_view field = line.substr(start, i - start);
            // The outer pair alone is removed; a doubled quote inside the field stays doubled.
            if (field.size() >= 2 && field.front() == '"' && field.back() == '"')
                field = field.substr(1, field.size() - 2);
            fields.push_back(field);
            start = i + 1;
        }
    }
    return fields;
}

// Half a unit in the last digit of a printed number: "3.10543" -> 5e-6,
// "0.785390E+00" -> 5e-7, "7.417859e-06" -> 5e-13, "12" -> 0.5.
double halfUnitInLastPlace(std::string_view text)
{
    text = trimmed(text);
    const std::size_t exponentAt = text.find_first_of("eE");
    // Without an exponent the position is npos, and substr then takes the whole text.
    const std::string_view mantissa = text.substr(0, exponentAt);
    int exponent = 0;
    if (exponentAt != std::string_view::npos) {
        std::string_view digits = text.substr(exponentAt + 1);
        // from_chars does not accept the '+' of "E+00"; left in place, it would leave the exponent
        // at 0 whatever digits follow.
        if (!digits.empty() && digits.front() == '+')
            digits.remove_prefix(1);
        std::from_chars(digits.data(), digits.data() + digits.size(), exponent);
    }
    const std::size_t point = mantissa.find('.');
    const int decimals =
        point == std::string_view::npos ? 0 : static_cast<int>(mantissa.size() - point - 1);
    // Trailing zeros count as printed digits, so the text is needed and not the parsed number.
    // "1.250e+02" has 3 decimals and exponent 2, giving 0.5 * 10^-1 = 0.05.
    return 0.5 * std::pow(10.0, exponent - decimals);
}

// Shortest forms keep the label brief yet exact, for example "m=1.5 k=0.1 x=10": typed back in,
// they give the same doubles.
std::string sphereText(double m, double k, double x)
{
    std::string text = "m=";
    appendShortest(text, m);
    text += " k=";
    appendShortest(text, k);
    text += " x=";
    appendShortest(text, x);
    return text;
}

// ---- the tables ---------------------------------------------------------------------------

struct PublishedValue
{
    // Counted from 1, header included, so that a message leads to the line of the CSV file.
    int line = 0;
    std::string source;
    double m = 0, k = 0, x = 0;
    std::string quantity;
    // Empty when the table leaves the angle blank; checkPublished() then computes at 0 degrees and
    // leaves the angle out of the label.
    std::optional<double> angle;
    double value = 0;
    // An absolute error, derived from the digits the source printed.
    double allowed = 0;
};

// Each value with its spread, when the table gives one (a row "sphere-spread" or "angle-spread"
// after it): how far it moves when one of the doubles it is computed from moves by one unit in
// its last place. A value is allowed its tolerance or ten times its spread, the larger.
struct ReferenceAngle
{
    double degrees = 0;
    std::complex<double> s1, s2; // Bohren and Huffman's convention (index m + ik)
    double s11 = 0, s12 = 0, s33 = 0, s34 = 0;
    // Absolute amounts in the units of their values; allowance() makes them relative. They stay 0
    // when no spread row follows, which leaves the fixed tolerance in force.
    double s1Spread = 0, s2Spread = 0, s11Spread = 0, s12Spread = 0, s33Spread = 0, s34Spread = 0;
    // The polarisation, when the table gives it (a row "angle-more" after it, for spheres near
    // m = 1 whose S11 may lie below the smallest double), and its spread.
    std::optional<double> polarization;
};

struct ReferenceSphere
{
    // Rows below a sphere are matched to it by exact comparison of these three.
    double m = 0, k = 0, x = 0;
    double qExt = 0, qSca = 0, qAbs = 0, qBack = 0, g = 0;
    std::vector<ReferenceAngle> angles;
    // Placed after the angles so that the initialiser in readReference() can end there and leave
    // the spreads at 0.
    double qExtSpread = 0, qScaSpread = 0, qAbsSpread = 0, qBackSpread = 0, gSpread = 0;
};

// The allowance of a value of the given scale: tolerance relative to it, or ten times its
// spread, the larger, in the same relative terms.
double allowance(double tolerance, double spread, double scale)
{
    // A spread of 2e-13 on a value of 0.5 gives 10 * 2e-13 / 0.5 = 4e-12, which replaces a
    // tolerance of 1e-12. For a scale of 0 the tolerance stands alone, as the division would have
    // no meaning.
    return std::max(tolerance, scale > 0.0 ? 10.0 * spread / scale : 0.0);
}

// Takes the index into the span, from 0, and prints the line number, from 1.
std::string lineProblem(std::string_view table, std::size_t index, std::string_view what)
{
    return std::string(table) + " table, line " + std::to_string(index + 1) + ": " +
           std::string(what);
}

std::vector<PublishedValue> readPublished(std::span<const std::string_view> lines,
                                          std::vector<std::string>& problems)
{
    std::vector<PublishedValue> values;
    // Starts at 1 to pass over the header, which would otherwise be reported as unreadable.
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (trimmed(lines[i]).empty())
            continue;
        const std::vector<std::string_view> f = csvFields(lines[i]);
        // Seven fields reach as far as the value; the note after it is optional.
        if (f.size() < 7) {
            problems.push_back(lineProblem("published", i, "fewer than 7 fields"));
            continue;
        }
        PublishedValue v;
        v.line = static_cast<int>(i + 1);
        v.source = std::string(f[0]);
        v.quantity = std::string(trimmed(f[4]));
        const auto m = parseReal(f[1]), k = parseReal(f[2]), x = parseReal(f[3]);
        const auto value = parseReal(f[6]);
        // A blank angle is legitimate, but one that is present and does not parse must refuse the
        // row. The test below tells the two apart by looking at the text again.
        if (!trimmed(f[5]).empty())
            v.angle = parseReal(f[5]);
        // The quantity is checked against the list here because checkPublished() treats whatever
        // it does not recognise as s34n, and the tally looks names up without reporting an unknown
        // one.
        if (!m || !k || !x || !value || (!trimmed(f[5]).empty() && !v.angle) ||
            std::find(std::begin(PublishedQuantities), std::end(PublishedQuantities), v.quantity) ==
                std::end(PublishedQuantities)) {
            problems.push_back(lineProblem("published", i, "not a value the check can read"));
            continue;
        }
        v.m = *m;
        v.k = *k;
        v.x = *x;
        v.value = *value;
        // A single-precision source holds its last printed digit to about one unit.
        const bool single = f.size() > 7 && f[7].find("single-precision") != std::string::npos;
        // "3.10543" is allowed 5e-6, or 1e-5 when its note says single-precision.
        v.allowed = halfUnitInLastPlace(f[6]) * (single ? 2.0 : 1.0);
        values.push_back(std::move(v));
    }
    // An empty table would otherwise go unnoticed if the other one supplied checks; as a problem
    // it keeps held() false.
    if (values.empty())
        problems.emplace_back("the published table holds no values");
    return values;
}

std::vector<ReferenceSphere> readReference(std::span<const std::string_view> lines,
                                           std::vector<std::string>& problems)
{
    std::vector<ReferenceSphere> spheres;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // No header row is skipped by position here: the first field decides whether a line is
        // read.
        const std::vector<std::string_view> f = csvFields(lines[i]);
        const std::string_view kind = trimmed(f.front());
        if (kind != "sphere" && kind != "angle" && kind != "sphere-spread" &&
            kind != "angle-spread" && kind != "angle-more")
            continue; // a header, a comment line or values this check does not read
        std::vector<double> v;
        // Reading stops at the first field that is not a number, so v.size() counts the leading
        // numbers. The size tests below thus catch both short rows and damaged ones.
        for (std::size_t j = 1; j < f.size(); ++j) {
            const auto value = parseReal(f[j]);
            if (!value)
                break;
            v.push_back(*value);
        }
        // Rows belong to the last sphere read, so the order of the table matters. Exact equality
        // works when the rows spell the three inputs alike, since equal texts parse to equal
        // doubles.
        const bool ofLast = !spheres.empty() && v.size() >= 3 && spheres.back().m == v[0] &&
                            spheres.back().k == v[1] && spheres.back().x == v[2];
        if (kind == "angle-more") {
            if (v.size() < 6 || !ofLast) {
                problems.push_back(lineProblem("reference", i, "an angle of no sphere above it"));
                continue;
            }
            // The angle is looked up by its degrees, so this row may follow later angles of the
            // same sphere. A spread row, in contrast, has to come after its angle and before the
            // next one.
            for (ReferenceAngle& a : spheres.back().angles)
                if (a.degrees == v[3])
                    a.polarization = v[5];
            continue;
        }
        if (kind == "sphere-spread" || kind == "angle-spread") {
            const bool angle = kind == "angle-spread";
            // An angle's spread row needs m, k, x, the degrees and six spreads, which makes 10; a
            // sphere's needs m, k, x, one number not read here and five spreads, which makes 9.
            if (v.size() < (angle ? 10u : 9u) || !ofLast ||
                (angle &&
                 (spheres.back().angles.empty() || spheres.back().angles.back().degrees != v[3]))) {
                problems.push_back(lineProblem("reference", i, "a spread of no value above it"));
            } else if (angle) {
                ReferenceAngle& a = spheres.back().angles.back();
                a.s1Spread = v[4];
                a.s2Spread = v[5];
                a.s11Spread = v[6];
                a.s12Spread = v[7];
                a.s33Spread = v[8];
                a.s34Spread = v[9];
            } else {
                ReferenceSphere& r = spheres.back();
                r.qExtSpread = v[4];
                r.qScaSpread = v[5];
                r.qAbsSpread = v[6];
                r.qBackSpread = v[7];
                r.gSpread = v[8];
            }
            continue;
        }
        if (kind == "sphere") {
            if (v.size() < 9) {
                problems.push_back(lineProblem("reference", i, "a sphere needs 9 numbers"));
                continue;
            }
            // v[3], the number of terms, is left out because the check does not use it. The new
            // sphere becomes the one that the following rows attach to.
            spheres.push_back({v[0], v[1], v[2], v[4], v[5], v[6], v[7], v[8], {}});
            continue;
        }
        // Twelve numbers are m, k, x, the degrees, two parts each for S1 and S2, and the four
        // matrix elements.
        if (v.size() < 12) {
            problems.push_back(lineProblem("reference", i, "an angle needs 12 numbers"));
        } else if (spheres.empty() || spheres.back().m != v[0] || spheres.back().k != v[1] ||
                   spheres.back().x != v[2]) {
            problems.push_back(lineProblem("reference", i, "an angle of no sphere above it"));
        } else {
            // The six zeros are the spreads, filled in later if a spread row follows; the empty
            // braces leave the polarisation unset.
            spheres.back().angles.push_back(
                {v[3], {v[4], v[5]}, {v[6], v[7]}, v[8], v[9], v[10], v[11], 0, 0, 0, 0, 0, 0, {}});
        }
    }
    if (spheres.empty())
        problems.emplace_back("the reference table holds no spheres");
    return spheres;
}

// ---- the comparison -------------------------------------------------------------------------

// The outcomes of one table's quantities, with the share of its allowance each worst case
// used.
class Tally
{
public:
    Tally(std::string_view table, std::span<const std::string_view> quantities)
    {
        for (const std::string_view quantity : quantities) {
            QuantityOutcome outcome;
            outcome.table = std::string(table);
            outcome.quantity = std::string(quantity);
            m_outcomes.push_back(std::move(outcome));
            // Below any real share, so that the first value counted is recorded as the worst even
            // when its error is exactly 0.
            m_worstShare.push_back(-1.0);
        }
    }

    // Counts one value whose error is error where allowed is allowed; where() names it, and is
    // called only when it is the worst so far.
    template <typename Where>
    void add(std::string_view quantity, double error, double allowed, const Where& where)
    {
        const std::size_t i = indexOf(quantity);
        QuantityOutcome& outcome = m_outcomes[i];
        ++outcome.checks;
        const bool held = error <= allowed; // false for NaN
        if (!held)
            ++outcome.failures;
        // Shares make errors with different allowances comparable: 3e-13 of 1e-12 uses 0.3, and
        // 2e-11 of 1e-10 uses 0.2, so the first is the worse. An error of 0 where 0 is allowed
        // keeps a share of 0.
        double share = 0.0;
        if (!held)
            share = std::numeric_limits<double>::infinity();
        // A finite error with a positive allowance gets its true ratio, above 1 when it failed.
        // What failed otherwise, such as NaN or any error where 0 is allowed, keeps the infinite
        // share and outranks the finite ones.
        if (std::isfinite(error) && allowed > 0.0)
            share = error / allowed;
        // Strictly greater, so the first of equal shares stays and later ones do not build their
        // label.
        if (share > m_worstShare[i]) {
            m_worstShare[i] = share;
            outcome.worst = error;
            outcome.allowed = allowed;
            outcome.where = where();
        }
    }

    // Empties the outcomes of their texts, so it is called once, after the last add().
    void moveInto(std::vector<QuantityOutcome>& out)
    {
        for (QuantityOutcome& outcome : m_outcomes)
            out.push_back(std::move(outcome));
    }

private:
    std::size_t indexOf(std::string_view quantity) const
    {
        for (std::size_t i = 0; i < m_outcomes.size(); ++i)
            if (m_outcomes[i].quantity == quantity)
                return i;
        return 0; // not reached: the tables' quantities are checked when they are read
    }

    // The two vectors run in parallel: the share at an index belongs to the outcome at that index.
    std::vector<QuantityOutcome> m_outcomes;
    std::vector<double> m_worstShare;
};

// Relative to at least the smallest normal double: below it a value holds only the absolute
// spacing of the subnormal doubles, or is 0.
double relativeError(double actual, double expected)
{
    // With an expected 0 and an actual 1e-320, the divisor is about 2.2e-308 and the error about
    // 4.5e-13, where dividing by the expected value would give infinity.
    return std::abs(actual - expected) /
           std::max(std::abs(expected), std::numeric_limits<double>::min());
}
// Used for divisors, so that a reference value of 0 or a subnormal one does not blow up the
// quotient.
double atLeastNormal(double scale) { return std::max(scale, std::numeric_limits<double>::min()); }

// Compares absolute errors, because a printed digit fixes an absolute accuracy. The result object
// is reused from value to value.
void checkPublished(const std::vector<PublishedValue>& values, SimdPath path,
                    mie::Workspace& workspace, Tally& tally, std::vector<std::string>& problems)
{
    mie::Result result;
    for (const PublishedValue& v : values) {
        // The angle and the forward direction, which s11n is referred to.
        const double angles[] = {v.angle.value_or(0.0), 0.0};
        mie::Input input;
        input.m = v.m;
        input.k = v.k;
        input.x = v.x;
        input.angles = angles;
        const mie::Status status = mie::compute(input, workspace, result);
        // A refused input adds no check, so it has to be recorded as a problem or the run could
        // still count as held.
        if (!status.ok()) {
            problems.push_back("published table, line " + std::to_string(v.line) + " (" +
                               sphereText(v.m, v.k, v.x) + ") refused on " +
                               std::string(simdPathName(path)) + ": " +
                               std::string(status.message()));
            continue;
        }
        // Index 0 is the value's own angle and index 1 the forward direction: s11n divides by the
        // forward S11 and so is 1 at 0 degrees, while s33n and s34n divide by S11 at the same
        // angle. S34 keeps the library's sign here, unlike in checkReference().
        double actual = 0.0;
        if (v.quantity == "qext")
            actual = result.qExt;
        else if (v.quantity == "qsca")
            actual = result.qSca;
        else if (v.quantity == "qback")
            actual = result.qBack;
        else if (v.quantity == "s11n")
            actual = result.s11[0] / result.s11[1];
        else if (v.quantity == "pol")
            actual = result.polarization[0];
        else if (v.quantity == "s33n")
            actual = result.s33[0] / result.s11[0];
        else
            actual = result.s34[0] / result.s11[0];
        // For a printed 3.10543 and a computed 3.105428 the error is 2e-6 of the allowed 5e-6, a
        // share of 0.4.
        tally.add(v.quantity, std::abs(actual - v.value), v.allowed, [&] {
            std::string where = v.source + ": " + sphereText(v.m, v.k, v.x);
            if (v.angle) {
                where += " at ";
                appendShortest(where, *v.angle);
                where += " deg";
            }
            return where + ", " + std::string(simdPathName(path));
        });
    }
}

// Computes a sphere's angles in one call, then compares its efficiencies once and its angular
// values angle by angle.
void checkReference(const std::vector<ReferenceSphere>& spheres, SimdPath path,
                    mie::Workspace& workspace, Tally& tally, std::vector<std::string>& problems)
{
    mie::Result result;
    std::vector<double> angles;
    for (const ReferenceSphere& sphere : spheres) {
        // Filled in the order of sphere.angles, so that index i below means the same angle in the
        // result and in the table.
        angles.clear();
        for (const ReferenceAngle& angle : sphere.angles)
            angles.push_back(angle.degrees);
        mie::Input input;
        input.m = sphere.m;
        input.k = sphere.k;
        input.x = sphere.x;
        input.angles = angles;
        const mie::Status status = mie::compute(input, workspace, result);
        const std::string pathName(simdPathName(path));
        // The size test protects the indexing by angle further down.
        if (!status.ok() || result.s1.size() != angles.size()) {
            problems.push_back(sphereText(sphere.m, sphere.k, sphere.x) + " refused on " +
                               pathName + ": " + std::string(status.message()));
            continue;
        }
        // The labels are built in lambdas because the tally wants the text just for a new worst
        // case; formatting it for each check would be wasted work.
        const auto here = [&] {
            return sphereText(sphere.m, sphere.k, sphere.x) + ", " + pathName;
        };
        const ReferenceSphere& r = sphere;
        tally.add("qext", relativeError(result.qExt, r.qExt),
                  allowance(1e-12, r.qExtSpread, std::abs(r.qExt)), here);
        tally.add("qsca", relativeError(result.qSca, r.qSca),
                  allowance(1e-12, r.qScaSpread, std::abs(r.qSca)), here);
        // Exactly 0 without absorption; else within 1e-12 of itself, however weak the
        // absorption, down to where the reference's Qext - Qsca runs out of digits (1e-30 of
        // the extinction).
        const double qAbsScale = std::max(std::abs(sphere.qAbs), 1e-30 * sphere.qExt);
        // An allowance of 0 is met by an error of exactly 0 alone, so without absorption the
        // smallest nonzero qAbs fails. With it, qAbs = 0.01 and qExt = 2 give the scale 0.01,
        // while qAbs = 1e-33 is measured against 2e-30.
        if (sphere.k == 0.0)
            tally.add("qabs", std::abs(result.qAbs) / atLeastNormal(sphere.qExt), 0.0, here);
        else
            tally.add("qabs", std::abs(result.qAbs - sphere.qAbs) / atLeastNormal(qAbsScale),
                      allowance(1e-12, r.qAbsSpread, qAbsScale), here);
        tally.add("qback", relativeError(result.qBack, r.qBack),
                  allowance(1e-10, r.qBackSpread, std::abs(r.qBack)), here);
        tally.add("g", relativeError(result.g, r.g), allowance(1e-12, r.gSpread, std::abs(r.g)),
                  here);
        for (std::size_t i = 0; i < sphere.angles.size(); ++i) {
            const ReferenceAngle& e = sphere.angles[i];
            const auto at = [&] {
                std::string where = sphereText(sphere.m, sphere.k, sphere.x) + " at ";
                appendShortest(where, e.degrees);
                where += " deg, ";
                where += pathName;
                return where;
            };
            // sqrt(S11) from S1 and S2, which keep their digits where S11 underflows.
            const double size =
                atLeastNormal(std::hypot(std::abs(e.s1), std::abs(e.s2)) / std::sqrt(2.0));
            // Divisor for s12, s33, s34 and the polarisation, kept above 0 for angles where the
            // reference S11 underflowed.
            const double s11 = atLeastNormal(e.s11);
            // The library's S1 and S2 are those of the index m - ik: the conjugates.
            tally.add("s1", std::abs(std::conj(result.s1[i]) - e.s1) / size,
                      allowance(1e-10, e.s1Spread, size), at);
            // Measured against the common size and not against S2 itself, so an amplitude passing
            // near 0 is not held to digits it does not have. With |S1| = |S2| = 3 the size is 3,
            // the root of S11 = 9.
            tally.add("s2", std::abs(std::conj(result.s2[i]) - e.s2) / size,
                      allowance(1e-10, e.s2Spread, size), at);
            tally.add("s11", relativeError(result.s11[i], e.s11),
                      allowance(1e-10, e.s11Spread, e.s11), at);
            // S12, S33 and S34 are bounded by S11 and pass through 0: measured against S11.
            tally.add("s12", std::abs(result.s12[i] - e.s12) / s11,
                      allowance(1e-10, e.s12Spread, s11), at);
            tally.add("s33", std::abs(result.s33[i] - e.s33) / s11,
                      allowance(1e-10, e.s33Spread, s11), at);
            // The reference's S34 is Bohren and Huffman's; the library's has the other sign.
            tally.add("s34", std::abs(result.s34[i] + e.s34) / s11,
                      allowance(1e-10, e.s34Spread, s11), at);
            // The explicit polarisation takes precedence because -S12/S11 loses its meaning once
            // S11 falls below the smallest normal double.
            const double polarization = e.polarization.value_or(-e.s12 / s11);
            // The spread of a quotient, still to be divided by S11, which allowance() does. With
            // S11 = 2, S12 = -1 and spreads 2e-15 and 1e-15 it is 1e-15 + 0.5 * 2e-15 = 2e-15, and
            // the allowance term 10 * 2e-15 / 2 = 1e-14.
            const double polarizationSpread = e.s12Spread + std::abs(e.s12 / s11) * e.s11Spread;
            tally.add("pol", std::abs(result.polarization[i] - polarization),
                      allowance(1e-10, polarizationSpread, s11), at);
        }
    }
}

void appendPadded(std::string& out, std::string_view text, std::size_t width, bool right)
{
    // The comparison keeps the unsigned subtraction from wrapping round. Text wider than its
    // column is written in full and pushes the rest of the row to the right.
    const std::size_t pad = text.size() < width ? width - text.size() : 0;
    if (right)
        out.append(pad, ' ');
    out += text;
    if (!right)
        out.append(pad, ' ');
}

std::string numberText(double v)
{
    // Handled before to_chars so that a NaN prints without a sign. Dropping the sign of an
    // infinity loses nothing, as the numbers shown are absolute errors and allowances.
    if (std::isnan(v))
        return "nan";
    if (std::isinf(v))
        return "inf";
    std::string text;
    appendNumber(text, v, 2);
    return text;
}

std::string pathList(std::span<const SimdPath> paths)
{
    std::string text;
    for (const SimdPath path : paths) {
        if (!text.empty())
            text += ", ";
        text += simdPathName(path);
    }
    // An empty list would leave a gap in the report's sentence.
    return text.empty() ? "none" : text;
}

} // namespace

// A value compared on two paths counts as two checks.
int Report::checks() const
{
    int count = 0;
    for (const QuantityOutcome& outcome : quantities)
        count += outcome.checks;
    return count;
}

int Report::failures() const
{
    int count = 0;
    for (const QuantityOutcome& outcome : quantities)
        count += outcome.failures;
    return count;
}

bool Report::held() const
{
    // The first two conditions stop a run that compared nothing from passing merely because
    // nothing failed. Unavailable paths do not enter into it.
    return !paths.empty() && checks() > 0 && failures() == 0 && problems.empty();
}

Tables shippedTables() { return {publishedTableLines(), referenceTableLines()}; }

std::span<const SimdPath> allSimdPaths() { return AllPaths; }

std::string_view simdPathName(SimdPath path)
{
    switch (path) {
    case SimdPath::Baseline:
        return "baseline";
    case SimdPath::Avx2:
        return "avx2";
    case SimdPath::Avx512:
        return "avx512";
    }
    // Reached by a value outside the three enumerators; a new path needs a case above and an entry
    // in AllPaths.
    return "unknown";
}

Report verify(const Tables& tables, std::span<const SimdPath> paths)
{
    // A steady clock is not moved by adjustments of the system time. The measured span includes
    // reading the tables.
    const auto start = std::chrono::steady_clock::now();
    Report report;
    // Read before the loop over the paths, so that a bad row is reported once and not once per
    // path.
    const std::vector<PublishedValue> published = readPublished(tables.published, report.problems);
    const std::vector<ReferenceSphere> reference = readReference(tables.reference, report.problems);
    report.publishedValues = static_cast<int>(published.size());
    // The linear search keeps the sources in the order of their first appearance, which is the
    // order the report prints them in.
    for (const PublishedValue& v : published)
        if (std::find(report.publishedSources.begin(), report.publishedSources.end(), v.source) ==
            report.publishedSources.end())
            report.publishedSources.push_back(v.source);
    report.referenceSpheres = static_cast<int>(reference.size());
    for (const ReferenceSphere& sphere : reference)
        report.referenceAngles += static_cast<int>(sphere.angles.size());

    Tally publishedTally("published", PublishedQuantities);
    Tally referenceTally("reference", ReferenceQuantities);
    for (const SimdPath path : paths) {
        // A path the processor lacks is listed but is no problem; if none is left, report.paths
        // stays empty and held() is false.
        if (!mie::simdPathAvailable(path)) {
            report.unavailable.push_back(path);
            continue;
        }
        report.paths.push_back(path);
        // Each path gets its own workspace, and the path is set before the first computation with
        // it.
        mie::Workspace workspace;
        workspace.setSimdPath(path);
        checkPublished(published, path, workspace, publishedTally, report.problems);
        checkReference(reference, path, workspace, referenceTally, report.problems);
    }
    // The order of these two calls puts the published rows above the reference rows.
    publishedTally.moveInto(report.quantities);
    referenceTally.moveInto(report.quantities);
    report.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return report;
}

std::string reportText(const Report& report)
{
    std::string out = "The double-precision Mie library checked against the values it ships\n";
    out += "  instruction-set paths run: " + pathList(report.paths);
    if (!report.unavailable.empty())
        out += " (not on this processor: " + pathList(report.unavailable) + ")";
    out += "\n  published: " + std::to_string(report.publishedValues) +
           " values from published tables, each within half a unit in the\n"
           "    last digit its source printed (a whole unit for single-precision sources):\n";
    for (const std::string& source : report.publishedSources)
        out += "    " + source + "\n";
    out += "  reference: " + std::to_string(report.referenceSpheres) + " spheres and " +
           std::to_string(report.referenceAngles) +
           " angles computed in arbitrary precision\n"
           "    (scripts/mie_reference.py); errors relative, s1 and s2 to sqrt(s11), s12 s33\n"
           "    s34 to s11, qabs to itself (to 1e-30 of qext), pol absolute; each allowed\n"
           "    1e-12 (qext qsca qabs g) or 1e-10, or ten times what one unit in the last\n"
           "    place of its inputs moves it\n\n";
    // The widths 10, 9, 7, 9 and 9 are repeated in the loop below and have to change together, or
    // the headings no longer stand over their columns.
    appendPadded(out, "table", 10, false);
    appendPadded(out, "quantity", 9, false);
    appendPadded(out, "checks", 7, true);
    appendPadded(out, "worst", 9, true);
    appendPadded(out, "allowed", 9, true);
    out += "  where\n";
    for (const QuantityOutcome& q : report.quantities) {
        appendPadded(out, q.table, 10, false);
        appendPadded(out, q.quantity, 9, false);
        appendPadded(out, std::to_string(q.checks), 7, true);
        // Without a check there is no worst case to show, so a dash stands in place of a number.
        appendPadded(out, q.checks > 0 ? numberText(q.worst) : "-", 9, true);
        appendPadded(out, q.checks > 0 ? numberText(q.allowed) : "-", 9, true);
        out += "  ";
        out += q.failures > 0 ? "FAILED " + std::to_string(q.failures) + ": " + q.where : q.where;
        out += '\n';
    }
    // Listed one per line before the verdict, which gives just their count.
    for (const std::string& problem : report.problems)
        out += "problem: " + problem + "\n";

    std::string seconds;
    char text[32];
    const auto end =
        std::to_chars(text, text + sizeof text, report.seconds, std::chars_format::fixed, 2).ptr;
    seconds.assign(text, end);
    const std::string paths =
        std::to_string(report.paths.size()) + (report.paths.size() == 1 ? " path" : " paths");
    // The verdict is the last line in both branches and ends with the seconds; the command's test
    // looks for "All held: " at its start.
    if (report.held()) {
        out += "All held: " + std::to_string(report.checks()) + " checks on " + paths + " in " +
               seconds + " s.\n";
        return out;
    }
    out += "NOT all held: ";
    // Collects the reasons, separated by commas, for example "qext (reference, 2 of 30), 1
    // problem".
    std::string what;
    for (const QuantityOutcome& q : report.quantities) {
        if (q.failures == 0)
            continue;
        what += what.empty() ? "" : ", ";
        what += q.quantity + " (" + q.table + ", " + std::to_string(q.failures) + " of " +
                std::to_string(q.checks) + ")";
    }
    if (!report.problems.empty()) {
        what += what.empty() ? "" : ", ";
        what += std::to_string(report.problems.size()) +
                (report.problems.size() == 1 ? " problem" : " problems");
    }
    if (report.paths.empty()) {
        what += what.empty() ? "" : ", ";
        what += "no path to run";
    }
    // With a path run, no failure and no problem, held() can be false only because no check was
    // counted.
    if (what.empty())
        what = "nothing was checked";
    out += what + "; " + std::to_string(report.checks()) + " checks on " + paths + " in " +
           seconds + " s.\n";
    return out;
}

} // namespace orvane::verify
