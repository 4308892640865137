#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace orvane {

class Image;

// A drawing surface in pixels, origin top-left, y downwards. Lines are drawn with the selected
// pen from the current position; the end point of a line is not drawn. Text is drawn black
// on an opaque white background with its top-left corner at the given point, in the
// surface's current font (the system font unless the fixed-pitch font was selected).
class Canvas
{
public:
    virtual ~Canvas() = default;

    // A solid black pen of the given width in pixels.
    virtual void selectPen(int width) = 0;
    virtual void moveTo(int x, int y) = 0;
    virtual void lineTo(int x, int y) = 0;
    // Draws all of text (its length is the character count).
    virtual void textOut(int x, int y, std::string_view text) = 0;
    // Text alignment left and top: the only alignment the program uses.
    virtual void setTextAlignLeftTop() = 0;
    // The system fixed-pitch font, for the main window's text display.
    virtual void selectFixedFont() = 0;

    // Copies width x height pixels from this surface at (0, 0) into image at (0, 0).
    virtual void copyTo(Image& image, int width, int height) = 0;
    // Copies width x height pixels from image at (0, 0) onto this surface at (x, y).
    virtual void drawImage(int x, int y, const Image& image, int width, int height) = 0;
};

// An off-screen image: keeps its size and contents until it is destroyed. Starts white.
class Image
{
public:
    virtual ~Image() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual Canvas& canvas() = 0;
};

// One print job of one page on a printer, in printer dots from the page's upper left corner.
// Each step reports whether the device accepted it.
class PrintJob
{
public:
    virtual ~PrintJob() = default;
    virtual bool startDocument(std::string_view documentName) = 0;
    // Stretches sourceWidth x sourceHeight pixels of image from (0, 0) onto the page at
    // (x, y) with size width x height dots.
    virtual bool stretchImage(int x, int y, int width, int height, const Image& image,
                              int sourceWidth, int sourceHeight) = 0;
    // Ends the page.
    virtual bool newFrame() = 0;
    virtual bool endDocument() = 0;
    // Why the step that failed last failed, in the printer's or service's own words; empty
    // when nothing failed or nothing more is known.
    virtual std::string problem() const { return {}; }
};

} // namespace orvane
