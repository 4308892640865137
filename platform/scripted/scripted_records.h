#pragma once

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dialog.h"
#include "platform/message_box.h"
#include "platform/platform.h"
#include "platform/scripted/pixel_grid.h"

// What the scripted backend records of every call, and the error it throws where a script
// cannot be followed.

namespace orvane {

class ScriptError : public std::logic_error
{
public:
    using std::logic_error::logic_error;
};

// Sizes the backend pretends the screen has. Client size of a window, in pixels:
//   width  = outer width  - 2 * frame - (scroll bars ? scrollBar : 0)
//   height = outer height - 2 * frame - caption - (menu ? menuBar : 0)
//            - (scroll bars ? scrollBar : 0)
// where frame is sizingFrame with a sizing border, else thinFrame; never below 0.
// Text drawn into a raster uses character cells of the font selected on the canvas.
struct ScriptedMetrics
{
    int fixedLineHeight = 14; // also the fixed font's cell height
    int fixedCharWidth = 7;
    int systemLineHeight = 16;
    int systemCharWidth = 8;
    int thinFrame = 1;
    int sizingFrame = 4;
    int caption = 20;
    int menuBar = 18;
    int scrollBar = 17;
};

// One recorded drawing call.
struct DrawCall
{
    enum class Kind
    {
        SelectPen, // width = pen width
        MoveTo,    // x, y
        LineTo,    // x, y
        TextOut,   // x, y, text exactly as given
        TextAlignLeftTop,
        SelectFixedFont,
        CopyTo,    // this surface into image imageId, width x height
        DrawImage, // image imageId at x, y, width x height; imageCalls as it then was
        CopyIn,    // (on an image) width x height pixels copied in from a canvas
    };
    Kind kind = Kind::MoveTo;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    std::string text;
    int imageId = 0;
    std::shared_ptr<const std::vector<DrawCall>> imageCalls;
};

// A call as one line of text, for comparing drawings as tables:
//   "pen 1", "moveTo 70,340", "lineTo 350,340", "text 8,35 \"  1.0\"", "alignLeftTop",
//   "fixedFont", "copyTo image1 398x390", "drawImage 0,0 image1 398x390", "copyIn 398x390"
std::string describe(const DrawCall& call);
std::vector<std::string> describe(const std::vector<DrawCall>& calls);

struct TextDrawn
{
    int x = 0;
    int y = 0;
    std::string text;
    bool fixedFont = false;
    bool operator==(const TextDrawn&) const = default;
};

struct LineDrawn
{
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
    int penWidth = 1;
    bool operator==(const LineDrawn&) const = default;
};

// The texts of a list of calls in order, with the font each was drawn in.
std::vector<TextDrawn> textsIn(const std::vector<DrawCall>& calls);
// The lines of a list of calls in order: each lineTo from the current position, which starts
// at (0, 0) and follows moveTo and lineTo.
std::vector<LineDrawn> linesIn(const std::vector<DrawCall>& calls);

// One recorded message box. owner is the owning window's title or the dialog's template name.
struct MessageRecord
{
    int sequence = 0;
    std::string owner;
    bool ownerIsDialog = false;
    std::string text;
    std::string caption;
    MessageStyle style = MessageStyle::Ok;
    MessageAnswer answer = MessageAnswer::Ok;
    bool scripted = false; // false: nothing was queued and the default answer was given
};

// One action of a dialog script.
struct DialogAction
{
    enum class Kind
    {
        Type,     // replaces the whole text of edit control id
        Tick,     // sets check box id to checked
        Press,    // presses push button id
        CloseBox, // closes the dialog as the close box does (IdCancel)
    };
    Kind kind = Kind::Press;
    int id = 0;
    std::string text;
    bool checked = false;

    static DialogAction type(int id, std::string text) { return {Kind::Type, id, std::move(text)}; }
    static DialogAction tick(int id, bool checked) { return {Kind::Tick, id, {}, checked}; }
    static DialogAction press(int id) { return {Kind::Press, id, {}}; }
    static DialogAction closeBox() { return {Kind::CloseBox, IdCancel, {}}; }
};

// "type 105 \"37\"", "tick 101 on", "press 1", "close box"
std::string describe(const DialogAction& action);

// One dialog run: what the script did and how the dialog ended. actions also holds
// "gave up" when the script ended with the dialog open (it was then closed as by the close
// box) and "forced closed" when the procedure did not end it even then (result IdCancel).
struct DialogRecord
{
    int sequence = 0;
    std::string name;
    std::string caption;
    std::string owner;
    std::vector<std::string> actions;
    int result = 0;
    bool scripted = false;
    bool gaveUp = false;
    // Controls as the dialog closed: texts of edit and static controls, states of check boxes.
    std::map<int, std::string> texts;
    std::map<int, bool> checks;
};

struct SaveDialogRecord
{
    int sequence = 0;
    std::string owner;
    std::string initialText;
    std::optional<std::string> answer; // empty: cancelled
    bool scripted = false;
};

struct HelpRecord
{
    int sequence = 0;
    std::string owner;
    std::string file;
    HelpRequest request = HelpRequest::Index;
};

struct StretchRecord
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int sourceWidth = 0;
    int sourceHeight = 0;
    int imageId = 0;
    std::shared_ptr<const std::vector<DrawCall>> imageCalls; // the image's calls at the time
    std::shared_ptr<const PixelGrid> imageRaster;            // its pixels, when rasterising
};

// One openPrinter or openPdfPrinter call and, when the printer opened, its job.
struct PrintRecord
{
    int sequence = 0;
    std::string driver;
    std::string device;
    std::string port;
    std::string pdfPath; // openPdfPrinter: the file, and the page's resolution
    int dotsPerInch = 0;
    bool opened = false;
    std::string documentName;
    std::vector<std::string> steps; // "startDocument \"HardCopy\"", "stretch 0,0 398x390 from
                                    // 398x390", "newFrame", "endDocument"; " refused" appended
                                    // to a step the device refused
    std::vector<StretchRecord> stretches;
    int frames = 0;
    bool ended = false;
    bool closed = false; // the job object was destroyed
};

// Which steps the scripted printer accepts.
struct PrinterBehaviour
{
    bool opens = true;
    bool acceptsStart = true;
    bool acceptsStretch = true;
    bool acceptsFrame = true;
    bool acceptsEnd = true;
};

// One paint of a window.
struct PaintRecord
{
    int sequence = 0;
    bool erased = false;
    int scrollX = 0; // scroll position in units
    int scrollY = 0;
    int originX = 0; // canvas origin in pixels: scroll position times units
    int originY = 0;
    int clientWidth = 0;
    int clientHeight = 0;
    std::vector<DrawCall> calls;
    std::shared_ptr<const PixelGrid> raster; // the client area after the paint, when rasterising
};

// Text between double quotes, as the records write it: a b -> "a b".
std::string quotedText(std::string_view text);

} // namespace orvane
