// The graphs of the real program on the Qt backend: a range run and a graph chosen from the
// main window's menus, the graph window grabbed as it is shown and its pixels checked where the
// frame and the curve must lie.

#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

#include <QAction>
#include <QDir>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "mainwindow/program.h"
#include "platform/qt/qt_dialog.h"
#include "platform/qt/qt_platform.h"
#include "platform/qt/qt_window.h"
#include "tests/support/qt_program.h"
#include "tests/support/qt_test_support.h"

#include <gtest/gtest.h>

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
        program = std::make_unique<test::QtProgram>(Build::Current8a);
        mainWindow = program->window;
        ASSERT_NE(mainWindow, nullptr);
    }
    void TearDown() override { program.reset(); }

    void choose(std::initializer_list<const char*> path) { program->choose(path); }

    // Mode, a range of size parameters, OK on the entries as they stand (1.0 to 10.0 in
    // steps of 1.0, m 1.42, k 0.002), then Run.
    void runDefaultSizeRange()
    {
        test::ModalScript script;
        script.then<QtDialog>([](QtDialog& dialog) { test::typeAndPressOk(dialog); }, "CASE_3");
        choose({"&Mode", "A Ran&ge of Mie Size-Parameters"});
        ASSERT_TRUE(script.finished());
        choose({"&Run"});
        ASSERT_TRUE(program->state().run.sizesAvailable);
        ASSERT_EQ(program->state().run.sizeCount, 10);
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
    runDefaultSizeRange();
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
    runDefaultSizeRange();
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

} // namespace
} // namespace orvane
