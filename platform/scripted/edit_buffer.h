#pragma once

#include <string>
#include <string_view>

namespace orvane {

// The text of a multi-line edit control, without any drawing: the text itself, its lines, the
// selection with the caret at its end, and the first visible line and column of the view.
//
// Positions count characters from the start of the text, line ends included. A line ends at
// CR LF; CR CR LF (a soft line end) counts as one line end; a lone CR or LF is an ordinary
// character. The text always has at least one line: the empty text is one empty line, and a
// text ending in a line end has an empty last line, where the caret stands after appending.
//   "ab\r\ncd" -> lines "ab", "cd"; lineStart(1) == 4
//   "--\r\r\n\r\r\n" -> lines "--", "", ""
class EditBuffer
{
public:
    // visibleLines: whole lines the control's view shows (at least 1), for keeping the caret
    // in view after a replacement.
    explicit EditBuffer(int visibleLines = 1);

    const std::string& text() const { return m_text; }
    int length() const { return static_cast<int>(m_text.size()); }

    int lineCount() const;
    // Position of the first character of line, or -1 when there is no such line.
    int lineStart(int line) const;
    // The characters of line without its line end; empty when there is no such line.
    std::string lineText(int line) const;
    // The line that holds position (a position on a line end belongs to the line it ends).
    int lineOf(int position) const;

    // Selects from start to end (either order); both are kept within 0..length(). The caret
    // stands at end.
    void setSelection(int start, int end);
    int selectionStart() const { return m_anchor < m_caret ? m_anchor : m_caret; }
    int selectionEnd() const { return m_anchor < m_caret ? m_caret : m_anchor; }
    int caret() const { return m_caret; }

    // Replaces the selection by text up to its first zero character (an empty selection:
    // inserts at the caret), leaves the caret after the new text and scrolls the view so the
    // caret's line is visible.
    void replaceSelection(std::string_view text);
    // Empties the text, puts the caret at 0 and the view at the top left.
    void clear();
    // Moves the view by columns and lines: the first visible line stays within
    // 0..lineCount()-1, the first visible column at 0 or above.
    void scroll(int columns, int lines);

    int firstVisibleLine() const { return m_firstLine; }
    int firstVisibleColumn() const { return m_firstColumn; }
    int visibleLines() const { return m_visibleLines; }
    void setVisibleLines(int lines);

private:
    // Length of the line end starting at position, 0 when none starts there.
    int lineEndLength(int position) const;
    void keepCaretVisible();

    std::string m_text;
    int m_anchor = 0;
    int m_caret = 0;
    int m_firstLine = 0;
    int m_firstColumn = 0;
    int m_visibleLines = 1;
};

} // namespace orvane
