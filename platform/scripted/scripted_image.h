#pragma once

#include <memory>

#include "platform/canvas.h"
#include "platform/scripted/pixel_grid.h"
#include "platform/scripted/scripted_canvas.h"
#include "platform/scripted/scripted_records.h"

namespace orvane {

// An off-screen image. Its calls are those since its contents were last replaced as a whole:
// a copy into it that covers its full size starts the list again with that copy's "copyIn".
class ScriptedImage final : public Image
{
public:
    ScriptedImage(int id, int width, int height, const ScriptedMetrics& metrics, bool raster);

    // image as the scripted image it must be; ScriptError for an image of another backend.
    static const ScriptedImage& of(const Image& image);

    int id() const { return m_id; }
    int width() const override { return m_width; }
    int height() const override { return m_height; }
    Canvas& canvas() override { return m_canvas; }
    const std::vector<DrawCall>& calls() const { return m_canvas.calls(); }
    // The pixels, when the platform rasterises; else null.
    const PixelGrid* raster() const { return m_raster.get(); }

private:
    friend class ScriptedCanvas;
    void receiveCopy(int width, int height);

    int m_id;
    int m_width;
    int m_height;
    std::unique_ptr<PixelGrid> m_raster;
    ScriptedCanvas m_canvas;
};

} // namespace orvane
