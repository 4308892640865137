// Reading and checking plot files: a file whose object holds many keys, 1,000 and 16,000 of
// them (the time should grow with the size, so compare the two as a ratio in one run: about 16,
// not 256), the example file, and the checks of a plot of many kept sets.
#include <string>

#include "plot/json_value.h"
#include "plot/plot_checks.h"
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

// The checks of an angular plot whose kept sets share its 90,001 angles, with 10 and with
// 1,000 kept sets (each text of angles is read once: the two take about as long).
void BM_CheckKeptSetsSharingTheirAngles(benchmark::State& state)
{
    PlotSettings settings;
    settings.kind = PlotKind::Angular;
    settings.quantities = {Quantity::Phase};
    settings.inputs.vary = {VaryInput::SizeParameter, 1.0, 2.0, 2};
    settings.inputs.shown = 1.5;
    settings.inputs.angles = "0:180:0.002";
    settings.kept.assign(static_cast<std::size_t>(state.range(0)), settings.inputs);
    for (auto _ : state) {
        const Problem problem = checkSettings(settings);
        benchmark::DoNotOptimize(problem.reason.data());
    }
}
BENCHMARK(BM_CheckKeptSetsSharingTheirAngles)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace
