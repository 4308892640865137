// orvane-batch mie on 100,000 spheres with x up to 400 and 181 angles: throughput by thread
// count. Compare the figures of one run side by side (the machine is shared).
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "batch/mie_command.h"
#include "bench/null_stream.h"

#include <benchmark/benchmark.h>

namespace {

using orvane::bench::NullBuffer;

const std::string& spheres()
{
    static const std::string text = [] {
        std::string t = "m,k,x\n";
        for (int i = 0; i < 100000; ++i)
            t += "1.33,0.001," + std::to_string(0.5 + 399.5 * ((i * 7919) % 100000) / 99999.0) +
                 "\n";
        return t;
    }();
    return text;
}

void mieCommandThreads(benchmark::State& state)
{
    const std::string threads = std::to_string(state.range(0));
    const std::vector<std::string_view> args = {"--threads", threads, "--angles", "n=181",
                                                "--mueller"};
    for (auto _ : state) {
        std::istringstream in(spheres());
        NullBuffer sink;
        std::ostream out(&sink);
        std::ostringstream err;
        benchmark::DoNotOptimize(orvane::batch::mieCommand(args, in, out, err));
    }
    state.counters["spheres_per_s"] = benchmark::Counter(
        100000.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(mieCommandThreads)
    ->Arg(1)
    ->Arg(static_cast<int>(std::thread::hardware_concurrency()))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

} // namespace
