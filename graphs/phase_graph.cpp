/*
 * Plots the phase function against scattering angle on a decade axis. phaseGraphProblem judges the
 * data with a scratch scale, so data that cannot be drawn leaves the caller's scale untouched and
 * yields only a note. Otherwise drawPhaseGraph fills the scale first, then draws the axes, the
 * legend and the curve. Angles are read from index 1 and values from index 0, so values[i - 1]
 * belongs to angleDegrees[i].
 */
#include "phase_graph.h"

#include <cmath>
#include <span>
#include <string_view>
#include <vector>

#include "numtext/number_text.h"

namespace orvane {

namespace {

// Pixels between the 45 degree ticks; the 180 label takes its tick from PlotWidth instead.
constexpr int AngleTickSpacing = 70;
constexpr int AngleLabelY = PlotBottom + 8;

std::span<const float> phaseValues(const RunParameters& run)
{
    // angleCount must have passed the range test before this call: a negative count would become a
    // huge size in the cast.
    return {run.phaseFunction.data(), static_cast<std::size_t>(run.angleCount)};
}

void drawAngleLabels(Canvas& dc)
{
    struct AngleLabel
    {
        std::string_view text;
        int tickX; // 0: no tick
    };
    // clang-format off
    constexpr AngleLabel Labels[] = {
        {" 0",  0},
        {"45",  PlotLeft + AngleTickSpacing},
        {"90",  PlotLeft + 2 * AngleTickSpacing},
        {"135", PlotLeft + 3 * AngleTickSpacing},
        {"180", PlotLeft + PlotWidth},
    };
    // clang-format on
    dc.textOut(PlotLeft - 5, AngleLabelY, Labels[0].text);
    // The first label has no tick and its own text position, so it is drawn above and skipped
    // here.
    for (const AngleLabel& label : std::span(Labels).subspan(1)) {
        dc.moveTo(label.tickX, PlotBottom - 2);
        dc.lineTo(label.tickX, PlotBottom + 2);
        dc.textOut(label.tickX - 10, AngleLabelY, label.text);
    }
}

// The size legend's number: the short exponent form of value.
std::string shortForm(float value) { return shortenExponent(formatReal(value, 12, -1)); }

} // namespace

GraphProblem phaseGraphProblem(const RunParameters& run)
{
    // This test comes first because the count indexes angleDegrees and sizes the span of values
    // below.
    if (run.angleCount < 2 || run.angleCount > MaxAngles)
        return GraphProblem::TooFewPoints;
    const std::size_t count = static_cast<std::size_t>(run.angleCount);
    for (std::size_t i = 1; i <= count; ++i)
        if (!std::isfinite(run.angleDegrees[i]))
            return GraphProblem::OutOfRange;
    GraphScale scratch;
    const GraphProblem values = setDecadeAxis(scratch, phaseValues(run));
    if (values != GraphProblem::None)
        return values;
    const float xScale = static_cast<float>(
        PlotWidth / (static_cast<long double>(run.angleDegrees[count]) - run.angleDegrees[1]));
    // Equal first and last angles divide by zero, which gives an infinite factor and so NoRange. A
    // factor of 0 would put every point at the same x.
    if (!std::isfinite(xScale) || xScale == 0)
        return GraphProblem::NoRange;
    return GraphProblem::None;
}

void drawPhaseGraph(Canvas& dc, GraphScale& scale, const RunParameters& run,
                    const DialogEntries& entries, int lineHeight, int penWidth)
{
    if (phaseGraphProblem(run) != GraphProblem::None) {
        dc.selectPen(penWidth);
        drawNothingToShow(dc);
        return;
    }

    const std::span<const float> values = phaseValues(run);
    setDecadeAxis(scale, values);
    const std::size_t count = values.size();
    scale.axisXMin = run.angleDegrees[1];
    scale.axisXMax = run.angleDegrees[count];
    // The same formula phaseGraphProblem has just found finite and non-zero; the difference is
    // taken in long double and only the result is narrowed.
    scale.plotXScale =
        static_cast<float>(PlotWidth / (static_cast<long double>(scale.axisXMax) - scale.axisXMin));
    // The shift that brings the first angle to x = 0: a grid from 10 to 170 degrees gives -10 *
    // PlotWidth / 160.
    scale.plotXOffset =
        static_cast<float>(-static_cast<long double>(scale.plotXScale) * scale.axisXMin);

    dc.selectPen(penWidth);
    dc.textOut(10, 16, "Phase Function");
    dc.textOut(130, PlotBottom + 2 * lineHeight, "Scattering Angle (deg)");
    drawCornerText(dc);
    drawFrame(dc);
    drawDecadeAxis(dc, scale);
    drawAngleLabels(dc);

    dc.setTextAlignLeftTop();
    // A mode that matches neither branch gets no size line. Its place then stays empty, since the
    // lines below sit at fixed multiples of lineHeight.
    if (run.runMode == ModeSingleSize || run.runMode == ModeSizeRange)
        drawLegendLine(dc, PlotTop + lineHeight, "X = ", shortForm(run.sizeParam));
    else if (run.runMode == ModeRadiusRange)
        drawLegendLine(dc, PlotTop + lineHeight, "R = ", shortForm(run.radius));
    drawLegendLine(dc, PlotTop + 2 * lineHeight, "M = ", entries.entryMText);
    drawLegendLine(dc, PlotTop + 3 * lineHeight, "K =  ", entries.entryKText);
    if (run.runMode == ModeRadiusRange)
        drawLegendLine(dc, PlotTop + 4 * lineHeight, "Wav = ", entries.entryWavelengthText);
    dc.setTextAlignLeftTop();

    // The grid starts at 0 degrees, where the offset is zero, so it is not added; the first
    // point is placed from its angle directly.
    std::vector<PlotPoint> points;
    points.reserve(count);
    for (std::size_t i = 1; i <= count; ++i) {
        const long double angle = run.angleDegrees[i];
        // On a grid from 0 to 180 degrees the factor is PlotWidth / 180, so 45 degrees lands at
        // PlotWidth / 4; the first point's formula gives the same scale.
        const long double x = i == 1 ? angle / 180 * PlotWidth : angle * scale.plotXScale;
        points.push_back({plotX(x), decadeY(scale, values[i - 1])});
    }
    drawCurve(dc, points);
}

} // namespace orvane
