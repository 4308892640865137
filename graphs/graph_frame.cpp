/*
 * Fits the axes of a graph to its data and draws the frame, ticks, curve and legend onto a Canvas.
 * An axis setter fills the y fields of a GraphScale, and the matching tick drawer and
 * value-to-pixel function read them afterwards, so the setter must run first and the linear and
 * decade functions must not be mixed on one scale. Computed curve positions pass through toPixel
 * on their way to an int. The decade setter can fail, and its answer has to be checked before the
 * scale is used.
 */
#include "graph_frame.h"

#include <algorithm>
#include <cmath>

#include "numtext/number_text.h"

namespace orvane {

namespace {

constexpr int TickLeft = PlotLeft - 4;  // 66
constexpr int TickRight = PlotLeft + 4; // 74
constexpr int TickLabelX = 8;
constexpr int TickLabelRaise = 8;

// Where the search for the minimum starts: values all above it leave the minimum at 1e37.
constexpr float MinimumStart = 1e37f;

bool isPositiveFinite(float value) { return std::isfinite(value) && value > 0; }

} // namespace

int toPixel(long double position)
{
    // Comparisons with NaN are false, so without this test a NaN would pass both limits and reach
    // the cast, which is undefined for it.
    if (std::isnan(position))
        return PixelLimit;
    if (position >= PixelLimit)
        return PixelLimit;
    if (position <= -PixelLimit)
        return -PixelLimit;
    return static_cast<int>(position); // truncates toward zero
}

int plotX(long double offset)
{
    // Clamped a second time because toPixel may return PixelLimit itself, and 1000000 + 70 would
    // exceed the bound.
    return std::clamp(PlotLeft + toPixel(offset), -PixelLimit, PixelLimit);
}

void drawFrame(Canvas& dc)
{
    dc.moveTo(PlotLeft, PlotBottom);
    dc.lineTo(PlotRight, PlotBottom);
    dc.moveTo(PlotLeft, PlotTop);
    dc.lineTo(PlotRight, PlotTop);
    dc.moveTo(PlotLeft, PlotBottom);
    dc.lineTo(PlotLeft, PlotTop);
    dc.moveTo(PlotRight, PlotBottom);
    dc.lineTo(PlotRight, PlotTop);
}

void drawCornerText(Canvas& dc) { dc.textOut(8, 35, "  1.0"); }

void setLinearAxis(GraphScale& scale)
{
    scale.axisYBottom = 0.0f;
    scale.axisYTop = 5.0f;
    scale.yDivisions = 5;
    // Bottom minus top makes the scale negative: 300 / (0 - 5) = -60 pixels per unit. The offset
    // becomes 340, so 2.5 lands on 340 - 150 = 190.
    scale.plotYScale = static_cast<float>(
        PlotHeight / (static_cast<long double>(scale.axisYBottom) - scale.axisYTop));
    scale.plotYOffset = static_cast<float>(PlotBottom - static_cast<long double>(scale.plotYScale) *
                                                            scale.axisYBottom);
}

void drawLinearAxis(Canvas& dc, const GraphScale& scale)
{
    const int spacing = PlotHeight / scale.yDivisions;
    // One tick more than there are divisions, since both ends are marked: y runs from 340 up to 40
    // in steps of 60.
    for (int i = 1; i <= scale.yDivisions + 1; ++i) {
        const int y = PlotBottom - (i - 1) * spacing;
        dc.moveTo(TickLeft, y);
        dc.lineTo(TickRight, y);
        const float value = static_cast<float>(
            (i - 1) * (static_cast<long double>(scale.axisYTop) - scale.axisYBottom) /
                scale.yDivisions +
            scale.axisYBottom);
        dc.textOut(TickLabelX, y - TickLabelRaise, formatReal(value, 5, 1));
    }
}

int linearY(const GraphScale& scale, float value)
{
    return toPixel(static_cast<long double>(value) * scale.plotYScale + scale.plotYOffset);
}

GraphProblem setDecadeAxis(GraphScale& scale, std::span<const float> values)
{
    if (values.empty())
        return GraphProblem::NotPositive;
    float minimum = MinimumStart;
    float maximum = 0.0f;
    for (const float v : values) {
        // Tested before the sign, so minus infinity counts as OutOfRange and not as NotPositive.
        // The first bad value decides the answer.
        if (std::isnan(v) || std::isinf(v))
            return GraphProblem::OutOfRange;
        if (!(v > 0))
            return GraphProblem::NotPositive;
        if (v < minimum)
            minimum = v;
        if (v > maximum)
            maximum = v;
    }

    // Adding 1 after truncation puts the top above the maximum: 3.2 has the exponent 0.505, which
    // gives 1. Truncation goes toward zero, so 0.5 (-0.301) gives 1 as well.
    scale.topExponent =
        static_cast<float>(std::trunc(Log10E * std::log(static_cast<long double>(maximum))) + 1);
    const long double t = Log10E * std::log(static_cast<long double>(minimum));
    long double bottom = std::trunc(t);
    // Truncation moves a negative exponent up, so one more is taken off to keep the bottom below
    // the minimum: 0.05 has -1.301, truncated to -1, lowered to -2.
    if (t < 0)
        bottom -= 1;
    scale.bottomExponent = static_cast<float>(bottom);
    scale.yDivisions = static_cast<std::int16_t>(
        std::trunc(static_cast<long double>(scale.topExponent) - scale.bottomExponent));

    scale.axisYBottom = static_cast<float>(std::exp(scale.bottomExponent / Log10E));
    scale.axisYTop = static_cast<float>(std::exp(scale.topExponent / Log10E));
    // Decades beyond single precision (a top of 1e39, a bottom below the smallest single)
    // cannot be held in the axis fields.
    if (scale.yDivisions < 1 || !isPositiveFinite(scale.axisYBottom) ||
        !isPositiveFinite(scale.axisYTop))
        return GraphProblem::OutOfRange;

    // Works in natural logarithms, as decadeY does. For an axis from 0.01 to 10 the scale is 300 /
    // (-4.605 - 2.303) = -43.43, and the offset is 340 - 200 = 140, which is the y of the value 1.
    scale.plotYScale =
        static_cast<float>(PlotHeight / (std::log(static_cast<long double>(scale.axisYBottom)) -
                                         std::log(static_cast<long double>(scale.axisYTop))));
    scale.plotYOffset = static_cast<float>(
        PlotBottom - std::log(static_cast<long double>(scale.axisYBottom)) * scale.plotYScale);
    if (!std::isfinite(scale.plotYScale) || !(scale.plotYScale < 0) ||
        !std::isfinite(scale.plotYOffset))
        return GraphProblem::OutOfRange;
    return GraphProblem::None;
}

void drawDecadeAxis(Canvas& dc, const GraphScale& scale)
{
    // Divides by yDivisions, which is at least 1 once setDecadeAxis has returned None. Seven
    // decades give 42 pixels each, so the last tick is at 340 - 294 = 46.
    const int spacing = PlotHeight / scale.yDivisions;
    for (int i = 1; i <= scale.yDivisions + 1; ++i) {
        const int y = PlotBottom - (i - 1) * spacing;
        dc.moveTo(TickLeft, y);
        dc.lineTo(TickRight, y);
        const long double value =
            std::exp((static_cast<float>(i - 1) + scale.bottomExponent) / Log10E);
        dc.textOut(TickLabelX, y - TickLabelRaise, shortenExponent(formatReal(value, 8, -1)));
    }
}

int decadeY(const GraphScale& scale, float value)
{
    // A value of zero gives plus infinity here and a negative one NaN; toPixel turns both into
    // PixelLimit, far below the plot.
    return toPixel(std::log(static_cast<long double>(value)) * scale.plotYScale +
                   scale.plotYOffset);
}

void drawCurve(Canvas& dc, std::span<const PlotPoint> points)
{
    // Both front() and subspan(1) need at least one point.
    if (points.empty())
        return;
    PlotPoint previous = points.front();
    dc.moveTo(previous.x, previous.y);
    for (const PlotPoint& point : points.subspan(1)) {
        dc.moveTo(previous.x, previous.y);
        dc.lineTo(point.x, point.y);
        previous = point;
    }
}

std::string legendText(std::string_view prefix, std::string_view numberText)
{
    constexpr std::size_t Digits = 9;
    std::string text(prefix);
    // substr throws when its start lies past the end, so an empty text is skipped and yields nine
    // blanks.
    if (numberText.size() > 1)
        text += numberText.substr(1, Digits);
    text.resize(prefix.size() + Digits, ' ');
    return text;
}

void drawLegendLine(Canvas& dc, int y, std::string_view prefix, std::string_view numberText)
{
    dc.textOut(LegendX, y, legendText(prefix, numberText));
}

void drawNothingToShow(Canvas& dc)
{
    drawFrame(dc);
    dc.textOut(110, 182, NothingToShowNote);
}

} // namespace orvane
