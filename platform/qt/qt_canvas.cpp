#include "qt_canvas.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>

#include <QApplication>
#include <QFontMetrics>

#include "display_font.h"
#include "qt_text.h"

namespace orvane {

namespace {

QPen solidPen(int width)
{
    // A flat cap keeps the end point of a thin line undrawn.
    return QPen(QBrush(Qt::black), std::max(width, 0), Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
}

const QtImage& qtImage(const Image& image)
{
    const auto* result = dynamic_cast<const QtImage*>(&image);
    assert(result && "an image of another backend");
    return *result;
}

} // namespace

QtCanvas::QtCanvas(QImage& image, QPoint origin)
    : m_image(&image), m_origin(origin), m_pen(solidPen(1)), m_font(QApplication::font())
{}

QtCanvas::QtCanvas(QPainter& painter)
    : m_external(&painter), m_pen(solidPen(1)), m_font(QApplication::font())
{
    painter.setPen(m_pen);
    painter.setFont(m_font);
    painter.setBackgroundMode(Qt::TransparentMode);
}

QtCanvas::~QtCanvas() { flush(); }

QPainter* QtCanvas::painter()
{
    if (m_external)
        return m_external;
    if (m_painter)
        return m_painter.get();
    if (m_image->isNull())
        return nullptr;
    m_painter = std::make_unique<QPainter>();
    if (!m_painter->begin(m_image)) {
        m_painter.reset();
        return nullptr;
    }
    m_painter->translate(m_origin);
    m_painter->setPen(m_pen);
    m_painter->setFont(m_font);
    m_painter->setBackgroundMode(Qt::TransparentMode);
    return m_painter.get();
}

void QtCanvas::flush()
{
    if (m_painter) {
        m_painter->end();
        m_painter.reset();
    }
}

void QtCanvas::selectPen(int width)
{
    m_pen = solidPen(width);
    if (QPainter* p = m_external ? m_external : m_painter.get())
        p->setPen(m_pen);
}

void QtCanvas::moveTo(int x, int y) { m_position = QPoint(x, y); }

void QtCanvas::lineTo(int x, int y)
{
    const QPoint to(x, y);
    // A line from a point to itself draws nothing (Qt would set the one pixel).
    if (to != m_position) {
        if (m_external)
            drawStripWithoutEnd(*m_external, m_position, to);
        else if (QPainter* p = painter())
            drawLineWithoutEnd(*p, m_position, to);
    }
    m_position = to;
}

void QtCanvas::drawLineWithoutEnd(QPainter& p, QPoint from, QPoint to) const
{
    // Qt sets a thin line's pixels from its lower end along its longer axis (x when the two
    // are equal) and leaves out the higher end, whichever way the line runs. A line that runs
    // towards lower coordinates would so lose its first point and set its last: there the
    // last point's column (or row) is clipped away and the first point set by hand.
    const int dx = to.x() - from.x();
    const int dy = to.y() - from.y();
    const bool alongX = std::abs(dx) >= std::abs(dy);
    const bool backwards = alongX ? dx < 0 : dy < 0;
    if (!backwards || m_pen.width() > 1) {
        p.drawLine(from, to);
        return;
    }
    const QRect box = QRect(from, to).normalized().adjusted(-1, -1, 1, 1);
    p.save();
    if (alongX)
        p.setClipRect(QRect(QPoint(to.x() + 1, box.top()), box.bottomRight()));
    else
        p.setClipRect(QRect(QPoint(box.left(), to.y() + 1), box.bottomRight()));
    p.drawLine(from, to);
    p.restore();
    p.fillRect(QRect(from, QSize(1, 1)), m_pen.brush());
}

void QtCanvas::drawStripWithoutEnd(QPainter& p, QPoint from, QPoint to) const
{
    // The image canvas sets the pixel squares from the first point towards the last, the last
    // left out. Through the squares' centres, a flat-capped line of the pen's width that starts
    // half a pixel before the first centre and ends half a pixel before the last covers exactly
    // those squares along a row or a column, and follows them closely on a slope.
    const QPointF step = QPointF(to - from) / std::hypot(to.x() - from.x(), to.y() - from.y());
    const QPointF centre(0.5, 0.5);
    const QPointF start = QPointF(from) + centre - step / 2;
    const QPointF end = QPointF(to) + centre - step / 2;
    QPen pen = m_pen;
    pen.setWidthF(std::max(m_pen.widthF(), 1.0));
    p.save();
    p.setPen(pen);
    p.drawLine(QLineF(start, end));
    p.restore();
}

void QtCanvas::textOut(int x, int y, std::string_view text)
{
    QPainter* p = painter();
    if (!p || text.empty())
        return;
    const QString string = toQString(text);
    const QFontMetrics metrics(m_font, p->device());
    // The text's cell, ascent and descent, is painted white under the black glyphs.
    p->fillRect(QRect(x, y, metrics.horizontalAdvance(string), metrics.height()), Qt::white);
    p->setPen(QPen(Qt::black));
    p->drawText(QPoint(x, y + metrics.ascent()), string);
    p->setPen(m_pen);
}

void QtCanvas::setTextAlignLeftTop()
{
    // Text is always placed by its top-left corner.
}

void QtCanvas::selectFixedFont()
{
    m_font = displayFont();
    if (QPainter* p = m_external ? m_external : m_painter.get())
        p->setFont(m_font);
}

void QtCanvas::copyTo(Image& image, int width, int height)
{
    auto* target = dynamic_cast<QtImage*>(&image);
    assert(target && "an image of another backend");
    if (width <= 0 || height <= 0)
        return;
    if (!m_image)
        return;
    flush();
    QImage& pixels = target->pixelsForWriting();
    if (&pixels == m_image || pixels.isNull())
        return;
    QPainter p(&pixels);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QPoint(0, 0), *m_image, QRect(m_origin, QSize(width, height)));
}

void QtCanvas::drawImage(int x, int y, const Image& image, int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    const QImage& source = qtImage(image).pixels();
    if (&source == m_image)
        return;
    if (QPainter* p = painter()) {
        p->save();
        p->setCompositionMode(QPainter::CompositionMode_Source);
        p->drawImage(QPoint(x, y), source, QRect(0, 0, width, height));
        p->restore();
    }
}

QtImage::QtImage(int width, int height)
    : m_pixels(std::max(width, 0), std::max(height, 0), QImage::Format_RGB32), m_canvas(m_pixels)
{
    m_pixels.fill(Qt::white);
}

int QtImage::width() const { return m_pixels.width(); }

int QtImage::height() const { return m_pixels.height(); }

Canvas& QtImage::canvas() { return m_canvas; }

const QImage& QtImage::pixels() const
{
    m_canvas.flush();
    return m_pixels;
}

QImage& QtImage::pixelsForWriting()
{
    m_canvas.flush();
    return m_pixels;
}

} // namespace orvane
