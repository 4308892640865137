// Load: one session of the program, on the Qt backend under the offscreen platform, making
// 1,000 range runs of 101 sizes with 181 angles without a save or a reset in between: about
// 110,000 display lines and 450 MB of results file.
// - BM_LoadSession1000Runs: the time of each run (the Run command with its repaint after every
//   size), on average and over the first and the last hundred runs; at the end the lines held,
//   the store's own size, how much the process grew meanwhile and its peak memory. The growth
//   must stay within the store's own size and a fixed allowance: nothing else may grow with
//   the runs.
// - BM_LoadSessionPaint: one paint of the full window afterwards, with the view at the top, in
//   the middle and at the newest lines; each must draw only the lines of the visible band.
//
//   build/bench/bench_load --benchmark_counters_tabular=true

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>

#include <QApplication>
#include <QImage>

#include "bench/range_of_101_sizes.h"
#include "mainwindow/program.h"
#include "platform/qt/qt_canvas.h"
#include "platform/qt/qt_platform.h"
#include "resources/menus.h"
#include "run/run_parameters.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

namespace orvane {
namespace {

namespace fs = std::filesystem;

constexpr int Runs = 1000;
// What the process may grow by besides the store: the Qt backend's caches, the allocator's
// pools and the like, whatever the number of runs.
constexpr double FixedAllowanceBytes = 32.0 * 1024 * 1024;

double residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE));
}

double peakResidentBytes()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) * 1024.0;
}

// The store's own memory: its lines (the vector grows from 100 by doubling) and their texts.
double storeBytes(const DisplayLineStore& store)
{
    std::size_t capacity = 100;
    while (capacity < store.size())
        capacity *= 2;
    double bytes = static_cast<double>(capacity * sizeof(DisplayLine));
    for (const DisplayLine& line : store.lines())
        if (line.text.capacity() > std::string().capacity())
            bytes += static_cast<double>(line.text.capacity() + 1);
    return bytes;
}

// Counts the texts a paint draws.
class CountingCanvas final : public Canvas
{
public:
    void selectPen(int) override {}
    void moveTo(int, int) override {}
    void lineTo(int, int) override {}
    void textOut(int, int, std::string_view) override { ++texts; }
    void setTextAlignLeftTop() override {}
    void selectFixedFont() override {}
    void copyTo(Image&, int, int) override {}
    void drawImage(int, int, const Image&, int, int) override {}
    int texts = 0;
};

// The program of the session, made once and kept for the paint benchmark after the runs.
struct Session
{
    Session()
        : directory(fs::temp_directory_path() / ("orvane-bench-load-" + std::to_string(::getpid())))
    {
        fs::create_directories(directory / "settings");
        // A settings directory of its own, so no settings file of the user is read.
        ::setenv("XDG_CONFIG_HOME", (directory / "settings").c_str(), 1);
        if (std::getenv("QT_QPA_PLATFORM") == nullptr)
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        platform = std::make_unique<QtPlatform>();
        program = std::make_unique<Program>(*platform, Build::Current8a, directory);
        program->start();
        bench::chooseRangeOf101Sizes(program->state().run);
        QApplication::processEvents();
    }
    ~Session()
    {
        if (WindowHandle* handle = program->window().handle())
            handle->destroy();
        QApplication::processEvents();
        platform.reset();
        program.reset();
        std::error_code ec;
        fs::remove_all(directory, ec);
    }

    fs::path directory;
    std::unique_ptr<QtPlatform> platform;
    std::unique_ptr<Program> program;
    int runsDone = 0;
};

Session& session()
{
    static Session s;
    return s;
}

void BM_LoadSession1000Runs(benchmark::State& state)
{
    Session& s = session();
    MainWindow& window = s.program->window();
    const double before = residentBytes();
    const double storeBefore = storeBytes(window.lineStore());
    // The runs' own times, first and last hundred apart: the cost of a run must not grow with
    // the lines already in the store.
    double firstMs = 0;
    double lastMs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        window.command(MainCommand::Run);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        state.PauseTiming();
        if (s.runsDone < 100)
            firstMs += ms / 100;
        else if (s.runsDone >= Runs - 100)
            lastMs += ms / 100;
        // Between commands the message loop runs.
        QApplication::processEvents();
        ++s.runsDone;
        state.ResumeTiming();
    }
    const double growth = residentBytes() - before;
    const double store = storeBytes(window.lineStore()) - storeBefore;
    state.counters["runs"] = s.runsDone;
    state.counters["first100ms"] = firstMs;
    state.counters["last100ms"] = lastMs;
    state.counters["displayLines"] = static_cast<double>(window.lineStore().size());
    state.counters["fileMB"] = static_cast<double>(window.resultsFile().size()) / 1e6;
    state.counters["storeMB"] = store / 1e6;
    state.counters["growthMB"] = growth / 1e6;
    state.counters["peakMB"] = peakResidentBytes() / 1e6;
    if (growth > store + FixedAllowanceBytes)
        state.SkipWithError("the process grew by more than the line store");
}

void BM_LoadSessionPaint(benchmark::State& state)
{
    Session& s = session();
    if (s.runsDone == 0) {
        state.SkipWithError("BM_LoadSession1000Runs must run first");
        return;
    }
    MainWindow& window = s.program->window();
    WindowHandle& handle = *window.handle();
    const int page = handle.pageHeight();
    const auto lines = static_cast<int>(window.lineStore().size());
    const int positions[] = {0, lines / 2, std::max(0, lines - page)};
    handle.scrollTo(0, positions[state.range(0)]);

    CountingCanvas counting;
    window.paint(counting);
    QImage image(handle.clientWidth(), handle.clientHeight(), QImage::Format_RGB32);
    const QPoint origin(0, -handle.scrollY() * window.lineHeight());
    for (auto _ : state) {
        image.fill(Qt::white);
        QtCanvas canvas(image, origin);
        window.paint(canvas);
        benchmark::ClobberMemory();
    }
    state.counters["scrollY"] = handle.scrollY();
    state.counters["linesDrawn"] = counting.texts;
    state.counters["pageLines"] = page;
    // The band is the page and one line beyond it, whatever the store holds.
    if (counting.texts > page + 2)
        state.SkipWithError("a paint drew lines outside the visible band");
}

BENCHMARK(BM_LoadSession1000Runs)->Iterations(Runs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadSessionPaint)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace orvane
