#pragma once

// The checks of a plot's inputs: one small function per rule, each giving the reason a value
// is refused (empty when it is accepted), so that the window shows the reason beside the field
// as it is typed and a plot file is refused with the key and the same reason.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orvane/mie/index_table.h"
#include "plot/plot_settings.h"

namespace orvane::plot {

// The most points of a range, and the most angles.
inline constexpr int MaxPoints = 100000;
inline constexpr int MaxAngles = 100000;
// The most sets a plot keeps beside its current inputs.
inline constexpr std::size_t MaxKeptSets = 1000;
// The most values a plot keeps, about 80 MB: an angular scan's (points x angles x
// quantities) with its kept sets' (angles x quantities), an efficiency plot's (points x
// quantities over every set).
inline constexpr double MaxScanValues = 1.0e7;

// A decimal number typed or read, without regard to the locale: blanks around it, an optional
// sign, digits with '.' as the decimal point and an optional exponent. "1.33" -> 1.33,
// " -2e3 " -> -2000; "1,33", "", "inf", "1e400" -> nothing.
std::optional<double> parseNumberText(std::string_view text);

// Each gives the reason its value is refused, or "" when it is accepted.
std::string checkRealIndex(double m);         // "must be above 0", at most 1e6
std::string checkAbsorption(double k);        // "must be 0 or above"
std::string checkMediumIndex(double n);       // "must be above 0"
std::string checkSizeParameter(double x);     // from 1e-8 to 1e6
std::string checkLength(double length);       // above 0
std::string checkPointCount(double points);   // a whole number from 2 to 100000
std::string checkTolerance(double tolerance); // from 1e-12 to 0.1

// The angles of a text in degrees, as orvane-batch mie --angles takes them: a list "0,1,2.5",
// a range "0:180:0.5" (start, stop and step; the stop is included when the steps reach it) or
// a count "181" of angles evenly spaced from 0 to 180. The reason it is refused, or "".
std::string parseAngles(std::string_view text, std::vector<double>& angles);

// A refused input: the plot-file key it stands at ("sphere.m", "vary.from") and why.
struct Problem
{
    std::string key;
    std::string reason;
    bool ok() const noexcept { return reason.empty(); }
};

// The first problem of one set of inputs for a plot of kind: every value in its range, the
// range in order and fit for its spacing, the sizes it gives within the library's, the
// distribution's parameters, the size shown of an angular plot within the range.
Problem checkInputs(const CurveInputs& inputs, PlotKind kind);

// The first problem of a whole plot: its inputs and every kept set, the quantities fit for the
// plot's kind and inputs, the axes' ranges.
Problem checkSettings(const PlotSettings& settings);

// Reads an index table file (a regular file of at most 16 MiB, opened without waiting on a
// FIFO or device); nullopt with why: "water.csv: line 3: ..." or "cannot read water.csv: ...".
std::optional<mie::IndexTable> readIndexTable(const std::string& path, std::string& why);

// The values of the varying input along the range: points values from `from` to `to`, evenly
// or logarithmically spaced, the ends exact.
std::vector<double> rangeValues(const VaryRange& vary);

} // namespace orvane::plot
