/*
 * Drives a plot window as a user would, with pasted text, keys, mouse events and dialogs, then
 * reads back its settings, computed curves, chart and messages. A typed value takes one of two
 * paths: it is refused with a reason beside its field, or it enters the settings, sets the worker
 * computing and reaches the data and the chart. Refusals can be read at once, but after a change
 * that needs computing a test has to call waitDrawn() before it looks at curves or series. The
 * fixture gives every test a new window and a configuration folder of its own, so no test sees the
 * settings another one left.
 */
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QChart>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QGraphicsTextItem>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLogValueAxis>
#include <QMessageBox>
#include <QMimeData>
#include <QPolarChart>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>
#include <QValueAxis>
#include <QWheelEvent>

#include "plot/plot_axes.h"
#include "plot/plot_chart.h"
#include "plot/plot_checks.h"
#include "plot/plot_csv.h"
#include "plot/plot_file.h"
#include "plot/plot_view.h"
#include "plot/plot_window.h"
#include "plot/plot_worker.h"
#include "tests/support/qt_test_support.h"
#include "tests/support/temporary_folder.h"

#include <gtest/gtest.h>

namespace orvane::plot {
namespace {

// A window of its own settings folder, shown offscreen, its first plot drawn.
class PlotWindowTest : public ::testing::Test
{
protected:
    // The variable has to be set before the window is constructed, so that whatever configuration
    // the window reads or writes lies in the temporary folder and not in the user's own. A failed
    // ASSERT here makes GoogleTest skip the test body.
    void SetUp() override
    {
        ::setenv("XDG_CONFIG_HOME", (m_folder.path() / "config").c_str(), 1);
        m_window = std::make_unique<PlotWindow>();
        m_window->resize(1100, 720);
        m_window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
        waitDrawn();
    }
    // The window goes first, while the variable still points to the temporary folder: anything
    // written during its destruction must not land in the real configuration.
    void TearDown() override
    {
        m_window.reset();
        ::unsetenv("XDG_CONFIG_HOME");
    }

    // Waits until the newest computation is drawn.
    void waitDrawn()
    {
        // An ASSERT in a helper leaves only the helper, so after a timeout of 30 s the test is
        // marked failed but its body runs on. The extra pass over the events below delivers what
        // is still queued once the worker is idle.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !m_window->worker()->busy(); }, 30000));
        QCoreApplication::processEvents();
    }

    // Gives null when the key's field is not a line edit, as with the combo boxes and the quantity
    // list; those tests cast field() themselves.
    QLineEdit* edit(const char* key) { return qobject_cast<QLineEdit*>(m_window->field(key)); }

    // Puts text in place of a field's content as the user does, pasting it in one piece (an
    // empty text by deleting what is there).
    void type(const char* key, const QString& text)
    {
        // No Return key is sent and the focus stays in the field, so the tests rely on the window
        // taking each change of the text as it happens. Pasting in one piece matters for that:
        // typed key by key, "100" would pass through "1" and "10", each a value of its own to
        // refuse or compute.
        QLineEdit* e = edit(key);
        ASSERT_NE(e, nullptr) << key;
        ASSERT_TRUE(e->isEnabled()) << key;
        e->setFocus();
        // With everything selected, the paste or the Delete key replaces the old content instead
        // of adding to it.
        e->selectAll();
        if (text.isEmpty()) {
            QTest::keyClick(e, Qt::Key_Delete);
            return;
        }
        // This overwrites the clipboard, so a test that checks copied content must not call type()
        // between the copy and the check.
        QApplication::clipboard()->setText(text);
        QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
    }

    // Ask for the chart anew after each redraw rather than keeping the pointer: switching to
    // polar, for one, puts a chart of another class in the view.
    QChart* chart() { return m_window->view()->chart(); }

    // QLogValueAxis does not derive from QValueAxis, so this finds linear axes alone and gives
    // null when the horizontal axis is logarithmic.
    QValueAxis* bottomAxis()
    {
        for (QAbstractAxis* a : chart()->axes(Qt::Horizontal))
            if (auto* v = qobject_cast<QValueAxis*>(a))
                return v;
        return nullptr;
    }

    // Declared before the window so that it is destroyed after it: members go in reverse order,
    // and the folder must outlast whatever uses it.
    test::TemporaryFolder m_folder{"orvane-plot-window"};
    std::unique_ptr<PlotWindow> m_window;
};

TEST_F(PlotWindowTest, StartsWithAPlotThatFillsTheWindow)
{
    EXPECT_TRUE(m_window->windowTitle().startsWith("Orvane Plot"));
    EXPECT_EQ(chart()->series().size(), 2);
    EXPECT_GT(m_window->view()->width(), m_window->width() / 2);
    // The plot follows the window's size.
    const int before = m_window->view()->width();
    // The window grows by 300 pixels, from 1100 to 1400, and the view must gain more than 200 of
    // them. The wait is needed because the layout follows in later passes of the event loop.
    m_window->resize(1400, 800);
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_window->view()->width() > before + 200; }));
}

// Each row goes through the same cycle: remember the field's text, paste a bad value, check that
// nothing but the reason changed, then paste the old text back and see the reason go. Restoring
// matters because the rows share one window, and a bad value left behind would spoil the next row.
TEST_F(PlotWindowTest, TypingARefusedValueShowsWhyBesideTheFieldAndKeepsThePlot)
{
    const std::vector<double> before = m_window->data().curves[0].y;
    struct Row
    {
        const char* name;
        const char* key;
        const char* text;
        const char* reason;
    };
    const Row rows[] = {
        {"not a number", "sphere.m", "1,5", "not a number (write 1.33 or 2e-3)"},
        {"below the range", "sphere.m", "-1", "m must be above 0"},
        {"empty", "sphere.k", "", "a number is needed"},
        {"points", "vary.points", "1", "the number of points is a whole number from 2 to 100000"},
        {"backwards range", "vary.to", "0.5", "the range must end above its start"},
        {"a layer without its fraction", "sphere.layers", "m=1.75 k=0.44",
         "each layer needs its fraction of the radius, such as fraction=0.5"},
        {"a layer without its m", "sphere.layers", "k=0.1 fraction=0.5",
         "each layer needs its index m, such as m=1.75 (k is 0 when not given)"},
        {"layers out of order", "sphere.layers", "m=2 fraction=0.7; m=1.5 fraction=0.6",
         "each layer's fraction must lie above the one inside it and below 1"},
        {"a missing index table", "sphere.table", "/nonexistent/n.csv",
         "cannot read /nonexistent/n.csv: no such file"},
        {"half an axis range", "axes.y.min", "0.1",
         "the other end is missing: give both, or neither"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString old = edit(row.key)->text();
        type(row.key, row.text);
        EXPECT_EQ(m_window->fieldReason(row.key), row.reason);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        // Checked without waiting: a refused value must not even start a computation.
        EXPECT_FALSE(m_window->worker()->busy());
        EXPECT_EQ(m_window->data().curves[0].y, before);
        type(row.key, old);
        EXPECT_EQ(m_window->fieldReason(row.key), "");
        waitDrawn();
    }
    // An accepted value is drawn.
    type("sphere.m", "1.5");
    EXPECT_EQ(m_window->fieldReason("sphere.m"), "");
    waitDrawn();
    EXPECT_EQ(m_window->settings().inputs.sphere.m, 1.5);
    EXPECT_NE(m_window->data().curves[0].y, before);
    // A coated sphere, and back.
    type("sphere.layers", "m=1.75 k=0.44 fraction=0.5");
    waitDrawn();
    EXPECT_EQ(m_window->settings().inputs.sphere.layers,
              (std::vector<LayerInputs>{{1.75, 0.44, 0.5}}));
    type("sphere.layers", "");
    waitDrawn();
    EXPECT_TRUE(m_window->settings().inputs.sphere.layers.empty());
    // The two edits of the layers are two steps of undo. The first brings the coating back, the
    // second removes it again, which leaves m at the 1.5 typed before them; the third Ctrl+Z below
    // then reaches m itself.
    QTest::keyClick(m_window.get(), Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(m_window.get(), Qt::Key_Z, Qt::ControlModifier);
    waitDrawn();
    EXPECT_EQ(m_window->settings().inputs.sphere.m, 1.5);
    // Ctrl+Z takes the last input change back.
    QTest::keyClick(m_window.get(), Qt::Key_Z, Qt::ControlModifier);
    waitDrawn();
    EXPECT_EQ(m_window->settings().inputs.sphere.m, 1.33);
    EXPECT_EQ(edit("sphere.m")->text(), "1.33");
    EXPECT_EQ(m_window->data().curves[0].y, before);
}

// The index table is the outer shell's alone: a note under the layers says so while both are
// given, and goes with either.
TEST_F(PlotWindowTest, TheLayersSayThatTheIndexTableIsTheOuterShellsAlone)
{
    // The table is a real file because the field reads it as soon as its path is pasted; a path
    // that cannot be read would be refused, as the row for a missing index table shows.
    const QString path = QString::fromStdString((m_folder.path() / "glass.csv").string());
    QFile table(path);
    ASSERT_TRUE(table.open(QIODevice::WriteOnly));
    table.write("wavelength (um),n,k\n0.4,1.6,0.01\n0.7,1.5,0\n");
    table.close();
    auto* note = m_window->findChild<QLabel*>("note:sphere.layers");
    ASSERT_NE(note, nullptr);
    EXPECT_FALSE(note->isVisible());
    EXPECT_TRUE(edit("sphere.table")->toolTip().contains("of the outer shell's alone"));
    type("sphere.layers", "m=1.75 k=0.44 fraction=0.5");
    EXPECT_FALSE(note->isVisible()) << "no table yet";
    type("sphere.table", path);
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(),
              "The index table gives the outer shell's n and k; the inner layers keep theirs.");
    // Every line of it shows.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        // A wrapped label needs a height that depends on its width, and the layout settles only
        // after the label has become visible. Hence the wait until the height it has covers the
        // height its text needs at that width.
        return note->height() >= note->heightForWidth(note->width());
    })) << note->height()
        << " < " << note->heightForWidth(note->width());
    type("sphere.layers", "");
    EXPECT_FALSE(note->isVisible());
    type("sphere.layers", "m=1.75 k=0.44 fraction=0.5");
    EXPECT_TRUE(note->isVisible());
    type("sphere.table", "");
    EXPECT_FALSE(note->isVisible());
}

// Two quantities for the current inputs and two for the kept set make four curves. The current
// ones come first, so series 2 is the first kept curve, and its name carries the label that the
// list of kept sets shows.
TEST_F(PlotWindowTest, KeptCurvesStayBesideTheNextInputsUntilRemoved)
{
    auto* keepButton = m_window->findChild<QPushButton*>("keep");
    QTest::mouseClick(keepButton, Qt::LeftButton);
    type("sphere.m", "1.5");
    waitDrawn();
    ASSERT_EQ(m_window->data().curves.size(), 4u);
    EXPECT_EQ(chart()->series().size(), 4);
    EXPECT_EQ(chart()->series()[2]->name(), "Qext (m 1.33)");
    auto* kept = m_window->findChild<QListWidget*>("kept");
    ASSERT_EQ(kept->count(), 1);
    EXPECT_EQ(kept->item(0)->text(), "m 1.33");
    // The remove button acts on the selected row, so a row must be current before the click.
    kept->setCurrentRow(0);
    QTest::mouseClick(m_window->findChild<QPushButton*>("remove"), Qt::LeftButton);
    waitDrawn();
    EXPECT_EQ(kept->count(), 0);
    EXPECT_EQ(chart()->series().size(), 2);
}

TEST_F(PlotWindowTest, KeepsNoMoreThanAPlotFileHolds)
{
    // The head is a JSON object left open; this adds the "keep" array and closes both. The first
    // {} is written up front and the loop starts at 1, so a count of 3 gives [{}, {}, {}], and the
    // count must be at least 1.
    const auto keptMany = [](const std::string& head, std::size_t count) {
        std::string text = head + R"(, "keep": [{})";
        for (std::size_t i = 1; i < count; ++i)
            text += ", {}";
        return text + "]}";
    };
    struct Row
    {
        const char* name;
        std::string text; // a plot at one of its limits
        std::size_t kept;
        QString message; // when one more set is kept
    };
    // Both plots sit exactly on a limit, so that one more set goes over it. For the values: 1240 x
    // 1000 x 8 = 9920000 for the scan and 10 x 8000 = 80000 for the kept sets make 10000000, which
    // is still accepted. An eleventh set brings it to 10008000, the number in the message.
    const Row rows[] = {
        {"sets",
         keptMany(R"({"version": 1, "vary": {"from": 1, "to": 2, "points": 2})", MaxKeptSets),
         MaxKeptSets, "A plot keeps at most 1000 sets: remove one to keep another."},
        // 1240 x 1000 x 8 values of the scan, and 1000 x 8 for each kept set.
        {"values",
         keptMany(
             R"({"version": 1, "plot": "angular", "vary": {"from": 1, "to": 2, "points": 1239}, )"
             R"("angles": 1000, "quantities": ["phase", "s11", "s12/s11", "s33/s11", "s34/s11", )"
             R"("polarization", "|s1|^2", "|s2|^2"])",
             10),
         10,
         "keep: the plot would keep 10008000 values with its kept sets, at most 1e7: keep fewer "
         "sets, or take fewer points, angles or quantities"},
    };
    const QString path = QString::fromStdString((m_folder.path() / "full.orvplot").string());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(row.text.data(), static_cast<qint64>(row.text.size()));
        file.close();
        ASSERT_TRUE(m_window->openFile(path)) << m_window->message().toStdString();
        waitDrawn();
        ASSERT_EQ(m_window->settings().kept.size(), row.kept);
        QTest::mouseClick(m_window->findChild<QPushButton*>("keep"), Qt::LeftButton);
        // The refused set must not be added: the count stays as the file gave it, and the message
        // says why.
        EXPECT_EQ(m_window->settings().kept.size(), row.kept);
        EXPECT_EQ(m_window->message(), row.message);
        // What it keeps, it saves as a file that reads back.
        ASSERT_TRUE(m_window->saveFile(path));
        EXPECT_TRUE(readPlotFile(path.toStdString()).ok());
    }
}

// Qt Charts takes a typed range too narrow for it from the data; the ticks follow, few, rather
// than as many as the typed range's tiny interval fits into the data's, which never ended.
TEST_F(PlotWindowTest, AnAxisTooNarrowForTheChartKeepsFewTicks)
{
    struct Row
    {
        const char* name;
        bool x;
        double min, max;
    };
    // The last row's ends are neighbouring doubles, so no tick value can lie between them. The
    // second row's range is 2.5e-13 wide, and the first row's lies at the very bottom of the axis.
    const Row rows[] = {
        {"y far below the data", false, 0.0, 1e-12},
        {"y within a hair of the data", false, 3.0, 3.00000000000025},
        {"x of two doubles", true, 1.0, 1.0000000000000002},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Works on a copy of the settings and builds a chart directly from the data already
        // computed, so the window and its fields stay untouched and nothing needs waiting for.
        PlotSettings settings = m_window->settings();
        (row.x ? settings.x : settings.y).range = std::make_pair(row.min, row.max);
        const std::unique_ptr<QChart> made(
            makeChart(plottedPoints(m_window->data(), settings), settings));
        for (QAbstractAxis* axis : made->axes()) {
            if (auto* value = qobject_cast<QValueAxis*>(axis)) {
                // Bounds the number of ticks by the range the axis really ended up with, not the
                // one asked for. An interval of 1e-13 meant for the tiny range would give 4e13
                // ticks over a span of 4.
                EXPECT_LE((value->max() - value->min()) / value->tickInterval(), 100.0)
                    << value->min() << " to " << value->max();
            }
        }
    }
}

TEST_F(PlotWindowTest, TheWheelZoomsAboutThePointerAndHomeResets)
{
    QValueAxis* x = bottomAxis();
    ASSERT_NE(x, nullptr);
    const double min = x->min();
    const double max = x->max();
    const QRectF area = chart()->plotArea();
    // The pointer is put a quarter of the way across, not at the centre, so that a zoom which
    // ignored the pointer and kept the middle in place would fail the check. On a linear axis the
    // value there is min + 0.25 x (max - min).
    const QPoint at = m_window->view()->mapFromScene(
        QPointF(area.left() + area.width() * 0.25, area.center().y()));
    const double under = min + (max - min) * 0.25;
    // Qt counts 120 units for one notch of a common wheel, so 600 is five notches in a single
    // event. It is sent to the viewport, the widget that receives mouse and wheel input in a
    // graphics view.
    QWheelEvent wheel(at, m_window->view()->mapToGlobal(at), QPoint(), QPoint(0, 600), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(m_window->view()->viewport(), &wheel);
    EXPECT_LT(x->max() - x->min(), (max - min) * 0.4);
    // The value under the pointer stays under it.
    EXPECT_NEAR(x->min() + (x->max() - x->min()) * 0.25, under, (max - min) * 1e-3);
    // Ticks stay round as the range shrinks.
    EXPECT_LT(x->tickInterval(), 10.0);

    QTest::keyClick(m_window->view(), Qt::Key_Home);
    QCoreApplication::processEvents();
    // The axis is looked up again because the reset may have replaced it; the old pointer must not
    // be relied on.
    x = bottomAxis();
    EXPECT_DOUBLE_EQ(x->min(), min);
    EXPECT_DOUBLE_EQ(x->max(), max);

    // A box drawn with the mouse zooms into it.
    const QPoint from = m_window->view()->mapFromScene(area.center() - QPointF(60, 60));
    // The box is 120 pixels wide, so it covers 120 / width of the plot area's range. That is below
    // the half tested here as long as the plot area is wider than 240 pixels.
    const QPoint to = m_window->view()->mapFromScene(area.center() + QPointF(60, 60));
    QTest::mousePress(m_window->view()->viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(m_window->view()->viewport(), to);
    QTest::mouseRelease(m_window->view()->viewport(), Qt::LeftButton, {}, to);
    x = bottomAxis();
    EXPECT_LT(x->max() - x->min(), (max - min) * 0.5);
}

// The labels the view shows beside the plot area, each at the centre of its text: those left of
// it (the left axis) or below it (the bottom axis).
std::map<QString, QPointF> shownLabels(PlotView& view, Qt::Orientation orientation)
{
    const QRectF area = view.chart()->plotArea();
    std::map<QString, QPointF> labels;
    for (QGraphicsItem* item : view.scene()->items()) {
        auto* text = dynamic_cast<QGraphicsTextItem*>(item);
        // Hidden and empty text items stay in the scene, so they must be left out or they would
        // count as labels.
        if (text == nullptr || !text->isVisible() || text->toPlainText().isEmpty())
            continue;
        const QRectF box = text->sceneBoundingRect();
        // A label at either end of the axis is centred on the end, so its centre may lie up to 9
        // pixels outside the plot area. The comparison of height and width drops the axis title,
        // which stands rotated and is much taller than wide.
        const bool left = box.right() <= area.left() + 1 && box.center().y() >= area.top() - 9 &&
                          box.center().y() <= area.bottom() + 9 && box.height() < box.width() + 9;
        // Only text that starts within 20 pixels under the plot area counts, which keeps to the
        // row of tick labels and leaves out text further down.
        const bool below = box.top() >= area.bottom() - 1 && box.top() <= area.bottom() + 20 &&
                           box.center().x() >= area.left() - 40 &&
                           box.center().x() <= area.right() + 40;
        // The map is keyed by the text, so two labels with the same text count as one and the
        // later one found gives the place.
        if (orientation == Qt::Vertical ? left : below)
            labels[text->toPlainText()] = box.center();
    }
    return labels;
}

// Every decade a log axis shows has a label at its place, the lowest too, and a range of less
// than a decade (typed, or zoomed into) has at least two: the labels as the real view draws
// them, each where its value lies.
TEST_F(PlotWindowTest, EveryDecadeOfALogAxisIsLabelledAndAShortRangeHasTwoLabelsAtLeast)
{
    // Steps through the box with arrow keys towards the wanted entry, at most as many times as
    // there are entries. For a text that is not in the list findText() gives -1, the loop runs out
    // at the top and the last check fails instead of looping forever.
    const auto choose = [&](const char* key, const QString& text) {
        auto* box = qobject_cast<QComboBox*>(m_window->field(key));
        ASSERT_NE(box, nullptr) << key;
        box->setFocus();
        for (int i = 0; i < box->count() && box->currentText() != text; ++i)
            QTest::keyClick(box,
                            box->currentIndex() < box->findText(text) ? Qt::Key_Down : Qt::Key_Up);
        ASSERT_EQ(box->currentText(), text) << key;
    };
    type("vary.from", "0.1");
    type("vary.to", "100");
    choose("vary.spacing", "log");
    choose("axes.x.scale", "log");
    choose("axes.y.scale", "log");
    type("sphere.k", "0.001");
    waitDrawn();
    PlotView& view = *m_window->view();
    // The values each axis must label, and that each label stands where its value is drawn.
    const auto expectLabels = [&](Qt::Orientation orientation, const std::vector<double>& values) {
        // Returns the number of all labels shown, not of those matched, so that a caller can also
        // demand that there are no others: an exact count equal to the number of values rules out
        // extra labels.
        QAbstractSeries* series = chart()->series()[0];
        const std::map<QString, QPointF> shown = shownLabels(view, orientation);
        QStringList texts;
        for (const auto& [text, at] : shown)
            texts << text;
        for (const double value : values) {
            // The text must match the chart's character for character. With 15 digits in 'g' form
            // 0.0001 stays "0.0001", while 1e-5 becomes "1e-05".
            const QString text = QString::number(value, 'g', 15);
            SCOPED_TRACE(text.toStdString() + " among " + texts.join(' ').toStdString());
            const auto found = shown.find(text);
            if (found == shown.end()) {
                ADD_FAILURE() << "no label";
                continue;
            }
            // Only one coordinate of the place is compared, so the other is a mere filler; it is
            // 1.0 because a logarithmic axis has no place for 0. The comparison takes the chart's
            // coordinates and the scene's as the same, which holds while the chart lies at the
            // scene's origin.
            const QPointF place = chart()->mapToPosition(
                orientation == Qt::Vertical ? QPointF(1.0, value) : QPointF(value, 1.0), series);
            EXPECT_NEAR(orientation == Qt::Vertical ? found->second.y() : found->second.x(),
                        orientation == Qt::Vertical ? place.y() : place.x(), 2.0);
        }
        return static_cast<int>(shown.size());
    };
    // The powers of ten from min to max, both ends included: 0.5 to 200 gives 1, 10 and 100. The
    // slack of 1e-9 keeps a decade that lies on an end of the range but was rounded to just
    // outside it.
    const auto decadesOf = [](double min, double max) {
        std::vector<double> decades;
        for (int e = -20; e <= 20; ++e)
            if (std::pow(10.0, e) >= min * (1 - 1e-9) && std::pow(10.0, e) <= max * (1 + 1e-9))
                decades.push_back(std::pow(10.0, e));
        return decades;
    };
    // Qext and Qabs of x = 0.1 to 100 span 1e-5 to 10.
    EXPECT_EQ(expectLabels(Qt::Horizontal, {0.1, 1, 10, 100}), 4);
    EXPECT_EQ(expectLabels(Qt::Vertical, {1e-5, 0.0001, 0.001, 0.01, 0.1, 1, 10}), 7);

    // Zoomed in about the middle, each axis in its own scale: every decade still in view keeps
    // its label, and never fewer than two labels are shown.
    for (int step = 0; step < 8; ++step) {
        // Steps 0 to 2 and 4 to 6 zoom in, step 3 pans with Left and step 7 with Down. The pans
        // move the range off the middle, so that decades also come to lie near the ends.
        SCOPED_TRACE("zoom or pan step " + std::to_string(step));
        if (step % 4 == 3)
            QTest::keyClick(&view, step % 8 == 3 ? Qt::Key_Left : Qt::Key_Down);
        else
            view.zoomAbout(view.mapFromScene(chart()->plotArea().center()), 0.5);
        QCoreApplication::processEvents();
        for (const Qt::Orientation orientation : {Qt::Horizontal, Qt::Vertical}) {
            const auto* log =
                qobject_cast<QLogValueAxis*>(chart()->axes(orientation, chart()->series()[0])[0]);
            ASSERT_NE(log, nullptr);
            const std::vector<double> decades = decadesOf(log->min(), log->max());
            // At least two, not exactly as many as the decades: once a range holds one decade or
            // none, other values must be labelled as well.
            EXPECT_GE(expectLabels(orientation, decades), 2);
        }
    }

    // A typed range within one decade.
    type("axes.y.min", "2");
    // The lower end alone was refused as half a range, so the new range takes effect only with
    // this second value. There is no decade from 2 to 8, and the labels are the whole numbers.
    type("axes.y.max", "8");
    waitDrawn();
    EXPECT_EQ(expectLabels(Qt::Vertical, {2, 3, 4, 5, 6, 7, 8}), 7);
    // Both ends are set now, so each of these two edits is a valid range by itself. From 2.1 to
    // 2.9 whole numbers no longer serve, and the labels step by 0.2.
    type("axes.y.min", "2.1");
    type("axes.y.max", "2.9");
    waitDrawn();
    EXPECT_EQ(expectLabels(Qt::Vertical, {2.2, 2.4, 2.6, 2.8}), 4);
}

// Point 250 of 500 evenly spaced sizes from 1 to 50 lies at 1 + 250 x 49 / 499 = 25.549, so the
// readout is matched by the leading digits 25.5 alone. Both curves' names begin with Q, and either
// may be named where they run close together.
TEST_F(PlotWindowTest, TheReadoutNamesTheNearestPointOfTheNearestCurve)
{
    const Curve& curve = m_window->data().curves[1];
    const std::size_t i = 250;
    const QPointF scenePoint =
        chart()->mapToPosition(QPointF(curve.x[i], curve.y[i]), chart()->series()[1]);
    const QPoint at = m_window->view()->mapFromScene(scenePoint);
    QTest::mouseMove(m_window->view()->viewport(), at);
    const QString readout = m_window->view()->readout();
    EXPECT_TRUE(readout.startsWith("Q")) << readout.toStdString();
    EXPECT_TRUE(readout.contains("x = 25.5")) << readout.toStdString();
}

TEST_F(PlotWindowTest, ExportsAndCopiesExactlyWhatIsPlotted)
{
    const auto folder = m_folder.path();
    const std::string table = plotTable(plottedPoints(m_window->data(), m_window->settings()));
    for (const char* name : {"p.png", "p.svg", "p.pdf", "p.csv"}) {
        SCOPED_TRACE(name);
        const QString path = QString::fromStdString((folder / name).string());
        // The size is in units that the scale multiplies: 640 x 400 at 2.0 must give a picture of
        // 1280 x 800 pixels, as checked below.
        ASSERT_TRUE(m_window->exportTo(path, 640, 400, 2.0)) << m_window->message().toStdString();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const std::string kind(name);
        if (kind == "p.csv") {
            EXPECT_EQ(bytes.toStdString(), table);
        } else if (kind == "p.png") {
            EXPECT_EQ(QImage::fromData(bytes).size(), QSize(1280, 800));
        } else if (kind == "p.svg") {
            // Finding the name between tags shows that the SVG keeps its labels as text rather
            // than as drawn outlines.
            EXPECT_TRUE(bytes.contains(">Qsca<"));
        } else {
            EXPECT_TRUE(bytes.startsWith("%PDF-"));
        }
    }
    EXPECT_FALSE(m_window->exportTo(QString::fromStdString((folder / "p.jpg").string())));
    EXPECT_TRUE(m_window->message().contains("must end in .png, .svg, .pdf or .csv"));

    m_window->copyData();
    // The same table as the CSV file, but with tabs between the columns.
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(),
              plotTable(plottedPoints(m_window->data(), m_window->settings()), '\t'));
    QTest::keyClick(m_window.get(), Qt::Key_C, Qt::ControlModifier);
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    const QImage image = qvariant_cast<QImage>(mime->imageData());
    // The view's size is in logical pixels, so the copied picture is larger by the screen's pixel
    // ratio. The same copy also offers an SVG, from which the receiving program can choose.
    EXPECT_EQ(image.size(), m_window->view()->size() * m_window->devicePixelRatioF());
    EXPECT_TRUE(mime->data("image/svg+xml").contains(">Qext<"));
}

TEST_F(PlotWindowTest, ExportThroughTheDialogsAsksForTheSize)
{
    const QString path = QString::fromStdString((m_folder.path() / "dialog.png").string());
    // The steps must be set up before the shortcut is sent: the dialogs are modal, so keyClick()
    // does not return until they have been closed, and nothing after it could answer them.
    test::ModalScript script;
    script.then<QFileDialog>([&](QFileDialog& d) { test::chooseFileName(d, path); })
        .then<QDialog>(
            [](QDialog& d) {
                d.findChild<QSpinBox*>("width")->setValue(300);
                d.findChild<QSpinBox*>("height")->setValue(200);
                d.findChild<QDoubleSpinBox*>("scale")->setValue(1.0);
                d.accept();
            },
            "exportSize");
    QTest::keyClick(m_window.get(), Qt::Key_E, Qt::ControlModifier);
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(QImage(path).size(), QSize(300, 200));
}

TEST_F(PlotWindowTest, PrintsFitToThePage)
{
    const QString path = QString::fromStdString((m_folder.path() / "printed.pdf").string());
    // Output to a PDF file lets the printing path run on a machine that has no printer.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPageSize(QPageSize(QPageSize::A4));
    QString error;
    ASSERT_TRUE(m_window->printPlot(printer, error)) << error.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("%PDF-"));
}

TEST_F(PlotWindowTest, AnAngularPlotShowsAnySizeOfTheRangeAtOnce)
{
    auto* kind = qobject_cast<QComboBox*>(m_window->field("plot"));
    kind->setCurrentIndex(1);
    waitDrawn();
    ASSERT_EQ(m_window->settings().kind, PlotKind::Angular);
    ASSERT_EQ(m_window->data().curves.size(), 1u);
    EXPECT_EQ(m_window->data().curves[0].quantity, Quantity::Phase);
    EXPECT_EQ(m_window->data().curves[0].x.size(), 181u);
    const std::vector<double> first = m_window->data().curves[0].y;

    auto* slider = m_window->findChild<QSlider*>("sizeSlider");
    ASSERT_NE(slider, nullptr);
    // One position of the slider for each size of the scan, so the position is the index into
    // scan.values, and the last position shows the end of the range, 50.
    EXPECT_EQ(slider->maximum() + 1, static_cast<int>(m_window->data().scan.values.size()));
    slider->setValue(slider->maximum());
    // Drawn from the scan, with no new computation.
    EXPECT_FALSE(m_window->worker()->busy());
    EXPECT_EQ(m_window->settings().inputs.shown, 50.0);
    EXPECT_EQ(edit("x")->text(), "50");
    EXPECT_NE(m_window->data().curves[0].y, first);

    // A click on the size curve shows the size nearest to it.
    auto* sizeCurve = m_window->findChild<PlotView*>("sizeCurve");
    ASSERT_NE(sizeCurve, nullptr);
    const double wanted = 20.0;
    const QPointF scenePoint = sizeCurve->chart()->mapToPosition(
        QPointF(wanted, 1.0), sizeCurve->chart()->series().first());
    QTest::mouseClick(sizeCurve->viewport(), Qt::LeftButton, {},
                      sizeCurve->mapFromScene(scenePoint));
    // The tolerance is one step of the scan, 49 / 499 or about 0.098, since a click lands on a
    // whole pixel and the shown size is one of the scan's. The check after it is exact for that
    // reason: the shown size is the scan's own value, not one worked out from the click.
    EXPECT_NEAR(m_window->settings().inputs.shown, wanted, 49.0 / 499.0);
    EXPECT_EQ(m_window->data().scan.values[static_cast<std::size_t>(slider->value())],
              m_window->settings().inputs.shown);

    // Polar, with the radial axis the quantity's.
    qobject_cast<QCheckBox*>(m_window->field("polar"))->setChecked(true);
    waitDrawn();
    // The cast gives null unless the window has replaced the ordinary chart with a polar one.
    auto* polar = qobject_cast<QPolarChart*>(chart());
    ASSERT_NE(polar, nullptr);
    EXPECT_EQ(polar->axes(QPolarChart::PolarOrientationRadial).first()->titleText(),
              "phase function");

    // A size outside the range is refused beside its field.
    type("x", "60");
    EXPECT_EQ(m_window->fieldReason("x"), "the size shown must lie in the range, from 1 to 50");
}

TEST_F(PlotWindowTest, QuantitiesGoOnTheLeftOrTheRightAxis)
{
    auto* list = qobject_cast<QTreeWidget*>(m_window->field("quantities"));
    ASSERT_NE(list, nullptr);
    QTreeWidgetItem* g = list->findItems("g", Qt::MatchExactly).first();
    // Column 0 ticks the quantity for plotting and column 1 moves it to the right axis. As the
    // third curve, g is series 2 and must have one vertical axis of its own, while the first two
    // share the left one.
    g->setCheckState(0, Qt::Checked);
    g->setCheckState(1, Qt::Checked);
    waitDrawn();
    EXPECT_EQ(m_window->settings().right, std::vector<Quantity>{Quantity::G});
    ASSERT_EQ(chart()->axes(Qt::Vertical).size(), 2);
    const QList<QAbstractAxis*> right = chart()->axes(Qt::Vertical, chart()->series()[2]);
    ASSERT_EQ(right.size(), 1);
    EXPECT_EQ(right.first()->alignment(), Qt::AlignRight);
    EXPECT_EQ(right.first()->titleText(), "g");
    EXPECT_EQ(chart()->axes(Qt::Vertical, chart()->series()[0]).first()->titleText(), "Qext, Qsca");
    // Unticking every quantity: the last one is refused beside the list, and stays plotted.
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        list->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
    // The loop unticks from the top, so g is the last one still ticked when its turn comes; that
    // change is refused, and the settings keep g.
    EXPECT_EQ(m_window->fieldReason("quantities"), "tick at least one quantity");
    EXPECT_EQ(m_window->settings().quantities, std::vector<Quantity>{Quantity::G});
}

TEST_F(PlotWindowTest, WithoutAPrinterPrintingOffersAPdf)
{
    // With a printer set up there is nothing to offer instead, so the test can only run where Qt
    // lists none.
    if (!QPrinterInfo::availablePrinters().isEmpty())
        GTEST_SKIP() << "a printer is set up on this machine";
    const QString path = QString::fromStdString((m_folder.path() / "instead.pdf").string());
    test::ModalScript script;
    script
        .then<QMessageBox>([](QMessageBox& box) {
            EXPECT_TRUE(box.text().contains("No printer"));
            box.button(QMessageBox::Yes)->click();
        })
        .then<QFileDialog>([&](QFileDialog& d) { test::chooseFileName(d, path); });
    QTest::keyClick(m_window.get(), Qt::Key_P, Qt::ControlModifier);
    EXPECT_TRUE(script.finished());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("%PDF-"));
}

TEST_F(PlotWindowTest, ALongComputationShowsProgressAndCanBeCancelled)
{
    QGroupBox* box = m_window->findChild<QGroupBox*>("distributionBox");
    qobject_cast<QComboBox*>(m_window->field("vary.input"))->setCurrentIndex(2); // wavelength
    type("vary.from", "0.3");
    type("vary.to", "0.9");
    // Few points first, so that the computation started by ticking the distribution ends quickly
    // and the long one below starts from a finished plot. 100000 is the largest number of points
    // the field accepts.
    type("vary.points", "5");
    box->setChecked(true);
    waitDrawn();
    // Many sizes of the distribution: long enough to watch and cancel.
    type("vary.points", "100000");
    ASSERT_TRUE(m_window->worker()->busy()) << m_window->message().toStdString();
    auto* cancel = m_window->findChild<QPushButton*>("cancel");
    // The button may take a moment to appear after the computation starts, hence the wait before
    // the click.
    ASSERT_TRUE(QTest::qWaitFor([&] { return cancel->isVisible(); }, 5000));
    EXPECT_TRUE(m_window->findChild<QProgressBar*>("progress")->isVisible());
    QTest::mouseClick(cancel, Qt::LeftButton);
    // No wait here: cancelling must leave the worker idle by the time the click returns.
    EXPECT_FALSE(m_window->worker()->busy());
    EXPECT_TRUE(m_window->message().contains("cancelled"));
    // A newer change wins over a running computation.
    type("vary.points", "90000");
    // Typed without waiting for the 90000 points. If the older result could still arrive and be
    // drawn, the curve would not end with 3 points.
    type("vary.points", "3");
    waitDrawn();
    EXPECT_EQ(m_window->data().curves[0].x.size(), 3u);
}

TEST_F(PlotWindowTest, TheNextSessionStartsWithThisOnesPlot)
{
    type("sphere.m", "1.45");
    waitDrawn();
    m_window->close();
    // The new window is built while the old one still exists and replaces it only then;
    // restoreSession() runs after the old one is gone. Both use the same configuration folder.
    // SetUp() does not restore, which is why the other tests start from the default plot.
    m_window = std::make_unique<PlotWindow>();
    m_window->restoreSession();
    waitDrawn();
    EXPECT_EQ(m_window->settings().inputs.sphere.m, 1.45);
    EXPECT_EQ(edit("sphere.m")->text(), "1.45");
}

TEST_F(PlotWindowTest, OpensAndSavesPlotFiles)
{
    const QString path = QString::fromStdString((m_folder.path() / "a.orvplot").string());
    type("sphere.k", "0.05");
    waitDrawn();
    ASSERT_TRUE(m_window->saveFile(path));
    EXPECT_TRUE(m_window->windowTitle().contains("a.orvplot"));
    // Changes the value after saving, so that opening the file has something to bring back.
    type("sphere.k", "0");
    waitDrawn();
    ASSERT_TRUE(m_window->openFile(path));
    waitDrawn();
    EXPECT_EQ(m_window->settings().inputs.sphere.k, 0.05);
    EXPECT_EQ(edit("sphere.k")->text(), "0.05");
    // A refused file changes nothing and says why.
    QFile bad(QString::fromStdString((m_folder.path() / "bad.orvplot").string()));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("{\"version\": 1, \"vary\": {\"points\": 1}}");
    bad.close();
    EXPECT_FALSE(m_window->openFile(bad.fileName()));
    // Only the end of the message is compared: the key in the file and the same reason that the
    // field shows when 1 is typed into it. The k of 0.05 must survive the refusal.
    EXPECT_TRUE(m_window->message().endsWith(
        "vary.points: the number of points is a whole number from 2 to 100000"));
    EXPECT_EQ(m_window->settings().inputs.sphere.k, 0.05);
}

} // namespace
} // namespace orvane::plot
