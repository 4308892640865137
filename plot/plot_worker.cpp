/*
 * Runs each plot computation on a thread of its own and hands the result back through the event
 * loop. request() stops the previous job, numbers and starts a new one; its thread posts finish(),
 * which emits an outcome only while that number is still the newest. The job list, running pointer
 * and counter have no lock, so request() and cancel() belong on this object's thread, where
 * finish() runs too.
 */
#include "plot/plot_worker.h"

#include <exception>

#include <QMetaObject>

namespace orvane::plot {

PlotWorker::PlotWorker(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<orvane::plot::PlotData>("orvane::plot::PlotData");
    qRegisterMetaType<orvane::plot::PlotSettings>("orvane::plot::PlotSettings");
}

PlotWorker::~PlotWorker()
{
    // Every job is asked to stop before the first join, so they wind down together rather than one
    // after another.
    for (auto& job : m_jobs)
        job->stop.request_stop();
    for (auto& job : m_jobs)
        if (job->thread.joinable())
            job->thread.join();
}

void PlotWorker::request(const PlotSettings& settings)
{
    cancel();
    reap();
    const std::uint64_t generation = ++m_generation;
    auto job = std::make_unique<Job>();
    Job* raw = job.get();
    m_jobs.push_back(std::move(job));
    m_running = raw;
    raw->thread = std::jthread([this, raw, generation, settings](const std::stop_token&) {
        ComputeOutcome outcome;
        try {
            outcome = computePlot(settings, raw->stop.get_token(), &raw->progress);
        } catch (const std::exception& e) {
            outcome.error = std::string("the computation failed: ") + e.what();
        } catch (...) {
            outcome.error = "the computation failed";
        }
        // Queued, so that finish() runs on this object's thread; called directly, it would have
        // the job's thread join itself.
        QMetaObject::invokeMethod(
            this,
            [this, generation, raw, outcome, settings] {
                finish(generation, raw, outcome, settings);
            },
            Qt::QueuedConnection);
    });
}

void PlotWorker::cancel()
{
    if (m_running != nullptr) {
        m_running->stop.request_stop();
        m_running = nullptr;
    }
}

std::pair<std::int64_t, std::int64_t> PlotWorker::progress() const
{
    if (m_running == nullptr)
        return {0, 0};
    return {m_running->progress.done.load(), m_running->progress.total.load()};
}

void PlotWorker::finish(std::uint64_t generation, Job* job, const ComputeOutcome& outcome,
                        const PlotSettings& settings)
{
    job->done = true;
    if (m_running == job)
        m_running = nullptr;
    // This frees job, so the pointer must not be used below; outcome is a separate copy.
    reap();
    if (generation != m_generation || outcome.cancelled)
        return;
    if (!outcome.error.empty())
        emit failed(QString::fromStdString(outcome.error));
    else
        emit computed(outcome.data, settings);
}

void PlotWorker::reap()
{
    for (auto it = m_jobs.begin(); it != m_jobs.end();) {
        if ((*it)->done) {
            (*it)->thread.join();
            it = m_jobs.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace orvane::plot
