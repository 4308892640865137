#pragma once

// The computation of a plot's curves on the double-precision library, on all cores, and
// abandoned as soon as a newer one is asked for.

#include <atomic>
#include <cstdint>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "plot/plot_settings.h"

namespace orvane::plot {

// One curve: a quantity of one set of inputs against the varying input or the angle.
struct Curve
{
    Quantity quantity = Quantity::QExt;
    int set = 0;        // 0 for the current inputs, i for the i-th kept set
    std::string legend; // "Qext", "Qsca (m 1.5, k 0.01)"
    std::string header; // the CSV column's name, without commas: "qext m=1.33 k=0 medium=1"
    std::string unit;   // "" or "um^2"
    bool right = false; // drawn against the right-hand y axis
    std::vector<double> x, y;
};

// The scan of an angular plot's current inputs: every value of the range (with the size shown
// among them), Qext at each, and the plotted angular quantities at each, so that another size
// can be shown at once, picked from the curve or with a slider.
struct SizeScan
{
    std::vector<double> values;
    std::vector<double> qExt;
    std::vector<double> angles;
    std::vector<Quantity> quantities;
    // quantities.size() x angles.size() values per point, point after point.
    std::vector<double> angular;
    int shownIndex = 0;
};

struct PlotData
{
    PlotKind kind = PlotKind::Efficiency;
    std::string xTitle; // "x", "radius (um)", "angle (deg)"
    std::vector<Curve> curves;
    SizeScan scan; // angular plots only
};

// How far a computation has come, for a progress bar: done of total single computations.
struct Progress
{
    std::atomic<std::int64_t> done{0};
    std::atomic<std::int64_t> total{0};
};

struct ComputeOutcome
{
    PlotData data;
    std::string error; // why it could not be computed: "sphere.m: m must be above 0"
    bool cancelled = false;
    bool ok() const noexcept { return error.empty() && !cancelled; }
};

// Computes every curve of settings (checked with checkSettings first) on threads threads
// (0: one per core). Stops early, with cancelled set, once stop is requested; a worker's
// exception is rethrown here, never lost and never the end of the process.
ComputeOutcome computePlot(const PlotSettings& settings, const std::stop_token& stop = {},
                           Progress* progress = nullptr, int threads = 0);

// The data with the current inputs' curves redrawn for another point of the scan, as if its
// value had been shown (inputs.shown = scan.values[index]).
void showScanPoint(PlotData& data, const PlotSettings& settings, int index);

// The legend text of a kept set: the inputs in which it differs from the current ones,
// "m 1.5, k 0.01"; the varying input is never named.
std::string describeDifference(const CurveInputs& kept, const CurveInputs& current);
// The inputs of a set in a CSV header, blanks between them and no commas:
// "m=1.33 k=0 medium=1 wavelength=0.55um".
std::string describeInputs(const CurveInputs& inputs, PlotKind kind);

} // namespace orvane::plot
