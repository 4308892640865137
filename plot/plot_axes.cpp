/*
 * Chooses ranges and tick intervals for the axes and reduces curves to the points a plot needs.
 * niceRange widens the data's extent to round ends while typedRange keeps the ends it is given;
 * both take their linear step from linearTicks, as logAxisLabels does when powers of ten and their
 * multiples give too few labels. Extents are meant to be taken from the result of plottedPoints,
 * because niceRange takes logarithms on a log axis and needs values above 0. pointsForColumns
 * works separately, on one curve and the visible range. No state is kept between calls.
 */
#include "plot/plot_axes.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>

namespace orvane::plot {

namespace {

// Rounds a sixth of the range up to 1, 2, 5 or 10 times a power of ten. For 0.13 to 4.2 the sixth
// is about 0.678 and the power 0.1, so the step is 1. The ends are returned unchanged.
AxisRange linearTicks(double min, double max)
{
    AxisRange r;
    r.min = min;
    r.max = max;
    // No finer than the doubles there can step: a tick below a few units in the last place of
    // the range's values would not move a value it is added to, and the ticks (Qt's among
    // them) would never reach the end of a range of a few such units.
    const double finest = std::max(16.0 * std::numeric_limits<double>::epsilon() *
                                       std::max(std::abs(min), std::abs(max)),
                                   std::numeric_limits<double>::min());
    const double raw = std::max((max - min) / 6.0, finest);
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double steps[] = {1.0, 2.0, 5.0, 10.0};
    double step = 10.0 * magnitude;
    // The tolerance lets a round step win when rounding has left raw a hair above it; without it
    // the tick could jump to the next size.
    for (const double s : steps)
        if (s * magnitude >= raw * (1.0 - 1e-9)) {
            step = s * magnitude;
            break;
        }
    r.tick = step;
    const double lead = step / magnitude;
    // Minor ticks fall on round values too: a step of 2 is split into four parts of 0.5, a step of
    // 1, 5 or 10 into five parts.
    r.minorTicks = lead == 2.0 ? 3 : 4;
    return r;
}

} // namespace

AxisRange niceRange(double low, double high, AxisScale scale)
{
    if (scale == AxisScale::Log) {
        AxisRange r;
        // The 1e-12 absorbs rounding in log10, so that data starting or ending at a power of ten
        // does not gain an empty decade.
        double a = std::floor(std::log10(low) + 1e-12);
        double b = std::ceil(std::log10(high) - 1e-12);
        // Happens when low and high are the same power of ten: 10 to 10 becomes 10 to 100.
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
    // A single value is padded by a tenth of its size, 5 to 4.5 and 5.5, and 0 to -1 and 1, so the
    // step is computed from a real width.
    if (!(high > low)) {
        const double pad = low != 0.0 ? std::abs(low) * 0.1 : 1.0;
        low -= pad;
        high += pad;
    }
    AxisRange r = linearTicks(low, high);
    r.min = std::floor(low / r.tick) * r.tick;
    r.max = std::ceil(high / r.tick) * r.tick;
    // Multiplying back by the tick can round past the data, so each end is checked and moved out
    // by one tick if needed.
    if (r.min > low)
        r.min -= r.tick;
    if (r.max < high)
        r.max += r.tick;
    r = AxisRange{r.min, r.max, r.tick, r.minorTicks};
    // The widened range may call for a coarser tick: 0.5 to 6.4 has tick 1 and widens to 0 to 7,
    // which alone would get 2. The first tick stays, as the ends are multiples of it, and the new
    // minor count is used only if the ticks agree.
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

std::vector<double> logAxisLabels(double min, double max)
{
    std::vector<double> labels;
    // Written as a negated condition so that NaN is refused as well.
    if (!(min > 0.0 && max > min && std::isfinite(max)))
        return labels;
    const double low = min * (1.0 - 1e-9);
    const double high = max * (1.0 + 1e-9);
    // One decade extra on both sides guards against rounding in log10; the test against low and
    // high drops what lies outside.
    const int first = static_cast<int>(std::floor(std::log10(min))) - 1;
    const int last = static_cast<int>(std::ceil(std::log10(max))) + 1;
    // k times each power of ten for the leading digits k given, written as the decimal reads
    // (7 * 0.1 is 0.7000000000000001; 7 / 10 is the double nearest 0.7).
    const auto multiples = [&](std::initializer_list<int> digits) {
        std::vector<double> found;
        for (int e = first; e <= last; ++e)
            for (const int k : digits) {
                const double v = e < 0 ? k / std::pow(10.0, -e) : k * std::pow(10.0, e);
                if (v >= low && v <= high)
                    found.push_back(v);
            }
        return found;
    };
    labels = multiples({1});
    if (labels.size() > 24) {
        // Rounds up so that at most 24 labels remain: 25 decades give every second one, 13 labels.
        const std::size_t every = (labels.size() + 23) / 24;
        std::vector<double> thinned;
        for (std::size_t i = 0; i < labels.size(); i += every)
            thinned.push_back(labels[i]);
        return thinned;
    }
    if (labels.size() >= 2)
        return labels;
    labels = multiples({1, 2, 5});
    if (labels.size() < 3)
        labels = multiples({1, 2, 3, 4, 5, 6, 7, 8, 9});
    if (labels.size() < 2) {
        labels.clear();
        // The step of the range the labels may take, so that a range narrower than that
        // leeway still gets a few labels, not one for every step of its doubles.
        const double step = linearTicks(low, high).tick;
        // Each label is a product, so no error builds up along the axis. linearTicks keeps the
        // step at 16 epsilons of the largest value or more, so n stays near 2^48 at most and
        // adding 1 still changes it.
        for (double n = std::ceil(low / step); n * step <= high; n += 1.0)
            labels.push_back(n * step);
    }
    return labels;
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
        // Copying the whole curve keeps its legend, unit, side and other attributes. A curve that
        // loses all its points stays in the result, empty.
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
            // The running value must come first: std::min and std::max then keep it when x is NaN.
            // With no points low stays above high, which the check below turns into nullopt.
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

std::vector<std::pair<double, double>> pointsForColumns(const std::vector<double>& xs,
                                                        const std::vector<double>& ys, double xMin,
                                                        double xMax, int columns, bool logX)
{
    std::vector<std::pair<double, double>> out;
    const std::size_t n = std::min(xs.size(), ys.size());
    const auto first = static_cast<std::size_t>(
        std::lower_bound(xs.begin(), xs.begin() + static_cast<std::ptrdiff_t>(n), xMin) -
        xs.begin());
    const auto last = static_cast<std::size_t>(
        std::upper_bound(xs.begin(), xs.begin() + static_cast<std::ptrdiff_t>(n), xMax) -
        xs.begin());
    const std::size_t from = first > 0 ? first - 1 : 0;
    const std::size_t to = std::min(n, last + 1);
    if (to <= from)
        return out;
    // Thinning can yield up to four points per column plus the two outer ones, so a curve no
    // longer than that is copied whole. This also keeps columns below 1 away from the division.
    if (columns < 1 || to - from <= 4 * static_cast<std::size_t>(columns) + 2) {
        for (std::size_t i = from; i < to; ++i)
            out.emplace_back(xs[i], ys[i]);
        return out;
    }
    // The base of the logarithm does not matter, since only ratios of distances are used; xMin
    // must be above 0 here.
    const auto position = [&](double x) { return logX ? std::log(x) : x; };
    const double p0 = position(xMin);
    const double width = (position(xMax) - p0) / columns;
    out.reserve(4 * static_cast<std::size_t>(columns) + 2);
    out.emplace_back(xs[from], ys[from]);
    std::size_t i = from + 1;
    const std::size_t end = to - 1; // the point past the range is added last
    while (i < end) {
        const double column = std::floor((position(xs[i]) - p0) / width);
        std::size_t low = i;
        std::size_t high = i;
        std::size_t j = i;
        while (j < end && std::floor((position(xs[j]) - p0) / width) == column) {
            if (ys[j] < ys[low])
                low = j;
            if (ys[j] > ys[high])
                high = j;
            ++j;
        }
        const std::size_t lastInColumn = j - 1;
        // The picks are in index order, so repeats are adjacent and comparing with the previous
        // one removes them. With points 10 to 19, lowest at 14 and highest at 10, the picks 10,
        // 10, 14, 19 give three points.
        std::size_t picks[] = {i, std::min(low, high), std::max(low, high), lastInColumn};
        std::size_t previous = static_cast<std::size_t>(-1);
        for (const std::size_t k : picks) {
            if (k != previous)
                out.emplace_back(xs[k], ys[k]);
            previous = k;
        }
        i = j;
    }
    if (end > from)
        out.emplace_back(xs[end], ys[end]);
    return out;
}

} // namespace orvane::plot
