#pragma once

// The chart view of the window, with what a scientist expects of a plot beyond Qt Charts' own
// box zoom: the wheel zooms about the pointer, a middle-button or Shift drag and the arrow keys
// pan, Home (or a double click) resets, and a crosshair follows the nearest point of any
// curve, whose x and y and curve a readout names.

#include <QChartView>
#include <QString>

#include "plot/plot_compute.h"
#include "plot/plot_settings.h"

class QGraphicsLineItem;
class QGraphicsSimpleTextItem;
class QGraphicsEllipseItem;

namespace orvane::plot {

class PlotView : public QChartView
{
    Q_OBJECT

public:
    explicit PlotView(QWidget* parent = nullptr);

    // Shows a new chart of plotted (taking ownership; the old chart is deleted).
    void showChart(QChart* chart, const PlotData& plotted);

    // Zooms about a point of the view by factor (< 1 zooms in), each axis in its own scale.
    void zoomAbout(const QPointF& at, double factor);
    // Pans by a distance in pixels.
    void panBy(const QPointF& distance);

    // The nearest point of any curve to a point of the view, within 40 pixels; false when there
    // is none.
    struct Nearest
    {
        int curve = -1;
        int index = -1;
        double x = 0.0;
        double y = 0.0;
    };
    bool nearestPoint(const QPointF& at, Nearest& nearest) const;

    const QString& readout() const { return m_readout; }

signals:
    void resetRequested();
    void readoutChanged(const QString& text);
    // A click that was not a drag, at a value of the bottom axis.
    void clickedAt(double x);

protected:
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateCrosshair(const QPointF& at);
    void hideCrosshair();
    void keepTicksRound();
    // Gives each long curve's series only the points the view's width needs in the visible
    // range (pointsForColumns), so that a pan or zoom redraws at once whatever the curve's
    // length; exports are drawn from every point.
    void refreshPoints();

    PlotData m_plotted;
    QGraphicsLineItem* m_vertical = nullptr;
    QGraphicsLineItem* m_horizontal = nullptr;
    QGraphicsEllipseItem* m_marker = nullptr;
    QGraphicsSimpleTextItem* m_label = nullptr;
    QString m_readout;
    bool m_panning = false;
    QPointF m_last;
    QPointF m_pressedAt;
};

// The readout of a point: "Qext (m 1.5): x = 12.5, y = 2.0153".
QString readoutText(const Curve& curve, const QString& xTitle, double x, double y);

} // namespace orvane::plot
