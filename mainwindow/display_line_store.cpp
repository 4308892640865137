/*
 * Keeps the display's lines in one vector sorted by number and gives them out in two ways: the
 * whole display as plain text, or the lines within a band of numbers. Additions go at the end
 * only, which keeps the vector sorted, and the band search depends on that order.
 */
#include "display_line_store.h"

#include <algorithm>
#include <cassert>

namespace orvane {

std::string_view DisplayLine::visibleText() const
{
    std::string_view stored = text;
    return stored.size() > HiddenTail ? stored.substr(0, stored.size() - HiddenTail)
                                      : std::string_view();
}

std::string DisplayLineStore::text() const
{
    std::string all;
    for (const DisplayLine& line : m_lines) {
        for (const char c : line.visibleText())
            if (c != '\r' && c != '\n' && c != '\0')
                all += c;
        all += '\n';
    }
    return all;
}

void DisplayLineStore::AddLine(std::int64_t number, std::string_view text)
{
    assert(m_lines.empty() || m_lines.back().number <= number);
    // Grow by a hundred lines at a time while the store is small, then geometrically, so that a
    // long session does not copy the store for every hundred lines.
    if (m_lines.size() == m_lines.capacity())
        m_lines.reserve(std::max<std::size_t>(m_lines.capacity() + 100, m_lines.capacity() * 2));
    m_lines.push_back(DisplayLine{number, std::string(text.substr(0, DisplayLine::Capacity))});
}

void DisplayLineStore::clear()
{
    m_lines.clear();
    // Clearing alone would keep a long session's memory. Spans handed out by band() or lines() are
    // invalid from here on.
    m_lines.shrink_to_fit();
    m_lines.reserve(100);
}

std::span<const DisplayLine> DisplayLineStore::band(std::int64_t first, std::int64_t last) const
{
    if (last < first)
        return {};
    auto begin =
        std::lower_bound(m_lines.begin(), m_lines.end(), first,
                         [](const DisplayLine& line, std::int64_t n) { return line.number < n; });
    // Numbers 3, 4, 4, 5 with first and last both 4 give the two middle lines.
    auto end =
        std::upper_bound(begin, m_lines.end(), last,
                         [](std::int64_t n, const DisplayLine& line) { return n < line.number; });
    return {begin, end};
}

} // namespace orvane
