#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "canvas.h"

namespace orvane {

// The kinds of picture file the programs write.
enum class PictureFormat
{
    Png,
    Svg,
    Pdf,
};

// The format a file name asks for by its extension, without regard to case; nothing for any
// other extension, and for none.
//   "/home/a/q.PNG" -> Png; "graph.svg" -> Svg; "page.pdf" -> Pdf; "graph.jpg", "graph" -> none
std::optional<PictureFormat> pictureFormatOf(std::string_view path);

// A picture drawn by the canvas calls of a width x height surface in pixels. A PNG has
// scale * width x scale * height pixels, drawn at that size (text and lines sharp, not a
// magnified image); an SVG or PDF is a vector picture of width x height pixels at the screen's
// resolution, so that it shows what a window of that size shows.
struct PictureRequest
{
    PictureFormat format = PictureFormat::Png;
    int width = 0;
    int height = 0;
    int scale = 1;
};

// Makes the bytes of picture files. The canvas starts white.
class PictureMaker
{
public:
    virtual ~PictureMaker() = default;
    // The file's bytes, or nothing with error saying why ("SVG pictures cannot be made here").
    virtual std::optional<std::string> makePicture(const PictureRequest& request,
                                                   const std::function<void(Canvas&)>& draw,
                                                   std::string& error) = 0;
};

// The extension of a format, as "png".
std::string_view pictureExtension(PictureFormat format);

} // namespace orvane
