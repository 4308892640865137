#pragma once

#include "platform/picture.h"
#include "platform/scripted/scripted_records.h"

namespace orvane {

// The scripted backend's own pictures, for tests that need pixel-exact pictures without text:
// PNG only, drawn on the scripted raster (lines pixel for pixel, every character a solid box in
// the cell of the system font); a scale above 1 enlarges each pixel to a square. SVG and PDF
// are refused.
class RasterPictureMaker final : public PictureMaker
{
public:
    explicit RasterPictureMaker(const ScriptedMetrics& metrics) : m_metrics(metrics) {}

    std::optional<std::string> makePicture(const PictureRequest& request,
                                           const std::function<void(Canvas&)>& draw,
                                           std::string& error) override;

private:
    const ScriptedMetrics& m_metrics;
};

} // namespace orvane
