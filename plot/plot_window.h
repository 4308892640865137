#pragma once

// The window of Orvane Plot: a panel of inputs beside the plot, which fills the rest and
// follows the window's size. Every field is checked as it is typed, the reason shown beside
// it; an accepted change is computed at once on a worker (PlotWorker) and drawn when done.

#include <map>
#include <vector>

#include <QMainWindow>
#include <QString>

#include "plot/plot_compute.h"
#include "plot/plot_settings.h"

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSlider;
class QTimer;
class QTreeWidget;
class QChartView;
class QPrinter;

namespace orvane::plot {

class PlotView;
class PlotWorker;

class PlotWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit PlotWindow(QWidget* parent = nullptr);
    ~PlotWindow() override;

    // The plot of the last session, when one was kept (and the window's place).
    void restoreSession();
    // Opens a plot file; false, with the reason shown, when it is refused.
    bool openFile(const QString& path);
    // Saves the plot to a file; false, with the reason shown, when that fails.
    bool saveFile(const QString& path);
    // Exports the plot, its format by the name's extension (ExportSize of the view unless
    // given); false, with the reason shown, when that fails.
    bool exportTo(const QString& path, int width = 0, int height = 0, double scale = 0.0);

    const PlotSettings& settings() const { return m_settings; }
    const PlotData& data() const { return m_data; }
    PlotView* view() const { return m_view; }
    PlotWorker* worker() const { return m_worker; }
    // The reason shown beside the field of a plot-file key ("sphere.m"); empty when none.
    QString fieldReason(const QString& key) const;
    // The field of a plot-file key, for tests and shortcuts.
    QWidget* field(const QString& key) const;
    // The message line under the panel: why the plot is not drawn, or what was done.
    QString message() const;

    // Edit > Copy picture and Copy data.
    void copyPicture();
    void copyData();
    // Plot > Keep: the current curves stay, drawn beside the next inputs'.
    void keep();
    void removeKept(int index);
    void undo();
    void resetZoom();
    // Prints the plot on printer, fit to the page within its margins; false with why.
    bool printPlot(QPrinter& printer, QString& error);

signals:
    // A new plot is drawn.
    void drawn();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    QWidget* buildPanel();
    void addField(QWidget* box, const QString& key, const QString& label, QWidget* widget);
    void loadPanel(const PlotSettings& settings);
    bool readPanel(PlotSettings& settings);
    void inputsEdited();
    void apply(const PlotSettings& settings, bool remember);
    void computed(const PlotData& data, const PlotSettings& settings);
    void redraw();
    void showProgress();
    void updateQuantityList();
    void updateKeptList();
    void updateEnabled();
    void updateTitle();
    void showMessage(const QString& text, bool error);
    void pickScanPoint(int index);

    void openDialog();
    bool saveDialog();
    void exportDialog();
    void printDialog();
    void saveSession();

    PlotSettings m_settings;
    PlotData m_data;
    PlotView* m_view = nullptr;
    PlotWorker* m_worker = nullptr;
    std::vector<PlotSettings> m_undo;
    QString m_file;
    bool m_loading = false;

    // The fields by their plot-file keys, with the label that shows why a value is refused.
    struct Field
    {
        QWidget* widget = nullptr;
        QLabel* reason = nullptr;
    };
    std::map<QString, Field> m_fields;

    QLineEdit *m_m, *m_k, *m_medium, *m_x, *m_radius, *m_wavelength, *m_layers, *m_table;
    QLabel* m_layersNote = nullptr; // under the layers: the index table is the shell's alone
    QComboBox *m_sizeGiven, *m_unit;
    QComboBox *m_varyInput, *m_spacing, *m_varyUnit;
    QLineEdit *m_from, *m_to, *m_points;
    QGroupBox* m_distributionBox;
    QComboBox* m_distributionKind;
    QLineEdit *m_distributionParameters, *m_tolerance;
    QComboBox* m_kind;
    QTreeWidget* m_quantities;
    QLineEdit* m_angles;
    QComboBox* m_normalization;
    QLineEdit* m_shown;
    QCheckBox *m_polar, *m_grid;
    QComboBox *m_xScale, *m_yScale, *m_y2Scale;
    QLineEdit *m_xMin, *m_xMax, *m_yMin, *m_yMax, *m_y2Min, *m_y2Max;
    QListWidget* m_kept;
    QPushButton *m_keepButton, *m_removeButton;
    QLabel* m_message;
    QLabel* m_readout;
    QSlider* m_slider;
    QChartView* m_sizeView;
    QWidget* m_sizeRow;
    QProgressBar* m_progress;
    QPushButton* m_cancel;
    QTimer* m_progressTimer;
    QAction* m_undoAction;
    QAction* m_fullScreen;
};

} // namespace orvane::plot
