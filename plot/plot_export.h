#pragma once

// Drawing a plot into a file or onto a painter, without a window: PNG at any size and
// resolution, SVG and PDF as vector pictures with real text and the curves at their true
// coordinates, CSV of the plotted data.

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include <QByteArray>
#include <QPainter>
#include <QRectF>

#include "plot/plot_compute.h"
#include "plot/plot_settings.h"

class QChart;

namespace orvane::plot {

enum class ExportFormat
{
    Png,
    Svg,
    Pdf,
    Csv,
};

// The format of a file name's extension, without regard to case: "a.PNG" -> Png; "a.txt",
// "a" -> nothing.
std::optional<ExportFormat> exportFormatOf(const std::filesystem::path& path);

struct ExportSize
{
    int width = 800; // in pixels at the screen's resolution (96 per inch for SVG and PDF)
    int height = 600;
    double scale = 1.0; // pixels of a PNG per pixel of the size: 2 for a picture twice as fine
};

// Lays out chart at width x height and draws it onto painter within target.
void renderChart(QChart& chart, QPainter& painter, const QRectF& target, int width, int height);

// The bytes of the picture or table of data (computed) in format, or nothing with error.
std::optional<QByteArray> exportBytes(const PlotData& data, const PlotSettings& settings,
                                      ExportFormat format, const ExportSize& size,
                                      std::string& error);

// Writes the export safely to path, its format by its extension; false with error.
bool exportPlot(const PlotData& data, const PlotSettings& settings,
                const std::filesystem::path& path, const ExportSize& size, std::string& error);

// orvane-plot --export: reads the plot file, computes it on all cores and writes out. Returns
// 0, or 1 with one line on err: "orvane-plot: plot.orvplot: sphere.m: m must be above 0".
int exportPlotFile(const std::filesystem::path& file, const std::filesystem::path& out,
                   const ExportSize& size, std::ostream& err);

} // namespace orvane::plot
