#pragma once

// The ranges and ticks of the axes, and the points a plot can draw on them.

#include <optional>
#include <utility>
#include <vector>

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

// The values a log axis from min to max (0 < min < max) labels, in increasing order: every
// power of ten in the range, its ends included (to a part in 10^9); where fewer than two lie in
// it, 1, 2 and 5 times the powers of ten (where three or more lie in it), else every digit
// times them, else the round values of a linear scale, so that at least two are labelled. Beyond 24
// decades every so many decades, from the lowest.
//   0.01 to 1000 -> 0.01 0.1 1 10 100 1000;  0.5 to 50 -> 1 10;  0.3 to 7 -> 0.5 1 2 5;
//   2 to 8 -> 2 3 4 5 6 7 8;  2.1 to 2.9 -> 2.2 2.4 2.6 2.8
std::vector<double> logAxisLabels(double min, double max);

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
