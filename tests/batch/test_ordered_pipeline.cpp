// The ordered pipeline of the batch commands: jobs come back in their order on any number of
// threads, and an exception thrown anywhere comes back to the caller instead of ending the
// process, after the jobs before it and none after it.

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "batch/ordered_pipeline.h"

#include <gtest/gtest.h>

namespace orvane::batch {
namespace {

// Pushes numbered jobs through produce, work and consume callbacks and checks which jobs reached
// the consumer and what error reached the caller. The producer numbers each job from a counter,
// the worker squares that number, and the consumer sees the result. The counter and the list of
// consumed numbers have no lock, so the tests count on produce calls not overlapping each other,
// nor consume calls.
struct Job
{
    int number = 0;
    int squared = 0;
};

TEST(OrderedPipeline, AnExceptionAnywhereComesBackToTheCallerAfterTheJobsBeforeIt)
{
    enum class Where
    {
        Nowhere,
        Produce,
        Work,
        Consume
    };
    struct Row
    {
        const char* name;
        int threads;
        Where where;
    };
    const Row rows[] = {
        {"one thread, no exception", 1, Where::Nowhere},
        {"eight threads, no exception", 8, Where::Nowhere},
        {"a worker throws", 8, Where::Work},
        {"a worker throws, one thread", 1, Where::Work},
        {"the producer throws", 8, Where::Produce},
        {"the consumer throws", 8, Where::Consume},
    };
    constexpr int Jobs = 500;
    // Must stay below Jobs, or the failing job is never reached and nothing is thrown.
    constexpr int Failing = 137;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        int next = 0;
        std::vector<int> consumed;
        const auto produce = [&](Job& job) {
            // Thrown before the counter moves, so job 137 is never handed out and 0 to 136 are the
            // last ones made.
            if (next == Failing && row.where == Where::Produce)
                throw std::runtime_error("produce failed");
            job.number = next++;
            // The call that returns false has already set number to 500, but that job must not be
            // consumed: 0 to 499 are the 500 expected.
            return job.number < Jobs;
        };
        const auto work = [&](Job& job, int) {
            if (job.number == Failing && row.where == Where::Work)
                throw std::runtime_error("work failed");
            job.squared = job.number * job.number;
        };
        const auto consume = [&](Job& job) {
            // Throws before push_back, so the failing job itself is not counted as consumed.
            if (job.number == Failing && row.where == Where::Consume)
                throw std::runtime_error("consume failed");
            EXPECT_EQ(job.squared, job.number * job.number);
            consumed.push_back(job.number);
        };
        std::string caught;
        try {
            runOrdered<Job>(row.threads, produce, work, consume);
        } catch (const std::runtime_error& e) {
            caught = e.what();
        }
        // Numbers start at 0, so a failure at job 137 leaves exactly 137 consumed jobs.
        const int expected = row.where == Where::Nowhere ? Jobs : Failing;
        ASSERT_EQ(consumed.size(), static_cast<std::size_t>(expected));
        for (int i = 0; i < expected; ++i)
            ASSERT_EQ(consumed[static_cast<std::size_t>(i)], i);
        switch (row.where) {
        case Where::Nowhere:
            EXPECT_EQ(caught, "");
            break;
        case Where::Produce:
            EXPECT_EQ(caught, "produce failed");
            break;
        case Where::Work:
            EXPECT_EQ(caught, "work failed");
            break;
        case Where::Consume:
            EXPECT_EQ(caught, "consume failed");
            break;
        }
    }
}

TEST(OrderedPipeline, AFailureIsReportedInWords)
{
    int next = 0;
    const auto produce = [&](Job& job) {
        job.number = next++;
        return job.number < 100;
    };
    const auto consume = [](Job&) {};
    EXPECT_EQ(runReportingFailure<Job>(
                  4, produce, [](Job&, int) {}, consume),
              "");
    // Without this reset the producer would return false at once, no worker would run and the
    // result would be empty.
    next = 0;
    EXPECT_EQ(runReportingFailure<Job>(
                  4, produce, [](Job&, int) { throw std::bad_alloc(); }, consume),
              "out of memory");
    next = 0;
    // An int does not derive from std::exception, so there is no what() text to report.
    EXPECT_EQ(runReportingFailure<Job>(
                  4, produce, [](Job&, int) { throw 42; }, consume),
              "an unknown error");
}

} // namespace
} // namespace orvane::batch
