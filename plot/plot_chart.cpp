#include "plot/plot_chart.h"

#include <algorithm>
#include <cmath>

#include <QCategoryAxis>
#include <QFont>
#include <QLegend>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QPen>
#include <QPolarChart>
#include <QValueAxis>

namespace orvane::plot {

namespace {

// Colours that stay apart for the colour-blind (Okabe and Ito, 2008), black last.
const QColor Palette[] = {QColor(0, 114, 178),   QColor(213, 94, 0),  QColor(0, 158, 115),
                          QColor(204, 121, 167), QColor(230, 159, 0), QColor(86, 180, 233),
                          QColor(240, 228, 66),  QColor(0, 0, 0)};
const Qt::PenStyle Dashes[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                               Qt::DashDotDotLine};

// Labels a log axis's range at logAxisLabels(): a category axis over the logarithm of the
// range, each label at its value's logarithm.
void labelLogAxis(QCategoryAxis& labels, double min, double max)
{
    const double a = std::log10(min);
    const double b = std::log10(max);
    for (const QString& old : labels.categoriesLabels())
        labels.remove(old);
    labels.setRange(a, b);
    labels.setStartValue(a);
    for (const double value : logAxisLabels(min, max)) {
        // "%g", as the other axes write their labels, with the digits a round value needs.
        const QString text = QString::number(value, 'g', 15);
        if (!labels.categoriesLabels().contains(text))
            labels.append(text, std::clamp(std::log10(value), a, b));
    }
}

// The axis of one side. A log axis maps the curves and draws its grid, and a second axis laid
// over it shows the line, the ticks, the title and a label at every decade (a log axis of Qt
// Charts leaves out the lowest decade's label and shows none where a range spans less than a
// decade): the caller adds both, the log axis first (on a polar chart too, as radial axes);
// labels is null on a linear axis.
struct SideAxis
{
    QAbstractAxis* axis = nullptr;
    QCategoryAxis* labels = nullptr;
};

SideAxis makeAxis(const AxisRange& range, AxisScale scale, const QString& title, bool grid)
{
    SideAxis side;
    if (scale == AxisScale::Log) {
        auto* log = new QLogValueAxis;
        log->setBase(10.0);
        log->setLabelFormat("%g");
        log->setMinorTickCount(range.minorTicks);
        log->setRange(range.min, range.max);
        log->setLabelsVisible(false);
        log->setLineVisible(false);
        log->setTitleVisible(false);
        auto* labels = new QCategoryAxis;
        labels->setObjectName(QStringLiteral("logLabels"));
        labels->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
        labels->setTitleText(title);
        labels->setGridLineVisible(grid);
        labelLogAxis(*labels, log->min(), log->max());
        QObject::connect(log, &QLogValueAxis::rangeChanged, labels,
                         [labels](qreal min, qreal max) { labelLogAxis(*labels, min, max); });
        side.axis = log;
        side.labels = labels;
    } else {
        auto* linear = new QValueAxis;
        linear->setTickType(QValueAxis::TicksDynamic);
        linear->setTickAnchor(0.0);
        linear->setTickInterval(range.tick);
        linear->setMinorTickCount(range.minorTicks);
        linear->setLabelFormat("%g");
        linear->setRange(range.min, range.max);
        linear->setTitleText(title);
        side.axis = linear;
    }
    QAbstractAxis* axis = side.axis;
    axis->setGridLineVisible(grid);
    axis->setMinorGridLineVisible(grid);
    if (grid) {
        QPen minor = axis->minorGridLinePen();
        minor.setColor(QColor(232, 232, 232));
        axis->setMinorGridLinePen(minor);
    }
    return side;
}

} // namespace

bool isLogAxisLabels(const QAbstractAxis* axis)
{
    return qobject_cast<const QCategoryAxis*>(axis) != nullptr &&
           axis->objectName() == QStringLiteral("logLabels");
}

QString displayUnit(const std::string& unit)
{
    QString text = QString::fromStdString(unit);
    text.replace("um", QString::fromUtf8("µm"));
    text.replace("^2", QString::fromUtf8("²"));
    return text;
}

QString yTitle(const PlotData& plotted, bool right)
{
    QStringList names;
    QStringList units;
    for (const Curve& c : plotted.curves) {
        if (c.right != right)
            continue;
        const QString name =
            QString::fromUtf8(quantityTitle(c.quantity).data(),
                              static_cast<qsizetype>(quantityTitle(c.quantity).size()));
        if (!names.contains(name))
            names << name;
        const QString unit = displayUnit(c.unit);
        if (!unit.isEmpty() && !units.contains(unit))
            units << unit;
    }
    QString title = names.join(", ");
    if (!units.isEmpty())
        title += " (" + units.join(", ") + ")";
    return title;
}

AxisRange xAxisRange(const PlotData& plotted, const PlotSettings& settings)
{
    if (settings.x.range)
        return typedRange(settings.x.range->first, settings.x.range->second, settings.x.scale);
    const auto extent = xExtent(plotted);
    if (!extent)
        return settings.x.scale == AxisScale::Log ? niceRange(1.0, 10.0, AxisScale::Log)
                                                  : niceRange(0.0, 1.0, AxisScale::Linear);
    if (plotted.kind == PlotKind::Angular && settings.x.scale == AxisScale::Linear &&
        extent->first >= 0.0 && extent->second <= 180.0) {
        // Angles: 0 to 180 with a tick every 30 degrees.
        AxisRange r{extent->first, extent->second, 30.0, 2};
        if (extent->first == 0.0 && extent->second == 180.0)
            return r;
        return niceRange(extent->first, extent->second, AxisScale::Linear);
    }
    // A range of sizes starts and ends where the data does, with round ticks inside.
    if (settings.x.scale == AxisScale::Linear && extent->second > extent->first) {
        AxisRange r = typedRange(extent->first, extent->second, AxisScale::Linear);
        return r;
    }
    return niceRange(extent->first, extent->second, settings.x.scale);
}

AxisRange yAxisRange(const PlotData& plotted, const PlotSettings& settings, bool right)
{
    const AxisSettings& axis = right ? settings.y2 : settings.y;
    if (axis.range)
        return typedRange(axis.range->first, axis.range->second, axis.scale);
    const auto extent = yExtent(plotted, right);
    if (!extent)
        return axis.scale == AxisScale::Log ? niceRange(1.0, 10.0, AxisScale::Log)
                                            : niceRange(0.0, 1.0, AxisScale::Linear);
    return niceRange(extent->first, extent->second, axis.scale);
}

QChart* makeChart(const PlotData& plotted, const PlotSettings& settings)
{
    const bool polar = settings.polar && plotted.kind == PlotKind::Angular;
    QChart* chart = polar ? new QPolarChart : new QChart;
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->setBackgroundRoundness(0);
    chart->setMargins(QMargins(6, 6, 6, 6));

    bool anyRight = false;
    for (const Curve& c : plotted.curves)
        anyRight = anyRight || c.right;

    const QString xTitle =
        QString::fromStdString(plotted.xTitle).replace("(um)", QString::fromUtf8("(µm)"));
    QAbstractAxis* xAxis = nullptr;
    QAbstractAxis* yAxis = nullptr;
    QAbstractAxis* y2Axis = nullptr;
    if (polar) {
        auto* angle = new QValueAxis;
        angle->setRange(0.0, 360.0);
        angle->setTickType(QValueAxis::TicksDynamic);
        angle->setTickAnchor(0.0);
        angle->setTickInterval(30.0);
        angle->setLabelFormat("%g");
        angle->setGridLineVisible(settings.grid);
        xAxis = angle;
        static_cast<QPolarChart*>(chart)->addAxis(angle, QPolarChart::PolarOrientationAngular);
        const AxisRange yr = yAxisRange(plotted, settings, false);
        const SideAxis radius =
            makeAxis(yr, settings.y.scale, yTitle(plotted, false), settings.grid);
        yAxis = radius.axis;
        static_cast<QPolarChart*>(chart)->addAxis(yAxis, QPolarChart::PolarOrientationRadial);
        if (radius.labels != nullptr)
            static_cast<QPolarChart*>(chart)->addAxis(radius.labels,
                                                      QPolarChart::PolarOrientationRadial);
    } else {
        const auto add = [chart](const SideAxis& side, Qt::Alignment alignment) {
            chart->addAxis(side.axis, alignment);
            if (side.labels != nullptr)
                chart->addAxis(side.labels, alignment);
            return side.axis;
        };
        xAxis =
            add(makeAxis(xAxisRange(plotted, settings), settings.x.scale, xTitle, settings.grid),
                Qt::AlignBottom);
        yAxis = add(makeAxis(yAxisRange(plotted, settings, false), settings.y.scale,
                             yTitle(plotted, false), settings.grid),
                    Qt::AlignLeft);
        if (anyRight)
            y2Axis = add(makeAxis(yAxisRange(plotted, settings, true), settings.y2.scale,
                                  yTitle(plotted, true), false),
                         Qt::AlignRight);
    }

    int quantityIndex = 0;
    std::vector<Quantity> seen;
    for (const Curve& c : plotted.curves) {
        auto* series = new QLineSeries;
        series->setName(QString::fromStdString(c.legend));
        QList<QPointF> points;
        points.reserve(static_cast<qsizetype>(c.x.size()));
        for (std::size_t i = 0; i < c.x.size(); ++i)
            points.append(QPointF(c.x[i], c.y[i]));
        series->replace(points);
        const auto at = std::find(seen.begin(), seen.end(), c.quantity);
        if (at == seen.end())
            seen.push_back(c.quantity);
        quantityIndex =
            static_cast<int>(std::find(seen.begin(), seen.end(), c.quantity) - seen.begin());
        QPen pen(Palette[static_cast<std::size_t>(quantityIndex) % std::size(Palette)]);
        pen.setWidthF(1.5);
        pen.setStyle(Dashes[static_cast<std::size_t>(c.set) % std::size(Dashes)]);
        pen.setCapStyle(Qt::FlatCap);
        series->setPen(pen);
        chart->addSeries(series);
        series->attachAxis(xAxis);
        series->attachAxis(c.right && y2Axis != nullptr ? y2Axis : yAxis);
    }
    // Qt Charts takes a range too narrow for it (such as 3 to 3 + 3e-12) from the data instead;
    // the ticks then follow the range it took, or they would be as many as the tiny interval
    // fits into it and drawing them would never end.
    for (QAbstractAxis* axis : chart->axes())
        if (auto* value = qobject_cast<QValueAxis*>(axis);
            value != nullptr && !polar && !isLogAxisLabels(axis)) {
            const AxisRange r = typedRange(value->min(), value->max(), AxisScale::Linear);
            const double count = (value->max() - value->min()) / value->tickInterval();
            if (!(count <= 100.0) && std::isfinite(r.tick) && r.tick > 0.0) {
                value->setTickInterval(r.tick);
                value->setMinorTickCount(r.minorTicks);
            }
        }
    return chart;
}

} // namespace orvane::plot
