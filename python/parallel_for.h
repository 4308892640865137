#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace orvane::python {

// How work is shared out: the number of workers and the items each takes at a time.
struct WorkPlan
{
    int workers = 1;
    std::size_t block = 1;
};

// Shares out `items` pieces of work that take about `nanoseconds` in all among `requested`
// threads (0: every core). A thread is started only for a quarter of a millisecond of work or
// more, since starting one costs some tens of microseconds; blocks are small enough that every
// worker gets several (so that slow items are not all in one block), and at most maxBlock.
//   1000 spheres of 1 us on 15 cores -> 4 workers, blocks of 31
inline WorkPlan planWork(std::size_t items, double nanoseconds, int requested, std::size_t maxBlock)
{
    const int cores = requested > 0
                          ? requested
                          : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const double useful = std::clamp(nanoseconds / 250'000.0, 1.0, static_cast<double>(cores));
    WorkPlan plan;
    plan.workers = static_cast<int>(
        std::min<std::size_t>(static_cast<std::size_t>(useful), std::max<std::size_t>(items, 1)));
    plan.block =
        std::clamp<std::size_t>(items / (static_cast<std::size_t>(plan.workers) * 8), 1, maxBlock);
    return plan;
}

// Runs body(begin, end, worker) over [0, count) in blocks of `block` items, handed out one at a
// time to `threads` workers (the calling thread is worker 0), so that slow items (large spheres)
// do not leave the other workers idle. The first exception a body throws is rethrown here after
// every worker has stopped; the blocks not yet started are skipped. keepGoing() is asked on the
// calling thread after each of its blocks; once it says false, no further block is started.
template <typename Body, typename KeepGoing>
void parallelFor(std::size_t count, int threads, std::size_t block, Body&& body,
                 KeepGoing&& keepGoing)
{
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr error;
    std::mutex errorLock;
    auto work = [&](int worker) {
        try {
            for (;;) {
                if (failed.load(std::memory_order_relaxed))
                    return;
                const std::size_t begin = next.fetch_add(block, std::memory_order_relaxed);
                if (begin >= count)
                    return;
                body(begin, std::min(count, begin + block), worker);
                if (worker == 0 && !keepGoing())
                    failed = true;
            }
        } catch (...) {
            const std::lock_guard<std::mutex> lock(errorLock);
            if (!error)
                error = std::current_exception();
            failed = true;
        }
    };
    std::vector<std::thread> helpers;
    try {
        helpers.reserve(static_cast<std::size_t>(std::max(0, threads - 1)));
        for (int w = 1; w < threads; ++w)
            helpers.emplace_back(work, w);
    } catch (...) {
        // No more threads to be had: the ones started and this one do the work.
    }
    work(0);
    for (std::thread& helper : helpers)
        helper.join();
    if (error)
        std::rethrow_exception(error);
}

} // namespace orvane::python
