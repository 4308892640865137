#include "plot/plot_window.h"

#include <QChartView>
#include <QMessageBox>
#include <QStatusBar>

#include "plot/plot_axes.h"
#include "plot/plot_chart.h"
#include "plot/plot_file.h"

namespace orvane::plot {

PlotWindow::PlotWindow(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle("Orvane Plot");
    m_view = new QChartView(this);
    m_view->setRenderHint(QPainter::Antialiasing);
    setCentralWidget(m_view);
    resize(900, 640);
    redraw();
}

PlotWindow::~PlotWindow() = default;

void PlotWindow::restoreSession() {}

bool PlotWindow::openFile(const QString& path)
{
    const PlotFileParse parse = readPlotFile(path.toStdString());
    if (!parse.ok()) {
        statusBar()->showMessage(QString::fromStdString(parse.error));
        return false;
    }
    m_settings = parse.settings;
    redraw();
    return true;
}

void PlotWindow::redraw()
{
    const ComputeOutcome outcome = computePlot(m_settings);
    if (!outcome.ok()) {
        statusBar()->showMessage(QString::fromStdString(outcome.error));
        return;
    }
    m_data = outcome.data;
    QChart* old = m_view->chart();
    m_view->setChart(makeChart(plottedPoints(m_data, m_settings), m_settings));
    delete old;
}

} // namespace orvane::plot
