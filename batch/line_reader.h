#pragma once

// Reads a stream line by line, counting the lines, with a bound on what one line may take:
// a line longer than the bound is skipped to its end and reported as too long, so no line
// can take more memory than that however long it is. A line that runs on past a second, far
// larger bound (the end of /dev/zero never comes) ends the input there, so that no input keeps
// the reader busy for ever. A read that fails (a folder given as the input, an I/O error) ends
// the input and is remembered, so that it is not taken for its end.

#include <cstddef>
#include <istream>
#include <limits>
#include <string>

namespace orvane::batch {

class LineReader
{
public:
    // The bytes skipped of one line before the input is given up: no table or script has
    // lines of that length.
    static constexpr std::size_t DefaultMaxSkip = std::size_t{16} << 20;

    explicit LineReader(std::istream& in,
                        std::size_t maxLength = std::numeric_limits<std::size_t>::max(),
                        std::size_t maxSkip = DefaultMaxSkip)
        : m_in(in), m_maxLength(maxLength), m_maxSkip(maxSkip)
    {}

    // The next line without its line feed (a carriage return before it is kept); false at
    // the end of the input. A last line without a line feed counts as a line. A UTF-8
    // byte-order mark at the start of the input is dropped.
    bool next();
    const std::string& line() const { return m_line; }
    // Whether the line read was longer than the bound; line() then holds its first
    // maxLength() bytes.
    bool tooLong() const { return m_tooLong; }
    // Whether the line read ran on past maxSkip() bytes: it is reported as too long, and the
    // input ends with it (next() is false from then on).
    bool endless() const { return m_endless; }
    std::size_t maxSkip() const { return m_maxSkip; }
    // The number of the line read, from 1.
    long lineNumber() const { return m_lineNumber; }
    std::size_t maxLength() const { return m_maxLength; }
    // Whether the input ended because a read failed, and the reason (an errno value, or 0
    // when none is known).
    bool failed() const { return m_failed; }
    int failure() const { return m_failure; }

private:
    std::istream& m_in;
    std::size_t m_maxLength;
    std::size_t m_maxSkip;
    std::string m_line;
    bool m_tooLong = false;
    bool m_endless = false;
    long m_lineNumber = 0;
    bool m_failed = false;
    int m_failure = 0;

    int nextByte();
    bool readLine();
};

} // namespace orvane::batch
