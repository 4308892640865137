/*
 * Plots one column of the size results, chosen by a quantity number, against size. Efficiencies go
 * on the linear axis and cross-sections on a decade axis. drawEfficiencyGraph first asks
 * efficiencyGraphProblem, which tests the sizes, the values and, for cross-sections, the fit of
 * the axis without touching the caller's scale. Only when that finds no problem does it fill the
 * scale, draw the axes and legend, and turn each size and value into a pixel point for the curve.
 * The results table is read from entry 1, while the vector of values made from it starts at 0.
 */
#include "efficiency_graph.h"

#include <cmath>
#include <vector>

#include "numtext/number_text.h"

namespace orvane {

namespace {

// The factors are worked out here only to learn whether they are usable. drawEfficiencyGraph
// computes them again into its GraphScale by the same formula, so a change to one belongs in the
// other too.
struct SizeAxis
{
    GraphProblem problem = GraphProblem::None;
    float xScale = 0;
    float xOffset = 0;
};

// The horizontal transform from the first to the last size, as the run stored them.
SizeAxis sizeAxis(const RunParameters& run)
{
    SizeAxis axis;
    // The count has to be checked first, because it serves as an index into sizeResults just below
    // and as the loop limit in the callers.
    if (run.sizeCount < 2 || run.sizeCount > MaxSizes) {
        axis.problem = GraphProblem::TooFewPoints;
        return axis;
    }
    const float first = run.sizeResults[1].size;
    const float last = run.sizeResults[static_cast<std::size_t>(run.sizeCount)].size;
    // The axis runs from the first size to the last: only they must differ, whatever the sizes
    // between them are.
    if (first == last) {
        axis.problem = GraphProblem::NoRange;
        return axis;
    }
    // Sizes from 1 to 15 give a scale of 280 / 14 = 20 and an offset of -20, so size 8 lies 140
    // pixels into the plot, at its middle.
    axis.xScale = static_cast<float>(PlotWidth / (static_cast<long double>(last) - first));
    axis.xOffset = static_cast<float>(-static_cast<long double>(axis.xScale) * first);
    // A NaN size equals nothing, so it passes the equality test above and is stopped here. Ends
    // that are very close also fail: 0 and 1e-37 would need a scale of 2.8e39, more than a single
    // holds.
    if (!std::isfinite(first) || !std::isfinite(last) || !std::isfinite(axis.xScale) ||
        axis.xScale == 0 || !std::isfinite(axis.xOffset))
        axis.problem = GraphProblem::OutOfRange;
    return axis;
}

// The value of size i ends up at index i - 1. sizeCount must already have passed the check in
// sizeAxis.
std::vector<float> quantityValues(const RunParameters& run, int quantity)
{
    std::vector<float> values;
    for (int i = 1; i <= run.sizeCount; ++i)
        values.push_back(quantityValue(run.sizeResults[static_cast<std::size_t>(i)], quantity));
    return values;
}

} // namespace

float quantityValue(const SizeResult& result, int quantity)
{
    switch (quantity) {
    case QuantitySca:
        return result.sca;
    case QuantityAbs:
        return result.abs;
    case QuantityBak:
        return result.bak;
    default:
        return result.ext;
    }
}

std::string_view quantityTitle(int quantity, bool crossSections)
{
    switch (quantity) {
    case QuantitySca:
        return crossSections ? "C(sca)" : "Q(sca)";
    case QuantityAbs:
        return crossSections ? "C(abs)" : "Q(abs)";
    case QuantityBak:
        return crossSections ? "C(bak)" : "Q(bak)";
    default:
        return crossSections ? "C(ext)" : "Q(ext)";
    }
}

GraphProblem efficiencyGraphProblem(const RunParameters& run, int quantity)
{
    const SizeAxis axis = sizeAxis(run);
    if (axis.problem != GraphProblem::None)
        return axis.problem;
    // sizeAxis looks at the two end sizes only; those between them become x positions as well, so
    // they must be finite too.
    for (int i = 1; i <= run.sizeCount; ++i)
        if (!std::isfinite(run.sizeResults[static_cast<std::size_t>(i)].size))
            return GraphProblem::OutOfRange;
    const std::vector<float> values = quantityValues(run, quantity);
    if (run.crossSections) {
        // setDecadeAxis writes into its scale even when it reports a problem, so the trial fit
        // goes into a throwaway one.
        GraphScale scratch;
        return setDecadeAxis(scratch, values);
    }
    // Zero and negative values are accepted here, since the linear axis takes no logarithm.
    for (const float v : values)
        if (!std::isfinite(v))
            return GraphProblem::OutOfRange;
    return GraphProblem::None;
}

void drawEfficiencyGraph(Canvas& dc, GraphScale& scale, const RunParameters& run,
                         const DialogEntries& entries, int quantity, int lineHeight, int penWidth)
{
    // The pen is selected before the check because the frame around the short note is drawn with
    // it as well.
    dc.selectPen(penWidth);
    if (efficiencyGraphProblem(run, quantity) != GraphProblem::None) {
        drawNothingToShow(dc);
        return;
    }

    const std::size_t count = static_cast<std::size_t>(run.sizeCount);
    scale.xDivisions = 4;
    scale.axisXMin = run.sizeResults[1].size;
    scale.axisXMax = run.sizeResults[count].size;
    scale.xTickSpacing = static_cast<std::int16_t>(PlotWidth / scale.xDivisions);

    const std::vector<float> values = quantityValues(run, quantity);
    int legendOffset = 0;
    if (run.crossSections) {
        // The result can be ignored: the check above has already fitted an axis to these same
        // values without a problem.
        setDecadeAxis(scale, values);
        legendOffset = 14 * lineHeight;
    } else {
        setLinearAxis(scale);
        legendOffset = lineHeight;
    }

    // This maps axisXMin to 0 and axisXMax to PlotWidth; plotX adds the left edge of the plot
    // afterwards.
    scale.plotXScale =
        static_cast<float>(PlotWidth / (static_cast<long double>(scale.axisXMax) - scale.axisXMin));
    scale.plotXOffset =
        static_cast<float>(-static_cast<long double>(scale.plotXScale) * scale.axisXMin);

    dc.textOut(PlotLeft - 16, PlotBottom - PlotHeight - 24,
               quantityTitle(quantity, run.crossSections));

    const int axisTitleY = PlotBottom + 2 * lineHeight;
    if (run.runMode == ModeSingleSize || run.runMode == ModeSizeRange)
        dc.textOut(130, axisTitleY, "Size parameter (X)");
    else if (run.runMode == ModeRadiusRange)
        dc.textOut(130, axisTitleY, "Radius (your units)");

    drawCornerText(dc);
    drawFrame(dc);
    if (run.crossSections)
        drawDecadeAxis(dc, scale);
    else
        drawLinearAxis(dc, scale);

    // Four divisions need five ticks, 70 pixels apart from x 70 to 350. With sizes from 1 to 15
    // their labels stand for 1, 4.5, 8, 11.5 and 15.
    for (int i = 1; i <= scale.xDivisions + 1; ++i) {
        const int x = PlotLeft + (i - 1) * scale.xTickSpacing;
        dc.moveTo(x, PlotBottom - 2);
        dc.lineTo(x, PlotBottom + 2);
        const long double value =
            scale.axisXMin + (i - 1) * (static_cast<long double>(scale.axisXMax) - scale.axisXMin) /
                                 scale.xDivisions;
        dc.textOut(x - 16, PlotBottom + lineHeight, formatReal(value, 5, 1));
    }

    dc.setTextAlignLeftTop();
    const int y0 = PlotTop + legendOffset;
    // The legend repeats the texts of the dialog entries instead of formatting numbers from run.
    drawLegendLine(dc, y0 + lineHeight, "M = ", entries.entryMText);
    drawLegendLine(dc, y0 + 2 * lineHeight, "K =  ", entries.entryKText);
    if (run.runMode == ModeRadiusRange)
        drawLegendLine(dc, y0 + 3 * lineHeight, "Wav = ", entries.entryWavelengthText);
    dc.setTextAlignLeftTop();

    std::vector<PlotPoint> points;
    points.reserve(count);
    for (std::size_t i = 1; i <= count; ++i) {
        const long double x = static_cast<long double>(run.sizeResults[i].size) * scale.plotXScale +
                              scale.plotXOffset;
        const float value = values[i - 1];
        // decadeY takes a logarithm and so needs a value above zero, which the check at the top
        // has established for cross-sections.
        const int y = run.crossSections ? decadeY(scale, value) : linearY(scale, value);
        points.push_back({plotX(x), y});
    }
    drawCurve(dc, points);
}

} // namespace orvane
