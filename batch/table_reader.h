#pragma once

// Reads a table of numbers, one row per line, from a stream: a header line naming the
// columns, then the rows. Fields are separated by commas (when the header holds one), by tabs
// (when it holds one), or else by runs of blanks; a field may be double-quoted. Blank lines
// and lines that start with '#' are skipped.

#include <cstddef>
#include <istream>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "batch/line_reader.h"

namespace orvane::batch {

class TableReader
{
public:
    // A line longer than maxLineLength bytes is not split: next() gives it with no fields and
    // tooLong() set, and the rows after it are read on (up to LineReader's bound on skipping).
    explicit TableReader(std::istream& in,
                         std::size_t maxLineLength = std::numeric_limits<std::size_t>::max())
        : m_lines(in, maxLineLength)
    {}

    // Reads the header; false at the end of the input or when it names no column.
    bool readHeader();
    const std::vector<std::string>& columns() const { return m_columns; }
    // The index of the column of that name (case-sensitive after trimming), or -1.
    int column(std::string_view name) const;

    // Reads the next row into fields (views into the reader's line, valid until the next
    // call); false at the end of the input. lineNumber counts from 1 for the first line.
    bool next(std::vector<std::string_view>& fields);
    long lineNumber() const { return m_lines.lineNumber(); }
    // Whether the line read was longer than the bound (its fields are then empty), and whether
    // it ran on so far that the input ends with it.
    bool tooLong() const { return m_lines.tooLong(); }
    bool endless() const { return m_lines.endless(); }
    std::size_t maxLineLength() const { return m_lines.maxLength(); }
    // Whether the input ended because a read failed, and the reason (errno, or 0).
    bool failed() const { return m_lines.failed(); }
    int failure() const { return m_lines.failure(); }

private:
    bool nextLine();
    void split(std::string_view line, std::vector<std::string_view>& fields) const;

    LineReader m_lines;
    char m_separator = ' ';
    std::vector<std::string> m_columns;
};

// Parses a whole field as a double ("1.5", "-2e3", " 7 "); false for anything else.
bool parseNumber(std::string_view field, double& value);

enum class NumberRead
{
    Ok,
    NotANumber,
    OutOfRange, // a finite decimal too large or too small (but not 0) for a double
};

// As parseNumber, and tells a decimal beyond the range of a double from no number; value is
// then the nearest finite double of its sign that is not 0 (the largest, or the smallest).
NumberRead readNumber(std::string_view field, double& value);

} // namespace orvane::batch
