/*
 * Turns drawing calls into lines of text, in the order they are made, so that a test can compare a
 * whole drawing with a list of strings. Nothing is drawn and no current position is kept; each
 * line comes from its own call alone.
 */
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/canvas.h"

namespace orvane::test {

// A canvas that writes every drawing call as one line of text:
//   "pen 1", "move 70 340", "line 350 340", "text 54 16 |Q(ext)|", "align".
class RecordingCanvas final : public Canvas
{
public:
    std::vector<std::string> calls;

    void selectPen(int width) override { calls.push_back("pen " + std::to_string(width)); }
    void moveTo(int x, int y) override { calls.push_back("move " + point(x, y)); }
    void lineTo(int x, int y) override { calls.push_back("line " + point(x, y)); }
    void textOut(int x, int y, std::string_view text) override
    {
        calls.push_back("text " + point(x, y) + " |" + std::string(text) + "|");
    }
    void setTextAlignLeftTop() override { calls.push_back("align"); }
    void selectFixedFont() override { calls.push_back("fixed font"); }
    void copyTo(Image &, int width, int height) override
    {
        // The image is left out of the line, so copies of one size to different images read the
        // same.
        calls.push_back("copy to image " + point(width, height));
    }
    void drawImage(int x, int y, const Image &, int width, int height) override
    {
        calls.push_back("draw image " + point(x, y) + " " + point(width, height));
    }

private:
    static std::string point(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }
};

} // namespace orvane::test
