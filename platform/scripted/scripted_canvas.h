#pragma once

#include <string_view>
#include <vector>

#include "platform/canvas.h"
#include "platform/scripted/pixel_grid.h"
#include "platform/scripted/scripted_records.h"

namespace orvane {

class ScriptedImage;

// A canvas that records every call in order and, given a raster, also draws into it. The
// coordinates recorded are those the caller passed; the raster is drawn shifted by -origin
// (a scrolled window's canvas has its origin at the scroll position in pixels).
class ScriptedCanvas final : public Canvas
{
public:
    ScriptedCanvas(const ScriptedMetrics& metrics, PixelGrid* raster, int originX = 0,
                   int originY = 0);

    const std::vector<DrawCall>& calls() const { return m_calls; }
    std::vector<DrawCall> takeCalls();
    void clearCalls() { m_calls.clear(); }
    PixelGrid* raster() const { return m_raster; }

    void selectPen(int width) override;
    void moveTo(int x, int y) override;
    void lineTo(int x, int y) override;
    void textOut(int x, int y, std::string_view text) override;
    void setTextAlignLeftTop() override;
    void selectFixedFont() override;
    void copyTo(Image& image, int width, int height) override;
    void drawImage(int x, int y, const Image& image, int width, int height) override;

private:
    friend class ScriptedImage;
    void record(DrawCall call) { m_calls.push_back(std::move(call)); }

    ScriptedMetrics m_metrics;
    PixelGrid* m_raster;
    int m_originX;
    int m_originY;
    int m_penWidth = 1;
    int m_x = 0;
    int m_y = 0;
    bool m_fixedFont = false;
    std::vector<DrawCall> m_calls;
};

} // namespace orvane
