/*
 * Turns plot data into the bytes of a table or picture and puts them into a file. The command-line
 * path reads a plot file, computes it and hands the result to the same export that takes data
 * already computed. The file name's extension picks the format, and each picture format sets up
 * its own paint device before one shared routine draws the chart. Bytes are gathered in memory
 * first, so a failed drawing never reaches the output path. Failures travel up as a false or empty
 * result with a text in error.
 */
#include "plot/plot_export.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>

#include <QBuffer>
#include <QChart>
#include <QCoreApplication>
#include <QGraphicsScene>
#include <QImage>
#include <QPageSize>
#include <QPdfWriter>
#include <QSvgGenerator>

#include "platform/file_replace.h"
#include "plot/plot_axes.h"
#include "plot/plot_chart.h"
#include "plot/plot_csv.h"
#include "plot/plot_file.h"

namespace orvane::plot {

std::optional<ExportFormat> exportFormatOf(const std::filesystem::path& path)
{
    std::string extension = path.extension().string();
    // Taking each character as unsigned char matters: std::tolower is undefined for negative
    // values, which a plain char of a non-ASCII name can have.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == ".png")
        return ExportFormat::Png;
    if (extension == ".svg")
        return ExportFormat::Svg;
    if (extension == ".pdf")
        return ExportFormat::Pdf;
    if (extension == ".csv")
        return ExportFormat::Csv;
    return std::nullopt;
}

// Needs a running Qt application. Since processEvents also delivers unrelated pending events,
// other handlers may run before this returns.
void renderChart(QChart& chart, QPainter& painter, const QRectF& target, int width, int height)
{
    QGraphicsScene scene;
    scene.addItem(&chart);
    chart.setGeometry(QRectF(0, 0, width, height));
    // The chart lays itself out on posted events.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    scene.setSceneRect(QRectF(0, 0, width, height));
    scene.render(&painter, target, QRectF(0, 0, width, height));
    // addItem gave the scene ownership. Taking the chart out again hands it back to the caller;
    // otherwise the scene's destructor would delete it, and the caller's unique_ptr would delete
    // it a second time.
    scene.removeItem(&chart);
}

std::optional<QByteArray> exportBytes(const PlotData& data, const PlotSettings& settings,
                                      ExportFormat format, const ExportSize& size,
                                      std::string& error)
{
    const PlotData plotted = plottedPoints(data, settings);
    if (format == ExportFormat::Csv) {
        const std::string table = plotTable(plotted, ',');
        return QByteArray(table.data(), static_cast<qsizetype>(table.size()));
    }
    // A table has already returned, so the size matters to pictures only. The negated scale test
    // also refuses NaN, and the product is computed in double, so it can't overflow int: 20000 x
    // 20000 passes at scale 1 but not at 2.
    if (size.width < 16 || size.height < 16 || size.width > 20000 || size.height > 20000 ||
        !(size.scale >= 0.1 && size.scale <= 16.0) ||
        size.width * size.scale * size.height * size.scale > 4.0e8) {
        error = "the picture's size must lie from 16 to 20000 pixels each way, at most "
                "400 million pixels in all";
        return std::nullopt;
    }
    const std::unique_ptr<QChart> chart(makeChart(plotted, settings));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const QRectF target(0, 0, size.width, size.height);
    switch (format) {
    case ExportFormat::Png: {
        QImage image(static_cast<int>(std::lround(size.width * size.scale)),
                     static_cast<int>(std::lround(size.height * size.scale)),
                     QImage::Format_ARGB32);
        if (image.isNull()) {
            error = "there is not enough memory for a picture of that size";
            return std::nullopt;
        }
        image.fill(Qt::white);
        // Density grows with the scale, so the printed size stays the same: 3780 dots per metre at
        // scale 1, 7559 at scale 2.
        image.setDotsPerMeterX(static_cast<int>(std::lround(96.0 / 0.0254 * size.scale)));
        image.setDotsPerMeterY(static_cast<int>(std::lround(96.0 / 0.0254 * size.scale)));
        {
            // The inner block ends the painter before the image is saved.
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::TextAntialiasing);
            // The chart is still laid out at width x height; only the drawing is enlarged. At 800
            // x 600 and scale 2, it fills 1600 x 1200 pixels with the same proportions of text and
            // lines.
            painter.scale(size.scale, size.scale);
            renderChart(*chart, painter, target, size.width, size.height);
        }
        if (!image.save(&buffer, "PNG")) {
            error = "the PNG picture could not be made";
            return std::nullopt;
        }
        break;
    }
    case ExportFormat::Svg: {
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(QSize(size.width, size.height));
        svg.setViewBox(target);
        svg.setResolution(96);
        svg.setTitle("Orvane Plot");
        QPainter painter;
        if (!painter.begin(&svg)) {
            error = "the SVG picture could not be made";
            return std::nullopt;
        }
        painter.setRenderHint(QPainter::Antialiasing);
        renderChart(*chart, painter, target, size.width, size.height);
        // Ending the painter completes the SVG in the buffer, so it must come before bytes is
        // returned.
        painter.end();
        break;
    }
    case ExportFormat::Pdf: {
        QPdfWriter pdf(&buffer);
        pdf.setResolution(96);
        // Pixels at 96 per inch become points at 72 per inch: 800 x 600 gives a page of 600 x 450
        // points. With the resolution at 96 and no margins, target covers the page exactly.
        pdf.setPageSize(QPageSize(QSizeF(size.width * 72.0 / 96.0, size.height * 72.0 / 96.0),
                                  QPageSize::Point, QString(), QPageSize::ExactMatch));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        pdf.setCreator("Orvane Plot");
        pdf.setTitle("Orvane Plot");
        QPainter painter;
        if (!painter.begin(&pdf)) {
            error = "the PDF could not be made";
            return std::nullopt;
        }
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::LosslessImageRendering);
        renderChart(*chart, painter, target, size.width, size.height);
        painter.end();
        break;
    }
    case ExportFormat::Csv:
        break;
    }
    return bytes;
}

bool exportPlot(const PlotData& data, const PlotSettings& settings,
                const std::filesystem::path& path, const ExportSize& size, std::string& error)
{
    const std::optional<ExportFormat> format = exportFormatOf(path);
    if (!format) {
        error = path.string() + ": the name must end in .png, .svg, .pdf or .csv";
        return false;
    }
    const std::optional<QByteArray> bytes = exportBytes(data, settings, *format, size, error);
    if (!bytes)
        return false;
    return replaceFileContent(
        path, std::string_view(bytes->constData(), static_cast<std::size_t>(bytes->size())), error);
}

int exportPlotFile(const std::filesystem::path& file, const std::filesystem::path& out,
                   const ExportSize& size, std::ostream& err)
{
    const auto fail = [&](const std::string& why) {
        err << "orvane-plot: " << why << '\n' << std::flush;
        return 1;
    };
    // Checked here as well as in exportPlot, so that a wrong name is reported before the
    // computation is spent on it.
    if (!exportFormatOf(out))
        return fail(out.string() + ": the name must end in .png, .svg, .pdf or .csv");
    const PlotFileParse parse = readPlotFile(file);
    if (!parse.ok())
        return fail(parse.error);
    const ComputeOutcome outcome = computePlot(parse.settings);
    if (!outcome.ok())
        return fail(file.string() + ": " + outcome.error);
    std::string error;
    if (!exportPlot(outcome.data, parse.settings, out, size, error))
        return fail(error);
    return 0;
}

} // namespace orvane::plot
