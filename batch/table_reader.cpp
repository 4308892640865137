/*
 * Turns lines of text into fields and fields into doubles. The header must be read first: it fixes
 * the separator by which every later row is split, and keeps its own copies of the column names.
 * Rows are handed out as views into the current line, so reading on invalidates them. Turning a
 * field into a number is a separate step that needs no reader.
 */
#include "batch/table_reader.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace orvane::batch {
namespace {

std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    // One pair of quotes goes, after the blanks outside it; blanks inside stay. The size test
    // keeps a lone quote from counting as both ends.
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"')
        s = s.substr(1, s.size() - 2);
    return s;
}

} // namespace

bool TableReader::nextLine()
{
    while (m_lines.next()) {
        // Handed on unexamined, so that the caller learns of the long line instead of having it
        // skipped.
        if (m_lines.tooLong())
            return true;
        const std::string_view t = trim(m_lines.line());
        // The trimmed copy serves this test only, so an indented # starts a comment too; split()
        // gets the line as read.
        if (t.empty() || t.front() == '#')
            continue;
        return true;
    }
    return false;
}

void TableReader::split(std::string_view line, std::vector<std::string_view>& fields) const
{
    fields.clear();
    // Otherwise "1 2 \r" would give a third, empty field when split at blanks.
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    if (m_separator == ' ') {
        std::size_t i = 0;
        while (i < line.size()) {
            while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
                ++i;
            const std::size_t start = i;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t')
                ++i;
            if (i > start)
                fields.push_back(trim(line.substr(start, i - start)));
        }
        return;
    }
    std::size_t start = 0;
    bool quoted = false;
    // Runs one past the last character so that the end of the line closes the last field: "1,,3"
    // gives three fields with an empty middle one, and "1,2," ends with an empty third.
    for (std::size_t i = 0; i <= line.size(); ++i) {
        if (i < line.size() && line[i] == '"')
            quoted = !quoted;
        if (i == line.size() || (line[i] == m_separator && !quoted)) {
            fields.push_back(trim(line.substr(start, i - start)));
            start = i + 1;
        }
    }
}

bool TableReader::readHeader()
{
    if (!nextLine() || m_lines.tooLong())
        return false;
    // Must be set before split(), which uses it. A comma wins over a tab when the header holds
    // both.
    m_separator = m_lines.line().find(',') != std::string::npos    ? ','
                  : m_lines.line().find('\t') != std::string::npos ? '\t'
                                                                   : ' ';
    std::vector<std::string_view> fields;
    split(m_lines.line(), fields);
    m_columns.assign(fields.begin(), fields.end());
    return !m_columns.empty();
}

int TableReader::column(std::string_view name) const
{
    // With duplicate names the first column wins.
    for (std::size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i] == name)
            return static_cast<int>(i);
    return -1;
}

// The number of fields is not compared with the number of columns, so a short row simply gives
// fewer.
bool TableReader::next(std::vector<std::string_view>& fields)
{
    if (!nextLine())
        return false;
    if (m_lines.tooLong())
        fields.clear();
    else
        split(m_lines.line(), fields);
    return true;
}

namespace {

// Whether a decimal (without its sign) that from_chars found beyond the range of a double is
// beyond its largest value rather than below its smallest: the place of its first digit that
// is not 0, with the exponent added, is far above or far below 0.
bool beyondLargest(std::string_view decimal)
{
    const std::size_t e = decimal.find_first_of("eE");
    const std::string_view mantissa = decimal.substr(0, e);
    long long exponent = 0;
    if (e != std::string_view::npos) {
        std::string_view text = decimal.substr(e + 1);
        const bool negative = !text.empty() && text.front() == '-';
        // from_chars accepts no leading plus, so the sign is taken off here and applied
        // afterwards.
        if (!text.empty() && (text.front() == '-' || text.front() == '+'))
            text.remove_prefix(1);
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), exponent);
        if (error != std::errc())
            return !negative; // an exponent of more than 18 digits decides alone
        if (negative)
            exponent = -exponent;
    }
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    const std::size_t first = mantissa.find_first_of("123456789");
    // For "1e400" the place is 1 and the sum 401, beyond the largest; for "0.001e-400" it is -2
    // and the sum -402, below the smallest.
    const long long place = first < point ? static_cast<long long>(point - first)
                                          : -static_cast<long long>(first - point - 1);
    return place + exponent > 0;
}

} // namespace

NumberRead readNumber(std::string_view field, double& value)
{
    field = trim(field);
    // One sign at most: "+1.5" is 1.5, "+-1.5" no number (from_chars would read its "-1.5").
    if (!field.empty() && field.front() == '+') {
        field.remove_prefix(1);
        if (!field.empty() && (field.front() == '-' || field.front() == '+'))
            return NumberRead::NotANumber;
    }
    if (field.empty())
        return NumberRead::NotANumber;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    // Tested before the error, since from_chars also moves past a number that is out of range;
    // "1.5x" stops early and is refused.
    if (end != field.data() + field.size())
        return NumberRead::NotANumber;
    if (error == std::errc())
        return NumberRead::Ok;
    if (error != std::errc::result_out_of_range)
        return NumberRead::NotANumber;
    const bool negative = field.front() == '-';
    const double nearest = beyondLargest(field.substr(negative ? 1 : 0))
                               ? std::numeric_limits<double>::max()
                               : std::numeric_limits<double>::denorm_min();
    // from_chars leaves value alone when out of range, so it is set here: "-1e400" gives the
    // lowest finite double, "1e-400" the smallest positive one.
    value = negative ? -nearest : nearest;
    return NumberRead::OutOfRange;
}

bool parseNumber(std::string_view field, double& value)
{
    return readNumber(field, value) == NumberRead::Ok;
}

} // namespace orvane::batch
