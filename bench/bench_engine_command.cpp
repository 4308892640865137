// orvane-batch engine on 20,000 spheres with x up to 400, without angles and with 181: the
// throughput on one thread and on every core. Compare the figures of one run side by side
// (the machine is shared).
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "batch/engine_command.h"
#include "bench/null_stream.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int SphereCount = 20000;

const std::string& spheres()
{
    static const std::string text = [] {
        std::string t;
        for (int i = 0; i < SphereCount; ++i)
            t += "1.33 0.001 " +
                 std::to_string(0.5 + 399.5 * ((i * 7919) % SphereCount) / (SphereCount - 1.0)) +
                 "\n";
        return t;
    }();
    return text;
}

// range(0): threads; range(1): angles.
void engineCommandThreads(benchmark::State& state)
{
    const std::string threads = std::to_string(state.range(0));
    const std::string angles = std::to_string(state.range(1));
    const std::vector<std::string_view> args = {"--threads", threads, "--angles", angles};
    for (auto _ : state) {
        std::istringstream in(spheres());
        orvane::bench::NullBuffer sink;
        std::ostream out(&sink);
        std::ostringstream err;
        benchmark::DoNotOptimize(orvane::batch::engineCommand(args, in, out, err));
    }
    state.counters["spheres_per_s"] = benchmark::Counter(
        SphereCount * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

const int AllCores = static_cast<int>(std::thread::hardware_concurrency());

BENCHMARK(engineCommandThreads)
    ->ArgNames({"threads", "angles"})
    ->Args({1, 0})
    ->Args({AllCores, 0})
    ->Args({1, 181})
    ->Args({AllCores, 181})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
