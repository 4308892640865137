#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace orvane::python {

// The number of workers for `items` pieces of work when the caller asked for `requested`
// threads (0: every core). Small inputs stay on the calling thread: starting a thread costs more
// than a few spheres.
inline int workerCount(std::size_t items, int requested, std::size_t itemsPerWorker = 64)
{
    int threads = requested > 0
                      ? requested
                      : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const std::size_t useful = std::max<std::size_t>(1, items / itemsPerWorker);
    if (static_cast<std::size_t>(threads) > useful)
        threads = static_cast<int>(useful);
    return threads;
}

// Runs body(begin, end, worker) over [0, count) in blocks of `block` items, handed out one at a
// time to `threads` workers (the calling thread is worker 0), so that slow items (large spheres)
// do not leave the other workers idle. The first exception a body throws is rethrown here after
// every worker has stopped; the blocks not yet started are skipped.
template <typename Body>
void parallelFor(std::size_t count, int threads, std::size_t block, Body&& body)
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
            }
        } catch (...) {
            const std::lock_guard<std::mutex> lock(errorLock);
            if (!error)
                error = std::current_exception();
            failed = true;
        }
    };
    std::vector<std::thread> helpers;
    helpers.reserve(static_cast<std::size_t>(std::max(0, threads - 1)));
    try {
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
