// Reading plot files: a file whose object holds many keys, 1,000 and 16,000 of them (the time
// should grow with the size, so compare the two as a ratio in one run: about 16, not 256), and
// the example file.
#include <string>

#include "plot/json_value.h"
#include "plot/plot_file.h"

#include <benchmark/benchmark.h>

namespace {

using namespace orvane::plot;

void BM_ReadObjectOfManyKeys(benchmark::State& state)
{
    std::string text = "{";
    for (long i = 0; i < state.range(0); ++i)
        text += (i > 0 ? ", \"key" : "\"key") + std::to_string(i) + "\": 1";
    text += "}";
    for (auto _ : state) {
        const JsonParse parse = parseJson(text);
        benchmark::DoNotOptimize(parse.value.members().data());
        if (!parse.ok())
            state.SkipWithError(parse.error.c_str());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ReadObjectOfManyKeys)->Arg(1000)->Arg(16000)->Unit(benchmark::kMicrosecond);

void BM_ReadTheExample(benchmark::State& state)
{
    const std::string text = R"({"version": 1,
 "sphere": {"m": 1.33, "k": 0.0, "medium": 1.0},
 "vary": {"input": "x", "from": 1, "to": 50, "points": 500, "spacing": "linear"},
 "plot": "efficiency", "quantities": ["qext", "qsca"],
 "axes": {"x": {"scale": "linear"}, "y": {"scale": "log"}},
 "keep": [{"sphere": {"m": 1.5, "k": 0.01, "medium": 1.0}}]})";
    for (auto _ : state) {
        const PlotFileParse parse = parsePlotFile(text);
        benchmark::DoNotOptimize(parse.settings.kept.data());
        if (!parse.ok())
            state.SkipWithError(parse.error.c_str());
    }
}
BENCHMARK(BM_ReadTheExample)->Unit(benchmark::kMicrosecond);

} // namespace
