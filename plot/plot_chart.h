#pragma once

// The plot as a Qt Charts chart: a line series per curve (kept sets dashed), the axes with
// their scales, round ticks, minor ticks, titles with units and the grid, on a Cartesian or a
// polar chart.

#include <QChart>
#include <QString>

#include "plot/plot_axes.h"
#include "plot/plot_compute.h"
#include "plot/plot_settings.h"

namespace orvane::plot {

// A new chart of the plotted points (plottedPoints) of settings' plot; the caller owns it.
QChart* makeChart(const PlotData& plotted, const PlotSettings& settings);

// Whether axis is the one that shows a log axis's line, ticks, labels and title beside it (it
// follows the log axis's range by itself, so zoom and pan leave it alone).
bool isLogAxisLabels(const QAbstractAxis* axis);

// A unit as a title shows it: "um^2" -> "µm²", "um" -> "µm".
QString displayUnit(const std::string& unit);

// The title of the y axis of one side: the quantities' titles with their unit,
// "Qext, Qsca" or "Cext (µm²)".
QString yTitle(const PlotData& plotted, bool right);

// The ranges the chart's axes take: typed ones as given, the others round and holding the
// data.
AxisRange xAxisRange(const PlotData& plotted, const PlotSettings& settings);
AxisRange yAxisRange(const PlotData& plotted, const PlotSettings& settings, bool right);

} // namespace orvane::plot
