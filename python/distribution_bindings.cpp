// orvane.mie_distribution: the mean scattering of size distributions of spheres, one for every
// element of the broadcast parameters, on every core; Ctrl-C stops it within a tenth of a second
// or so (the spheres already started finish first).

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bindings.h"
#include "orvane/mie/distribution.h"
#include "orvane/mie/distribution_parameters.h"
#include "parallel_for.h"

namespace orvane::python {
namespace {

using Doubles = py::array_t<double, py::array::c_style | py::array::forcecast>;

// The distribution of kind with its named parameters, or for "table" the rows of radii and
// weights; ValueError when it is refused.
mie::SizeDistribution distributionOf(const std::string& kind,
                                     const std::vector<std::pair<std::string, double>>& parameters,
                                     const std::vector<double>& radii,
                                     const std::vector<double>& weights)
{
    // Radii and weights are not looked at for the named kinds; whether the kind and its parameters
    // are acceptable is left to distributionByName.
    if (kind != "table")
        return mie::distributionByName(kind, parameters);
    // A table is described by its rows alone, so a named parameter given with it is refused here
    // instead of being dropped silently.
    if (!parameters.empty())
        throw py::value_error("the table distribution takes radii and weights only");
    // The loop below reads both lists with one index that runs over radii, so a shorter weights
    // list would be read past its end.
    if (radii.size() != weights.size())
        throw py::value_error("radii and weights must have the same length");
    std::vector<std::pair<double, double>> rows;
    rows.reserve(radii.size());
    for (std::size_t i = 0; i < radii.size(); ++i)
        rows.emplace_back(radii[i], weights[i]);
    return mie::SizeDistribution::table(std::move(rows));
}

// Runs every distribution on a thread of its own pool while the calling thread (the
// interpreter's, without its lock) watches for Ctrl-C; an interrupt sets the cancel flag,
// which every computation looks at before each sphere.
void runAll(std::size_t count, int requested,
            const std::function<void(std::size_t, int, const std::atomic<bool>&)>& one,
            SignalPoll& signals)
{
    // A positive request is taken as it is. Otherwise the machine is asked, and since
    // hardware_concurrency may return 0 when it cannot tell, the answer is raised to at least 1.
    const int cores = requested > 0
                          ? requested
                          : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    // Several distributions share the cores out among themselves; one takes them all.
    const int outer =
        static_cast<int>(std::min<std::size_t>(count, static_cast<std::size_t>(cores)));
    // The division rounds down, so the product never exceeds the cores. With 8 cores, 3
    // distributions give outer 3 and inner 2, one gives outer 1 and inner 8, and 20 give outer 8
    // and inner 1. With count 0 outer is 0, and the inner max keeps the division from being by
    // zero.
    const int inner = std::max(1, cores / std::max(1, outer));
    // The computations hold references or pointers to this local, so the function must not return
    // before the runner has been joined.
    std::atomic<bool> cancel{false};
    // Written only by the runner and read only after the join, which orders the two accesses; that
    // is why it needs no lock.
    std::exception_ptr failure;
    std::mutex lock;
    std::condition_variable finished;
    // Guarded by lock. The wait tests this flag and not the notification itself, so a spurious
    // wake-up does no harm, nor does a notification sent before the wait began.
    bool done = false;
    // The lock is released until the function is left, by return or by exception, when the
    // destructor takes it back. Nothing that one does on the worker threads may therefore touch a
    // Python object.
    const py::gil_scoped_release release;
    std::thread runner([&] {
        try {
            parallelFor(
                count, outer, 1,
                [&](std::size_t begin, std::size_t end, int) {
                    // The flag is read again before each element, so that after an interrupt no
                    // further distribution is started; those already running get the same flag
                    // through one.
                    for (std::size_t i = begin; i < end && !cancel.load(); ++i)
                        one(i, inner, cancel);
                },
                [&] { return !cancel.load(); });
        } catch (...) {
            // An exception that left the thread's function would end the process through
            // std::terminate, so it is kept here and thrown again on the calling thread.
            failure = std::current_exception();
        }
        // The flag is set under the lock on the failure path too; without that the loop below
        // would wait for ever after an exception.
        const std::lock_guard<std::mutex> guard(lock);
        done = true;
        finished.notify_all();
    });
    for (;;) {
        std::unique_lock<std::mutex> guard(lock);
        // The wait ends as soon as done is set, or after 20 ms to give the signals a turn, so a
        // short computation is not held up by the polling interval.
        if (finished.wait_for(guard, std::chrono::milliseconds(20), [&] { return done; }))
            break;
        // The signals are polled without the mutex, so the runner can report its end meanwhile.
        guard.unlock();
        // An interrupt only sets the flag and does not leave the loop: the runner still uses this
        // function's locals, so the loop goes on until it reports done.
        if (!signals.keepGoing())
            cancel = true;
    }
    // A std::thread that is destroyed while still joinable ends the process, so the join has to
    // come before the rethrow as well as before a normal return.
    runner.join();
    if (failure)
        std::rethrow_exception(failure);
}

// Flat results of count distributions: every scalar as an array of count values, the
// per-angle lists as (count, angles) and the moments as (count, moments); cosines once.
py::dict mieDistribution(const std::string& kind, const std::vector<std::string>& names,
                         const Doubles& parameterValues, const std::vector<double>& radii,
                         const std::vector<double>& weights, const Doubles& wavelength,
                         const Doubles& m, const Doubles& k, const Doubles& medium,
                         const Shape& shape, const std::vector<double>& angles, bool cosines,
                         const std::string& normalization, int moments, double tolerance,
                         int maxSizes, const py::object& threads,
                         const std::vector<std::tuple<double, double, double>>& innerLayers)
{
    // The inner layers of core-shell particles: (m, k, fraction of the radius) each.
    std::vector<mie::DistributionLayer> layers;
    layers.reserve(innerLayers.size());
    for (const auto& [layerM, layerK, fraction] : innerLayers)
        layers.push_back({layerM, layerK, fraction});
    const std::size_t count = elementCount(shape);
    const Column<double> wavelengths(wavelength, count), ms(m, count), ks(k, count),
        media(medium, count);
    if (static_cast<std::size_t>(parameterValues.size()) != count * names.size())
        throw py::value_error("the distribution's parameters must hold one value for every "
                              "element, or one for all");
    const double* values = parameterValues.data();
    // An optional, tested before any work starts; the workers dereference it later without testing
    // it again.
    const auto parsed = mie::parsePhaseNormalization(normalization);
    if (!parsed)
        throw py::value_error("unknown normalization '" + normalization + "'");
    if (moments < 0 || moments > mie::MaxMomentCount)
        throw py::value_error("moments must be from 0 to " + std::to_string(mie::MaxMomentCount));
    // The argument is a Python object, so it is turned into a plain int here, while the
    // interpreter's lock is still held.
    const int requested = threadCount(threads);

    // All the distributions are built before the first is computed, so refused parameters are
    // reported at once and not after a long run.
    std::vector<mie::SizeDistribution> distributions;
    distributions.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::vector<std::pair<std::string, double>> parameters;
        // The values lie element by element, with the names running fastest: with 2 names, the
        // second parameter of element 2 is values[2 * 2 + 1], the sixth value.
        for (std::size_t p = 0; p < names.size(); ++p)
            parameters.emplace_back(names[p], values[i * names.size() + p]);
        distributions.push_back(distributionOf(kind, parameters, radii, weights));
    }
    // Both vectors get their full size beforehand, so each worker writes only to the slots of its
    // own index and none of them is ever reallocated under another thread.
    std::vector<mie::DistributionResult> results(count);
    std::vector<mie::DistributionStatus> statuses(count);
    SignalPoll signals;
    runAll(
        count, requested,
        [&](std::size_t i, int inner, const std::atomic<bool>& cancel) {
            mie::DistributionInput input;
            input.wavelength = wavelengths[i];
            input.m = ms[i];
            input.k = ks[i];
            input.mediumIndex = media[i];
            input.angles = angles;
            input.angleUnit = cosines ? mie::AngleUnit::Cosine : mie::AngleUnit::Degrees;
            input.normalization = *parsed;
            input.momentCount = moments;
            input.tolerance = tolerance;
            input.maxSizes = maxSizes;
            input.threads = inner;
            // The flag lives in runAll, so this pointer is good only for the length of the call;
            // input is local to it for that reason.
            input.cancel = &cancel;
            input.innerLayers = layers;
            statuses[i] = mie::computeDistribution(distributions[i], input, results[i]);
        },
        signals);
    // This comes before the statuses are read, so that a Ctrl-C surfaces as such and not as the
    // failure of some element it cut short.
    signals.throwIfRaised();
    // The scan goes upwards and throws at the first failure, so the lowest refused index is named
    // whatever order the threads finished in.
    for (std::size_t i = 0; i < count; ++i) {
        if (statuses[i].ok())
            continue;
        if (statuses[i].interrupted)
            throw py::value_error("interrupted");
        throw py::value_error(shape.empty() ? statuses[i].message
                                            : "element " + elementIndex(i, shape) + ": " +
                                                  statuses[i].message);
    }

    py::dict out;
    // An empty result serves only to give the names and their order. The loop below pairs name s
    // with entry s of each real result, so distributionScalars must list them in the same order
    // for every result.
    const auto scalars = mie::distributionScalars(mie::DistributionResult{});
    for (std::size_t s = 0; s < scalars.size(); ++s) {
        const std::string name(scalars[s].name);
        // This one is a flag, so it becomes a bool array and skips the conversion to double that
        // the other scalars go through.
        if (name == "converged") {
            py::array_t<bool> flags(static_cast<py::ssize_t>(count));
            bool* data = flags.mutable_data();
            for (std::size_t i = 0; i < count; ++i)
                data[i] = results[i].converged;
            out[name.c_str()] = flags;
            continue;
        }
        py::array_t<double> column(static_cast<py::ssize_t>(count));
        double* data = column.mutable_data();
        for (std::size_t i = 0; i < count; ++i)
            data[i] = mie::distributionScalars(results[i])[s].value;
        out[name.c_str()] = column;
    }
    if (!angles.empty()) {
        const auto angleCount = static_cast<py::ssize_t>(angles.size());
        // With no elements there is no result to take the cosines from, and the array is returned
        // as zeros of the right length.
        std::vector<double> cosineList(angles.size(), 0.0);
        // All elements share one angle list, so the cosines of the first result stand for all of
        // them.
        if (count > 0)
            cosineList = results.front().cosines;
        out["cosines"] = py::array_t<double>(angleCount, cosineList.data());
        using List = std::vector<double> mie::DistributionResult::*;
        const std::pair<const char*, List> lists[] = {
            {"s11", &mie::DistributionResult::s11},
            {"s12", &mie::DistributionResult::s12},
            {"s33", &mie::DistributionResult::s33},
            {"s34", &mie::DistributionResult::s34},
            {"pol", &mie::DistributionResult::polarization},
            {"phase", &mie::DistributionResult::phase},
            {"phase_error", &mie::DistributionResult::phaseError}};
        for (const auto& [name, list] : lists) {
            // Row i starts at i * angles.size(): with 181 angles, element 2 begins at 362. The
            // copy takes each list at its own length, so it relies on every list holding exactly
            // one value per angle.
            py::array_t<double> table({static_cast<py::ssize_t>(count), angleCount});
            double* data = table.mutable_data();
            for (std::size_t i = 0; i < count; ++i)
                std::copy((results[i].*list).begin(), (results[i].*list).end(),
                          data + i * angles.size());
            out[name] = table;
        }
    }
    if (moments > 0) {
        py::array_t<double> table(
            {static_cast<py::ssize_t>(count), static_cast<py::ssize_t>(moments)});
        double* data = table.mutable_data();
        for (std::size_t i = 0; i < count; ++i)
            std::copy(results[i].moments.begin(), results[i].moments.end(),
                      data + i * static_cast<std::size_t>(moments));
        out["moments"] = table;
    }
    return out;
}

} // namespace

void bindDistribution(py::module_& module)
{
    // Only inner_layers has a default, an empty list; every other argument has to be passed by the
    // caller.
    module.def("mie_distribution", &mieDistribution, py::arg("kind"), py::arg("names"),
               py::arg("values"), py::arg("radii"), py::arg("weights"), py::arg("wavelength"),
               py::arg("m"), py::arg("k"), py::arg("medium"), py::arg("shape"), py::arg("angles"),
               py::arg("cosines"), py::arg("normalization"), py::arg("moments"),
               py::arg("tolerance"), py::arg("max_sizes"), py::arg("threads"),
               py::arg("inner_layers") = std::vector<std::tuple<double, double, double>>{});
}

} // namespace orvane::python
