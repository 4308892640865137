#include "batch/line_reader.h"

#include <cerrno>
#include <cstdio>
#include <exception>
#include <iostream>
#include <streambuf>
#include <string_view>

namespace orvane::batch {

// The next byte, or end of file; a failed read also ends the input, and is noted.
int LineReader::nextByte()
{
    using Traits = std::char_traits<char>;
    if (m_failed)
        return Traits::eof();
    int c = Traits::eof();
    try {
        std::streambuf* buffer = m_in.rdbuf();
        c = buffer != nullptr ? buffer->sbumpc() : Traits::eof();
    } catch (const std::exception&) {
        // A file stream throws when its file cannot be read (a folder, an I/O error).
        m_failed = true;
    }
    // Standard input reads through the C library, which tells its errors apart from the end
    // only by its error flag.
    if (c == Traits::eof() && !m_failed && m_in.rdbuf() == std::cin.rdbuf() &&
        std::ferror(stdin) != 0)
        m_failed = true;
    if (m_failed) {
        m_failure = errno;
        m_in.setstate(std::ios::badbit);
    }
    return c;
}

bool LineReader::next()
{
    if (!readLine())
        return false;
    // A byte-order mark, which spreadsheets write at the start of a UTF-8 file, is no part of
    // the first line.
    if (m_lineNumber == 1 && std::string_view(m_line).starts_with("\xEF\xBB\xBF"))
        m_line.erase(0, 3);
    return true;
}

bool LineReader::readLine()
{
    m_line.clear();
    m_tooLong = false;
    if (m_endless)
        return false;
    errno = 0; // so that a failed read's reason is its own
    bool any = false;
    std::size_t skipped = 0;
    for (;;) {
        const int c = nextByte();
        if (c == std::char_traits<char>::eof()) {
            m_in.setstate(std::ios::eofbit);
            if (any)
                ++m_lineNumber;
            return any;
        }
        any = true;
        if (c == '\n') {
            ++m_lineNumber;
            return true;
        }
        if (m_line.size() < m_maxLength) {
            m_line += static_cast<char>(c);
        } else {
            m_tooLong = true;
            if (++skipped > m_maxSkip) {
                m_endless = true;
                ++m_lineNumber;
                return true;
            }
        }
    }
}

} // namespace orvane::batch
