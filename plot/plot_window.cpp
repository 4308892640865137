/*
 * Builds the main window and carries each input change from the panel to the drawn chart. An edit
 * runs inputsEdited, which reads the panel into a copy of m_settings with readPanel and checks it
 * with checkSettings; apply then makes it current and asks the worker, and computed stores the
 * answer in m_data for redraw. Text that is refused stays in the panel while m_settings keeps the
 * last accepted inputs, which is also what saving, exporting and the session use. m_loading marks
 * changes made by the program itself, so that they do not count as edits. Opening, undo and
 * restoring a session set m_settings before calling loadPanel.
 */
#include "plot/plot_window.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScatterSeries>
#include <QScrollArea>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QValueAxis>

#include "orvane/mie/distribution_parameters.h"
#include "plot/json_value.h"
#include "plot/plot_axes.h"
#include "plot/plot_chart.h"
#include "plot/plot_checks.h"
#include "plot/plot_csv.h"
#include "plot/plot_export.h"
#include "plot/plot_file.h"
#include "plot/plot_view.h"
#include "plot/plot_worker.h"

namespace orvane::plot {

namespace {

// apply trims to this length: a push that makes 201 entries drops the oldest.
constexpr std::size_t MaxUndo = 200;

// The size is passed along because a string_view need not end in a null character.
QString fromView(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString numberText(double value) { return QString::fromStdString(formatNumber(value)); }

// The settings file of the last session: $XDG_CONFIG_HOME/Orvane/orvane-plot.conf.
QString settingsPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           "/Orvane/orvane-plot.conf";
}

// "rg=0.5 sigma=1.5" -> {{"rg", 0.5}, {"sigma", 1.5}}; false with why for anything else.
bool parseParameters(const QString& text, std::vector<std::pair<std::string, double>>& out,
                     QString& why)
{
    // An empty text gives an empty list and succeeds. After a failure the list holds the pairs
    // read up to that point, so callers must not use it.
    out.clear();
    // Spaces, commas and semicolons all separate, so no space may stand around the equals sign:
    // "rg = 0.5" falls into three parts, and the first is refused.
    const QStringList parts = text.split(QRegularExpression("[\\s,;]+"), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        const qsizetype equals = part.indexOf('=');
        // Refuses both a part without an equals sign (-1) and one with nothing before it, such as
        // "=0.5" (0).
        if (equals <= 0) {
            why = "give the parameters as name=value, such as rg=0.5 sigma=1.5";
            return false;
        }
        const std::optional<double> value = parseNumberText(part.mid(equals + 1).toStdString());
        if (!value) {
            why = "the value of " + part.left(equals) + " is not a number";
            return false;
        }
        // Pairs keep the order typed, and a repeated name is kept twice; names are not checked
        // here.
        out.emplace_back(part.left(equals).toStdString(), *value);
    }
    return true;
}

// "m=1.75 k=0.44 fraction=0.5; m=1.4 fraction=0.8" -> two layers (k 0 when not given); an
// empty text is a homogeneous sphere. False with why for anything else, a layer without its m
// too.
bool parseLayers(const QString& text, std::vector<LayerInputs>& out, QString& why)
{
    // Each piece between semicolons is read as name=value pairs by parseParameters and then sorted
    // into the fields of a layer. Layers read before a failure stay in the list, so it is of use
    // only when the result is true.
    out.clear();
    for (const QString& part : text.split(';', Qt::SkipEmptyParts)) {
        // SkipEmptyParts does not drop a piece made of spaces, as after the last semicolon of
        // "m=1.4 fraction=0.5; ".
        if (part.trimmed().isEmpty())
            continue;
        std::vector<std::pair<std::string, double>> values;
        if (!parseParameters(part, values, why)) {
            // Replaces the reason from parseParameters, whose example is about a size
            // distribution.
            why = "give each layer as m=1.75 k=0.44 fraction=0.5, layers between semicolons";
            return false;
        }
        // A fresh layer for each piece, so an absent k is 0 and nothing carries over from the
        // layer before. The flags are needed because m and fraction have defaults too, which would
        // hide that they were not given. A name given twice takes its last value.
        LayerInputs layer;
        bool hasM = false;
        bool hasFraction = false;
        for (const auto& [name, value] : values) {
            if (name == "m") {
                layer.m = value;
                hasM = true;
            } else if (name == "k") {
                layer.k = value;
            } else if (name == "fraction") {
                layer.fraction = value;
                hasFraction = true;
            } else {
                why = "a layer has m, k and fraction, not " + QString::fromStdString(name);
                return false;
            }
        }
        // No index is taken for granted: not the index table's, which is the shell's alone.
        if (!hasM) {
            why = "each layer needs its index m, such as m=1.75 (k is 0 when not given)";
            return false;
        }
        if (!hasFraction) {
            why = "each layer needs its fraction of the radius, such as fraction=0.5";
            return false;
        }
        // Kept in the order typed, which is meant to run from the core outwards. Neither the
        // values' limits nor the order of the fractions is tested in this function.
        out.push_back(layer);
    }
    return true;
}

QString layersText(const std::vector<LayerInputs>& layers)
{
    // Writes the form that parseLayers reads, k included even when it is 0, so that a loaded plot
    // can be edited and read back. No layers give an empty text.
    QStringList parts;
    for (const LayerInputs& l : layers)
        parts << "m=" + numberText(l.m) + " k=" + numberText(l.k) +
                     " fraction=" + numberText(l.fraction);
    return parts.join("; ");
}

QString parametersText(const std::vector<std::pair<std::string, double>>& parameters)
{
    // Joined by a space, one of the separators parseParameters splits at, so the text can be read
    // back.
    QStringList parts;
    for (const auto& [name, value] : parameters)
        parts << QString::fromStdString(name) + "=" + numberText(value);
    return parts.join(' ');
}

// Selects the entry that carries value as its data, whatever its place in the list. A value no
// entry carries leaves the selection as it was.
void selectData(QComboBox* box, int value)
{
    const int at = box->findData(value);
    if (at >= 0)
        box->setCurrentIndex(at);
}

// With nothing selected the data is invalid and toInt gives 0.
int dataOf(const QComboBox* box) { return box->currentData().toInt(); }

} // namespace

// The order matters: loadPanel and updateEnabled use widgets from buildPanel and the undo action
// from buildMenus, and apply starts the progress timer. These must exist before the last two
// calls, which show the default settings and ask for their curves.
PlotWindow::PlotWindow(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle("Orvane Plot");
    setWindowIcon(QIcon::fromTheme("orvane-plot"));
    m_worker = new PlotWorker(this);
    connect(m_worker, &PlotWorker::computed, this, &PlotWindow::computed);
    // m_data and the chart are left alone, so after a failure the last plot drawn stays in view
    // with the reason in the panel.
    connect(m_worker, &PlotWorker::failed, this, [this](const QString& reason) {
        m_progressTimer->stop();
        m_progress->hide();
        m_cancel->hide();
        showMessage(reason, true);
    });

    m_view = new PlotView;
    m_view->setObjectName("plot");
    connect(m_view, &PlotView::resetRequested, this, &PlotWindow::resetZoom);

    auto* plotSide = new QWidget;
    auto* plotLayout = new QVBoxLayout(plotSide);
    plotLayout->setContentsMargins(0, 0, 0, 0);
    plotLayout->addWidget(m_view, 1);
    m_sizeRow = new QWidget;
    auto* sizeLayout = new QHBoxLayout(m_sizeRow);
    sizeLayout->setContentsMargins(4, 0, 4, 0);
    auto* sizeView = new PlotView;
    sizeView->setObjectName("sizeCurve");
    sizeView->setMinimumHeight(150);
    sizeView->setMaximumHeight(190);
    sizeView->setToolTip("Qext along the range: click a size to show it");
    m_sizeView = sizeView;
    // Turns the clicked x into the index of the nearest computed size. The binary search relies on
    // the values being in rising order.
    connect(sizeView, &PlotView::clickedAt, this, [this](double x) {
        const std::vector<double>& values = m_data.scan.values;
        if (values.empty())
            return;
        // For values 1, 2, 4 and a click at 2.4 the search gives index 2 (value 4); 2 is nearer,
        // 0.4 against 1.6, so index 1 is picked. A click past the end gives index 3, the size of
        // the list, and steps back to 2. Halfway, at 3, the upper neighbour stays.
        const auto at = std::lower_bound(values.begin(), values.end(), x);
        std::size_t index = static_cast<std::size_t>(at - values.begin());
        if (index == values.size() ||
            (index > 0 && std::abs(values[index - 1] - x) < std::abs(values[index] - x)))
            index = index == 0 ? 0 : index - 1;
        pickScanPoint(static_cast<int>(index));
    });
    // redraw builds the small chart anew as well, which brings its axes back to their starting
    // ranges.
    connect(sizeView, &PlotView::resetRequested, this, &PlotWindow::redraw);
    m_slider = new QSlider(Qt::Horizontal);
    m_slider->setObjectName("sizeSlider");
    m_slider->setToolTip("the size shown");
    // pickScanPoint sets the slider itself; without the test on m_loading that would call it a
    // second time.
    connect(m_slider, &QSlider::valueChanged, this, [this](int index) {
        if (!m_loading)
            pickScanPoint(index);
    });
    auto* sliderColumn = new QVBoxLayout;
    sliderColumn->addWidget(sizeView, 1);
    sliderColumn->addWidget(m_slider);
    sizeLayout->addLayout(sliderColumn, 1);
    plotLayout->addWidget(m_sizeRow);
    m_readout = new QLabel;
    m_readout->setObjectName("readout");
    m_readout->setTextInteractionFlags(Qt::TextSelectableByMouse);
    plotLayout->addWidget(m_readout);
    connect(m_view, &PlotView::readoutChanged, m_readout, &QLabel::setText);

    auto* splitter = new QSplitter;
    auto* scroll = new QScrollArea;
    scroll->setWidget(buildPanel());
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The horizontal scroll bar is off, so the area must be at least as wide as the panel wants;
    // the 24 extra pixels leave room for the vertical bar.
    scroll->setMinimumWidth(scroll->widget()->sizeHint().width() + 24);
    splitter->addWidget(scroll);
    splitter->addWidget(plotSide);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setCollapsible(1, false);
    setCentralWidget(splitter);

    m_progress = new QProgressBar;
    m_progress->setObjectName("progress");
    m_progress->setMaximumWidth(220);
    m_cancel = new QPushButton("Cancel");
    m_cancel->setObjectName("cancel");
    // The progress widgets are put away here at once, without waiting for a signal from the
    // worker.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        m_worker->cancel();
        m_progressTimer->stop();
        m_progress->hide();
        m_cancel->hide();
        showMessage("The computation was cancelled; the plot shows the last inputs drawn.", true);
    });
    statusBar()->addPermanentWidget(m_progress);
    statusBar()->addPermanentWidget(m_cancel);
    m_progress->hide();
    m_cancel->hide();
    m_progressTimer = new QTimer(this);
    // The bar first appears at a timer tick, so a computation that ends within 100 ms never makes
    // it flicker.
    m_progressTimer->setInterval(100);
    connect(m_progressTimer, &QTimer::timeout, this, &PlotWindow::showProgress);

    buildMenus();
    resize(1100, 720);
    // Fills the panel from the default settings before they are applied. Nothing is remembered for
    // undo, as there is no earlier state to go back to.
    loadPanel(m_settings);
    apply(m_settings, false);
}

PlotWindow::~PlotWindow() = default;

void PlotWindow::buildMenus()
{
    QMenu* file = menuBar()->addMenu("&File");
    file->addAction("&Open...", QKeySequence::Open, this, &PlotWindow::openDialog);
    // A plot that has no file yet asks for a name, as Save as does.
    file->addAction("&Save", QKeySequence::Save, this, [this] {
        if (m_file.isEmpty())
            saveDialog();
        else
            saveFile(m_file);
    });
    file->addAction("Save &as...", QKeySequence::SaveAs, this, &PlotWindow::saveDialog);
    file->addSeparator();
    file->addAction("&Export...", QKeySequence(Qt::CTRL | Qt::Key_E), this,
                    &PlotWindow::exportDialog);
    file->addAction("&Print...", QKeySequence::Print, this, &PlotWindow::printDialog);
    file->addSeparator();
    file->addAction("&Close", QKeySequence::Close, this, &QWidget::close);

    QMenu* edit = menuBar()->addMenu("&Edit");
    m_undoAction =
        edit->addAction("&Undo input change", QKeySequence::Undo, this, &PlotWindow::undo);
    edit->addSeparator();
    edit->addAction("&Copy picture", QKeySequence::Copy, this, &PlotWindow::copyPicture);
    edit->addAction("Copy &data", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), this,
                    &PlotWindow::copyData);

    QMenu* view = menuBar()->addMenu("&View");
    view->addAction("&Reset zoom", QKeySequence(Qt::CTRL | Qt::Key_0), this,
                    &PlotWindow::resetZoom);
    // The menu zooms about the middle of the view. The factors 0.8 here and 1.25 below multiply to
    // 1, so one zoom in and one zoom out give the same range again.
    view->addAction("Zoom &in", QKeySequence::ZoomIn, this, [this] {
        m_view->zoomAbout(QPointF(m_view->width() / 2.0, m_view->height() / 2.0), 0.8);
    });
    view->addAction("Zoom &out", QKeySequence::ZoomOut, this, [this] {
        m_view->zoomAbout(QPointF(m_view->width() / 2.0, m_view->height() / 2.0), 1.25);
    });
    m_fullScreen = view->addAction("&Full screen", QKeySequence::FullScreen, this, [this] {
        // Flips just the full-screen bit, so a maximised window is still maximised on leaving full
        // screen.
        setWindowState(windowState() ^ Qt::WindowFullScreen);
    });
    // setShortcuts replaces the shortcut given to addAction, so the platform's own key is listed
    // again beside F11.
    m_fullScreen->setShortcuts({QKeySequence(Qt::Key_F11), QKeySequence::FullScreen});

    QMenu* plot = menuBar()->addMenu("&Plot");
    plot->addAction("&Keep curves", QKeySequence(Qt::CTRL | Qt::Key_K), this, &PlotWindow::keep);
    // currentRow is -1 when no row is selected, and the action then does nothing.
    plot->addAction("&Remove kept curves", this, [this] {
        if (m_kept->currentRow() >= 0)
            removeKept(m_kept->currentRow());
    });
    plot->addAction("Remove &all kept curves", this, [this] {
        // Works on a copy passed to apply with remember set, so that one undo brings the whole
        // list back.
        PlotSettings next = m_settings;
        next.kept.clear();
        apply(next, true);
    });

    QMenu* help = menuBar()->addMenu("&Help");
    help->addAction("&About Orvane Plot", this, [this] {
        QMessageBox::about(this, "About Orvane Plot",
                           "Orvane Plot " + QApplication::applicationVersion() +
                               "\n\nThe scattering of light by spheres (Mie theory) in double "
                               "precision.\nFree software under the GNU GPL, version 3 or "
                               "later.");
    });
}

// Puts a widget and a hidden label for its error text in one row of the form, and registers both
// under key. readPanel, inputsEdited and fieldReason find the label by that key; the widget also
// takes it as its object name.
void PlotWindow::addField(QWidget* box, const QString& key, const QString& label, QWidget* widget)
{
    // The cast is unchecked: box must have a QFormLayout, as the boxes made by group in buildPanel
    // do.
    auto* form = static_cast<QFormLayout*>(box->layout());
    auto* reason = new QLabel;
    reason->setObjectName("reason:" + key);
    reason->setWordWrap(true);
    reason->setStyleSheet("color: #b00020;");
    reason->hide();
    widget->setObjectName(key);
    auto* cell = new QWidget;
    auto* column = new QVBoxLayout(cell);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    column->addWidget(widget);
    column->addWidget(reason);
    form->addRow(label, cell);
    m_fields[key] = Field{widget, reason};
    // textEdited comes from typing and not from setText, so filling a line edit from code starts
    // nothing. Combo boxes and check boxes do signal when set from code, which is why loadPanel
    // needs m_loading. Other widgets, such as the quantity list, must be connected by the caller.
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        connect(edit, &QLineEdit::textEdited, this, &PlotWindow::inputsEdited);
    else if (auto* combo = qobject_cast<QComboBox*>(widget))
        connect(combo, &QComboBox::currentIndexChanged, this, &PlotWindow::inputsEdited);
    else if (auto* check = qobject_cast<QCheckBox*>(widget))
        connect(check, &QCheckBox::toggled, this, &PlotWindow::inputsEdited);
}

QWidget* PlotWindow::buildPanel()
{
    // Combo boxes are filled before addField connects them. The first item added changes the
    // current index, and a connection made earlier would run inputsEdited while widgets it reads
    // do not exist yet.
    auto* panel = new QWidget;
    auto* layout = new QVBoxLayout(panel);
    const auto group = [&](const QString& title) {
        auto* box = new QGroupBox(title);
        auto* form = new QFormLayout(box);
        form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
        layout->addWidget(box);
        return box;
    };
    // The number beside each text is the item's data. readPanel and loadPanel work with these
    // numbers and not with the texts, so a text can be reworded freely but a number must change in
    // step with them.
    const auto combo = [](std::initializer_list<std::pair<QString, int>> items) {
        auto* box = new QComboBox;
        for (const auto& [text, value] : items)
            box->addItem(text, value);
        return box;
    };
    const auto units = [] {
        auto* box = new QComboBox;
        for (const LengthUnit u : allLengthUnits())
            box->addItem(displayUnit(std::string(lengthUnitName(u))), static_cast<int>(u));
        return box;
    };

    QGroupBox* sphere = group("Sphere");
    addField(sphere, "sphere.m", "Index m", m_m = new QLineEdit);
    m_m->setToolTip("the real part of the sphere's index m - ik");
    addField(sphere, "sphere.k", "Absorption k", m_k = new QLineEdit);
    addField(sphere, "sphere.medium", "Medium's index", m_medium = new QLineEdit);
    addField(sphere, "sphere.size", "Size given as",
             m_sizeGiven = combo({{"size parameter x", 0}, {"radius and wavelength", 1}}));
    addField(sphere, "sphere.x", "Size parameter x", m_x = new QLineEdit);
    addField(sphere, "sphere.radius", "Radius", m_radius = new QLineEdit);
    addField(sphere, "sphere.wavelength", "Wavelength (vacuum)", m_wavelength = new QLineEdit);
    addField(sphere, "sphere.unit", "Length unit", m_unit = units());
    addField(sphere, "sphere.table", "Index table", m_table = new QLineEdit);
    m_table->setPlaceholderText("none: m and k above");
    m_table->setToolTip("a CSV table of wavelength, n and k (the wavelength's unit in its "
                        "header): its n and k at each wavelength take the place of m and k; "
                        "with inner layers, of the outer shell's alone");
    auto* browse = new QAction("Choose...", m_table);
    browse->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    m_table->addAction(browse, QLineEdit::TrailingPosition);
    // setText does not send textEdited, so inputsEdited is called by hand after a file is chosen.
    // A cancelled dialog leaves the text as it was.
    connect(browse, &QAction::triggered, this, [this] {
        QFileDialog dialog(this, "Choose an index table", QDir::currentPath(),
                           "Index tables (*.csv *.txt);;All files (*)");
        dialog.setObjectName("tableDialog");
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setFileMode(QFileDialog::ExistingFile);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
            m_table->setText(dialog.selectedFiles().first());
            inputsEdited();
        }
    });
    addField(sphere, "sphere.layers", "Inner layers", m_layers = new QLineEdit);
    m_layers->setPlaceholderText("none: a homogeneous sphere");
    m_layers->setToolTip("the layers inside, from the core outwards: m=1.75 k=0.44 "
                         "fraction=0.5; ... with each outer radius as a fraction of the "
                         "sphere's; m and k above, or the index table, are then the outer "
                         "shell's, and each layer keeps the m and k written here");
    // Said where it matters, not only in a tooltip: the table does not reach the layers.
    m_layersNote = new QLabel(QStringLiteral(
        "The index table gives the outer shell's n and k; the inner layers keep theirs."));
    m_layersNote->setObjectName("note:sphere.layers");
    m_layersNote->setWordWrap(true);
    m_layersNote->setStyleSheet("color: #555555;");
    m_layersNote->hide();
    // A row of its own, the group's width: within a field's cell its wrapped lines were cut.
    static_cast<QFormLayout*>(sphere->layout())->addRow(m_layersNote);

    QGroupBox* range = group("Along the x axis");
    // The numbers are the values of the VaryInput enumerators in their declared order, because
    // readPanel casts them straight back: 2 becomes Wavelength. updateEnabled relies on them too.
    addField(range, "vary.input", "Varies",
             m_varyInput = combo({{"size parameter x", 0},
                                  {"radius", 1},
                                  {"wavelength", 2},
                                  {"index m", 3},
                                  {"absorption k", 4}}));
    addField(range, "vary.from", "From", m_from = new QLineEdit);
    addField(range, "vary.to", "To", m_to = new QLineEdit);
    addField(range, "vary.points", "Points", m_points = new QLineEdit);
    addField(range, "vary.spacing", "Spacing", m_spacing = combo({{"linear", 0}, {"log", 1}}));
    addField(range, "vary.unit", "Unit", m_varyUnit = units());

    m_distributionBox = group("Size distribution");
    m_distributionBox->setObjectName("distributionBox");
    m_distributionBox->setCheckable(true);
    // Unchecked before the connection below, as making a group box checkable also checks it; the
    // panel is not complete enough here for inputsEdited.
    m_distributionBox->setChecked(false);
    connect(m_distributionBox, &QGroupBox::toggled, this, &PlotWindow::inputsEdited);
    // Here the text itself is the value: readPanel takes currentText as the kind, and the data is
    // 0 for each item. Rewording an item would therefore change the kind that is stored.
    m_distributionKind = new QComboBox;
    for (const char* kind :
         {"lognormal", "lognormal-volume", "gamma", "modified-gamma", "power-law"})
        m_distributionKind->addItem(kind, 0);
    addField(m_distributionBox, "distribution.kind", "Kind", m_distributionKind);
    addField(m_distributionBox, "distribution", "Parameters",
             m_distributionParameters = new QLineEdit);
    m_distributionParameters->setToolTip(
        "name=value pairs in the sphere's unit: lognormal rg sigma; gamma reff veff or alpha "
        "b; modified-gamma reff veff gamma or alpha b gamma; power-law r1 r2 alpha");
    addField(m_distributionBox, "distribution.tolerance", "Tolerance", m_tolerance = new QLineEdit);

    QGroupBox* plot = group("Plot");
    addField(plot, "plot", "Kind", m_kind = combo({{"efficiencies", 0}, {"angular", 1}}));
    m_quantities = new QTreeWidget;
    m_quantities->setColumnCount(2);
    m_quantities->setHeaderLabels({"quantity", "right axis"});
    m_quantities->setRootIsDecorated(false);
    m_quantities->setMinimumHeight(150);
    m_quantities->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    // itemChanged is sent for ticks set from code as well, so the test on m_loading keeps
    // updateQuantityList from looking like a series of edits.
    connect(m_quantities, &QTreeWidget::itemChanged, this, [this] {
        if (!m_loading)
            inputsEdited();
    });
    addField(plot, "quantities", "Quantities", m_quantities);
    addField(plot, "angles", "Angles", m_angles = new QLineEdit);
    m_angles->setToolTip("degrees: 0:180:0.5 (start:stop:step), 0,10,20 (a list) or 181 (a "
                         "count from 0 to 180)");
    // The names and numbers come from the library's own list, so a normalization added there
    // appears here without a change.
    m_normalization = new QComboBox;
    for (const mie::PhaseNormalization n : mie::allPhaseNormalizations())
        m_normalization->addItem(fromView(mie::phaseNormalizationName(n)), static_cast<int>(n));
    addField(plot, "normalization", "Phase function", m_normalization);
    addField(plot, "x", "Size shown", m_shown = new QLineEdit);
    m_shown->setToolTip("the value of the varying input whose angular curves are drawn");
    addField(plot, "polar", "Polar", m_polar = new QCheckBox("polar plot"));

    QGroupBox* axes = group("Axes");
    const auto scale = [&] { return combo({{"linear", 0}, {"log", 1}}); };
    addField(axes, "axes.x.scale", "x scale", m_xScale = scale());
    addField(axes, "axes.x.min", "x from", m_xMin = new QLineEdit);
    addField(axes, "axes.x.max", "x to", m_xMax = new QLineEdit);
    addField(axes, "axes.y.scale", "y scale", m_yScale = scale());
    addField(axes, "axes.y.min", "y from", m_yMin = new QLineEdit);
    addField(axes, "axes.y.max", "y to", m_yMax = new QLineEdit);
    addField(axes, "axes.y2.scale", "right y scale", m_y2Scale = scale());
    addField(axes, "axes.y2.min", "right y from", m_y2Min = new QLineEdit);
    addField(axes, "axes.y2.max", "right y to", m_y2Max = new QLineEdit);
    // Both ends empty is how readPanel recognises an automatic range; one end alone is refused
    // there.
    for (QLineEdit* e : {m_xMin, m_xMax, m_yMin, m_yMax, m_y2Min, m_y2Max})
        e->setPlaceholderText("automatic");
    addField(axes, "grid", "Grid", m_grid = new QCheckBox("grid lines"));

    auto* keptBox = new QGroupBox("Kept curves");
    auto* keptLayout = new QVBoxLayout(keptBox);
    m_kept = new QListWidget;
    m_kept->setObjectName("kept");
    m_kept->setMaximumHeight(110);
    keptLayout->addWidget(m_kept);
    auto* keptButtons = new QHBoxLayout;
    m_keepButton = new QPushButton("&Keep");
    m_keepButton->setObjectName("keep");
    m_keepButton->setToolTip("keep the current curves; the next inputs are drawn beside them");
    m_removeButton = new QPushButton("&Remove");
    m_removeButton->setObjectName("remove");
    connect(m_keepButton, &QPushButton::clicked, this, &PlotWindow::keep);
    connect(m_removeButton, &QPushButton::clicked, this, [this] {
        if (m_kept->currentRow() >= 0)
            removeKept(m_kept->currentRow());
    });
    keptButtons->addWidget(m_keepButton);
    keptButtons->addWidget(m_removeButton);
    keptLayout->addLayout(keptButtons);
    layout->addWidget(keptBox);

    m_message = new QLabel;
    m_message->setObjectName("message");
    m_message->setWordWrap(true);
    layout->addWidget(m_message);
    layout->addStretch(1);
    return panel;
}

// Writes s into the widgets without starting a computation. The caller must have set m_settings to
// the same values first, because updateQuantityList and updateEnabled at the end read the ticks,
// the kept sets and the undo state from the members and not from s.
void PlotWindow::loadPanel(const PlotSettings& s)
{
    m_loading = true;
    const CurveInputs& in = s.inputs;
    m_m->setText(numberText(in.sphere.m));
    m_k->setText(numberText(in.sphere.k));
    m_medium->setText(numberText(in.sphere.medium));
    selectData(m_sizeGiven, in.sphere.size == SizeGiven::SizeParameter ? 0 : 1);
    m_x->setText(numberText(in.sphere.x));
    m_radius->setText(numberText(in.sphere.radius));
    m_wavelength->setText(numberText(in.sphere.wavelength));
    selectData(m_unit, static_cast<int>(in.sphere.unit));
    m_layers->setText(layersText(in.sphere.layers));
    m_table->setText(QString::fromStdString(in.sphere.indexTable));
    selectData(m_varyInput, static_cast<int>(in.vary.input));
    m_from->setText(numberText(in.vary.from));
    m_to->setText(numberText(in.vary.to));
    m_points->setText(QString::number(in.vary.points));
    selectData(m_spacing, in.vary.spacing == Spacing::Log ? 1 : 0);
    selectData(m_varyUnit, static_cast<int>(in.vary.unit));
    m_distributionBox->setChecked(in.distribution.enabled);
    m_distributionKind->setCurrentText(QString::fromStdString(in.distribution.kind));
    m_distributionParameters->setText(parametersText(in.distribution.parameters));
    m_tolerance->setText(numberText(in.distribution.tolerance));
    selectData(m_kind, s.kind == PlotKind::Angular ? 1 : 0);
    m_angles->setText(QString::fromStdString(in.angles));
    selectData(m_normalization, static_cast<int>(in.normalization));
    m_shown->setText(numberText(in.shown));
    m_polar->setChecked(s.polar);
    m_grid->setChecked(s.grid);
    // The three axes have the same four widgets each, so one loop fills them. An axis without a
    // range gets two empty fields, which readPanel turns back into no range.
    const struct
    {
        const AxisSettings* axis;
        QComboBox* scale;
        QLineEdit* min;
        QLineEdit* max;
    } axes[] = {{&s.x, m_xScale, m_xMin, m_xMax},
                {&s.y, m_yScale, m_yMin, m_yMax},
                {&s.y2, m_y2Scale, m_y2Min, m_y2Max}};
    for (const auto& a : axes) {
        selectData(a.scale, a.axis->scale == AxisScale::Log ? 1 : 0);
        a.min->setText(a.axis->range ? numberText(a.axis->range->first) : QString());
        a.max->setText(a.axis->range ? numberText(a.axis->range->second) : QString());
    }
    // updateQuantityList sets and clears m_loading itself, so the flag ends here. The call must
    // follow the setting of m_kind, whose choice decides which quantities are listed.
    m_loading = false;
    updateQuantityList();
    // Reasons left from text typed earlier no longer belong to the values just loaded.
    for (auto& [key, field] : m_fields)
        field.reason->hide();
    updateEnabled();
}

// Rebuilds the list for the kind chosen in the panel, which during a change of kind differs from
// m_settings.kind. The ticks come from m_settings, so ticks not yet accepted are lost when this
// runs.
void PlotWindow::updateQuantityList()
{
    m_loading = true;
    m_quantities->clear();
    const PlotKind kind = dataOf(m_kind) == 1 ? PlotKind::Angular : PlotKind::Efficiency;
    for (const Quantity q : allQuantities()) {
        if (kindOf(q) != kind)
            continue;
        auto* item = new QTreeWidgetItem(m_quantities);
        item->setText(0, fromView(quantityTitle(q)));
        // The enumerator travels with the row, so that readPanel need not look it up by its title.
        item->setData(0, Qt::UserRole, static_cast<int>(q));
        const bool plotted = std::find(m_settings.quantities.begin(), m_settings.quantities.end(),
                                       q) != m_settings.quantities.end();
        const bool right = std::find(m_settings.right.begin(), m_settings.right.end(), q) !=
                           m_settings.right.end();
        item->setCheckState(0, plotted ? Qt::Checked : Qt::Unchecked);
        item->setCheckState(1, right ? Qt::Checked : Qt::Unchecked);
    }
    m_loading = false;
}

// Enables the fields that count for the present choices. This is more than looks: readPanel skips
// the number fields that are disabled, so this must run before it whenever a choice has changed.
void PlotWindow::updateEnabled()
{
    const int vary = dataOf(m_varyInput);
    const bool lengthVaries = vary == 1 || vary == 2;
    const bool distribution = m_distributionBox->isChecked();
    // Lengths are needed as soon as a radius or wavelength varies or a size distribution is on,
    // whatever the box says. With the wavelength varying, vary is 2: x and the wavelength field
    // are off, the radius is on, and the range's own unit can be chosen.
    const bool byLengths = dataOf(m_sizeGiven) == 1 || lengthVaries || distribution;
    const bool angular = dataOf(m_kind) == 1;
    m_sizeGiven->setEnabled(!lengthVaries && !distribution);
    const bool table = !m_table->text().trimmed().isEmpty();
    // A table takes the place of m and k, so their fields are off, and whatever stands in them
    // does not stop an edit from being accepted.
    m_m->setEnabled(!table);
    m_k->setEnabled(!table);
    m_layersNote->setVisible(table && !m_layers->text().trimmed().isEmpty());
    m_x->setEnabled(!byLengths && vary != 0);
    m_radius->setEnabled(byLengths && vary != 1 && !distribution);
    m_wavelength->setEnabled(byLengths && vary != 2);
    m_varyUnit->setEnabled(lengthVaries);
    for (QWidget* w : {static_cast<QWidget*>(m_angles), static_cast<QWidget*>(m_normalization),
                       static_cast<QWidget*>(m_shown), static_cast<QWidget*>(m_polar)})
        w->setEnabled(angular);
    m_sizeRow->setVisible(angular);
    const bool polar = angular && m_polar->isChecked();
    // On a polar chart the x axis is the angle around the circle, so its scale and range cannot be
    // chosen.
    for (QWidget* w : {static_cast<QWidget*>(m_xScale), static_cast<QWidget*>(m_xMin),
                       static_cast<QWidget*>(m_xMax)})
        w->setEnabled(!polar);
    m_removeButton->setEnabled(!m_settings.kept.empty());
    m_undoAction->setEnabled(!m_undo.empty());
}

// Reads the widgets into s and shows a reason under each field that is refused. It goes on after a
// refusal, so that the user sees the problems of several fields at once. When it returns false, s
// may be half changed and must be thrown away; inputsEdited passes a copy for that reason.
bool PlotWindow::readPanel(PlotSettings& s)
{
    bool ok = true;
    // An empty why clears the field's label, so a corrected field loses its old reason at the next
    // read. The key must be one registered by addField, because the lookup would otherwise insert
    // an entry that has no label.
    const auto reason = [&](const QString& key, const QString& why) {
        Field& f = m_fields[key];
        f.reason->setText(why);
        f.reason->setVisible(!why.isEmpty());
        if (!why.isEmpty())
            ok = false;
    };
    // Reads one number field. out is written only when the text is a number and passes check, so a
    // refused field keeps the value s came with; a null check accepts any number that was parsed.
    const auto number = [&](QLineEdit* edit, const QString& key, double& out,
                            std::string (*check)(double)) {
        // A disabled field is not read: its old value stays in s and any reason is cleared, so a
        // stale entry in it cannot block an edit elsewhere.
        if (!edit->isEnabled()) {
            reason(key, {});
            return;
        }
        const std::optional<double> value = parseNumberText(edit->text().toStdString());
        if (!value) {
            reason(key, edit->text().trimmed().isEmpty() ? "a number is needed"
                                                         : "not a number (write 1.33 or 2e-3)");
            return;
        }
        const std::string why = check != nullptr ? check(*value) : std::string();
        reason(key, QString::fromStdString(why));
        if (why.empty())
            out = *value;
    };
    CurveInputs& in = s.inputs;
    number(m_m, "sphere.m", in.sphere.m, checkRealIndex);
    number(m_k, "sphere.k", in.sphere.k, checkAbsorption);
    number(m_medium, "sphere.medium", in.sphere.medium, checkMediumIndex);
    // The number was given in buildPanel and equals the enumerator's value.
    in.vary.input = static_cast<VaryInput>(dataOf(m_varyInput));
    const bool lengthVaries =
        in.vary.input == VaryInput::Radius || in.vary.input == VaryInput::Wavelength;
    // A varying radius or wavelength forces this choice, matching updateEnabled, which then turns
    // the box itself off.
    in.sphere.size = dataOf(m_sizeGiven) == 1 || lengthVaries ? SizeGiven::RadiusAndWavelength
                                                              : SizeGiven::SizeParameter;
    number(m_x, "sphere.x", in.sphere.x, checkSizeParameter);
    number(m_radius, "sphere.radius", in.sphere.radius, checkLength);
    number(m_wavelength, "sphere.wavelength", in.sphere.wavelength, checkLength);
    in.sphere.unit = static_cast<LengthUnit>(dataOf(m_unit));
    in.sphere.indexTable = m_table->text().trimmed().toStdString();
    // Reading the table here serves only to get a reason beside the field when it cannot be used;
    // the contents are dropped, and the settings hold just the path.
    if (!in.sphere.indexTable.empty()) {
        std::string why;
        (void)readIndexTable(in.sphere.indexTable, why);
        reason("sphere.table", QString::fromStdString(why));
    } else {
        reason("sphere.table", {});
    }
    {
        // The layers are cleared and read afresh each time, so an empty field makes the sphere
        // homogeneous again.
        QString why;
        if (!parseLayers(m_layers->text(), in.sphere.layers, why))
            reason("sphere.layers", why);
        else
            reason("sphere.layers", {});
    }
    // Picks the check that suits what varies, so that both ends of the range obey the same limits
    // as the matching field of the sphere: a range of k is tested by checkAbsorption. The ends are
    // not compared with each other here.
    const auto varyCheck = [](VaryInput v) -> std::string (*)(double) {
        switch (v) {
        case VaryInput::SizeParameter:
            return checkSizeParameter;
        case VaryInput::Radius:
        case VaryInput::Wavelength:
            return checkLength;
        case VaryInput::RealIndex:
            return checkRealIndex;
        case VaryInput::Absorption:
            return checkAbsorption;
        }
        return nullptr;
    };
    number(m_from, "vary.from", in.vary.from, varyCheck(in.vary.input));
    number(m_to, "vary.to", in.vary.to, varyCheck(in.vary.input));
    // The number reader works on doubles, so the count passes through one. It starts from the
    // present count, which survives if the text is refused.
    double points = in.vary.points;
    number(m_points, "vary.points", points, checkPointCount);
    in.vary.points = static_cast<int>(points);
    in.vary.spacing = dataOf(m_spacing) == 1 ? Spacing::Log : Spacing::Linear;
    // When no length varies the range takes the sphere's unit, so no leftover choice in the
    // disabled unit box gets into the settings.
    in.vary.unit = lengthVaries ? static_cast<LengthUnit>(dataOf(m_varyUnit)) : in.sphere.unit;

    in.distribution.enabled = m_distributionBox->isChecked();
    in.distribution.kind = m_distributionKind->currentText().toStdString();
    // With the distribution off, its parameters and tolerance are not read and s keeps the earlier
    // ones; reasons left beside them are cleared.
    if (in.distribution.enabled) {
        QString why;
        if (!parseParameters(m_distributionParameters->text(), in.distribution.parameters, why))
            reason("distribution", why);
        else
            reason("distribution", {});
        number(m_tolerance, "distribution.tolerance", in.distribution.tolerance, checkTolerance);
    } else {
        reason("distribution", {});
        reason("distribution.tolerance", {});
    }

    s.kind = dataOf(m_kind) == 1 ? PlotKind::Angular : PlotKind::Efficiency;
    // Built anew in the order of the list, not the order of ticking. A tick for the right axis
    // counts only when the quantity itself is ticked, so right holds nothing that is missing from
    // quantities.
    s.quantities.clear();
    s.right.clear();
    for (int i = 0; i < m_quantities->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = m_quantities->topLevelItem(i);
        const auto q = static_cast<Quantity>(item->data(0, Qt::UserRole).toInt());
        if (item->checkState(0) == Qt::Checked) {
            s.quantities.push_back(q);
            if (item->checkState(1) == Qt::Checked)
                s.right.push_back(q);
        }
    }
    reason("quantities", s.quantities.empty() ? "tick at least one quantity" : "");
    // These fields matter for angular plots alone. For efficiencies their text is not read, the
    // stored angles stay as they were, and old reasons are cleared.
    if (s.kind == PlotKind::Angular) {
        std::vector<double> angles;
        const std::string why = parseAngles(m_angles->text().toStdString(), angles);
        reason("angles", QString::fromStdString(why));
        // The text is stored, not the parsed list, so that the field shows the user's own form
        // again, such as 0:180:0.5.
        if (why.empty())
            in.angles = m_angles->text().trimmed().toStdString();
        in.normalization = static_cast<mie::PhaseNormalization>(dataOf(m_normalization));
        // No check here beyond being a number; checkSettings, which inputsEdited calls next, sees
        // it together with the rest.
        number(m_shown, "x", in.shown, nullptr);
    } else {
        reason("angles", {});
        reason("x", {});
    }
    s.polar = m_polar->isChecked();
    s.grid = m_grid->isChecked();
    const struct
    {
        AxisSettings* axis;
        QComboBox* scale;
        QLineEdit* min;
        QLineEdit* max;
        const char* key;
    } axes[] = {{&s.x, m_xScale, m_xMin, m_xMax, "axes.x"},
                {&s.y, m_yScale, m_yMin, m_yMax, "axes.y"},
                {&s.y2, m_y2Scale, m_y2Min, m_y2Max, "axes.y2"}};
    for (const auto& a : axes) {
        const QString key = a.key;
        a.axis->scale = dataOf(a.scale) == 1 ? AxisScale::Log : AxisScale::Linear;
        const QString minText = a.min->text().trimmed();
        const QString maxText = a.max->text().trimmed();
        // Neither end given means an automatic range, so one set before is removed.
        if (minText.isEmpty() && maxText.isEmpty()) {
            a.axis->range.reset();
            reason(key + ".min", {});
            reason(key + ".max", {});
            continue;
        }
        const std::optional<double> low = parseNumberText(minText.toStdString());
        const std::optional<double> high = parseNumberText(maxText.toStdString());
        const QString missing = "the other end is missing: give both, or neither";
        QString minWhy;
        QString maxWhy;
        // A lone end gets its reason beside the filled field: 5 in "from" with "to" empty puts the
        // missing-end text under "from". Text that is not a number is reported first, since that
        // has to be mended in any case.
        if (!minText.isEmpty())
            minWhy = !low ? "not a number" : maxText.isEmpty() ? missing : QString();
        if (!maxText.isEmpty())
            maxWhy = !high ? "not a number" : minText.isEmpty() ? missing : QString();
        reason(key + ".min", minWhy);
        reason(key + ".max", maxWhy);
        // Set only when both ends were read, and not compared with each other here.
        if (low && high)
            a.axis->range = std::make_pair(*low, *high);
    }
    return ok;
}

// Takes a change in the panel through to apply, or leaves m_settings untouched and shows why not.
// The fields' own reasons come from readPanel; checkSettings then looks at the settings as a
// whole, and its answer is led back to a field where one fits.
void PlotWindow::inputsEdited()
{
    if (m_loading)
        return;
    // A change of kind brings that kind's quantities.
    const PlotKind kind = dataOf(m_kind) == 1 ? PlotKind::Angular : PlotKind::Efficiency;
    if (kind != m_settings.kind) {
        PlotSettings switched = m_settings;
        switched.kind = kind;
        // The listed quantities depend on the kind, so the old ticks cannot carry over; a new kind
        // starts with a plottable choice instead of an empty list, which readPanel would refuse.
        switched.quantities = kind == PlotKind::Angular
                                  ? std::vector<Quantity>{Quantity::Phase}
                                  : std::vector<Quantity>{Quantity::QExt, Quantity::QSca};
        switched.right.clear();
        // If the size shown lies outside the range, it moves to the start: 10 with a range from 20
        // to 50 becomes 20. Written as a negated test, it also catches a value that is not a
        // number.
        if (kind == PlotKind::Angular && !(switched.inputs.shown >= switched.inputs.vary.from &&
                                           switched.inputs.shown <= switched.inputs.vary.to)) {
            switched.inputs.shown = switched.inputs.vary.from;
            // The new size goes into the field, from where readPanel picks it up below; setText
            // sends no textEdited, so this does not call inputsEdited again.
            m_shown->setText(numberText(switched.inputs.shown));
        }
        // updateQuantityList takes its ticks from m_settings, so the new choice is lent to it for
        // that one call. The old settings are then put back, because apply must push them, and not
        // this mixture, on the undo list.
        const PlotSettings before = m_settings;
        m_settings.quantities = switched.quantities;
        m_settings.right.clear();
        m_settings.kind = kind;
        updateQuantityList();
        m_settings = before;
    }
    // Must come before readPanel, which skips the number fields this disables.
    updateEnabled();
    // A copy, so that a refused or half-read panel leaves the accepted settings whole. It also
    // carries what the panel does not hold, such as the kept sets.
    PlotSettings next = m_settings;
    if (!readPanel(next)) {
        showMessage("The plot shows the last inputs that were accepted.", true);
        return;
    }
    const Problem problem = checkSettings(next);
    if (!problem.ok()) {
        QString key = QString::fromStdString(problem.key);
        // These keys have no field of their own, so the reason goes to the nearest one: a fault of
        // the range as a whole is shown under its end, and a fault of a single layer under the one
        // field that holds them all.
        if (key == "vary")
            key = "vary.to";
        if (key == "right")
            key = "quantities";
        if (key.startsWith("sphere.layers"))
            key = "sphere.layers";
        const auto at = m_fields.find(key);
        // A reason under a disabled field would be hard to connect with anything the user can
        // change, so there, and for unknown keys, the message itself names the key.
        if (at != m_fields.end() && at->second.widget->isEnabled()) {
            at->second.reason->setText(QString::fromStdString(problem.reason));
            at->second.reason->show();
            showMessage("The plot shows the last inputs that were accepted.", true);
        } else {
            showMessage(QString::fromStdString(problem.key + ": " + problem.reason), true);
        }
        return;
    }
    apply(next, true);
}

// Makes settings current and asks the worker for their curves; the chart changes later, in
// computed. Callers pass remember as true for changes undo should take back, and false when the
// settings come from undo, a file, the session or the start.
void PlotWindow::apply(const PlotSettings& settings, bool remember)
{
    if (remember) {
        // Must precede the assignment below, as it saves the state being left.
        m_undo.push_back(m_settings);
        if (m_undo.size() > MaxUndo)
            m_undo.erase(m_undo.begin());
    }
    m_settings = settings;
    updateKeptList();
    // Follows the changes to m_undo and m_settings, which decide whether undo and removing a kept
    // set are offered.
    updateEnabled();
    showMessage({}, false);
    m_worker->request(m_settings);
    // showProgress checks the worker at each tick; the bar shows itself only if the work lasts
    // that long.
    m_progressTimer->start();
    // Sets the mark for a remembered change but never clears it, so openFile and restoreSession
    // set it themselves after calling this.
    setWindowModified(remember || isWindowModified());
}

// Receives finished data from the worker. settings are those the request was made with, while
// m_settings and the panel stay as they are except for the kept sets.
void PlotWindow::computed(const PlotData& data, const PlotSettings& settings)
{
    m_progressTimer->stop();
    m_progress->hide();
    m_cancel->hide();
    m_data = data;
    m_settings.kept = settings.kept; // the same as asked; the inputs may have moved on
    if (data.kind == PlotKind::Angular) {
        // Without the blocker, setting the range or value would call pickScanPoint, which adds an
        // undo entry and redraws for a change the user did not make.
        const QSignalBlocker block(m_slider);
        // Slider positions are indices into the scan: 500 values give 0 to 499, and an empty scan
        // gives 0 to 0 rather than a top of -1.
        m_slider->setRange(0, std::max(0, static_cast<int>(data.scan.values.size()) - 1));
        m_slider->setValue(data.scan.shownIndex);
    }
    showMessage({}, false);
    redraw();
}

// Draws the data at hand with the current settings and computes no new curves. It builds new
// charts each time, so any zoom or pan is lost; resetZoom depends on just that.
void PlotWindow::redraw()
{
    const PlotData plotted = plottedPoints(m_data, m_settings);
    // The same points go to makeChart and to the view, which needs them in the order of the
    // chart's series for its crosshair. The view takes ownership of the chart.
    m_view->showChart(makeChart(plotted, m_settings), plotted);
    if (m_data.kind == PlotKind::Angular && !m_data.scan.values.empty()) {
        // The size curve: Qext along the range, the size shown marked.
        PlotData sizes;
        // The sizes are put together as a small efficiency plot of their own, so that
        // plottedPoints and makeChart can be used for it too. It takes the grid from the settings
        // and a log x axis when the range is spaced by log.
        sizes.kind = PlotKind::Efficiency;
        sizes.xTitle = varyTitle(m_settings.inputs.vary);
        Curve c;
        c.quantity = Quantity::QExt;
        c.legend = "Qext";
        c.x = m_data.scan.values;
        c.y = m_data.scan.qExt;
        sizes.curves.push_back(c);
        PlotSettings sizeSettings;
        sizeSettings.grid = m_settings.grid;
        sizeSettings.x.scale =
            m_settings.inputs.vary.spacing == Spacing::Log ? AxisScale::Log : AxisScale::Linear;
        const PlotData sizePlotted = plottedPoints(sizes, sizeSettings);
        QChart* chart = makeChart(sizePlotted, sizeSettings);
        chart->legend()->hide();
        chart->setMargins(QMargins(2, 2, 2, 2));
        QFont small = chart->font();
        // A fifth smaller than the chart's font but at least 6 points, since the strip is at most
        // 190 pixels high.
        small.setPointSizeF(std::max(6.0, small.pointSizeF() * 0.8));
        for (QAbstractAxis* axis : chart->axes()) {
            axis->setTitleText(axis->orientation() == Qt::Horizontal
                                   ? QString::fromStdString(sizes.xTitle)
                                   : QString());
            axis->setLabelsFont(small);
            axis->setTitleFont(small);
        }
        auto* marker = new QScatterSeries;
        marker->setName("shown");
        marker->setMarkerSize(8);
        // The shown size is marked from the scan's own values. An index outside them leaves the
        // marker series empty.
        const auto index = static_cast<std::size_t>(m_data.scan.shownIndex);
        if (index < c.x.size())
            marker->append(c.x[index], c.y[index]);
        // Added after the curve, so the curve stays the first series. The view pairs its stored
        // curves with series by index and maps clicks through the first one; the marker, beyond
        // the stored curves, is not looked at by the crosshair.
        chart->addSeries(marker);
        // A series is drawn to scale only on the axes it is attached to, so the marker joins those
        // of the curve.
        for (QAbstractAxis* axis : chart->axes())
            if (!isLogAxisLabels(axis))
                marker->attachAxis(axis);
        m_sizeView->setRubberBand(QChartView::NoRubberBand);
        static_cast<PlotView*>(m_sizeView)->showChart(chart, sizePlotted);
    }
    updateTitle();
    emit drawn();
}

// Shows another size of the scan already computed, without a request to the worker. It comes from
// a click on the size curve or from the slider, with an index into m_data.scan.values.
void PlotWindow::pickScanPoint(int index)
{
    // While the worker is busy, m_data belongs to earlier inputs and is about to be replaced, so a
    // pick is ignored then.
    if (m_data.kind != PlotKind::Angular || index < 0 ||
        index >= static_cast<int>(m_data.scan.values.size()) || m_worker->busy())
        return;
    PlotSettings next = m_settings;
    next.inputs.shown = m_data.scan.values[static_cast<std::size_t>(index)];
    // This path does not go through apply, so it saves the old state for undo itself.
    m_undo.push_back(m_settings);
    m_settings = next;
    // Works from the scan in m_data; m_settings must already hold the new size when it is called.
    showScanPoint(m_data, m_settings, index);
    // Guards the slider, whose setValue would otherwise come back here through valueChanged.
    m_loading = true;
    m_shown->setText(numberText(next.inputs.shown));
    m_slider->setValue(index);
    m_loading = false;
    // The field now holds a computed size, so a reason left from text typed there no longer
    // applies.
    m_fields["x"].reason->hide();
    setWindowModified(true);
    redraw();
}

void PlotWindow::showProgress()
{
    const auto [done, total] = m_worker->progress();
    // Once the worker is idle the timer stops itself, and the bar is not shown again by a late
    // tick.
    if (!m_worker->busy()) {
        m_progressTimer->stop();
        return;
    }
    // Progress is shown in thousandths: 250 of 500 steps gives 500. A total of 0, before the
    // amount of work is known, gives an empty bar and avoids dividing by zero.
    m_progress->setRange(0, 1000);
    m_progress->setValue(total > 0 ? static_cast<int>(1000 * done / total) : 0);
    m_progress->show();
    m_cancel->show();
}

// Each entry tells how a kept set differs from the current inputs, so the texts go stale when the
// inputs change; apply therefore rebuilds the list. Rows stand in the order of m_settings.kept, so
// that a row number can be used as an index there.
void PlotWindow::updateKeptList()
{
    m_kept->clear();
    for (const CurveInputs& k : m_settings.kept)
        m_kept->addItem(QString::fromStdString(describeDifference(k, m_settings.inputs)));
}

void PlotWindow::updateTitle()
{
    // Qt replaces [*] by its mark for unsaved changes, following setWindowModified; without it the
    // mark would have no place.
    setWindowTitle(m_file.isEmpty() ? QString("Orvane Plot[*]")
                                    : "Orvane Plot - " + QFileInfo(m_file).fileName() + "[*]");
}

void PlotWindow::showMessage(const QString& text, bool error)
{
    // The label holds one message at a time, and an empty text clears it. Some dialogs read it
    // back to show the same words in a warning box.
    m_message->setText(text);
    m_message->setStyleSheet(error ? "color: #b00020;" : "");
}

QString PlotWindow::fieldReason(const QString& key) const
{
    const auto at = m_fields.find(key);
    // isHidden asks whether the label itself was hidden. isVisible would also be false while the
    // window is not on screen, and would lose a reason that is set.
    if (at == m_fields.end() || at->second.reason->isHidden())
        return {};
    return at->second.reason->text();
}

QWidget* PlotWindow::field(const QString& key) const
{
    // An unknown key gives null, and the map is left without a new entry for it.
    const auto at = m_fields.find(key);
    return at == m_fields.end() ? nullptr : at->second.widget;
}

QString PlotWindow::message() const { return m_message->text(); }

// Copies the current inputs to the kept sets, where they stay as they are while the panel moves
// on. A full list or a result that checkSettings refuses changes nothing but the message.
void PlotWindow::keep()
{
    if (m_settings.kept.size() >= MaxKeptSets) {
        showMessage(
            QString("A plot keeps at most %1 sets: remove one to keep another.").arg(MaxKeptSets),
            true);
        return;
    }
    // Built on a copy, so that a refusal leaves m_settings alone.
    PlotSettings next = m_settings;
    next.kept.push_back(m_settings.inputs);
    // What the plot cannot keep (too many values) is not kept, so that what it saves reads back.
    if (const Problem problem = checkSettings(next); !problem.ok()) {
        showMessage(QString::fromStdString(problem.key + ": " + problem.reason), true);
        return;
    }
    apply(next, true);
}

void PlotWindow::removeKept(int index)
{
    // Also covers -1, the row a list gives when nothing is selected.
    if (index < 0 || index >= static_cast<int>(m_settings.kept.size()))
        return;
    PlotSettings next = m_settings;
    next.kept.erase(next.kept.begin() + index);
    apply(next, true);
}

// Goes back one accepted state, and there is no redo: the state being left is not saved.
void PlotWindow::undo()
{
    if (m_undo.empty())
        return;
    // Copied before the pop, which destroys the entry.
    const PlotSettings previous = m_undo.back();
    m_undo.pop_back();
    // Set before loadPanel, which takes ticks and button states from m_settings. apply is then
    // told not to remember, as it would otherwise push the restored state again and undo would go
    // no further.
    m_settings = previous;
    loadPanel(previous);
    apply(previous, false);
}

// A new chart starts from the ranges in the settings or from automatic ones, so drawing again
// undoes any zoom and pan.
void PlotWindow::resetZoom() { redraw(); }

void PlotWindow::copyPicture()
{
    // The image has the view's size in device pixels: 800 by 600 at a ratio of 1.5 gives 1200 by
    // 900. With the ratio set on the image, painting still uses 800 by 600.
    const double ratio = devicePixelRatioF();
    const int width = std::max(16, m_view->width());
    const int height = std::max(16, m_view->height());
    const PlotData plotted = plottedPoints(m_data, m_settings);
    QImage image(static_cast<int>(std::lround(width * ratio)),
                 static_cast<int>(std::lround(height * ratio)), QImage::Format_ARGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    {
        // A separate chart, owned here, so that the one in the view is not disturbed. The braces
        // end the painter before the image is copied, and the painter, declared last, goes before
        // the chart.
        const std::unique_ptr<QChart> chart(makeChart(plotted, m_settings));
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderChart(*chart, painter, QRectF(0, 0, width, height), width, height);
    }
    auto* mime = new QMimeData;
    mime->setImageData(image);
    std::string error;
    // The clipboard offers an SVG beside the bitmap, for programs that can take it. If it cannot
    // be made the bitmap still goes out, and the error is not shown.
    if (const auto svg = exportBytes(m_data, m_settings, ExportFormat::Svg,
                                     ExportSize{width, height, 1.0}, error))
        mime->setData("image/svg+xml", *svg);
    // The clipboard takes ownership of mime, so it is not deleted here.
    QApplication::clipboard()->setMimeData(mime);
    showMessage("The picture is on the clipboard.", false);
}

void PlotWindow::copyData()
{
    // Tabs, so that a spreadsheet puts each value in a cell of its own when the text is pasted.
    const std::string table = plotTable(plottedPoints(m_data, m_settings), '\t');
    QApplication::clipboard()->setText(QString::fromStdString(table));
    showMessage("The plotted data are on the clipboard, tab-separated.", false);
}

// Reads the whole file before anything changes, so one that cannot be read leaves the plot, the
// undo list and the file name as they were. The reason goes to the message, where openDialog finds
// it.
bool PlotWindow::openFile(const QString& path)
{
    const PlotFileParse parse = readPlotFile(QFile::encodeName(path).toStdString());
    if (!parse.ok()) {
        showMessage(QString::fromStdString(parse.error), true);
        return false;
    }
    // The plot being replaced goes on the undo list here, because apply is told not to remember;
    // undo can thus bring its settings back.
    m_undo.push_back(m_settings);
    m_file = path;
    m_settings = parse.settings;
    loadPanel(m_settings);
    apply(m_settings, false);
    // After apply, which keeps an earlier mark of unsaved changes; what was just read equals the
    // file.
    setWindowModified(false);
    updateTitle();
    return true;
}

// Writes m_settings, the last accepted inputs; text in the panel that was refused is not saved.
// The name and the mark of unsaved changes are updated only after the write has succeeded.
bool PlotWindow::saveFile(const QString& path)
{
    std::string error;
    if (!writePlotFile(QFile::encodeName(path).toStdString(), m_settings, error)) {
        showMessage(QString::fromStdString(error), true);
        return false;
    }
    m_file = path;
    setWindowModified(false);
    updateTitle();
    showMessage("Saved " + QFileInfo(path).fileName() + ".", false);
    return true;
}

// Writes the plot to path. A width, height or scale of 0 or less means the view's own, with 16
// pixels as the least side taken from the view. The reason for a failure goes to the message,
// which the dialogs repeat in a box.
bool PlotWindow::exportTo(const QString& path, int width, int height, double scale)
{
    ExportSize size;
    size.width = width > 0 ? width : std::max(16, m_view->width());
    size.height = height > 0 ? height : std::max(16, m_view->height());
    size.scale = scale > 0.0 ? scale : devicePixelRatioF();
    std::string error;
    if (!exportPlot(m_data, m_settings, QFile::encodeName(path).toStdString(), size, error)) {
        showMessage(QString::fromStdString(error), true);
        return false;
    }
    showMessage("Exported " + QFileInfo(path).fileName() + ".", false);
    return true;
}

void PlotWindow::openDialog()
{
    QFileDialog dialog(this, "Open a plot file", QFileInfo(m_file).absolutePath(),
                       "Plot files (*.orvplot);;All files (*)");
    dialog.setObjectName("openDialog");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // openFile has put its reason in the panel's message; the box repeats it, since the user is
    // looking at the dialog and not at the panel.
    if (!openFile(dialog.selectedFiles().first()))
        QMessageBox::warning(this, "Orvane Plot", m_message->text());
}

// Returns true only when a file was written; cancelling and a failed write both give false.
bool PlotWindow::saveDialog()
{
    QFileDialog dialog(this, "Save the plot", m_file.isEmpty() ? QDir::currentPath() : m_file,
                       "Plot files (*.orvplot)");
    dialog.setObjectName("saveDialog");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Added by the dialog when the typed name has no suffix.
    dialog.setDefaultSuffix("orvplot");
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    if (!saveFile(dialog.selectedFiles().first())) {
        QMessageBox::warning(this, "Orvane Plot", m_message->text());
        return false;
    }
    return true;
}

void PlotWindow::exportDialog()
{
    QFileDialog dialog(this, "Export the plot",
                       m_file.isEmpty() ? QDir::currentPath() : QFileInfo(m_file).absolutePath(),
                       "PNG picture (*.png);;SVG picture (*.svg);;PDF (*.pdf);;CSV of the "
                       "plotted data (*.csv)");
    dialog.setObjectName("exportDialog");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix("png");
    // Keeps the default suffix in step with the chosen filter: from "SVG picture (*.svg)" the
    // three characters after "*." are svg. A filter whose suffix is not three letters long would
    // need another way.
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
        const qsizetype star = filter.indexOf("*.");
        dialog.setDefaultSuffix(filter.mid(star + 2, 3));
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().first();
    // The format follows from the name finally chosen, not from the filter. With no known format
    // the size question is skipped and exportTo is left to deal with the path.
    const std::optional<ExportFormat> format =
        exportFormatOf(QFile::encodeName(path).toStdString());
    int width = m_view->width();
    int height = m_view->height();
    double scale = devicePixelRatioF();
    // A table of numbers has no picture size, so CSV goes straight to the export.
    if (format && *format != ExportFormat::Csv) {
        QDialog sizeDialog(this);
        sizeDialog.setObjectName("exportSize");
        sizeDialog.setWindowTitle("Picture size");
        auto* form = new QFormLayout(&sizeDialog);
        auto* w = new QSpinBox;
        w->setObjectName("width");
        w->setRange(16, 20000);
        w->setValue(width);
        auto* h = new QSpinBox;
        h->setObjectName("height");
        h->setRange(16, 20000);
        h->setValue(height);
        auto* s = new QDoubleSpinBox;
        s->setObjectName("scale");
        s->setRange(0.1, 16.0);
        s->setDecimals(2);
        s->setValue(scale);
        // The scale can be changed for PNG alone; for SVG and PDF the box is greyed and its
        // starting value is passed on.
        s->setEnabled(*format == ExportFormat::Png);
        form->addRow("Width (pixels)", w);
        form->addRow("Height (pixels)", h);
        form->addRow("PNG pixels per pixel", s);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        connect(buttons, &QDialogButtonBox::accepted, &sizeDialog, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, &sizeDialog, &QDialog::reject);
        form->addRow(buttons);
        if (sizeDialog.exec() != QDialog::Accepted)
            return;
        width = w->value();
        height = h->value();
        scale = s->value();
    }
    if (!exportTo(path, width, height, scale))
        QMessageBox::warning(this, "Orvane Plot", m_message->text());
}

void PlotWindow::printDialog()
{
    // With no printer the same plot is offered as a PDF, so the command still leads somewhere.
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        const auto answer = QMessageBox::question(
            this, "Orvane Plot",
            "No printer is set up on this computer. Save the plot as a PDF instead?",
            QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
        if (answer != QMessageBox::Yes)
            return;
        QFileDialog dialog(this, "Save the plot as a PDF", QDir::currentPath(), "PDF (*.pdf)");
        dialog.setObjectName("pdfDialog");
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix("pdf");
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return;
        // The zeros make exportTo use the view's size.
        if (!exportTo(dialog.selectedFiles().first(), 0, 0, 1.0))
            QMessageBox::warning(this, "Orvane Plot", m_message->text());
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    // Only a starting value, chosen to suit the shape of the view; the print dialog comes
    // afterwards and works on the same printer.
    printer.setPageOrientation(m_view->width() > m_view->height() ? QPageLayout::Landscape
                                                                  : QPageLayout::Portrait);
    QPrintDialog dialog(&printer, this);
    dialog.setObjectName("printDialog");
    if (dialog.exec() != QDialog::Accepted)
        return;
    QString error;
    if (!printPlot(printer, error))
        QMessageBox::warning(this, "Orvane Plot", error);
    else
        showMessage("The plot went to " +
                        (printer.printerName().isEmpty() ? printer.outputFileName()
                                                         : printer.printerName()) +
                        ".",
                    false);
}

// Draws the plot on one page of a printer that is already set up. False, with error set, means
// that painting could not begin.
bool PlotWindow::printPlot(QPrinter& printer, QString& error)
{
    QPainter painter;
    if (!painter.begin(&printer)) {
        error = "The plot could not be printed: the printer " + printer.printerName() +
                " did not start a page.";
        return false;
    }
    // The picture at the view's size, scaled to fit the page within its margins, its shape
    // kept, centred.
    const int width = std::max(16, m_view->width());
    const int height = std::max(16, m_view->height());
    const QRectF page = printer.pageRect(QPrinter::DevicePixel);
    // The smaller ratio makes both sides fit: a view of 1000 by 600 on a page of 4000 by 3000
    // gives 4 and 5, so 4, a picture of 4000 by 2400 with 300 left above and below.
    const double fit = std::min(page.width() / width, page.height() / height);
    const QRectF target((page.width() - width * fit) / 2.0, (page.height() - height * fit) / 2.0,
                        width * fit, height * fit);
    // Made for this page alone and owned here, so the chart on the screen, with its zoom, plays no
    // part. The page shows the ranges of the settings.
    const std::unique_ptr<QChart> chart(makeChart(plottedPoints(m_data, m_settings), m_settings));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::LosslessImageRendering);
    renderChart(*chart, painter, target, width, height);
    painter.end();
    return true;
}

// Takes up the state that saveSession stored. Each part may be absent, as on a first run: the
// settings, geometry and file name are then left at their defaults.
void PlotWindow::restoreSession()
{
    QSettings session(settingsPath(), QSettings::IniFormat);
    const QString text = session.value("plot").toString();
    if (!text.isEmpty()) {
        // A stored text that cannot be parsed is passed over without a message, and the window
        // keeps the settings it was built with.
        const PlotFileParse parse = parsePlotFile(text.toStdString());
        if (parse.ok()) {
            // Set before loadPanel, which reads m_settings too; nothing is pushed on the undo list
            // for this change.
            m_settings = parse.settings;
            loadPanel(m_settings);
            apply(m_settings, false);
        }
    }
    const QByteArray geometry = session.value("geometry").toByteArray();
    if (!geometry.isEmpty())
        restoreGeometry(geometry);
    m_file = session.value("file").toString();
    // If the file has gone since, the name is dropped, so that Save asks for one instead of
    // quietly creating the file again.
    if (!m_file.isEmpty() && !QFileInfo::exists(m_file))
        m_file.clear();
    // Comes after apply, so that the stored mark of unsaved changes has the last word.
    setWindowModified(session.value("modified").toBool());
    updateTitle();
}

// Stores the settings as the text of a plot file, so the session needs no format of its own,
// together with the window's geometry, the file name and the mark of unsaved changes.
void PlotWindow::saveSession()
{
    QSettings session(settingsPath(), QSettings::IniFormat);
    session.setValue("plot", QString::fromStdString(plotFileText(m_settings)));
    session.setValue("geometry", saveGeometry());
    session.setValue("file", m_file);
    session.setValue("modified", isWindowModified());
    // Writes to disk now rather than at some later moment, as the window is usually about to
    // close.
    session.sync();
}

void PlotWindow::closeEvent(QCloseEvent* event)
{
    // Stops a running computation before the state is saved. No question is asked about unsaved
    // changes, because the session keeps the settings together with their mark, and restoreSession
    // takes both up again.
    m_worker->cancel();
    saveSession();
    event->accept();
}

} // namespace orvane::plot
