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

} // namespace orvane::plot
