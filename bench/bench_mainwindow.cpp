// The main window's share of a run and of its display:
// - a whole range run of 101 sizes with 181 angles, given by the Run command of the main window,
//   through the run driver into the results file on disk and the display's line store, with
//   the repaint after every size (on the scripted backend, and in a real Qt window under the
//   offscreen platform);
// - one paint of a full window, with 100 and with 100,000 lines in the store (the view at the
//   newest lines), which must cost the same.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <type_traits>

#include <QApplication>
#include <QImage>

#include "bench/range_of_101_sizes.h"
#include "mainwindow/program.h"
#include "platform/qt/qt_canvas.h"
#include "platform/qt/qt_platform.h"
#include "platform/scripted/scripted_platform.h"
#include "resources/menus.h"
#include "run/run_parameters.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

namespace orvane {
namespace {

namespace fs = std::filesystem;

// The Qt application every Qt benchmark needs, made once, headless unless told otherwise.
void ensureApplication()
{
    if (QCoreApplication::instance() != nullptr)
        return;
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "bench_mainwindow";
    static char* argv[] = {name, nullptr};
    static QApplication application(argc, argv);
}

// A directory of its own for the results file, removed at the end.
class BenchDirectory
{
public:
    BenchDirectory()
        : m_path(fs::temp_directory_path() /
                 ("orvane-bench-mainwindow-" + std::to_string(::getpid())))
    {
        fs::create_directories(m_path);
    }
    ~BenchDirectory()
    {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

template <typename MakePlatform> void runOf101Sizes(benchmark::State& state, MakePlatform make)
{
    BenchDirectory directory;
    std::size_t lines = 0;
    std::uint64_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            auto platform = make();
            auto program = std::make_unique<Program>(*platform, Build::Current8a, directory.path());
            program->start();
            bench::chooseRangeOf101Sizes(program->state().run);
            MainWindow& window = program->window();
            state.ResumeTiming();

            window.command(MainCommand::Run);

            state.PauseTiming();
            lines = window.lineStore().size();
            bytes = window.resultsFile().size();
            if (WindowHandle* handle = window.handle())
                handle->destroy();
            if constexpr (std::is_same_v<decltype(platform), std::unique_ptr<ScriptedPlatform>>)
                platform->processPending();
            // The platform goes first: its windows report their end to the program's objects.
            platform.reset();
            program.reset();
        }
        state.ResumeTiming();
    }
    state.counters["displayLines"] = static_cast<double>(lines);
    state.counters["fileBytes"] = static_cast<double>(bytes);
}

void BM_RangeRun101Sizes181AnglesScripted(benchmark::State& state)
{
    runOf101Sizes(state, [] { return std::make_unique<ScriptedPlatform>(); });
}

void BM_RangeRun101Sizes181AnglesQtWindow(benchmark::State& state)
{
    ensureApplication();
    runOf101Sizes(state, [] { return std::make_unique<QtPlatform>(); });
}

// One paint of the main window's client area (560 x 400 outside: 535 x 337 inside, 24 lines)
// in the fixed-pitch font onto an image, as the Qt window paints, with state.range(0) lines
// in the store and the view at the newest of them.
void BM_PaintFullWindow(benchmark::State& state)
{
    ensureApplication();
    ScriptedPlatform platform;
    BenchDirectory directory;
    {
        Program program(platform, Build::Current8a, directory.path());
        program.start();
        MainWindow& window = program.window();
        const auto lineCount = static_cast<std::int64_t>(state.range(0));
        const std::string text = " 1.000E+00 1.579E-01 1.521E-01 5.769E-03 1.345E-01 1.420E+00 "
                                 "2.000E-03\r\n";
        for (std::int64_t n = 0; n < lineCount; ++n)
            window.addDisplayLine(n, text);
        WindowHandle& handle = *window.handle();
        const int page = handle.pageHeight();
        handle.scrollTo(0, static_cast<int>(std::max<std::int64_t>(0, lineCount - page)));
        QImage image(handle.clientWidth(), handle.clientHeight(), QImage::Format_RGB32);
        const QPoint origin(0, -handle.scrollY() * window.lineHeight());
        for (auto _ : state) {
            image.fill(Qt::white);
            QtCanvas canvas(image, origin);
            window.paint(canvas);
            benchmark::ClobberMemory();
        }
        state.counters["linesDrawn"] =
            static_cast<double>(std::min<std::int64_t>(lineCount, page + 2));
        handle.destroy();
        platform.processPending();
    }
}

BENCHMARK(BM_RangeRun101Sizes181AnglesScripted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RangeRun101Sizes181AnglesQtWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintFullWindow)->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace orvane
