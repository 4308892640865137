#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// One line of the main window's text display. number is its place in the display (line 0 at
// the top); text is what the line stores, at most DisplayLine::Capacity characters, of which
// the display draws all but the last HiddenTail (the table lines end in carriage return, line
// feed and a zero character there).
struct DisplayLine
{
    static constexpr std::size_t Capacity = 83;
    static constexpr std::size_t HiddenTail = 3;

    std::int64_t number = 0;
    std::string text;

    // The part of the text that is drawn: "abcdef" -> "abc"; texts of three characters or
    // fewer draw nothing.
    std::string_view visibleText() const;

    bool operator==(const DisplayLine&) const = default;
};

// The display's line store: lines in the order they were added. The run driver numbers them
// one after another, so the numbers never fall; the store relies on that to find the lines of a
// band of numbers by binary search, whatever its size.
class DisplayLineStore
{
public:
    DisplayLineStore() { m_lines.reserve(100); }

    // Adds a line with number and the first Capacity characters of text.
    void AddLine(std::int64_t number, std::string_view text);
    // Releases every line.
    void clear();

    std::size_t size() const { return m_lines.size(); }
    bool empty() const { return m_lines.empty(); }
    const DisplayLine& operator[](std::size_t index) const { return m_lines[index]; }
    std::span<const DisplayLine> lines() const { return m_lines; }

    // The whole display as text: the drawn part of every line in store order, each followed by
    // a line feed; line ends and zero characters within a line's drawn part are left out.
    //   lines "  Mie Size\r\n\0" and " 1.000E+00\r\n\0" -> "  Mie Size\n 1.000E+00\n"
    std::string text() const;

    // The lines numbered first to last, both included, in store order.
    std::span<const DisplayLine> band(std::int64_t first, std::int64_t last) const;

private:
    std::vector<DisplayLine> m_lines;
};

} // namespace orvane
