/*
 * Turns CSV text into three parallel arrays of wavelength, n and k, and answers lookups in them by
 * binary search and linear interpolation. The file reader only opens a stream and hands it to the
 * parser, which takes one line at a time: the first line with content settles which column is
 * which, and each later one is checked in full before it is appended. Lookups do no checking of
 * the table themselves: they rely on the parser having let through at least one row and strictly
 * increasing wavelengths. Failures come back as an empty optional with the reason in the error
 * argument.
 */
#include "orvane/mie/index_table.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <fstream>
#include <string>
#include <utility>

namespace orvane::mie {
namespace {

// The result is a view into the caller's characters and lives no longer than they do. Dropping
// '\r' lets files with CRLF line ends parse, since getline leaves it on the line.
std::string_view trim(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::vector<std::string_view> split(std::string_view line)
{
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    // Running one step past the last character lets the end of the line close the last field. An
    // empty field is kept, so "0.4,,0" gives three fields and a trailing comma adds an empty one;
    // quotes have no special meaning.
    for (std::size_t i = 0; i <= line.size(); ++i)
        if (i == line.size() || line[i] == ',') {
            fields.push_back(trim(line.substr(start, i - start)));
            start = i + 1;
        }
    return fields;
}

// A whole field as a finite double.
bool number(std::string_view field, double& value)
{
    // from_chars takes a leading minus but no plus.
    if (!field.empty() && field.front() == '+')
        field.remove_prefix(1);
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    // The end check refuses "1.5abc", and isfinite refuses "inf" and "nan", which from_chars
    // parses. value may have been overwritten even when the answer is false.
    return error == std::errc() && end == field.data() + field.size() && !field.empty() &&
           std::isfinite(value);
}

// The shortest text of v.
std::string text(double v)
{
    // 32 characters hold the shortest form of any double (at most 24, as in
    // -2.2250738585072014e-308), so the error code of to_chars needs no check.
    std::array<char, 32> buffer{};
    const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), v).ptr;
    return {buffer.data(), end};
}

// The unit of a wavelength column's name, "wavelength_um" or "wavelength (um)" -> "um"; ""
// for a name that is no wavelength column, "?" for one without a unit.
std::string_view unitOfColumn(std::string_view name)
{
    constexpr std::string_view Prefix = "wavelength";
    if (!name.starts_with(Prefix))
        return {};
    std::string_view rest = name.substr(Prefix.size());
    if (rest.starts_with("_"))
        return rest.substr(1).empty() ? "?" : rest.substr(1);
    rest = trim(rest);
    if (rest.size() >= 2 && rest.front() == '(' && rest.back() == ')')
        return trim(rest.substr(1, rest.size() - 2));
    // "?" matches no known unit, so the caller reports a missing unit instead of an unknown
    // column.
    return "?";
}

} // namespace

std::optional<double> wavelengthUnitInMetres(std::string_view unit) noexcept
{
    if (unit == "nm")
        return 1e-9;
    // The two escaped forms are the UTF-8 bytes of the micro sign and of the Greek letter mu,
    // which look alike but compare unequal.
    if (unit == "um" || unit == "micron" || unit == "\xc2\xb5m" || unit == "\xce\xbcm")
        return 1e-6;
    if (unit == "mm")
        return 1e-3;
    if (unit == "cm")
        return 1e-2;
    if (unit == "m")
        return 1.0;
    return std::nullopt;
}

std::optional<IndexTable> IndexTable::parse(std::istream& in, IndexTableError& error)
{
    const auto fail = [&error](long line, const std::string& message) -> std::optional<IndexTable> {
        error.line = line;
        error.message = line > 0 ? "line " + std::to_string(line) + ": " + message : message;
        return std::nullopt;
    };
    IndexTable table;
    std::string raw;
    long line = 0, previousLine = 0;
    // -1 means not seen yet. A negative wavelengthColumn also marks that the header is still to
    // come: a header line either sets all three or ends the parse.
    int wavelengthColumn = -1, nColumn = -1, kColumn = -1;
    std::size_t columnCount = 0;
    while (std::getline(in, raw)) {
        ++line;
        std::string_view content = raw;
        // A UTF-8 byte order mark would otherwise stick to the first column name or hide a leading
        // '#'.
        if (line == 1 && content.starts_with("\xef\xbb\xbf"))
            content.remove_prefix(3);
        content = trim(content);
        if (content.empty() || content.front() == '#')
            continue;
        // The fields are views into raw, which the next getline overwrites, so whatever outlives
        // this pass must be copied.
        const std::vector<std::string_view> fields = split(content);
        if (wavelengthColumn < 0) {
            for (std::size_t i = 0; i < fields.size(); ++i) {
                const auto column = static_cast<int>(i);
                const std::string_view unit = unitOfColumn(fields[i]);
                int* slot = !unit.empty()      ? &wavelengthColumn
                            : fields[i] == "n" ? &nColumn
                            : fields[i] == "k" ? &kColumn
                                               : nullptr;
                if (slot == nullptr)
                    return fail(line, "the header names a column '" + std::string(fields[i]) +
                                          "'; it names wavelength_UNIT, n and k");
                // Two wavelength columns share one slot, so "wavelength_um,wavelength_nm" is
                // refused here although the names differ.
                if (*slot >= 0)
                    return fail(line, "the header names the column '" + std::string(fields[i]) +
                                          "' twice");
                *slot = column;
                if (!unit.empty()) {
                    const std::optional<double> metres = wavelengthUnitInMetres(unit);
                    if (!metres)
                        return fail(line, "the wavelength column names no unit of nm, um, mm, "
                                          "cm, m (as wavelength_um or wavelength (um))");
                    table.m_unit = unit == "nm" || unit == "mm" || unit == "cm" || unit == "m"
                                       ? std::string(unit)
                                       : "um";
                    table.m_unitInMetres = *metres;
                }
            }
            if (wavelengthColumn < 0 || nColumn < 0 || kColumn < 0)
                return fail(line, "the header must name the columns wavelength_UNIT, n and k");
            columnCount = fields.size();
            continue;
        }
        // An accepted header has exactly three columns, so this check also keeps the column
        // indices used below within the row.
        if (fields.size() != columnCount)
            return fail(line, "the row has " + std::to_string(fields.size()) +
                                  " fields, the "
                                  "header " +
                                  std::to_string(columnCount));
        double w = 0, n = 0, k = 0;
        const std::array<std::pair<int, double*>, 3> wanted = {
            {{wavelengthColumn, &w}, {nColumn, &n}, {kColumn, &k}}};
        const std::array<const char*, 3> names = {"the wavelength", "n", "k"};
        for (std::size_t i = 0; i < wanted.size(); ++i) {
            const std::string_view field = fields[static_cast<std::size_t>(wanted[i].first)];
            if (!number(field, *wanted[i].second))
                return fail(line, std::string(names[i]) + " '" + std::string(field) +
                                      "' is not a finite number");
        }
        if (!(w > 0.0))
            return fail(line, "the wavelength " + text(w) + " must be above 0");
        if (!(n > 0.0))
            return fail(line, "n = " + text(n) + " must be above 0");
        if (k < 0.0)
            return fail(line, "k = " + text(k) + " must be 0 or above");
        // Strict increase is what the binary search in at() needs, and it keeps the
        // interpolation's divisor above 0. previousLine can lie further back than line - 1, as
        // comments and blank lines count too.
        if (!table.m_wavelength.empty()) {
            const double before = table.m_wavelength.back();
            if (w == before)
                return fail(line, "the wavelength " + text(w) + " repeats the one of line " +
                                      std::to_string(previousLine));
            if (w < before)
                return fail(line, "the wavelength " + text(w) + " is below the one of line " +
                                      std::to_string(previousLine) + " (" + text(before) +
                                      "): the wavelengths must increase");
        }
        table.m_wavelength.push_back(w);
        table.m_n.push_back(n);
        table.m_k.push_back(k);
        previousLine = line;
    }
    // getline stops the loop alike at the end of the text and on a read failure; without this test
    // a table cut short could pass as complete.
    if (in.bad())
        return fail(0, "the table could not be read to its end");
    if (wavelengthColumn < 0)
        return fail(0, "the table has no header naming its columns wavelength_UNIT, n and k");
    // One row is enough; such a table then answers for that single wavelength.
    if (table.m_wavelength.empty())
        return fail(0, "the table has no rows");
    return table;
}

std::optional<IndexTable> IndexTable::read(const std::string& path, IndexTableError& error)
{
    std::ifstream file(path);
    if (!file) {
        error.line = 0;
        error.message = "cannot open the index table '" + path + "'";
        return std::nullopt;
    }
    std::optional<IndexTable> table = parse(file, error);
    if (!table)
        error.message = "the index table '" + path + "', " + error.message;
    return table;
}

bool IndexTable::at(double wavelength, double& n, double& k) const noexcept
{
    // Written as a negation so that NaN, for which both comparisons are false, is refused as well.
    if (!(wavelength >= m_wavelength.front() && wavelength <= m_wavelength.back()))
        return false;
    // The range check above guarantees a row at or above the wavelength, so upper can be
    // dereferenced.
    const auto upper = std::lower_bound(m_wavelength.begin(), m_wavelength.end(), wavelength);
    const auto i = static_cast<std::size_t>(upper - m_wavelength.begin());
    // Besides returning a row's values without rounding, this takes care of the first row, so i -
    // 1 below is never out of range.
    if (*upper == wavelength) {
        n = m_n[i];
        k = m_k[i];
        return true;
    }
    const double w0 = m_wavelength[i - 1], w1 = m_wavelength[i];
    // Between rows (0.40, 1.339) and (0.55, 1.333), a wavelength of 0.475 gives t = 0.5 and n =
    // 1.336.
    const double t = (wavelength - w0) / (w1 - w0);
    n = m_n[i - 1] + t * (m_n[i] - m_n[i - 1]);
    k = m_k[i - 1] + t * (m_k[i] - m_k[i - 1]);
    return true;
}

std::string IndexTable::outsideMessage(double wavelength) const
{
    // The shortest round-trip text differs for different doubles, so even a wavelength just past
    // an end is shown as distinct from it.
    return "the wavelength " + text(wavelength) + " lies outside the table's range " +
           text(m_wavelength.front()) + " to " + text(m_wavelength.back()) + " " + m_unit;
}

} // namespace orvane::mie
