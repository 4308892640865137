/*
 * Shows a chart and handles the mouse and keys over it. showChart takes a chart and a copy of its
 * points; the copy stays complete while refreshPoints gives long line series a selection for the
 * visible range, and nearestPoint searches the copy. Curve s of the copy must belong to series s
 * of the chart, since the two are paired by index. Wheel, drag and key events go through zoomAbout
 * and panBy, which move the axis ranges, and the range signals connected in showChart then renew
 * ticks and points. Resets and clicks are passed on as signals for the owner to act on.
 */
#include "plot/plot_view.h"

#include <charconv>
#include <cmath>
#include <limits>

#include <QAbstractAxis>
#include <QGraphicsEllipseItem>
#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QKeyEvent>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QMouseEvent>
#include <QPolarChart>
#include <QResizeEvent>
#include <QValueAxis>
#include <QWheelEvent>

#include "plot/json_value.h"
#include "plot/plot_axes.h"
#include "plot/plot_chart.h"

namespace orvane::plot {

namespace {

// A number of a readout: 6 significant digits, locale-free.
QString shortNumber(double value)
{
    // Six significant digits fit easily in 32 characters (-1.23457e-308 takes 13), so the error
    // code can be dropped. Large values switch to an exponent: 1234567 becomes 1.23457e+06.
    char buffer[32];
    const auto [ptr, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    (void)ec;
    return QString::fromLatin1(buffer, static_cast<qsizetype>(ptr - buffer));
}

} // namespace

QString readoutText(const Curve& curve, const QString& xTitle, double x, double y)
{
    return QString::fromStdString(curve.legend) + ": " + xTitle + " = " + shortNumber(x) +
           ", y = " + shortNumber(y);
}

PlotView::PlotView(QWidget* parent) : QChartView(parent)
{
    setRenderHint(QPainter::Antialiasing);
    setRubberBand(QChartView::RectangleRubberBand);
    // Without tracking, move events would come only while a button is held, and the crosshair
    // would not follow a free pointer.
    setMouseTracking(true);
    // The arrow, zoom and Home keys arrive only with the focus, which this policy lets the view
    // take by Tab or a click.
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(240, 180);
}

void PlotView::showChart(QChart* chart, const PlotData& plotted)
{
    // setChart hands the previous chart back to the caller, so it is remembered here and deleted
    // once the new one is in place.
    QChart* old = this->chart();
    m_vertical = nullptr;
    m_horizontal = nullptr;
    m_marker = nullptr;
    m_label = nullptr;
    setChart(chart);
    delete old;
    // refreshPoints selects from these complete points, so they must be stored before it runs
    // below.
    m_plotted = plotted;
    const QPen crosshair(QColor(120, 120, 120), 0, Qt::DotLine);
    m_vertical = scene()->addLine(QLineF(), crosshair);
    m_horizontal = scene()->addLine(QLineF(), crosshair);
    // The circle is drawn around its own origin, so that setPos in updateCrosshair puts its centre
    // on the point.
    m_marker = scene()->addEllipse(QRectF(-4, -4, 8, 8), QPen(Qt::black), Qt::NoBrush);
    m_label = scene()->addSimpleText(QString());
    for (QGraphicsItem* item :
         {static_cast<QGraphicsItem*>(m_vertical), static_cast<QGraphicsItem*>(m_horizontal),
          static_cast<QGraphicsItem*>(m_marker), static_cast<QGraphicsItem*>(m_label)}) {
        item->setZValue(1000);
        item->setVisible(false);
    }
    // Round ticks, and the points the width needs, as the range changes with zoom and pan.
    for (QAbstractAxis* axis : chart->axes()) {
        if (isLogAxisLabels(axis))
            continue;
        // The connections end with the axis, which goes with its chart; a new chart therefore
        // needs new ones.
        if (auto* value = qobject_cast<QValueAxis*>(axis))
            connect(value, &QValueAxis::rangeChanged, this, [this] { keepTicksRound(); });
        if (auto* value = qobject_cast<QValueAxis*>(axis);
            value != nullptr && axis->orientation() == Qt::Horizontal)
            connect(value, &QValueAxis::rangeChanged, this, [this] { refreshPoints(); });
        if (auto* log = qobject_cast<QLogValueAxis*>(axis);
            log != nullptr && axis->orientation() == Qt::Horizontal)
            connect(log, &QLogValueAxis::rangeChanged, this, [this] { refreshPoints(); });
    }
    // A range set before the connections were made has started nothing, so the first selection is
    // made by hand.
    refreshPoints();
    setRubberBand(qobject_cast<QPolarChart*>(chart) != nullptr ? QChartView::NoRubberBand
                                                               : QChartView::RectangleRubberBand);
}

// Selects from the complete curve in m_plotted and not from the series' present points, so that
// zooming in brings back detail an earlier selection left out. Polar charts keep the points they
// came with.
void PlotView::refreshPoints()
{
    if (chart() == nullptr || qobject_cast<QPolarChart*>(chart()) != nullptr)
        return;
    // One axis speaks for the whole chart: the first horizontal one left after those that
    // isLogAxisLabels picks out. If it is neither a value nor a logarithmic axis, nothing is
    // changed.
    QList<QAbstractAxis*> horizontal = chart()->axes(Qt::Horizontal);
    horizontal.removeIf(isLogAxisLabels);
    if (horizontal.isEmpty())
        return;
    double xMin = 0.0;
    double xMax = 0.0;
    bool logX = false;
    if (auto* value = qobject_cast<QValueAxis*>(horizontal.first())) {
        xMin = value->min();
        xMax = value->max();
    } else if (auto* log = qobject_cast<QLogValueAxis*>(horizontal.first())) {
        xMin = log->min();
        xMax = log->max();
        logX = true;
    } else {
        return;
    }
    // Columns are counted in device pixels: a view 800 wide with a plot area of 700 at a ratio of
    // 1.5 gives 1200. Taking the wider of the two covers a plot area not laid out yet, and 64 is
    // the floor for a tiny view.
    const int columns = std::max(
        64, static_cast<int>(std::ceil(std::max(chart()->plotArea().width(), 1.0 * width()) *
                                       devicePixelRatioF())));
    const QList<QAbstractSeries*> series = chart()->series();
    for (int s = 0; s < series.size() && s < static_cast<int>(m_plotted.curves.size()); ++s) {
        auto* line = qobject_cast<QLineSeries*>(series[s]);
        const Curve& curve = m_plotted.curves[static_cast<std::size_t>(s)];
        if (line == nullptr || curve.x.size() <= 4 * static_cast<std::size_t>(columns) + 2)
            continue;
        const std::vector<std::pair<double, double>> points =
            pointsForColumns(curve.x, curve.y, xMin, xMax, columns, logX);
        QList<QPointF> list;
        list.reserve(static_cast<qsizetype>(points.size()));
        for (const auto& [x, y] : points)
            list.append(QPointF(x, y));
        // One replace for the whole list, so that the chart updates once and not once for each
        // point.
        line->replace(list);
    }
}

void PlotView::resizeEvent(QResizeEvent* event)
{
    // The base class lays the chart out at the new size first; refreshPoints then measures the new
    // width.
    QChartView::resizeEvent(event);
    refreshPoints();
}

void PlotView::keepTicksRound()
{
    if (chart() == nullptr || qobject_cast<QPolarChart*>(chart()) != nullptr)
        return;
    for (QAbstractAxis* axis : chart()->axes())
        if (auto* value = qobject_cast<QValueAxis*>(axis);
            value != nullptr && !isLogAxisLabels(axis)) {
            // typedRange is asked only for its tick and minor ticks. The axis keeps its own min
            // and max, so a pan or zoom is not pulled to round ends.
            const AxisRange r = typedRange(value->min(), value->max(), AxisScale::Linear);
            if (std::isfinite(r.tick) && r.tick > 0.0 && value->tickInterval() != r.tick) {
                const QSignalBlocker block(value);
                value->setTickInterval(r.tick);
                value->setMinorTickCount(r.minorTicks);
            }
        }
}

void PlotView::zoomAbout(const QPointF& at, double factor)
{
    if (chart() == nullptr)
        return;
    const QRectF area = chart()->plotArea();
    if (area.width() <= 0 || area.height() <= 0)
        return;
    // The fractions fx and fy say where the pointer lies in the plot area, 0 at the left and
    // bottom and 1 at the right and top. fy is measured from the bottom because scene y grows
    // downwards while values grow upwards.
    const QPointF scenePoint = mapToScene(at.toPoint());
    const double fx = (scenePoint.x() - area.left()) / area.width();
    const double fy = (area.bottom() - scenePoint.y()) / area.height();
    for (QAbstractAxis* axis : chart()->axes()) {
        const bool horizontal = axis->orientation() == Qt::Horizontal;
        // With the pointer outside the plot area, over the labels for example, the zoom holds the
        // nearest edge still.
        const double f = std::clamp(horizontal ? fx : fy, 0.0, 1.0);
        if (isLogAxisLabels(axis))
            continue;
        if (auto* log = qobject_cast<QLogValueAxis*>(axis)) {
            // The same step as for a linear axis, taken on the exponents: 1 to 100 about the
            // middle with factor 0.8 has a = 0, b = 2 and p = 1, so the new exponents are 0.2 and
            // 1.8, a range of about 1.58 to 63.1.
            const double a = std::log10(log->min());
            const double b = std::log10(log->max());
            const double p = a + f * (b - a);
            const double na = p - (p - a) * factor;
            const double nb = p + (b - p) * factor;
            // Refuses a range too narrow to tell its ends apart, and one near the roughly 616
            // decades a double can span.
            if (nb - na > 1e-12 && nb - na < 600)
                log->setRange(std::pow(10.0, na), std::pow(10.0, nb));
        } else if (auto* value = qobject_cast<QValueAxis*>(axis)) {
            // p is the value under the pointer and stays there: for 0 to 10 with f = 0.25 and
            // factor 0.8, p = 2.5 and the new range is 0.5 to 8.5, of which 2.5 is again a quarter
            // of the way.
            const double a = value->min();
            const double b = value->max();
            const double p = a + f * (b - a);
            const double na = p - (p - a) * factor;
            const double nb = p + (b - p) * factor;
            // The limit grows with p, because neighbouring doubles lie further apart at large
            // values.
            if (nb - na > 1e-12 * std::max(1.0, std::abs(p)) && std::isfinite(nb - na))
                value->setRange(na, nb);
        }
    }
    // The points have moved under a pointer that has not, so the nearest one is looked up again.
    updateCrosshair(at);
}

void PlotView::panBy(const QPointF& distance)
{
    if (chart() == nullptr || qobject_cast<QPolarChart*>(chart()) != nullptr)
        return;
    // The signs make the curves follow the drag: a distance to the right brings smaller x values
    // into view.
    chart()->scroll(-distance.x(), distance.y());
}

bool PlotView::nearestPoint(const QPointF& at, Nearest& nearest) const
{
    if (chart() == nullptr)
        return false;
    const QPointF scenePoint = mapToScene(at.toPoint());
    const QList<QAbstractSeries*> series = chart()->series();
    // Squared pixels, which spares a root for each point. The strict comparison below leaves out a
    // point exactly 40 pixels away and keeps the first of two equally near; nearest is left
    // untouched when nothing is found.
    double best = 40.0 * 40.0;
    bool found = false;
    for (int s = 0; s < series.size() && s < static_cast<int>(m_plotted.curves.size()); ++s) {
        const Curve& curve = m_plotted.curves[static_cast<std::size_t>(s)];
        if (!series[s]->isVisible())
            continue;
        // Only the points within reach in x: each curve's x values are in order.
        std::size_t from = 0;
        std::size_t to = curve.x.size();
        // On a polar chart x is an angle, so a strip of pixels does not match a range of x, and
        // the whole curve is searched.
        if (qobject_cast<QPolarChart*>(chart()) == nullptr) {
            // The two ends of the 40-pixel reach as x values. They are swapped if they come out in
            // falling order, since the binary searches need a <= b.
            double a = chart()->mapToValue(scenePoint - QPointF(40.0, 0.0), series[s]).x();
            double b = chart()->mapToValue(scenePoint + QPointF(40.0, 0.0), series[s]).x();
            if (a > b)
                std::swap(a, b);
            from = static_cast<std::size_t>(std::lower_bound(curve.x.begin(), curve.x.end(), a) -
                                            curve.x.begin());
            to = static_cast<std::size_t>(std::upper_bound(curve.x.begin(), curve.x.end(), b) -
                                          curve.x.begin());
        }
        for (std::size_t i = from; i < to; ++i) {
            // Mapped through the curve's own series, so that a curve on the right-hand axis is
            // measured where it is drawn.
            const QPointF p = chart()->mapToPosition(QPointF(curve.x[i], curve.y[i]), series[s]);
            const double dx = p.x() - scenePoint.x();
            const double dy = p.y() - scenePoint.y();
            const double d = dx * dx + dy * dy;
            if (d < best) {
                best = d;
                nearest = Nearest{s, static_cast<int>(i), curve.x[i], curve.y[i]};
                found = true;
            }
        }
    }
    return found;
}

void PlotView::updateCrosshair(const QPointF& at)
{
    Nearest nearest;
    // m_vertical is null until the first showChart, so moves before that end here.
    if (m_vertical == nullptr || !nearestPoint(at, nearest)) {
        hideCrosshair();
        return;
    }
    const QList<QAbstractSeries*> series = chart()->series();
    const QPointF p = chart()->mapToPosition(QPointF(nearest.x, nearest.y), series[nearest.curve]);
    const QRectF area = chart()->plotArea();
    m_vertical->setLine(QLineF(p.x(), area.top(), p.x(), area.bottom()));
    m_horizontal->setLine(QLineF(area.left(), p.y(), area.right(), p.y()));
    m_marker->setPos(p);
    const Curve& curve = m_plotted.curves[static_cast<std::size_t>(nearest.curve)];
    m_readout = readoutText(curve, QString::fromStdString(m_plotted.xTitle), nearest.x, nearest.y);
    m_label->setText(m_readout);
    // The label goes up and to the right: a point at (300, 100) puts it at (308, 80). It flips to
    // the left if it would pass the right edge, and below the point if it would pass the top.
    QPointF labelAt = p + QPointF(8, -20);
    if (labelAt.x() + m_label->boundingRect().width() > area.right())
        labelAt.setX(p.x() - 8 - m_label->boundingRect().width());
    if (labelAt.y() < area.top())
        labelAt.setY(p.y() + 8);
    m_label->setPos(labelAt);
    for (QGraphicsItem* item :
         {static_cast<QGraphicsItem*>(m_vertical), static_cast<QGraphicsItem*>(m_horizontal),
          static_cast<QGraphicsItem*>(m_marker), static_cast<QGraphicsItem*>(m_label)})
        item->setVisible(true);
    emit readoutChanged(m_readout);
}

void PlotView::hideCrosshair()
{
    for (QGraphicsItem* item :
         {static_cast<QGraphicsItem*>(m_vertical), static_cast<QGraphicsItem*>(m_horizontal),
          static_cast<QGraphicsItem*>(m_marker), static_cast<QGraphicsItem*>(m_label)})
        if (item != nullptr)
            item->setVisible(false);
    // The signal is sent only when a readout was showing, so repeated calls stay silent.
    if (!m_readout.isEmpty()) {
        m_readout.clear();
        emit readoutChanged(m_readout);
    }
}

void PlotView::wheelEvent(QWheelEvent* event)
{
    // One notch of a common wheel is 120, and finer devices give fractions of a step. One step
    // forward zooms by 0.8, one back by 1.25, and a purely horizontal turn is left to the parent.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0.0) {
        event->ignore();
        return;
    }
    zoomAbout(event->position(), std::pow(0.8, steps));
    event->accept();
}

void PlotView::mousePressEvent(QMouseEvent* event)
{
    // Recorded for whichever button is pressed; mouseReleaseEvent measures from here to tell a
    // click from a drag.
    m_pressedAt = event->position();
    if (event->button() == Qt::MiddleButton ||
        (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ShiftModifier))) {
        m_panning = true;
        m_last = event->position();
        setCursor(Qt::ClosedHandCursor);
        event->accept();
        return;
    }
    if (event->button() == Qt::RightButton) {
        // Qt Charts zooms out on a right click; here the reset is Home or a double click.
        event->accept();
        return;
    }
    QChartView::mousePressEvent(event);
}

void PlotView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_panning) {
        panBy(event->position() - m_last);
        // Moved along with each event, so that panBy gets only the distance since the last one.
        m_last = event->position();
        event->accept();
    } else {
        QChartView::mouseMoveEvent(event);
    }
    updateCrosshair(event->position());
}

void PlotView::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_panning) {
        m_panning = false;
        unsetCursor();
        event->accept();
        return;
    }
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    // Across plus down, in pixels: 2 and 1 make 3, a click; 2 and 2 make 4, a drag.
    const bool click = (event->position() - m_pressedAt).manhattanLength() < 4.0;
    QChartView::mouseReleaseEvent(event);
    // Sent as the last step, because a receiver may answer by calling showChart, which deletes the
    // chart used here.
    if (click && event->button() == Qt::LeftButton && chart() != nullptr &&
        !chart()->series().isEmpty())
        emit clickedAt(
            chart()
                ->mapToValue(mapToScene(event->position().toPoint()), chart()->series().first())
                .x());
}

void PlotView::mouseDoubleClickEvent(QMouseEvent* event)
{
    emit resetRequested();
    event->accept();
}

void PlotView::keyPressEvent(QKeyEvent* event)
{
    const double step = 40.0;
    switch (event->key()) {
    case Qt::Key_Left:
        // The distance is how far the curves move, so the left arrow shifts them right and shows
        // smaller x values.
        panBy(QPointF(step, 0));
        break;
    case Qt::Key_Right:
        panBy(QPointF(-step, 0));
        break;
    case Qt::Key_Up:
        panBy(QPointF(0, step));
        break;
    case Qt::Key_Down:
        panBy(QPointF(0, -step));
        break;
    case Qt::Key_Plus:
    // Accepted too, because on many keyboards plus is Shift with the equals key.
    case Qt::Key_Equal:
        zoomAbout(QPointF(width() / 2.0, height() / 2.0), 0.8);
        break;
    case Qt::Key_Minus:
        zoomAbout(QPointF(width() / 2.0, height() / 2.0), 1.25);
        break;
    case Qt::Key_Home:
        emit resetRequested();
        break;
    default:
        QChartView::keyPressEvent(event);
        return;
    }
    event->accept();
}

void PlotView::leaveEvent(QEvent* event)
{
    hideCrosshair();
    QChartView::leaveEvent(event);
}

} // namespace orvane::plot
