#include "plot/plot_axes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvane::plot {

namespace {

AxisRange linearTicks(double min, double max)
{
    AxisRange r;
    r.min = min;
    r.max = max;
    const double raw = (max - min) / 6.0;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double steps[] = {1.0, 2.0, 5.0, 10.0};
    double step = 10.0 * magnitude;
    for (const double s : steps)
        if (s * magnitude >= raw * (1.0 - 1e-9)) {
            step = s * magnitude;
            break;
        }
    r.tick = step;
    const double lead = step / magnitude;
    r.minorTicks = lead == 2.0 ? 3 : 4;
    return r;
}

} // namespace

AxisRange niceRange(double low, double high, AxisScale scale)
{
    if (scale == AxisScale::Log) {
        AxisRange r;
        double a = std::floor(std::log10(low) + 1e-12);
        double b = std::ceil(std::log10(high) - 1e-12);
        if (b <= a)
            b = a + 1.0;
        r.min = std::pow(10.0, a);
        r.max = std::pow(10.0, b);
        // The rounding of pow may leave a value just outside: widen rather than cut data off.
        if (r.min > low)
            r.min = std::pow(10.0, a - 1.0);
        if (r.max < high)
            r.max = std::pow(10.0, b + 1.0);
        r.tick = 10.0;
        r.minorTicks = 8;
        return r;
    }
    if (!(high > low)) {
        const double pad = low != 0.0 ? std::abs(low) * 0.1 : 1.0;
        low -= pad;
        high += pad;
    }
    AxisRange r = linearTicks(low, high);
    r.min = std::floor(low / r.tick) * r.tick;
    r.max = std::ceil(high / r.tick) * r.tick;
    if (r.min > low)
        r.min -= r.tick;
    if (r.max < high)
        r.max += r.tick;
    r = AxisRange{r.min, r.max, r.tick, r.minorTicks};
    const AxisRange again = linearTicks(r.min, r.max);
    r.minorTicks = again.tick == r.tick ? again.minorTicks : r.minorTicks;
    return r;
}

AxisRange typedRange(double min, double max, AxisScale scale)
{
    if (scale == AxisScale::Log) {
        AxisRange r;
        r.min = min;
        r.max = max;
        r.tick = 10.0;
        r.minorTicks = 8;
        return r;
    }
    return linearTicks(min, max);
}

PlotData plottedPoints(const PlotData& data, const PlotSettings& settings)
{
    PlotData out;
    out.kind = data.kind;
    out.xTitle = data.xTitle;
    out.scan = data.scan;
    const bool polar = settings.polar && data.kind == PlotKind::Angular;
    const bool xLog = !polar && settings.x.scale == AxisScale::Log;
    for (const Curve& c : data.curves) {
        Curve d = c;
        d.x.clear();
        d.y.clear();
        const bool yLog = (c.right ? settings.y2 : settings.y).scale == AxisScale::Log;
        for (std::size_t i = 0; i < c.x.size() && i < c.y.size(); ++i) {
            const double x = c.x[i];
            const double y = c.y[i];
            if (!std::isfinite(x) || !std::isfinite(y) || (xLog && !(x > 0.0)) ||
                (yLog && !(y > 0.0)))
                continue;
            d.x.push_back(x);
            d.y.push_back(y);
        }
        out.curves.push_back(std::move(d));
    }
    return out;
}

std::optional<std::pair<double, double>> xExtent(const PlotData& data)
{
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    for (const Curve& c : data.curves)
        for (const double x : c.x) {
            low = std::min(low, x);
            high = std::max(high, x);
        }
    if (!(low <= high))
        return std::nullopt;
    return std::make_pair(low, high);
}

std::optional<std::pair<double, double>> yExtent(const PlotData& data, bool right)
{
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    for (const Curve& c : data.curves)
        if (c.right == right)
            for (const double y : c.y) {
                low = std::min(low, y);
                high = std::max(high, y);
            }
    if (!(low <= high))
        return std::nullopt;
    return std::make_pair(low, high);
}

} // namespace orvane::plot
