/*
 * Ties an off-screen image's optional pixels to the canvas that records its calls, and turns an
 * abstract Image back into this type.
 */
#include "platform/scripted/scripted_image.h"

#include <algorithm>
#include <utility>

namespace orvane {

// The canvas takes the raster's pointer, so m_raster must stay declared before m_canvas.
ScriptedImage::ScriptedImage(int id, int width, int height, const ScriptedMetrics& metrics,
                             bool raster)
    : m_id(id), m_width(std::max(0, width)), m_height(std::max(0, height)),
      m_raster(raster ? std::make_unique<PixelGrid>(m_width, m_height) : nullptr),
      m_canvas(metrics, m_raster.get())
{}

const ScriptedImage& ScriptedImage::of(const Image& image)
{
    const auto* scripted = dynamic_cast<const ScriptedImage*>(&image);
    if (scripted == nullptr)
        throw ScriptError("an image not made by the scripted platform was drawn");
    return *scripted;
}

void ScriptedImage::receiveCopy(int width, int height)
{
    // Both sides must be covered: for a 100 x 50 image, a 100 x 49 copy keeps the earlier calls.
    if (width >= m_width && height >= m_height)
        m_canvas.clearCalls();
    DrawCall call;
    call.kind = DrawCall::Kind::CopyIn;
    call.width = width;
    call.height = height;
    m_canvas.record(std::move(call));
}

} // namespace orvane
