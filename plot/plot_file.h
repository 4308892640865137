#pragma once

// Plot files (JSON, extension .orvplot): the inputs, the kept sets, the plot kind, the
// quantities and the axes.
//
//   {"version": 1,
//    "sphere": {"m": 1.33, "k": 0.0, "medium": 1.0},
//    "vary": {"input": "x", "from": 1, "to": 50, "points": 500, "spacing": "linear"},
//    "plot": "efficiency", "quantities": ["qext", "qsca"],
//    "axes": {"x": {"scale": "linear"}, "y": {"scale": "log"}},
//    "keep": [{"sphere": {"m": 1.5, "k": 0.01, "medium": 1.0}}]}
//
// Keys (every one but "version" may be left out, for its default):
//   version        1
//   sphere         m, k, medium; the size as "x" or as "radius" and "wavelength" (in vacuum)
//                  in "unit" (nm, um, mm, cm, m; default um); "layers", the layers inside
//                  from the core outwards, each {"m", "k", "fraction"} with its outer radius
//                  as a fraction of the sphere's (m and k are then the outer shell's);
//                  "table", a refractive-index table whose n and k at each vacuum wavelength
//                  take the place of m and k (a relative path is beside the plot file)
//   vary           input (x, radius, wavelength, m, k), from, to, points (2 to 100000),
//                  spacing (linear, log), unit (of from and to for a radius or wavelength)
//   distribution   kind (lognormal, lognormal-volume, gamma, modified-gamma, power-law), its
//                  parameters by name in the sphere's unit, tolerance; one sphere without it
//   plot           efficiency or angular
//   quantities     the names plotted; right: those drawn against the right-hand y axis
//   angles         as orvane-batch mie --angles: "0:180:0.5", "0,10,20" or a count
//   x              in an angular plot, the value of the varying input shown
//   normalization  of the phase function: one, albedo, 4pi, qsca, qext, bohren-huffman,
//                  wiscombe, bohren, pi-x2-qext (the table in orvane/mie/mie.h)
//   axes           x, y, y2: scale (linear, log), min and max (both, or neither for a range
//                  that holds the data)
//   grid, polar    true or false
//   keep           a list of at most 1000 sets, each overriding the current inputs (sphere, vary,
//                  distribution, angles, x, normalization) for one more set of curves
// A malformed file, an unknown key or a refused value is refused with the key and the reason.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "plot/plot_settings.h"

namespace orvane::plot {

inline constexpr int PlotFileVersion = 1;
inline constexpr std::size_t MaxPlotFileSize = 16u << 20;

struct PlotFileParse
{
    PlotSettings settings;
    std::string error; // "sphere.m: m must be above 0", "line 2, column 5: ..."
    bool ok() const noexcept { return error.empty(); }
};

// Reads the text of a plot file; every value is checked (checkSettings).
PlotFileParse parsePlotFile(std::string_view text);

// The text of a plot file that reads back as settings.
std::string plotFileText(const PlotSettings& settings);

// Reads a plot file; error: "cannot read PATH: reason" or "PATH: key: reason".
PlotFileParse readPlotFile(const std::filesystem::path& path);

// Writes a plot file safely (the old file stays whole when anything fails); false with error.
bool writePlotFile(const std::filesystem::path& path, const PlotSettings& settings,
                   std::string& error);

} // namespace orvane::plot
