/*
 * Makes a PNG by letting the draw callback paint a temporary off-screen image at scale 1,
 * enlarging its pixels and returning the encoded bytes as a string.
 */
#include "platform/scripted/raster_picture_maker.h"

#include "platform/scripted/pixel_grid.h"
#include "platform/scripted/scripted_image.h"

namespace orvane {

std::optional<std::string> RasterPictureMaker::makePicture(const PictureRequest& request,
                                                           const std::function<void(Canvas&)>& draw,
                                                           std::string& error)
{
    if (request.format != PictureFormat::Png) {
        error = "the scripted backend makes no " + std::string(pictureExtension(request.format)) +
                " pictures";
        return std::nullopt;
    }
    constexpr int MaxSide = 16384;
    // Dividing the limit keeps the test free of int overflow, and scale < 1 is ruled out before it
    // divides. At scale 3 the longest side accepted is 16384 / 3 = 5461, which gives 16383 pixels.
    if (request.width <= 0 || request.height <= 0 || request.scale < 1 ||
        request.width > MaxSide / request.scale || request.height > MaxSide / request.scale) {
        error = "a picture of that size cannot be made";
        return std::nullopt;
    }
    // The last argument asks for a raster, so image.raster() is not null below.
    ScriptedImage image(0, request.width, request.height, m_metrics, true);
    draw(image.canvas());
    const PixelGrid& drawn = *image.raster();
    PixelGrid scaled(request.width * request.scale, request.height * request.scale);
    scaled.stretchFrom(drawn, request.width, request.height, 0, 0, scaled.width(), scaled.height());
    const std::vector<std::uint8_t> png = encodePng(request.scale == 1 ? drawn : scaled);
    return std::string(png.begin(), png.end());
}

} // namespace orvane
