/*
 * Exercises an in-memory edit control: how text splits into lines, how a replaced selection moves
 * the caret, and how the view follows the caret or is scrolled. Text goes in through
 * replaceSelection, which acts at the current selection and leaves the caret after the new text,
 * so the order of calls decides the result. Positions are character offsets that count the line
 * ends.
 */
#include <string>
#include <vector>

#include "platform/scripted/edit_buffer.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

std::vector<std::string> linesOf(const EditBuffer& buffer)
{
    std::vector<std::string> lines;
    for (int i = 0; i < buffer.lineCount(); ++i)
        lines.push_back(buffer.lineText(i));
    return lines;
}

EditBuffer withText(const std::string& text)
{
    EditBuffer buffer;
    buffer.replaceSelection(text);
    return buffer;
}

TEST(EditBuffer, SplitsLinesAtLineEnds)
{
    struct Row
    {
        const char* name;
        std::string text;
        std::vector<std::string> lines;
        // Offset of each line's first character; a line number outside the text gives -1. Both CR
        // LF and CR CR LF end a line, so in "a\r\r\r\nb" the last three characters before b are
        // the break, the first CR stays text, and b starts at 5.
        std::vector<int> starts;
    };
    // clang-format off
    const Row rows[] = {
        {"empty text is one line",   "",                       {""},              {0}},
        {"no line end",              "abc",                    {"abc"},           {0}},
        {"ends in CR LF",            "ab\r\ncd\r\n",           {"ab", "cd", ""},  {0, 4, 8}},
        {"soft line end",            "--\r\r\n\r\r\n",         {"--", "", ""},    {0, 5, 8}},
        {"lone CR and LF are text",  "a\rb\nc",                {"a\rb\nc"},       {0}},
        {"CR before a soft end",     "a\r\r\r\nb",             {"a\r", "b"},      {0, 5}},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const EditBuffer buffer = withText(row.text);
        EXPECT_EQ(linesOf(buffer), row.lines);
        for (std::size_t line = 0; line < row.starts.size(); ++line)
            EXPECT_EQ(buffer.lineStart(static_cast<int>(line)), row.starts[line]) << line;
        EXPECT_EQ(buffer.lineStart(static_cast<int>(row.starts.size())), -1);
        EXPECT_EQ(buffer.lineStart(-1), -1);
    }
}

// The earlier build's display: each data line replaces the first character of line n when the
// control has one, else it goes in at the caret.
TEST(EditBuffer, PlacesLinesAtTheCaretOrOverTheFirstCharacterOfALine)
{
    EditBuffer buffer;
    // The explicit length 8 brings the zero character into the string; a plain literal would stop
    // before it.
    buffer.replaceSelection(std::string("first\r\n\0", 8));
    buffer.replaceSelection(std::string("second\r\n\0", 9));
    EXPECT_EQ(buffer.text(), "first\r\nsecond\r\n") << "text ends at its zero character";
    EXPECT_EQ(buffer.caret(), 15);

    const int start = buffer.lineStart(1);
    buffer.setSelection(start, start + 1);
    buffer.replaceSelection("NEW\r\n");
    EXPECT_EQ(linesOf(buffer), (std::vector<std::string>{"first", "NEW", "econd", ""}));
    EXPECT_EQ(buffer.caret(), start + 5);

    buffer.setSelection(100, -4);
    EXPECT_EQ(buffer.selectionStart(), 0);
    EXPECT_EQ(buffer.selectionEnd(), buffer.length());
    EXPECT_EQ(buffer.caret(), 0) << "the caret stands at the end given last";

    buffer.clear();
    EXPECT_EQ(buffer.text(), "");
    EXPECT_EQ(buffer.lineCount(), 1);
    EXPECT_EQ(buffer.caret(), 0);
}

TEST(EditBuffer, ViewFollowsTheCaretAndScrollsWithinTheText)
{
    EditBuffer buffer(3);
    for (int i = 0; i < 5; ++i)
        buffer.replaceSelection("line\r\n");
    EXPECT_EQ(buffer.lineOf(buffer.caret()), 5);
    EXPECT_EQ(buffer.firstVisibleLine(), 3) << "caret line is the last of three visible";

    buffer.scroll(0, -10);
    EXPECT_EQ(buffer.firstVisibleLine(), 0);
    // Arguments are columns, then lines, both relative; the line stops at the last one, 5.
    buffer.scroll(2, 100);
    EXPECT_EQ(buffer.firstVisibleLine(), 5);
    EXPECT_EQ(buffer.firstVisibleColumn(), 2);
    buffer.scroll(-5, 0);
    EXPECT_EQ(buffer.firstVisibleColumn(), 0);

    buffer.setSelection(0, 0);
    buffer.replaceSelection("x");
    EXPECT_EQ(buffer.firstVisibleLine(), 0);
}

} // namespace
} // namespace orvane
