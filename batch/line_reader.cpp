#include "batch/line_reader.h"

#include <streambuf>

namespace orvane::batch {

bool LineReader::next()
{
    m_line.clear();
    m_tooLong = false;
    std::streambuf* buffer = m_in.rdbuf();
    bool any = false;
    for (;;) {
        const int c = buffer->sbumpc();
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
        if (m_line.size() < m_maxLength)
            m_line += static_cast<char>(c);
        else
            m_tooLong = true;
    }
}

} // namespace orvane::batch
