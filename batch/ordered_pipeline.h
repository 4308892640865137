#pragma once

// Runs a stream of jobs on several threads and hands them back in the order they were made,
// with a bounded number in flight, so that memory does not grow with the length of the stream.
//   produce(job) fills the next job and returns false at the end of the stream (caller's thread)
//   work(job, worker) does the job's work (any of the worker threads; worker in [0, threads))
//   consume(job) takes the finished job, in order (caller's thread)
// Jobs are reused: a consumed job is produced into again.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace orvane::batch {

template <class Job, class Produce, class Work, class Consume>
void runOrdered(int threads, Produce produce, Work work, Consume consume)
{
    if (threads <= 1) {
        Job job;
        while (produce(job)) {
            work(job, 0);
            consume(job);
        }
        return;
    }
    const std::size_t slots = static_cast<std::size_t>(threads) * 3;
    std::vector<Job> jobs(slots);
    std::vector<char> done(slots, 0);
    std::deque<std::size_t> queue;
    std::mutex mutex;
    std::condition_variable jobReady, jobDone;
    bool finished = false;

    std::vector<std::thread> workers;
    workers.reserve(static_cast<std::size_t>(threads));
    for (int w = 0; w < threads; ++w) {
        workers.emplace_back([&, w] {
            for (;;) {
                std::size_t slot;
                {
                    std::unique_lock lock(mutex);
                    jobReady.wait(lock, [&] { return finished || !queue.empty(); });
                    if (queue.empty())
                        return;
                    slot = queue.front();
                    queue.pop_front();
                }
                work(jobs[slot], w);
                {
                    std::lock_guard lock(mutex);
                    done[slot] = 1;
                }
                jobDone.notify_all();
            }
        });
    }

    // Slots are used round-robin; slot (next % slots) is consumed before it is refilled.
    std::size_t made = 0, taken = 0;
    bool more = true;
    while (more || taken < made) {
        while (more && made - taken < slots) {
            const std::size_t slot = made % slots;
            if (!produce(jobs[slot])) {
                more = false;
                break;
            }
            {
                std::lock_guard lock(mutex);
                done[slot] = 0;
                queue.push_back(slot);
            }
            jobReady.notify_one();
            ++made;
        }
        if (taken == made)
            break;
        const std::size_t slot = taken % slots;
        {
            std::unique_lock lock(mutex);
            jobDone.wait(lock, [&] { return done[slot] != 0; });
        }
        consume(jobs[slot]);
        ++taken;
    }
    {
        std::lock_guard lock(mutex);
        finished = true;
    }
    jobReady.notify_all();
    for (std::thread& t : workers)
        t.join();
}

} // namespace orvane::batch
