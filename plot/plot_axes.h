#pragma once

// The ranges and ticks of the axes, and the points a plot can draw on them.

#include <optional>
#include <utility>

#include "plot/plot_compute.h"
#include "plot/plot_settings.h"

namespace orvane::plot {

// A range for an axis with round ends and major ticks at round values.
//   linear, data 0.13 to 4.2  -> 0 to 5, ticks every 1, 4 minor ticks between
//   log, data 0.013 to 420    -> 0.01 to 1000, ticks at each decade, 8 minor ticks
struct AxisRange
{
    double min = 0.0;
    double max = 1.0;
    double tick = 0.2; // the interval of major ticks (linear axes)
    int minorTicks = 4;
};

// The round range holding low to high (low <= high; on a log axis both above 0). A single
// value gets a range around it.
AxisRange niceRange(double low, double high, AxisScale scale);

// The range of a typed min and max, with round ticks inside it.
AxisRange typedRange(double min, double max, AxisScale scale);

// The data as it is drawn: without the points a log axis cannot show (values of 0 or below)
// and without values that are not finite. What is exported as CSV, copied and drawn.
PlotData plottedPoints(const PlotData& data, const PlotSettings& settings);

// The smallest and largest x, and y of the curves on one side (right or not); nothing when
// no curve has a point.
std::optional<std::pair<double, double>> xExtent(const PlotData& data);
std::optional<std::pair<double, double>> yExtent(const PlotData& data, bool right);

// The points of one curve that a view of columns pixel columns needs to draw it exactly as
// every point would: within each column the first, lowest, highest and last points in their
// order, and the one point on either side of the range from xMin to xMax (so the line runs on
// to the edges). Columns are even in x, or in log x on a log axis. A curve with few points for
// the width comes back whole. xs must be in increasing order.
std::vector<std::pair<double, double>> pointsForColumns(const std::vector<double>& xs,
                                                        const std::vector<double>& ys, double xMin,
                                                        double xMax, int columns, bool logX);

} // namespace orvane::plot
