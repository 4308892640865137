/*
 * Turns recorded drawing calls and dialog actions into short text lines, and reduces a list of
 * drawing calls to the texts or lines it draws. The functions keep nothing between calls. textsIn
 * and linesIn walk the list once in order, carrying the font, or the pen and position, that
 * earlier calls left behind.
 */
#include "platform/scripted/scripted_records.h"

namespace orvane {

// Quotes inside the text are not escaped, so the result suits comparing and reading rather than
// parsing back.
std::string quotedText(std::string_view text)
{
    std::string out = "\"";
    out += text;
    out += '"';
    return out;
}

std::string describe(const DrawCall& call)
{
    const std::string at = std::to_string(call.x) + "," + std::to_string(call.y);
    const std::string size = std::to_string(call.width) + "x" + std::to_string(call.height);
    const std::string image = "image" + std::to_string(call.imageId);
    switch (call.kind) {
    case DrawCall::Kind::SelectPen:
        return "pen " + std::to_string(call.width);
    case DrawCall::Kind::MoveTo:
        return "moveTo " + at;
    case DrawCall::Kind::LineTo:
        return "lineTo " + at;
    case DrawCall::Kind::TextOut:
        return "text " + at + " " + quotedText(call.text);
    case DrawCall::Kind::TextAlignLeftTop:
        return "alignLeftTop";
    case DrawCall::Kind::SelectFixedFont:
        return "fixedFont";
    case DrawCall::Kind::CopyTo:
        return "copyTo " + image + " " + size;
    case DrawCall::Kind::DrawImage:
        return "drawImage " + at + " " + image + " " + size;
    case DrawCall::Kind::CopyIn:
        return "copyIn " + size;
    }
    // Reached only when kind holds a value outside the enumerators.
    return "?";
}

std::vector<std::string> describe(const std::vector<DrawCall>& calls)
{
    std::vector<std::string> lines;
    lines.reserve(calls.size());
    for (const DrawCall& call : calls)
        lines.push_back(describe(call));
    return lines;
}

std::vector<TextDrawn> textsIn(const std::vector<DrawCall>& calls)
{
    std::vector<TextDrawn> texts;
    // No kind of call selects another font, so once set this stays true to the end of the list.
    bool fixed = false;
    for (const DrawCall& call : calls) {
        if (call.kind == DrawCall::Kind::SelectFixedFont)
            fixed = true;
        else if (call.kind == DrawCall::Kind::TextOut)
            texts.push_back({call.x, call.y, call.text, fixed});
    }
    return texts;
}

std::vector<LineDrawn> linesIn(const std::vector<DrawCall>& calls)
{
    std::vector<LineDrawn> lines;
    int x = 0;
    int y = 0;
    // Lines drawn before any SelectPen count as one pixel wide.
    int pen = 1;
    for (const DrawCall& call : calls) {
        if (call.kind == DrawCall::Kind::SelectPen)
            pen = call.width;
        else if (call.kind == DrawCall::Kind::MoveTo) {
            x = call.x;
            y = call.y;
        } else if (call.kind == DrawCall::Kind::LineTo) {
            // The end becomes the next start: moveTo 70,340, lineTo 350,340, lineTo 350,20 gives
            // two lines, the second from 350,340.
            lines.push_back({x, y, call.x, call.y, pen});
            x = call.x;
            y = call.y;
        }
    }
    return lines;
}

std::string describe(const DialogAction& action)
{
    switch (action.kind) {
    case DialogAction::Kind::Type:
        return "type " + std::to_string(action.id) + " " + quotedText(action.text);
    case DialogAction::Kind::Tick:
        // The parentheses are needed, since + binds tighter than the conditional operator.
        return "tick " + std::to_string(action.id) + (action.checked ? " on" : " off");
    case DialogAction::Kind::Press:
        return "press " + std::to_string(action.id);
    case DialogAction::Kind::CloseBox:
        return "close box";
    }
    return "?";
}

} // namespace orvane
