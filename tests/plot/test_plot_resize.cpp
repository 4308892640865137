// Under a real X server with a window manager (run_under_xvfb.sh): the window manager resizes
// the window, and the plot follows.
#include <cmath>
#include <memory>

#include <QApplication>
#include <QChart>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>

#include "plot/plot_view.h"
#include "plot/plot_window.h"
#include "plot/plot_worker.h"
#include "tests/support/temporary_folder.h"

#include <gtest/gtest.h>

namespace orvane::plot {
namespace {

// Asks the window manager, as a user's drag would, to give the window a new size.
bool resizeByWindowManager(const QWidget& window, int width, int height)
{
    return QProcess::execute("xdotool", {"windowsize", QString::number(window.winId()),
                                         QString::number(width), QString::number(height)}) == 0;
}

TEST(PlotWindowUnderX, ThePlotFollowsTheWindowAsTheWindowManagerResizesIt)
{
    if (QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "needs an X server (run_under_xvfb.sh)";
    const test::TemporaryFolder folder("orvane-plot-resize");
    ::setenv("XDG_CONFIG_HOME", (folder.path() / "config").c_str(), 1);
    PlotWindow window;
    window.resize(900, 600);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.worker()->busy(); }, 30000));
    QTest::qWait(200);

    struct Step
    {
        int width, height;
    };
    for (const Step step : {Step{1300, 900}, Step{760, 520}, Step{1100, 700}}) {
        SCOPED_TRACE(std::to_string(step.width) + "x" + std::to_string(step.height));
        const QSize windowBefore = window.size();
        const QSize viewBefore = window.view()->size();
        const QRectF areaBefore = window.view()->chart()->plotArea();
        ASSERT_TRUE(resizeByWindowManager(window, step.width, step.height));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return window.size() == QSize(step.width, step.height); }, 5000))
            << window.width() << "x" << window.height();
        // The layout follows the window within the event loop's next passes, later on a busy
        // machine: wait until the view has taken the change and the chart has filled it.
        static_cast<void>(QTest::qWaitFor(
            [&] {
                const QSize v = window.view()->size();
                const QRectF c = window.view()->chart()->geometry();
                return v.width() - viewBefore.width() == window.width() - windowBefore.width() &&
                       std::abs(c.width() - v.width()) <= 2.0 &&
                       std::abs(c.height() - v.height()) <= 2.0;
            },
            5000));
        QTest::qWait(100);
        const QSize view = window.view()->size();
        const QRectF chart = window.view()->chart()->geometry();
        const QRectF area = window.view()->chart()->plotArea();
        // The view takes what the window gained or lost (the panel keeps its width), the
        // chart fills the view and the plot area grows or shrinks with it.
        EXPECT_EQ(view.width() - viewBefore.width(), window.width() - windowBefore.width());
        EXPECT_NEAR(chart.width(), view.width(), 2.0);
        EXPECT_NEAR(chart.height(), view.height(), 2.0);
        EXPECT_EQ(view.width() > viewBefore.width(), area.width() > areaBefore.width());
        EXPECT_EQ(view.height() > viewBefore.height(), area.height() > areaBefore.height());
        EXPECT_GT(area.width(), view.width() * 0.6);
    }
    ::unsetenv("XDG_CONFIG_HOME");
}

} // namespace
} // namespace orvane::plot
