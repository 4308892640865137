#pragma once

#include <QMainWindow>
#include <QString>

#include "plot/plot_compute.h"
#include "plot/plot_settings.h"

class QChartView;

namespace orvane::plot {

// The window of Orvane Plot: the plot of the current settings.
class PlotWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit PlotWindow(QWidget* parent = nullptr);
    ~PlotWindow() override;

    // The plot of the last session, when one was kept.
    void restoreSession();
    // Opens a plot file; false, with the reason shown, when it is refused.
    bool openFile(const QString& path);

    const PlotSettings& settings() const { return m_settings; }
    const PlotData& data() const { return m_data; }

private:
    void redraw();

    PlotSettings m_settings;
    PlotData m_data;
    QChartView* m_view = nullptr;
};

} // namespace orvane::plot
