#pragma once

#include <memory>

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPoint>

#include "platform/canvas.h"

namespace orvane {

// A canvas drawing into a QImage of its owner's. Logical (0, 0) lies at origin in the image
// (a scrolled window shifts it). Drawing is aliased, so every line is exactly the pixels
// between its ends; the end point itself is left out.
//
// A canvas can also draw through a painter already active on any device (an image drawn at a
// larger scale, an SVG or PDF generator): there each line of width w is the strip of the
// w-pixel squares the image canvas would set, so the picture shows the image's pixels at any
// resolution, and text is drawn as text.
class QtCanvas final : public Canvas
{
public:
    explicit QtCanvas(QImage& image, QPoint origin = {});
    // Draws through painter, which must stay active while the canvas is used; copyTo does
    // nothing there.
    explicit QtCanvas(QPainter& painter);
    ~QtCanvas() override;
    QtCanvas(const QtCanvas&) = delete;
    QtCanvas& operator=(const QtCanvas&) = delete;

    void selectPen(int width) override;
    void moveTo(int x, int y) override;
    void lineTo(int x, int y) override;
    void textOut(int x, int y, std::string_view text) override;
    void setTextAlignLeftTop() override;
    void selectFixedFont() override;
    void copyTo(Image& image, int width, int height) override;
    void drawImage(int x, int y, const Image& image, int width, int height) override;

    // Finishes every drawing so that the image can be read or painted elsewhere; the next
    // drawing call resumes.
    void flush();
    const QFont& font() const { return m_font; }

private:
    QPainter* painter();
    // A line of the current pen from its first point up to, not including, its last.
    void drawLineWithoutEnd(QPainter& p, QPoint from, QPoint to) const;
    // The same pixels as a shape, for a painter of any resolution.
    void drawStripWithoutEnd(QPainter& p, QPoint from, QPoint to) const;

    QImage* m_image = nullptr;      // null on another painter's device
    QPainter* m_external = nullptr; // that painter
    QPoint m_origin;
    std::unique_ptr<QPainter> m_painter;
    QPen m_pen;
    QFont m_font;
    QPoint m_position;
};

// An off-screen image in 32-bit RGB, white when made.
class QtImage final : public Image
{
public:
    QtImage(int width, int height);

    int width() const override;
    int height() const override;
    Canvas& canvas() override;

    // The pixels with every drawing finished.
    const QImage& pixels() const;
    QImage& pixelsForWriting();

private:
    QImage m_pixels;
    mutable QtCanvas m_canvas;
};

} // namespace orvane
