// Orvane Plot's responsiveness: the scan of an angular plot over 2,000 sizes from x = 1 to 400
// with 181 angles, on all cores and on one (compare the two as a ratio in one run), and the
// redraw of a 100,000-point plot as a pan or a zoom makes it: a new range, drawn again.
#include <memory>

#include <QApplication>
#include <QChart>
#include <QImage>
#include <QPainter>
#include <QValueAxis>

#include "plot/plot_axes.h"
#include "plot/plot_chart.h"
#include "plot/plot_compute.h"
#include "plot/plot_export.h"
#include "plot/plot_view.h"

#include <benchmark/benchmark.h>

namespace {

using namespace orvane::plot;

PlotSettings scanSettings()
{
    PlotSettings s;
    s.kind = PlotKind::Angular;
    s.quantities = {Quantity::Phase};
    s.inputs.vary = {VaryInput::SizeParameter, 1.0, 400.0, 2000};
    s.inputs.angles = "181";
    s.inputs.shown = 100.0;
    return s;
}

void BM_ScanOf2000SizesWith181Angles(benchmark::State& state)
{
    const PlotSettings s = scanSettings();
    for (auto _ : state) {
        const ComputeOutcome outcome =
            computePlot(s, {}, nullptr, static_cast<int>(state.range(0)));
        benchmark::DoNotOptimize(outcome.data.scan.angular.data());
        if (!outcome.ok())
            state.SkipWithError(outcome.error.c_str());
    }
}
// 0: one thread per core.
BENCHMARK(BM_ScanOf2000SizesWith181Angles)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

QApplication& application()
{
    static std::unique_ptr<QApplication> app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "bench_plot";
        static char* argv[] = {name, nullptr};
        return std::make_unique<QApplication>(argc, argv);
    }();
    return *app;
}

PlotData manyPoints(int count)
{
    PlotData data{PlotKind::Efficiency, std::string("x"), {}, {}};
    Curve c;
    c.legend = std::string("Qext");
    for (int i = 0; i < count; ++i) {
        const double x = 1.0 + 399.0 * i / (count - 1);
        c.x.push_back(x);
        c.y.push_back(2.0 + std::sin(x) / x + 0.01 * std::sin(37.0 * x));
    }
    data.curves.push_back(std::move(c));
    return data;
}

// The window's view of 100,000 points drawn again after a pan, at 1200 x 800: the view gives the
// series the points its width needs.
void BM_PanAndRedraw100000PointsInTheView(benchmark::State& state)
{
    application();
    const PlotData data = manyPoints(100000);
    const PlotSettings settings;
    PlotView view;
    view.resize(1200, 800);
    view.showChart(makeChart(data, settings), data);
    QImage image(1200, 800, QImage::Format_ARGB32_Premultiplied);
    auto* axis = qobject_cast<QValueAxis*>(view.chart()->axes(Qt::Horizontal).first());
    const double min = axis->min();
    const double max = axis->max();
    int step = 0;
    for (auto _ : state) {
        const double shift = (max - min) * 0.1 * (step++ % 5);
        axis->setRange(min + shift, max - (max - min) * 0.3 + shift);
        image.fill(Qt::white);
        static_cast<QWidget&>(view).render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_PanAndRedraw100000PointsInTheView)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same chart drawn from every point, as an export draws it (compare the two as a ratio).
void BM_Redraw100000Points(benchmark::State& state)
{
    application();
    const PlotData data = manyPoints(100000);
    const PlotSettings settings;
    const std::unique_ptr<QChart> chart(makeChart(data, settings));
    QImage image(1200, 800, QImage::Format_ARGB32_Premultiplied);
    auto* axis = qobject_cast<QValueAxis*>(chart->axes(Qt::Horizontal).first());
    const double min = axis->min();
    const double max = axis->max();
    int step = 0;
    for (auto _ : state) {
        const double shift = (max - min) * 0.1 * (step++ % 5);
        axis->setRange(min + shift, max - (max - min) * 0.3 + shift);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, state.range(0) != 0);
        renderChart(*chart, painter, QRectF(0, 0, 1200, 800), 1200, 800);
        benchmark::DoNotOptimize(image.bits());
    }
}
// 1: antialiased, as the window draws; 0: without.
BENCHMARK(BM_Redraw100000Points)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
