// The graphs of the real program on the Qt backend: a range run and a graph chosen from the
// main window's menus, the graph window grabbed as it is shown and its pixels checked where the
// frame and the curve must lie.

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QXmlStreamReader>

#include "graphs/graph_frame.h"
#include "graphs/graph_printing.h"
#include "mainwindow/program.h"
#include "pdf_page.h"
#include "platform/file_replace.h"
#include "platform/qt/qt_dialog.h"
#include "platform/qt/qt_platform.h"
#include "platform/qt/qt_window.h"
#include "tests/support/qt_program.h"
#include "tests/support/qt_test_support.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

namespace orvane {
namespace {

using test::isDark;
using test::isWhite;

// The program of the current build, started as main() starts it in a program place of its
// own.
class GraphsOnQt : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // No print service: Begin print offers a PDF file, whatever printers this machine has.
        ::setenv("CUPS_SERVER", "/nonexistent/orvane-test/cups.sock", 1);
        program = std::make_unique<test::QtProgram>(Build::Current8a);
        mainWindow = program->window;
        ASSERT_NE(mainWindow, nullptr);
    }
    void TearDown() override { program.reset(); }

    void choose(std::initializer_list<const char*> path) { program->choose(path); }

    // Mode, a range of size parameters, OK on the entries as they stand (1.0 to 10.0 in
    // steps of 1.0, m 1.42, k 0.002) or with the fields typed, then Run.
    void runSizeRange(const std::vector<std::pair<int, QString>>& fields = {})
    {
        test::ModalScript script;
        script.then<QtDialog>([fields](QtDialog& dialog) { test::typeAndPressOk(dialog, fields); },
                              "CASE_3");
        choose({"&Mode", "A Ran&ge of Mie Size-Parameters"});
        ASSERT_TRUE(script.finished());
        choose({"&Run"});
        ASSERT_TRUE(program->state().run.sizesAvailable);
        ASSERT_EQ(program->state().run.sizeCount, 10);
    }

    // The client area of window as the window system shows it now: what the window last
    // painted, without painting it again (the offscreen platform keeps it as a real screen
    // would between paints).
    static QImage shownClient(QtWindow& window)
    {
        QWidget* viewport = window.clientArea()->viewport();
        const QPoint at = viewport->mapTo(&window, QPoint(0, 0));
        return QGuiApplication::primaryScreen()
            ->grabWindow(window.winId(), at.x(), at.y(), viewport->width(), viewport->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }

    // The client area of window painted now from the current data.
    static QImage paintedClient(QtWindow& window)
    {
        return window.clientArea()->viewport()->grab().toImage().convertToFormat(
            QImage::Format_RGB32);
    }

    // The one graph window open now, grabbed once it has painted its image.
    QImage grabGraph(GraphCanvas& canvas)
    {
        const auto windows = program->state().graphs.openWindows();
        if (windows.size() != 1) {
            ADD_FAILURE() << windows.size() << " graph windows open";
            return {};
        }
        QtWindow* window = program->platform.windowOf(*windows.front());
        if (!window || !QTest::qWaitFor([&] { return canvas.bitmap != nullptr; })) {
            ADD_FAILURE() << "the graph window has not painted";
            return {};
        }
        EXPECT_FALSE(window->isMaximized());
        EXPECT_EQ(window->frameGeometry().size(), QSize(400, 430));
        return window->clientArea()->viewport()->grab().toImage().convertToFormat(
            QImage::Format_RGB32);
    }

    // The four frame lines are black where no later text covers them: each line's end point
    // is left to the next line, so the top right corner (350, 40) stays unset.
    static void expectFrame(const QImage& image)
    {
        ASSERT_GE(image.width(), 352);
        ASSERT_GE(image.height(), 342);
        for (int x = 70; x <= 350; ++x) {
            EXPECT_TRUE(isDark(image.pixel(x, 340))) << "bottom edge at x " << x;
            if (x < 350) {
                EXPECT_TRUE(isDark(image.pixel(x, 40))) << "top edge at x " << x;
            }
        }
        for (int y = 41; y <= 340; ++y) {
            EXPECT_TRUE(isDark(image.pixel(70, y))) << "left edge at y " << y;
            EXPECT_TRUE(isDark(image.pixel(350, y))) << "right edge at y " << y;
        }
        EXPECT_TRUE(isWhite(image.pixel(350, 40))) << "the last point of a line is not drawn";
        // One pixel beside each edge, halfway along it, nothing is drawn.
        for (const QPoint p : {QPoint(69, 200), QPoint(71, 200), QPoint(349, 200), QPoint(351, 200),
                               QPoint(175, 39), QPoint(175, 341)})
            EXPECT_TRUE(isWhite(image.pixel(p)))
                << p.x() << "," << p.y() << " " << test::pixelRow(image, p.y(), 60, 360);
    }

    std::unique_ptr<test::QtProgram> program;
    QtWindow* mainWindow = nullptr;
};

TEST_F(GraphsOnQt, ExtinctionAgainstSizeShowsTheFrameAndTheCurveThroughEveryPoint)
{
    runSizeRange();
    choose({"&Graph", "Q's or C's", "&Extinction Q or C vs size"});
    const QImage image = grabGraph(program->state().graphs.efficiencyCanvas);
    ASSERT_FALSE(image.isNull());
    expectFrame(image);

    // Sizes 1 to 10 across 280 pixels, efficiencies on 60 pixels a unit up from y 340. Each
    // point but the last starts a line, so it is drawn.
    const RunParameters& run = program->state().run;
    for (int i = 1; i < 10; ++i) {
        const double size = run.sizeResults[static_cast<std::size_t>(i)].size;
        const double q = run.sizeResults[static_cast<std::size_t>(i)].ext;
        const int x = 70 + static_cast<int>((size - 1.0) * 280.0 / 9.0);
        const int y = static_cast<int>(340.0 - 60.0 * q);
        EXPECT_TRUE(isDark(image.pixel(x, y))) << "size " << size << " at " << x << "," << y;
    }
    // Halfway between the fifth and the sixth point the line passes within a pixel.
    const auto& p5 = run.sizeResults[5];
    const auto& p6 = run.sizeResults[6];
    const int midX = 70 + static_cast<int>((p5.size + p6.size - 2.0) / 2 * 280.0 / 9.0);
    const int midY = static_cast<int>(340.0 - 30.0 * (p5.ext + p6.ext));
    bool nearLine = false;
    for (int dy = -1; dy <= 1; ++dy)
        nearLine = nearLine || isDark(image.pixel(midX, midY + dy));
    EXPECT_TRUE(nearLine) << midX << "," << midY;
}

TEST_F(GraphsOnQt, PhaseFunctionShowsTheFrameTheAngleTicksAndTheCurve)
{
    runSizeRange();
    choose({"&Graph", "Phase Function"});
    const QImage image = grabGraph(program->state().graphs.phaseCanvas);
    ASSERT_FALSE(image.isNull());
    expectFrame(image);
    // The angle ticks reach two pixels below the bottom edge (the end point left out).
    for (const int x : {140, 210, 280})
        EXPECT_TRUE(isDark(image.pixel(x, 341))) << "tick at x " << x;

    // The phase function of size parameter 10 at 37 angles, on the decade axis fitted to it:
    // one decade is 300 / decades pixels, from the decade below the smallest value.
    const RunParameters& run = program->state().run;
    ASSERT_EQ(run.angleCount, 37);
    double low = 1e30, high = 0;
    for (int i = 1; i <= 37; ++i) {
        low = std::min(low, static_cast<double>(run.phaseFunction[static_cast<std::size_t>(i)]));
        high = std::max(high, static_cast<double>(run.phaseFunction[static_cast<std::size_t>(i)]));
    }
    const double bottom = std::floor(std::log10(low));
    const double top = std::floor(std::log10(high)) + 1;
    const double perDecade = 300.0 / (top - bottom);
    for (int i = 1; i < 37; ++i) {
        const double angle = 5.0 * (i - 1);
        const double v = run.phaseFunction[static_cast<std::size_t>(i)];
        const int x = 70 + static_cast<int>(angle * 280.0 / 180.0);
        const int y = static_cast<int>(340.0 - (std::log10(v) - bottom) * perDecade);
        EXPECT_TRUE(isDark(image.pixel(x, y))) << "angle " << angle << " at " << x << "," << y;
    }
}

// Dark pixels of graph (an image of the graph window) without a dark pixel within one pixel of
// them on page (the graph printed at one dot a pixel from the page's corner), and the other
// way round.
int unmatchedDarkPixels(const QImage& graph, const QImage& page)
{
    auto near = [](auto&& dark, int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (dark(x + dx, y + dy))
                    return true;
        return false;
    };
    auto graphDark = [&](int x, int y) { return graph.valid(x, y) && isDark(graph.pixel(x, y)); };
    auto pageDark = [&](int x, int y) { return page.valid(x, y) && qGray(page.pixel(x, y)) < 160; };
    int unmatched = 0;
    for (int y = 0; y < graph.height(); ++y)
        for (int x = 0; x < graph.width(); ++x)
            if ((graphDark(x, y) && !near(pageDark, x, y)) ||
                (page.valid(x, y) && qGray(page.pixel(x, y)) < 64 && !near(graphDark, x, y)))
                ++unmatched;
    return unmatched;
}

TEST_F(GraphsOnQt, AnOpenGraphShowsAndPrintsTheNewDataOfEachRun)
{
    runSizeRange();
    choose({"&Graph", "Q's or C's", "&Extinction Q or C vs size"});
    ASSERT_FALSE(grabGraph(program->state().graphs.efficiencyCanvas).isNull());
    QtWindow* graph = program->platform.windowOf(*program->state().graphs.openWindows().front());
    ASSERT_NE(graph, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownClient(*graph) == paintedClient(*graph); }));
    const QImage before = shownClient(*graph);

    // Another m: another curve and another legend.
    runSizeRange({{104, "2.5"}});
    ASSERT_EQ(program->state().run.refIndexReal, 2.5f);
    const QImage now = paintedClient(*graph);
    ASSERT_NE(now, before) << "the new run draws another graph";
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownClient(*graph) == now; }))
        << "the window still shows the graph of the earlier run";

    // The printed page (a PDF file, as no printer is set up) is the new graph, pixel for pixel.
    const QString pdf = QString::fromStdString((program->work() / "graph.pdf").string());
    {
        test::ModalScript script;
        script
            .then<QMessageBox>([](QMessageBox& box) {
                QAbstractButton* yes = box.button(QMessageBox::Yes);
                ASSERT_NE(yes, nullptr) << box.text().toStdString();
                QTimer::singleShot(0, yes, [yes] { QTest::mouseClick(yes, Qt::LeftButton); });
            })
            .then<QFileDialog>([&](QFileDialog& dialog) { test::chooseFileName(dialog, pdf); });
        QAction* begin = test::menuItem(*graph, "&Print", "&Begin print");
        ASSERT_NE(begin, nullptr);
        begin->trigger();
        EXPECT_TRUE(script.finished());
    }
    ASSERT_TRUE(QFile::exists(pdf));
    const QImage page = test::renderPdfPage(pdf, PdfDotsPerInch,
                                            QDir(QString::fromStdString(program->work().string())));
    ASSERT_FALSE(page.isNull());
    // The renderer smooths the page a little: each dark pixel of one picture has a dark one
    // within a pixel of it in the other.
    EXPECT_EQ(unmatchedDarkPixels(now, page), 0) << "the page is not the new graph";
    EXPECT_GT(unmatchedDarkPixels(before, page), 0) << "the earlier graph is told apart";
}

// Print, Save picture as... of window with the file dialog choosing path; no message may come.
void savePicture(QtWindow& window, const QString& path)
{
    test::ModalScript script;
    script.then<QFileDialog>([&](QFileDialog& dialog) {
        EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text(),
                  "extinction.png");
        test::chooseFileName(dialog, path);
    });
    QAction* save = test::menuItem(window, "&Print", "Save &picture as...");
    ASSERT_NE(save, nullptr);
    save->trigger();
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "a message came";
}

// Dark pixels of the frame and the curve in one picture without a dark pixel within one pixel
// of them in the other (both of the graph's size): the frame's four lines and the plot left of
// the legend, where no text lies.
int unmatchedFrameAndCurve(const QImage& a, const QImage& b)
{
    auto dark = [](const QImage& image, int x, int y) {
        return image.valid(x, y) && qGray(image.pixel(x, y)) < 128;
    };
    auto near = [&](const QImage& image, int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (dark(image, x + dx, y + dy))
                    return true;
        return false;
    };
    int unmatched = 0;
    for (int y = PlotTop; y <= PlotBottom; ++y)
        for (int x = PlotLeft; x <= PlotRight; ++x) {
            const bool frame = x == PlotLeft || x == PlotRight || y == PlotTop || y == PlotBottom;
            if (!frame && (x >= LegendX - 5 || y > PlotBottom - 5))
                continue;
            if ((dark(a, x, y) && !near(b, x, y)) || (dark(b, x, y) && !near(a, x, y)))
                ++unmatched;
        }
    return unmatched;
}

TEST_F(GraphsOnQt, SavePictureWritesTheWindowsGraphAsPngSvgAndPdf)
{
    runSizeRange();
    choose({"&Graph", "Q's or C's", "&Extinction Q or C vs size"});
    const QImage shown = grabGraph(program->state().graphs.efficiencyCanvas);
    ASSERT_FALSE(shown.isNull());
    QtWindow* graph = program->platform.windowOf(*program->state().graphs.openWindows().front());
    ASSERT_NE(graph, nullptr);
    const auto file = [&](const char* name) {
        return QString::fromStdString((program->work() / name).string());
    };

    // The PNG is the window's picture; beside it the same graph drawn at four times the size:
    // lines exactly four pixels wide, and text drawn at that size, not enlarged pixels.
    savePicture(*graph, file("graph.png"));
    const QImage png = QImage(file("graph.png")).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(png.size(), shown.size());
    EXPECT_TRUE(png == shown) << "the PNG is not the window's picture";
    const QImage large = QImage(file("graph@4x.png")).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(large.size(), shown.size() * 4);
    for (int x = 4 * PlotLeft; x < 4 * PlotRight; ++x) {
        for (int y = 4 * PlotBottom; y < 4 * PlotBottom + 4; ++y)
            ASSERT_TRUE(isDark(large.pixel(x, y))) << x << "," << y;
        // Below the line, where no tick hangs down, the next row is white again.
        if (isWhite(shown.pixel(x / 4, PlotBottom + 1))) {
            ASSERT_TRUE(isWhite(large.pixel(x, 4 * PlotBottom + 4))) << x;
        }
    }
    int dark = 0;
    int curveMisses = 0;
    int unevenBlocks = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const bool plot = x > PlotLeft && x < LegendX && y > PlotTop && y < PlotBottom;
            if (plot && isDark(shown.pixel(x, y))) {
                ++dark;
                bool found = false;
                for (int dy = -3; dy <= 6 && !found; ++dy)
                    for (int dx = -3; dx <= 6 && !found; ++dx)
                        found = large.valid(4 * x + dx, 4 * y + dy) &&
                                isDark(large.pixel(4 * x + dx, 4 * y + dy));
                curveMisses += found ? 0 : 1;
            }
            const QRgb corner = large.pixel(4 * x, 4 * y);
            for (int i = 1; i < 16; ++i)
                if (large.pixel(4 * x + i % 4, 4 * y + i / 4) != corner) {
                    ++unevenBlocks;
                    break;
                }
        }
    EXPECT_GT(dark, 100) << "the curve";
    EXPECT_EQ(curveMisses, 0) << "the large picture's curve follows the window's";
    EXPECT_GT(unevenBlocks, 200) << "the large picture is the small one enlarged";

    // The SVG: a vector picture of the window's size whose texts are text in the program's
    // font.
    savePicture(*graph, file("graph.svg"));
    QFile svgFile(file("graph.svg"));
    ASSERT_TRUE(svgFile.open(QIODevice::ReadOnly));
    QXmlStreamReader svg(&svgFile);
    QStringList texts;
    QStringList fonts;
    int shapes = 0;
    bool rootSeen = false;
    while (!svg.atEnd()) {
        if (svg.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (!rootSeen) {
            rootSeen = true;
            EXPECT_EQ(svg.name().toString(), "svg");
            EXPECT_EQ(svg.attributes().value("viewBox").toString(),
                      QString("0 0 %1 %2").arg(shown.width()).arg(shown.height()));
        }
        if (svg.name() == QStringLiteral("text")) {
            fonts << svg.attributes().value("font-family").toString();
            texts << svg.readElementText();
        } else if (svg.name() == QStringLiteral("path") ||
                   svg.name() == QStringLiteral("polyline")) {
            ++shapes;
        }
    }
    EXPECT_FALSE(svg.hasError()) << svg.errorString().toStdString();
    EXPECT_TRUE(texts.contains("Q(ext)")) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains("M = 1.420E+00")) << texts.join('|').toStdString();
    ASSERT_FALSE(fonts.isEmpty());
    EXPECT_EQ(fonts.front(), QApplication::font().family());
    EXPECT_GT(shapes, 0) << "the lines";

    // The PDF, rendered back at the screen's resolution, shows the PNG's frame and curve.
    savePicture(*graph, file("graph.pdf"));
    const QImage page =
        test::renderPdfPage(file("graph.pdf"), QImage(1, 1, QImage::Format_RGB32).logicalDpiX(),
                            QDir(QString::fromStdString(program->work().string())));
    ASSERT_FALSE(page.isNull());
    EXPECT_LE(std::abs(page.width() - shown.width()), 1);
    EXPECT_LE(std::abs(page.height() - shown.height()), 1);
    EXPECT_EQ(unmatchedFrameAndCurve(png, page), 0) << "the page shows another graph";
    // Told apart from another graph: the curve of another run does not match.
    runSizeRange({{104, "2.5"}});
    const QImage other = paintedClient(*graph);
    EXPECT_GT(unmatchedFrameAndCurve(other, page), 0);
}

// Clicks button of box with the mouse once the script's step has returned.
void press(QMessageBox& box, QMessageBox::StandardButton button)
{
    QAbstractButton* pressed = box.button(button);
    ASSERT_NE(pressed, nullptr) << box.text().toStdString();
    QTimer::singleShot(0, pressed, [pressed] { QTest::mouseClick(pressed, Qt::LeftButton); });
}

// The two PNGs of a save are written both or neither. Files larger than the small PNG may not be
// written (a limit on file sizes, which binds root too, so the large PNG cannot be written):
// the save fails naming the large file and the reason, the older pictures are as they were, no
// new file is left (a temporary one neither), and the next save without the limit writes both.
TEST_F(GraphsOnQt, SavePictureWritesBothPngsOrNeither)
{
    runSizeRange();
    choose({"&Graph", "Q's or C's", "&Extinction Q or C vs size"});
    ASSERT_FALSE(grabGraph(program->state().graphs.efficiencyCanvas).isNull());
    QtWindow* graph = program->platform.windowOf(*program->state().graphs.openWindows().front());
    ASSERT_NE(graph, nullptr);
    const auto file = [&](const char* name) {
        return QString::fromStdString((program->work() / name).string());
    };
    const auto bytes = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : "(missing)";
    };
    const auto names = [&] {
        return QDir(file("."))
            .entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name)
            .join(' ')
            .toStdString();
    };
    savePicture(*graph, file("sizes.png"));
    const qint64 small = QFileInfo(file("sizes.png")).size();
    const qint64 large = QFileInfo(file("sizes@4x.png")).size();
    ASSERT_GT(small, 0);
    ASSERT_GT(large, small + 2);

    struct Row
    {
        const char* name;
        bool older; // older pictures stand under both names
    };
    const Row rows[] = {{"older pictures are kept", true}, {"no new file is left", false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (const char* name : {"graph.png", "graph@4x.png"}) {
            QFile::remove(file(name));
            if (row.older) {
                QFile older(file(name));
                ASSERT_TRUE(older.open(QIODevice::WriteOnly));
                older.write(QByteArray("older ") + name);
            }
        }
        const std::string before = names();
        std::string shown;
        test::ModalScript script;
        script.then<QFileDialog>(
            [&](QFileDialog& dialog) { test::chooseFileName(dialog, file("graph.png")); });
        for (int question = 0; row.older && question < 2; ++question)
            script.then<QMessageBox>([](QMessageBox& box) {
                EXPECT_EQ(box.icon(), QMessageBox::Question);
                press(box, QMessageBox::Yes);
            });
        script.then<QMessageBox>([&](QMessageBox& box) {
            shown = box.text().toStdString();
            press(box, QMessageBox::Ok);
        });
        // Only this process is limited, and only while it saves.
        struct rlimit unlimited
        {};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &unlimited), 0);
        struct rlimit limited = unlimited;
        limited.rlim_cur = static_cast<rlim_t>((small + large) / 2);
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
        test::menuItem(*graph, "&Print", "Save &picture as...")->trigger();
        ::setrlimit(RLIMIT_FSIZE, &unlimited);
        std::signal(SIGXFSZ, previous);
        EXPECT_TRUE(script.finished());
        EXPECT_EQ(shown,
                  ("Picture not saved. cannot write " + file("graph@4x.png") + ": " +
                   QString::fromStdString(systemErrorText(EFBIG)) + ".\n" + file("graph.png") +
                   " and " + file("graph@4x.png") + " are left as they were.")
                      .toStdString());
        EXPECT_EQ(names(), before);
        for (const char* name : {"graph.png", "graph@4x.png"})
            EXPECT_EQ(bytes(file(name)), row.older ? std::string("older ") + name : "(missing)");
    }

    // Without the limit the same save writes both (no file stands there to ask about).
    test::ModalScript script;
    script.then<QFileDialog>(
        [&](QFileDialog& dialog) { test::chooseFileName(dialog, file("graph.png")); });
    test::menuItem(*graph, "&Print", "Save &picture as...")->trigger();
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(bytes(file("graph.png")), bytes(file("sizes.png")));
    EXPECT_EQ(bytes(file("graph@4x.png")), bytes(file("sizes@4x.png")));
}

} // namespace
} // namespace orvane
