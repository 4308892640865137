/*
 * Keeps the text as one string and finds its lines by scanning for line ends on each call, so
 * there is no line table to keep in step with edits. The selection is an anchor and a caret, in
 * either order. A replacement puts both behind the new text and then moves the view to the caret's
 * line.
 */
#include "platform/scripted/edit_buffer.h"

#include <algorithm>

namespace orvane {

EditBuffer::EditBuffer(int visibleLines) : m_visibleLines(std::max(1, visibleLines)) {}

// Must not be asked in the middle of a line end: at the second CR of CR CR LF it would answer 2.
// The scans therefore start at a line's start and step over line ends whole.
int EditBuffer::lineEndLength(int position) const
{
    const std::string_view rest =
        std::string_view(m_text).substr(static_cast<std::size_t>(position));
    if (rest.starts_with("\r\r\n"))
        return 3;
    if (rest.starts_with("\r\n"))
        return 2;
    return 0;
}

int EditBuffer::lineCount() const
{
    int count = 1;
    for (int i = 0; i < length();) {
        const int end = lineEndLength(i);
        if (end > 0) {
            ++count;
            i += end;
        } else
            ++i;
    }
    return count;
}

int EditBuffer::lineStart(int line) const
{
    if (line < 0)
        return -1;
    if (line == 0)
        return 0;
    int current = 0;
    for (int i = 0; i < length();) {
        const int end = lineEndLength(i);
        if (end > 0) {
            i += end;
            if (++current == line)
                return i;
        } else
            ++i;
    }
    return -1;
}

std::string EditBuffer::lineText(int line) const
{
    const int start = lineStart(line);
    if (start < 0)
        return {};
    int i = start;
    while (i < length() && lineEndLength(i) == 0)
        ++i;
    return m_text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start));
}

int EditBuffer::lineOf(int position) const
{
    position = std::clamp(position, 0, length());
    int line = 0;
    for (int i = 0; i < length();) {
        const int end = lineEndLength(i);
        if (end > 0) {
            if (position < i + end)
                return line;
            ++line;
            i += end;
        } else {
            if (position <= i)
                return line;
            ++i;
        }
    }
    return line;
}

void EditBuffer::setSelection(int start, int end)
{
    m_anchor = std::clamp(start, 0, length());
    m_caret = std::clamp(end, 0, length());
}

void EditBuffer::replaceSelection(std::string_view text)
{
    // Without a zero character find() gives npos, and substr() keeps the whole text.
    text = text.substr(0, text.find('\0'));
    const int start = selectionStart();
    m_text.replace(static_cast<std::size_t>(start),
                   static_cast<std::size_t>(selectionEnd() - start), text);
    m_anchor = m_caret = start + static_cast<int>(text.size());
    keepCaretVisible();
}

void EditBuffer::clear()
{
    m_text.clear();
    m_anchor = m_caret = 0;
    m_firstLine = m_firstColumn = 0;
}

void EditBuffer::scroll(int columns, int lines)
{
    m_firstLine = std::clamp(m_firstLine + lines, 0, lineCount() - 1);
    m_firstColumn = std::max(0, m_firstColumn + columns);
}

void EditBuffer::setVisibleLines(int lines) { m_visibleLines = std::max(1, lines); }

void EditBuffer::keepCaretVisible()
{
    const int caretLine = lineOf(m_caret);
    if (caretLine < m_firstLine)
        m_firstLine = caretLine;
    else if (caretLine >= m_firstLine + m_visibleLines)
        m_firstLine = caretLine - m_visibleLines + 1;
}

} // namespace orvane
