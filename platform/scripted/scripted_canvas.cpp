/*
 * Records drawing calls in the caller's coordinates and, given a raster, paints them there as
 * well, shifted by the origin. Pen width, current point and font are kept between calls because
 * the raster needs them. Copies between canvas and image also update the call lists, so that an
 * image's history can be read from its records alone.
 */
#include "platform/scripted/scripted_canvas.h"

#include <utility>

#include "platform/scripted/scripted_image.h"

namespace orvane {

namespace {

DrawCall makeCall(DrawCall::Kind kind, int x = 0, int y = 0, int width = 0, int height = 0)
{
    DrawCall call;
    call.kind = kind;
    call.x = x;
    call.y = y;
    call.width = width;
    call.height = height;
    return call;
}

} // namespace

ScriptedCanvas::ScriptedCanvas(const ScriptedMetrics& metrics, PixelGrid* raster, int originX,
                               int originY)
    : m_metrics(metrics), m_raster(raster), m_originX(originX), m_originY(originY)
{}

// Leaves the list empty for the next take; pen, position and font carry on unchanged.
std::vector<DrawCall> ScriptedCanvas::takeCalls() { return std::exchange(m_calls, {}); }

void ScriptedCanvas::selectPen(int width)
{
    m_penWidth = width;
    record(makeCall(DrawCall::Kind::SelectPen, 0, 0, width));
}

void ScriptedCanvas::moveTo(int x, int y)
{
    m_x = x;
    m_y = y;
    record(makeCall(DrawCall::Kind::MoveTo, x, y));
}

void ScriptedCanvas::lineTo(int x, int y)
{
    // The line starts where the last moveTo or lineTo ended, so it has to be drawn before m_x and
    // m_y take the new point.
    if (m_raster != nullptr)
        m_raster->drawLine(m_x - m_originX, m_y - m_originY, x - m_originX, y - m_originY,
                           m_penWidth);
    m_x = x;
    m_y = y;
    record(makeCall(DrawCall::Kind::LineTo, x, y));
}

void ScriptedCanvas::textOut(int x, int y, std::string_view text)
{
    if (m_raster != nullptr) {
        const int cellWidth = m_fixedFont ? m_metrics.fixedCharWidth : m_metrics.systemCharWidth;
        const int cellHeight = m_fixedFont ? m_metrics.fixedLineHeight : m_metrics.systemLineHeight;
        m_raster->drawTextBoxes(x - m_originX, y - m_originY, std::string(text), cellWidth,
                                cellHeight);
    }
    DrawCall call = makeCall(DrawCall::Kind::TextOut, x, y);
    call.text = text;
    record(std::move(call));
}

void ScriptedCanvas::setTextAlignLeftTop() { record(makeCall(DrawCall::Kind::TextAlignLeftTop)); }

void ScriptedCanvas::selectFixedFont()
{
    m_fixedFont = true;
    record(makeCall(DrawCall::Kind::SelectFixedFont));
}

void ScriptedCanvas::copyTo(Image& image, int width, int height)
{
    auto& target = const_cast<ScriptedImage&>(ScriptedImage::of(image));
    // Refused before anything is drawn or recorded, so both lists stay as they were.
    if (&target.m_canvas == this)
        throw ScriptError("an image was copied into itself");
    // The caller's (0, 0) lies at minus the origin in this raster: with m_originY 40 the copy
    // starts at source row -40.
    if (m_raster != nullptr && target.m_raster != nullptr)
        target.m_raster->copyFrom(*m_raster, -m_originX, -m_originY, 0, 0, width, height);
    DrawCall call = makeCall(DrawCall::Kind::CopyTo, 0, 0, width, height);
    call.imageId = target.id();
    record(std::move(call));
    target.receiveCopy(width, height);
}

void ScriptedCanvas::drawImage(int x, int y, const Image& image, int width, int height)
{
    const ScriptedImage& source = ScriptedImage::of(image);
    if (m_raster != nullptr && source.m_raster != nullptr)
        m_raster->copyFrom(*source.m_raster, 0, 0, x - m_originX, y - m_originY, width, height);
    DrawCall call = makeCall(DrawCall::Kind::DrawImage, x, y, width, height);
    call.imageId = source.id();
    // A snapshot of the source's calls; drawing into that image later does not change this record.
    call.imageCalls = std::make_shared<const std::vector<DrawCall>>(source.calls());
    record(std::move(call));
}

} // namespace orvane
