#pragma once

// Computes plots away from the window's thread: every request starts at once on its own
// thread (the computation itself runs on all cores) and asks the one before it to stop, so a
// newer change always wins and typing is never held up. Only the newest request's result is
// delivered; a stale one is dropped.

#include <list>
#include <memory>
#include <stop_token>
#include <thread>

#include <QObject>
#include <QString>

#include "plot/plot_compute.h"
#include "plot/plot_settings.h"

namespace orvane::plot {

class PlotWorker : public QObject
{
    Q_OBJECT

public:
    explicit PlotWorker(QObject* parent = nullptr);
    // Stops whatever runs and waits for it.
    ~PlotWorker() override;

    // Computes settings; the previous request, if still running, is asked to stop.
    void request(const PlotSettings& settings);
    // Stops the running request; nothing is delivered for it.
    void cancel();

    bool busy() const { return m_running != nullptr; }
    // How far the running request has come: done of total spheres (0 of 0 when idle).
    std::pair<std::int64_t, std::int64_t> progress() const;
    // The number of requests made; the id of the newest.
    std::uint64_t generation() const { return m_generation; }

signals:
    // The newest request is done.
    void computed(const orvane::plot::PlotData& data, const orvane::plot::PlotSettings& settings);
    // The newest request could not be computed: why.
    void failed(const QString& reason);

private:
    struct Job
    {
        std::stop_source stop;
        Progress progress;
        std::jthread thread;
        bool done = false;
    };
    void finish(std::uint64_t generation, Job* job, const ComputeOutcome& outcome,
                const PlotSettings& settings);
    void reap();

    std::list<std::unique_ptr<Job>> m_jobs;
    Job* m_running = nullptr;
    std::uint64_t m_generation = 0;
};

} // namespace orvane::plot
