// A whole range run through the run driver: 101 sizes with 181 angles, both tables, into a
// results file on disk and a display line store.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "bench/range_of_101_sizes.h"
#include "run/mie_scattering_engine.h"
#include "run/run_driver.h"

#include <benchmark/benchmark.h>

namespace orvane {
namespace {

// The results file as the main window writes it: buffered lines with CR LF.
class FileAndStore : public RunOutput
{
public:
    // Binary mode keeps the CR LF of writeFileLine as written, where Windows text mode would add a
    // second CR. It also empties an existing file, so each pass starts from nothing. If the open
    // fails, m_file stays null and ok() returns false.
    explicit FileAndStore(const std::filesystem::path& path)
        : m_file(std::fopen(path.string().c_str(), "wb"))
    {}
    ~FileAndStore() override
    {
        if (m_file != nullptr)
            std::fclose(m_file);
    }
    // The object owns the open file, and a copy would close the same handle a second time.
    FileAndStore(const FileAndStore&) = delete;
    FileAndStore& operator=(const FileAndStore&) = delete;

    void addDisplayLine(std::int64_t number, std::string_view text) override
    {
        m_store.push_back({number, std::string(text)});
    }
    void writeFileLine(std::string_view text) override
    {
        // Needs an open file, so ok() is checked before a run starts. The length is passed because
        // a view need not end in a null character.
        std::fwrite(text.data(), 1, text.size(), m_file);
        std::fwrite("\r\n", 1, 2, m_file);
    }
    void placeEditText(std::string_view text, std::int64_t) override { m_edit += text; }
    void repaintNow() override {}
    void scrollToNewestLines(std::int64_t) override {}
    void showMessage(std::string_view, std::string_view) override {}
    void setDataChanged() override {}

    bool ok() const { return m_file != nullptr; }
    std::size_t lines() const { return m_store.size(); }

private:
    struct Line
    {
        std::int64_t number;
        std::string text;
    };
    std::FILE* m_file;
    std::vector<Line> m_store;
    std::string m_edit;
};

// An engine that returns at once, to see what the tables alone cost.
struct InstantEngine : ScatteringEngine
{
    void mieg8p(const float&, const float&, const float& x, float& qExt, float& qSca, float& qBak,
                float& qAbs, AngleArray& phaseFunction, const AngleArray& angleCosine,
                const std::int16_t& angleCount, std::int16_t& engineError) override
    {
        // The values keep qExt = qSca + qAbs: x = 1 gives 3, 2 and 1.
        qExt = 2.0f + x;
        qSca = 1.0f + x;
        qBak = 0.5f;
        qAbs = 1.0f;
        for (auto j = std::size_t{1}; j <= static_cast<std::size_t>(angleCount); ++j)
            phaseFunction[j] = 1.0f + angleCosine[j] * angleCosine[j];
        engineError = 0;
    }
};

// Everything declared inside the loop is timed, including the opening of the file and its flush
// and close when output goes out of scope. The run state and counters are new in each pass, so no
// pass continues from the last one's counts, while one engine serves them all.
template <typename Engine> void runOf101Sizes(benchmark::State& state, Build build, bool longForm)
{
    // The benchmarks here share this path, so two copies of the program running at once would
    // overwrite each other's file.
    const auto path = std::filesystem::temp_directory_path() / "orvane-bench-run.tmp";
    Engine engine;
    for (auto _ : state) {
        RunParameters run;
        bench::chooseRangeOf101Sizes(run);
        run.longFormPfn = longForm;
        RunCounters counters;
        counters.pageLength = 25;
        FileAndStore output(path);
        if (!output.ok()) {
            state.SkipWithError("cannot create the results file");
            break;
        }
        RunDriver driver(build, run, counters, engine, output);
        driver.runCommand();
        benchmark::DoNotOptimize(output.lines());
    }
    // The last output has closed the file by now, as Windows requires before removal.
    std::filesystem::remove(path);
}

void BM_Run101Sizes181AnglesShort(benchmark::State& state)
{
    runOf101Sizes<MieScatteringEngine>(state, Build::Current8a, false);
}
void BM_Run101Sizes181AnglesLong(benchmark::State& state)
{
    runOf101Sizes<MieScatteringEngine>(state, Build::Current8a, true);
}
void BM_Run101Sizes181AnglesEarlierBuild(benchmark::State& state)
{
    runOf101Sizes<MieScatteringEngine>(state, Build::Earlier7p, true);
}
// Same build and table form as BM_Run101Sizes181AnglesLong, so the difference between the two
// times is roughly the engine's share.
void BM_Tables101Sizes181AnglesLong(benchmark::State& state)
{
    runOf101Sizes<InstantEngine>(state, Build::Current8a, true);
}

BENCHMARK(BM_Run101Sizes181AnglesShort)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Run101Sizes181AnglesLong)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Run101Sizes181AnglesEarlierBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Tables101Sizes181AnglesLong)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace orvane
