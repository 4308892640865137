#pragma once

// Reads a table of numbers, one row per line, from a stream: a header line naming the
// columns, then the rows. Fields are separated by commas (when the header holds one), by tabs
// (when it holds one), or else by runs of blanks; a field may be double-quoted. Blank lines
// and lines that start with '#' are skipped.

#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "batch/line_reader.h"

namespace orvane::batch {

class TableReader
{
public:
    explicit TableReader(std::istream& in) : m_lines(in) {}

    // Reads the header; false at the end of the input or when it names no column.
    bool readHeader();
    const std::vector<std::string>& columns() const { return m_columns; }
    // The index of the column of that name (case-sensitive after trimming), or -1.
    int column(std::string_view name) const;

    // Reads the next row into fields (views into the reader's line, valid until the next
    // call); false at the end of the input. lineNumber counts from 1 for the first line.
    bool next(std::vector<std::string_view>& fields);
    long lineNumber() const { return m_lines.lineNumber(); }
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

} // namespace orvane::batch
