#pragma once

// Runs a stream of jobs on several threads and hands them back in the order they were made,
// with a bounded number in flight, so that memory does not grow with the length of the stream.
//   produce(job) fills the next job and returns false at the end of the stream (caller's thread)
//   work(job, worker) does the job's work (any of the worker threads; worker in [0, threads))
//   consume(job) takes the finished job, in order (caller's thread)
// Jobs are reused: a consumed job is produced into again.
//
// An exception never ends the process: it comes back to the caller, thrown again once every
// thread is joined, as if the caller's own code had thrown it, and the jobs consumed are those
// one thread would have consumed: every job made before the one whose produce, work or consume
// threw, in order, and none after it.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <new>
#include <string>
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
    std::vector<std::exception_ptr> thrownBy(slots); // a worker's exception, by slot
    std::deque<std::size_t> queue;
    std::mutex mutex;
    std::condition_variable jobReady, jobDone;
    bool finished = false;
    std::exception_ptr failure; // the exception to give the caller

    std::vector<std::thread> workers;
    workers.reserve(static_cast<std::size_t>(threads));
    const auto stopWorkers = [&] {
        {
            std::lock_guard lock(mutex);
            finished = true;
            queue.clear();
        }
        jobReady.notify_all();
        for (std::thread& t : workers)
            t.join();
    };
    try {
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
                    std::exception_ptr thrown;
                    try {
                        work(jobs[slot], w);
                    } catch (...) {
                        thrown = std::current_exception();
                    }
                    {
                        std::lock_guard lock(mutex);
                        done[slot] = 1;
                        thrownBy[slot] = thrown;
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
                bool produced = false;
                try {
                    produced = produce(jobs[slot]);
                } catch (...) {
                    // The jobs made before it are still done and consumed.
                    failure = std::current_exception();
                }
                if (!produced) {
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
                if (thrownBy[slot]) {
                    failure = thrownBy[slot];
                    break;
                }
            }
            consume(jobs[slot]);
            ++taken;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    stopWorkers();
    if (failure)
        std::rethrow_exception(failure);
}

// runOrdered, with an exception turned into the words for a message: empty when all went well,
// else what it says ("out of memory" for std::bad_alloc).
template <class Job, class Produce, class Work, class Consume>
std::string runReportingFailure(int threads, Produce produce, Work work, Consume consume)
{
    try {
        runOrdered<Job>(threads, produce, work, consume);
        return {};
    } catch (const std::bad_alloc&) {
        return "out of memory";
    } catch (const std::exception& e) {
        return e.what()[0] != '\0' ? e.what() : "an unknown error";
    } catch (...) {
        return "an unknown error";
    }
}

} // namespace orvane::batch
