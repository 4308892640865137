#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/canvas.h"

namespace orvane {

// The off-screen picture of one graph kind. The record lives for the program's run; its
// image exists from the first paint of a window of that kind until that window is
// destroyed. bitmapMade false makes the next paint create a new image (the old one, if
// any, stays readable until then, e.g. for printing).
struct GraphCanvas
{
    std::unique_ptr<Image> bitmap;
    bool bitmapMade = false;
};

// The transforms of the graph being drawn, recomputed at the start of every draw.
// Reals are single precision; each formula is evaluated in long double.
struct GraphScale
{
    float plotXScale = 0;
    float plotXOffset = 0;
    float plotYScale = 0; // negative: y grows downwards
    float plotYOffset = 0;
    float axisXMin = 0;
    float axisXMax = 0;
    float axisYBottom = 0;
    float axisYTop = 0;
    float topExponent = 0; // whole numbers
    float bottomExponent = 0;
    std::int16_t yDivisions = 0;
    std::int16_t xDivisions = 0;
    std::int16_t xTickSpacing = 0;
};

// Plot geometry in bitmap pixels (origin top-left of the client area, y downwards). The
// text positions are fixed too, whatever the font.
inline constexpr int PlotLeft = 70;
inline constexpr int PlotRight = 350;
inline constexpr int PlotBottom = 340;
inline constexpr int PlotHeight = 300;
inline constexpr int PlotTop = PlotBottom - PlotHeight; // 40
inline constexpr int PlotWidth = PlotRight - PlotLeft;  // 280
inline constexpr int LegendX = 230;

// Natural logarithm to decimal exponent, as nine digits: with it a maximum of exactly 100
// gives 1.9999999958, so 100 stays the top of its axis instead of starting a new decade.
inline constexpr long double Log10E = 0.434294481L;

// Pixel positions are held within this distance of the origin: a point further out is off
// the bitmap anyway, and the clamp keeps a huge value (1e30) from overflowing an int.
inline constexpr int PixelLimit = 1'000'000;

// Trunc toward zero of a pixel position, clamped to +-PixelLimit (NaN goes to +PixelLimit).
int toPixel(long double position);
// x of a curve point: PlotLeft + Trunc(offset), held within +-PixelLimit. (Trunc comes
// first: -0.5 gives 70, not 69.)
int plotX(long double offset);

// Why a graph cannot be drawn.
enum class GraphProblem
{
    None,
    TooFewPoints, // fewer than two points, or a count beyond the tables
    NoRange,      // the first and last x values are equal (angles: or too close to scale)
    NotPositive,  // a value for a decade axis is zero, negative or missing
    OutOfRange,   // a value is not finite, or its decade lies beyond single precision
};

// The four frame lines of the plot rectangle.
void drawFrame(Canvas& dc);
// "  1.0" at (8, 35), drawn before the y tick labels, which partly cover it.
void drawCornerText(Canvas& dc);

// The fixed linear axis from 0 to 5 in five divisions: sets the y fields of scale.
void setLinearAxis(GraphScale& scale);
// The ticks at x 66..74 and the labels "  0.0" to "  5.0" at (8, y - 8).
void drawLinearAxis(Canvas& dc, const GraphScale& scale);
// y of a value on the linear axis.
int linearY(const GraphScale& scale, float value);

// Fits a decade axis to values (the curve's values, in order) and sets the y fields of
// scale; on a problem scale is left partly set and must not be drawn with.
//   0.05 .. 3.2 -> bottomExponent -2, topExponent 1, three decades, tick spacing 100.
GraphProblem setDecadeAxis(GraphScale& scale, std::span<const float> values);
// One tick per decade from y 340 upwards, spacing Trunc(300 / decades); labels in the
// two-digit exponent form (" 1.0E-02") at (8, y - 8).
void drawDecadeAxis(Canvas& dc, const GraphScale& scale);
// y of a positive value on the decade axis.
int decadeY(const GraphScale& scale, float value);

// Draws the curve through the points in order: the first point only moves the pen, each
// further one draws a line from the one before.
struct PlotPoint
{
    int x = 0;
    int y = 0;
};
void drawCurve(Canvas& dc, std::span<const PlotPoint> points);

// A legend line at x 230: prefix followed by the nine characters of numberText after its
// sign position (blanks where the text is shorter).
//   ("M = ", " 1.420E+00") -> "M = 1.420E+00"
void drawLegendLine(Canvas& dc, int y, std::string_view prefix, std::string_view numberText);
std::string legendText(std::string_view prefix, std::string_view numberText);

// What a graph window paints while its data cannot be drawn: the frame and a short note.
void drawNothingToShow(Canvas& dc);
inline constexpr std::string_view NothingToShowNote = "These data cannot be drawn";

} // namespace orvane
