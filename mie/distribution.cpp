#include "orvane/mie/distribution.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <new>
#include <numbers>
#include <thread>

#include "mie/sphere_finish.h"
#include "orvane/mie/layered.h"

namespace orvane::mie {

void DistributionResult::clear() noexcept { *this = DistributionResult{}; }

namespace {

constexpr double Pi = std::numbers::pi;

// Six significant digits in the C locale's form whatever the process's locale: "1.23457e+07".
std::string sixDigits(double value)
{
    char text[32];
    const auto end =
        std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6).ptr;
    return std::string(text, end);
}

// The quantities integrated over ln r, each weighted by the density per ln r: the scalars at
// these indices, then s11, s12, s33 and s34 at every angle, then the moments weighted by Csca.
enum Quantity : std::size_t
{
    Area,   // r^2
    Cube,   // r^3
    Spread, // r^2 (r - r0)^2, r0 the effective radius of the whole distribution
    Ext,    // Cext / pi
    Sca,    // Csca / pi
    Abs,    // Cabs / pi
    Back,   // Cback / pi
    ScaG,   // g Csca / pi
    ScalarCount
};

// The range of ln r integrated and the weight cut off with the tails, as fractions of the whole
// for the weights of the cross-sections (r^2 and r^2 min(x, 1), r^2 min(x^4, 1) for small
// spheres) and of the forward peak (r^2 x^2 min(x^2, 1)).
struct Range
{
    double low = 0.0, high = 0.0;
    double crossSectionCut = 0.0, forwardCut = 0.0;
    // For a distribution with infinite tails, for the ln r in [gridStart + i gridStep,
    // gridStart + (i + 1) gridStep), the largest of these weights relative to its own peak
    // anywhere from 0.05 below to 0.55 above (as far as a segment starting there reaches);
    // empty for the others.
    double gridStart = 0.0, gridStep = 0.0;
    std::vector<double> nearbyWeight;
};

// What one sphere gives: the values at a node, before the density weight.
// Computes the sphere of radius exp(u) into values (count() entries); an empty string when it
// succeeded, otherwise why not. The per-size evaluation the integrator calls on every thread.
// Csca, g Csca, the Mueller elements and the moments' weights are taken in the scale in which
// the library holds the coefficients of the particles' materials (see detail::HeldScattering),
// the same at every radius: scale() squared takes them back. A contrast so small that Csca
// and S11 underflow, or none at all (m = 1, k = 0), so keeps the shape of the mean phase
// function, the polarisation, g and the moments, as a single sphere does.
class SphereValues
{
public:
    SphereValues(const DistributionInput& input, double waveNumber, double r0)
        : m_input(input), m_waveNumber(waveNumber), m_r0(r0)
    {
        m_sphere.m = input.m / input.mediumIndex;
        m_sphere.k = input.k / input.mediumIndex;
        m_sphere.angles = input.angles;
        m_sphere.angleUnit = input.angleUnit;
        m_sphere.momentCount = input.momentCount;
        // The scale, from a small sphere of the same materials without angles (it depends on
        // the materials alone); 1 should that sphere be refused, as the integration then is.
        Input probe = m_sphere;
        probe.angles = {};
        probe.momentCount = 0;
        Workspace workspace;
        Result result;
        if (compute(probe, 1e-3, workspace, result).ok())
            m_scale = detail::heldScatteringOf(workspace).scale;
    }

    // The power of two the scattering values are divided by (0 for no contrast at all).
    double scale() const { return m_scale; }

    std::size_t count() const
    {
        return ScalarCount + 4 * m_input.angles.size() +
               static_cast<std::size_t>(m_input.momentCount);
    }

    // weight is the density per ln r at u; 0 leaves every value 0 without a sphere.
    std::string operator()(double u, double weight, Workspace& workspace, Result& sphere,
                           double* values) const
    {
        std::fill(values, values + count(), 0.0);
        if (!(weight > 0.0))
            return {};
        const double x = m_waveNumber * std::exp(u);
        const Status status = compute(m_sphere, x, workspace, sphere);
        if (!status.ok())
            return std::string(status.message()) + " (at radius " + sixDigits(std::exp(u)) +
                   ", x = " + sixDigits(x) + ")";
        const detail::HeldScattering held = detail::heldScatteringOf(workspace);
        // Into the scale of the distribution, should a sphere's differ (by a power of two).
        const double ratio = held.scale == m_scale || m_scale == 0.0 ? 1.0 : held.scale / m_scale;
        const double intensity = ratio * ratio;
        const double r = std::exp(u);
        const double r2 = weight * r * r;
        const double d = r - m_r0;
        values[Area] = r2;
        values[Cube] = r2 * r;
        values[Spread] = r2 * d * d;
        values[Ext] = r2 * sphere.qExt;
        values[Sca] = r2 * held.qSca * intensity;
        values[Abs] = r2 * sphere.qAbs;
        values[Back] = r2 * sphere.qBack;
        values[ScaG] = values[Sca] * sphere.g;
        const std::size_t angles = m_input.angles.size();
        double* angular = values + ScalarCount;
        if (held.scale == 1.0) {
            for (std::size_t a = 0; a < angles; ++a) {
                angular[a] = weight * sphere.s11[a];
                angular[angles + a] = weight * sphere.s12[a];
                angular[2 * angles + a] = weight * sphere.s33[a];
                angular[3 * angles + a] = weight * sphere.s34[a];
            }
        } else {
            // The Mueller elements of the amplitudes as held (Bohren and Huffman's; S34 of the
            // conjugates, as the library gives it).
            const double w = weight * intensity;
            for (std::size_t a = 0; a < angles; ++a) {
                const double s1Re = held.s1Re[a], s1Im = held.s1Im[a];
                const double s2Re = held.s2Re[a], s2Im = held.s2Im[a];
                const double s1Sq = s1Re * s1Re + s1Im * s1Im;
                const double s2Sq = s2Re * s2Re + s2Im * s2Im;
                angular[a] = w * (0.5 * (s1Sq + s2Sq));
                angular[angles + a] = w * (0.5 * (s2Sq - s1Sq));
                angular[2 * angles + a] = w * (s1Re * s2Re + s1Im * s2Im);
                angular[3 * angles + a] = w * (s2Re * s1Im - s2Im * s1Re);
            }
        }
        double* moments = angular + 4 * angles;
        for (std::size_t l = 0; l < sphere.moments.size(); ++l)
            moments[l] = values[Sca] * sphere.moments[l];
        return {};
    }

private:
    // The sphere of size parameter x (homogeneous or layered) into sphere.
    Status compute(const Input& base, double x, Workspace& workspace, Result& sphere) const
    {
        Input input = base;
        input.x = x;
        if (m_input.innerLayers.empty())
            return mie::compute(input, workspace, sphere);
        // The layers scale with the radius: each inner one at its fraction of x.
        std::array<Layer, MaxLayerCount> layers{};
        const std::size_t inner = m_input.innerLayers.size();
        for (std::size_t l = 0; l < inner; ++l) {
            const DistributionLayer& d = m_input.innerLayers[l];
            layers[l] = {d.m / m_input.mediumIndex, d.k / m_input.mediumIndex, d.fraction * x};
        }
        layers[inner] = {input.m, input.k, input.x};
        LayeredInput layered;
        layered.layers = std::span<const Layer>(layers.data(), inner + 1);
        layered.angles = input.angles;
        layered.angleUnit = input.angleUnit;
        layered.normalization = input.normalization;
        layered.momentCount = input.momentCount;
        return computeLayered(layered, workspace, sphere);
    }

    const DistributionInput& m_input;
    double m_waveNumber;
    double m_r0;
    Input m_sphere;
    double m_scale = 1.0;
};

// Runs body(i, worker) for i in [0, count) on the threads of the pool (the calling thread is
// worker 0). Threads are started on the first batch large enough to share and kept for the
// rest of the call. The first exception of a body comes back to the caller.
class WorkerPool
{
public:
    explicit WorkerPool(int threads) : m_threads(std::max(1, threads)) {}
    ~WorkerPool()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        for (std::thread& t : m_helpers)
            t.join();
    }
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    int threads() const { return m_threads; }

    void run(std::size_t count, const std::function<void(std::size_t, int)>& body)
    {
        if (count == 0)
            return;
        if (m_threads > 1 && count > 1 && m_helpers.empty())
            start();
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_body = &body;
            m_count = count;
            // A few indices at a time, so that the threads seldom meet at the counter, and few
            // enough that they finish close together.
            m_grab =
                std::clamp<std::size_t>(count / (static_cast<std::size_t>(m_threads) * 64), 1, 8);
            m_next = 0;
            m_failed = false;
            m_busy = static_cast<int>(m_helpers.size());
            m_error = nullptr;
            ++m_generation;
        }
        m_wake.notify_all();
        work(0);
        std::unique_lock<std::mutex> lock(m_mutex);
        m_done.wait(lock, [this] { return m_busy == 0; });
        m_body = nullptr;
        if (m_error)
            std::rethrow_exception(m_error);
    }

private:
    void start()
    {
        try {
            for (int w = 1; w < m_threads; ++w)
                m_helpers.emplace_back([this, w] { helper(w); });
        } catch (...) {
            // No more threads to be had: the ones started and the caller do the work.
        }
    }

    void helper(int worker)
    {
        long long seen = 0;
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_wake.wait(lock, [&] { return m_stop || m_generation != seen; });
                if (m_stop)
                    return;
                seen = m_generation;
            }
            work(worker);
            const std::lock_guard<std::mutex> lock(m_mutex);
            if (--m_busy == 0)
                m_done.notify_all();
        }
    }

    void work(int worker)
    {
        const std::size_t count = m_count, grab = m_grab;
        for (;;) {
            const std::size_t first = m_next.fetch_add(grab, std::memory_order_relaxed);
            if (first >= count)
                return;
            const std::size_t last = std::min(count, first + grab);
            for (std::size_t i = first; i < last; ++i) {
                if (m_failed.load(std::memory_order_relaxed))
                    return;
                try {
                    (*m_body)(i, worker);
                } catch (...) {
                    const std::lock_guard<std::mutex> lock(m_mutex);
                    if (!m_error)
                        m_error = std::current_exception();
                    m_failed = true;
                }
            }
        }
    }

    const int m_threads;
    std::vector<std::thread> m_helpers;
    std::mutex m_mutex;
    std::condition_variable m_wake, m_done;
    const std::function<void(std::size_t, int)>* m_body = nullptr;
    std::size_t m_count = 0, m_grab = 1;
    // On a line of its own, which every taking of indices claims.
    alignas(64) std::atomic<std::size_t> m_next{0};
    alignas(64) std::atomic<bool> m_failed{false};
    int m_busy = 0;
    long long m_generation = 0;
    bool m_stop = false;
    std::exception_ptr m_error;
};

// A piece [a, b] of the range of ln r with the nested trapezoid sums of its rule: 2^level
// intervals of step h = (b - a) / 2^level. state holds, for every quantity, the sum of the
// values at the nodes with the two ends halved (sigma, so that T = h sigma), and the trapezoid
// sums T of steps 2h and 4h.
struct Segment
{
    double a = 0.0, b = 0.0;
    int level = 2;
    std::size_t state = 0; // offset of its 3 x quantity values
    double badness = 0.0;  // its share of the error allowed
};

class Integrator
{
public:
    Integrator(const SizeDistribution& distribution, const DistributionInput& input, int threads)
        : m_distribution(distribution), m_input(input),
          m_waveNumber(2.0 * Pi * input.mediumIndex / input.wavelength),
          m_sphere(input, m_waveNumber, referenceRadius(distribution)), m_q(m_sphere.count()),
          m_pool(threads)
    {}

    std::string run(DistributionResult& result, bool& interrupted);

private:
    static double referenceRadius(const SizeDistribution& d)
    {
        const double r0 = d.moment(3.0) / d.moment(2.0);
        return std::isfinite(r0) && r0 > 0.0 ? r0 : 0.0;
    }
    std::string integrationRange(Range& range) const;
    std::string evaluate(const std::vector<double>& nodes,
                         const std::function<void(std::size_t, const double*)>& take);
    std::string refineRound(const std::vector<double>& sum, bool& refined);
    void estimates(std::vector<double>& sum, std::vector<double>& error, std::size_t count);
    // The quantities the tolerance controls, which come first: the scalars and S11 per angle.
    std::size_t controlled() const { return ScalarCount + m_input.angles.size(); }
    double tolerated(const std::vector<double>& sum, std::vector<double>& allowed) const;
    double shareOf(const Segment& s, const std::vector<double>& allowed, double g,
                   std::vector<double>& scratch) const;
    double relativeError(const std::vector<double>& sum, const std::vector<double>& error,
                         std::vector<double>* phaseError) const;
    void segmentRule(const Segment& s, double* rule, double* error, std::size_t count) const;

    const SizeDistribution& m_distribution;
    const DistributionInput& m_input;
    const double m_waveNumber;
    const SphereValues m_sphere;
    const std::size_t m_q; // quantities per node
    WorkerPool m_pool;
    std::vector<Workspace> m_workspaces;
    std::vector<Result> m_results;
    std::vector<Segment> m_segments;
    std::vector<double> m_state;
    Range m_range;
    long long m_evaluations = 0;
    bool m_interrupted = false;
    std::vector<double> m_cosines;
    // Kept from round to round, so that a round allocates nothing.
    std::vector<double> m_values, m_nodes, m_priority, m_allowed, m_scratch, m_rule, m_difference;
    std::vector<std::string> m_errors;
    std::vector<std::size_t> m_order, m_chosen, m_owner;
};

// The range of ln r to integrate: the support, with infinite tails cut where the weight beyond
// them is below a hundredth of the tolerance for each weight of the cross-sections and, with
// angles, of the forward peak. Refused when the density has no mass that double precision can
// integrate (parameters that put all of it into a sliver narrower than the spacing of doubles).
std::string Integrator::integrationRange(Range& range) const
{
    const auto [u0, u1] = m_distribution.logRadiusRange();
    constexpr int GridPoints = 8193;
    constexpr std::size_t WeightCount = 4;
    const double step = (u1 - u0) / (GridPoints - 1);
    // The largest weights of every block of BlockPoints grid points, for Range::nearbyWeight.
    constexpr std::size_t BlockPoints = 8, Blocks = (GridPoints + BlockPoints - 1) / BlockPoints;
    std::vector<std::array<double, WeightCount>> cumulative(GridPoints), blockPeak(Blocks);
    std::array<double, WeightCount> previous{}, running{}, peak{};
    double mass = 0.0, previousDensity = 0.0;
    for (int i = 0; i < GridPoints; ++i) {
        const double u = i + 1 == GridPoints ? u1 : u0 + i * step;
        const double n = m_distribution.densityPerLogRadius(u);
        const double r = std::exp(u);
        const double x = m_waveNumber * r;
        const double area = n * r * r;
        const std::array<double, WeightCount> w = {area, area * std::min(1.0, x),
                                                   area * std::min(1.0, x * x * x * x),
                                                   area * x * x * std::min(1.0, x * x)};
        if (i > 0) {
            mass += 0.5 * step * (n + previousDensity);
            for (std::size_t q = 0; q < WeightCount; ++q)
                running[q] += 0.5 * step * (w[q] + previous[q]);
        }
        cumulative[static_cast<std::size_t>(i)] = running;
        std::array<double, WeightCount>& block =
            blockPeak[static_cast<std::size_t>(i) / BlockPoints];
        for (std::size_t q = 0; q < WeightCount; ++q) {
            block[q] = std::max(block[q], w[q]);
            peak[q] = std::max(peak[q], w[q]);
        }
        previous = w;
        previousDensity = n;
    }
    // The density integrates to 1; a grid of 8192 steps over the whole range sees that to far
    // better than these bounds wherever double precision can resolve the distribution at all.
    if (!(step > 0.0) || !(mass > 0.9 && mass < 1.1) || !(running[0] > 0.0) ||
        !std::isfinite(running[0]))
        return "the distribution has no mass that can be integrated: its parameters put its "
               "radii into a range narrower than double precision resolves, or beyond it";
    if (!m_distribution.hasInfiniteTails()) {
        range = Range{};
        range.low = u0;
        range.high = u1;
        return {};
    }
    const double cut = m_input.tolerance / 100.0;
    const int weights = m_input.angles.empty() ? 3 : 4;
    std::array<double, WeightCount> inversePeak{};
    for (std::size_t q = 0; q < static_cast<std::size_t>(weights); ++q)
        inversePeak[q] = peak[q] > 0.0 && std::isfinite(peak[q]) ? 1.0 / peak[q] : 0.0;
    std::vector<double> relative(Blocks, 0.0);
    for (std::size_t k = 0; k < Blocks; ++k)
        for (std::size_t q = 0; q < static_cast<std::size_t>(weights); ++q)
            relative[k] = std::max(relative[k], blockPeak[k][q] * inversePeak[q]);
    const double blockStep = step * static_cast<double>(BlockPoints);
    range.gridStart = u0;
    range.gridStep = blockStep;
    // The largest over each window (a block more on either side, which the point may lie
    // anywhere in) in one pass over runs of the window's length (van Herk, Pattern Recognit.
    // Lett. 13, 517, 1992): with zeros beyond the ends, the window from k is the end of one
    // run and the start of the next.
    const auto back = static_cast<std::size_t>(std::ceil(0.05 / blockStep)) + 1;
    const auto ahead = static_cast<std::size_t>(std::ceil(0.55 / blockStep)) + 1;
    const std::size_t length = back + ahead + 1;
    const std::size_t padded = Blocks + length; // whole runs beyond every window's end
    std::vector<double> fromStart(padded, 0.0), toEnd(padded, 0.0);
    for (std::size_t k = 0; k < padded; ++k) {
        const double w = k >= back && k - back < Blocks ? relative[k - back] : 0.0;
        fromStart[k] = k % length == 0 ? w : std::max(fromStart[k - 1], w);
        toEnd[k] = w;
    }
    for (std::size_t k = padded - 1; k-- > 0;)
        if ((k + 1) % length != 0)
            toEnd[k] = std::max(toEnd[k], toEnd[k + 1]);
    range.nearbyWeight.resize(Blocks);
    for (std::size_t k = 0; k < Blocks; ++k)
        range.nearbyWeight[k] = std::max(toEnd[k], fromStart[k + length - 1]);
    int low = GridPoints - 1, high = 0;
    for (int q = 0; q < weights; ++q) {
        const double total = running[static_cast<std::size_t>(q)];
        if (!(total > 0.0) || !std::isfinite(total))
            continue;
        const auto at = [&](int i) {
            return cumulative[static_cast<std::size_t>(i)][static_cast<std::size_t>(q)];
        };
        int i = 0;
        while (i + 1 < GridPoints && at(i + 1) <= cut * total)
            ++i;
        int j = GridPoints - 1;
        while (j > 0 && total - at(j - 1) <= cut * total)
            --j;
        low = std::min(low, i);
        high = std::max(high, j);
    }
    if (low >= high) {
        low = 0;
        high = GridPoints - 1;
    }
    range.low = u0 + low * step;
    range.high = high + 1 == GridPoints ? u1 : u0 + high * step;
    // What lies beyond the cut, as a fraction of each whole (the trapezoid sums of the grid,
    // doubled to cover their own error where the tail is only a few steps long).
    const auto tail = [&](int q) {
        const double total = running[static_cast<std::size_t>(q)];
        if (!(total > 0.0) || !std::isfinite(total))
            return 0.0;
        const double below = cumulative[static_cast<std::size_t>(low)][static_cast<std::size_t>(q)];
        const double above =
            total - cumulative[static_cast<std::size_t>(high)][static_cast<std::size_t>(q)];
        return 2.0 * (below + above) / total;
    };
    range.crossSectionCut = std::max({tail(0), tail(1), tail(2)});
    range.forwardCut = weights > 3 ? tail(3) : 0.0;
    return {};
}

// The values at every node of nodes (ln r), count() of them each, computed on every thread a
// chunk of nodes at a time (a few megabytes of values, whatever the number of angles) and handed
// to take(index, values) in the order of the nodes. A round's nodes mostly fit one chunk, so
// that the threads meet once a round; the buffers are kept from round to round.
std::string Integrator::evaluate(const std::vector<double>& nodes,
                                 const std::function<void(std::size_t, const double*)>& take)
{
    const std::size_t chunk = std::max<std::size_t>((std::size_t{1} << 20) / m_q, 256);
    std::vector<double>& values = m_values;
    std::vector<std::string>& errors = m_errors;
    const std::atomic<bool>* cancel = m_input.cancel;
    for (std::size_t first = 0; first < nodes.size(); first += chunk) {
        const std::size_t count = std::min(chunk, nodes.size() - first);
        values.resize(count * m_q);
        errors.resize(count);
        for (std::string& e : errors)
            e.clear();
        std::atomic<bool> stopped{false};
        m_pool.run(count, [&](std::size_t i, int worker) {
            if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) {
                stopped = true;
                return;
            }
            const auto w = static_cast<std::size_t>(worker);
            const double u = nodes[first + i];
            errors[i] = m_sphere(u, m_distribution.densityPerLogRadius(u), m_workspaces[w],
                                 m_results[w], values.data() + i * m_q);
        });
        m_evaluations += static_cast<long long>(count);
        if (stopped) {
            m_interrupted = true;
            return "interrupted";
        }
        for (const std::string& e : errors)
            if (!e.empty())
                return e;
        if (m_cosines.empty() && !m_input.angles.empty())
            for (const Result& r : m_results)
                if (r.cosines.size() == m_input.angles.size()) {
                    m_cosines = r.cosines;
                    break;
                }
        for (std::size_t i = 0; i < count; ++i)
            take(first + i, values.data() + i * m_q);
    }
    return {};
}

// The rule of a segment and its error estimate for every quantity: Simpson's rule of its step
// extrapolated with that of twice its step (Romberg's next column), and the difference of the
// two Simpson rules (signed), which bounds the error of the finer one (a sixteenth of it where
// the integrand is smooth) and so of the extrapolation.
void Integrator::segmentRule(const Segment& s, double* rule, double* difference,
                             std::size_t count) const
{
    const double h = (s.b - s.a) / std::ldexp(1.0, s.level);
    const double* sigma = m_state.data() + s.state;
    const double* t2 = sigma + m_q; // step 2h
    const double* t4 = t2 + m_q;    // step 4h
    for (std::size_t q = 0; q < count; ++q) {
        const double t = h * sigma[q];
        const double fine = (4.0 * t - t2[q]) / 3.0;
        const double coarse = (4.0 * t2[q] - t4[q]) / 3.0;
        rule[q] = fine + (fine - coarse) / 15.0; // Boole's rule, exact to h^6 where smooth
        difference[q] = fine - coarse;
    }
}

// The error of a segment's rule for g Csca - g <Csca>, whose sum over the segments is the error
// of g times <Csca>: the difference of the nested rules for that integrand, (g_sphere - g) Csca.
// Where the spheres' g varies little, as with large droplets, most of the error of Csca and of
// g Csca is one and the same and leaves g unchanged.
double asymmetryError(const double* difference, double g)
{
    return std::abs(difference[ScaG] - g * difference[Sca]);
}

// The sums and errors of the quantities below count (those the tolerance controls come first:
// the scalars and S11 at every angle). The error at ScaG is that of g <Csca> (asymmetryError).
void Integrator::estimates(std::vector<double>& sum, std::vector<double>& error, std::size_t count)
{
    sum.assign(m_q, 0.0);
    error.assign(m_q, 0.0);
    std::vector<double>& rule = m_rule;
    std::vector<double>& d = m_difference;
    rule.resize(m_q);
    d.resize(m_q);
    for (const Segment& s : m_segments) {
        segmentRule(s, rule.data(), d.data(), count);
        for (std::size_t q = 0; q < count; ++q)
            sum[q] += rule[q];
    }
    const double g = sum[Sca] > 0.0 ? sum[ScaG] / sum[Sca] : 0.0;
    for (const Segment& s : m_segments) {
        segmentRule(s, rule.data(), d.data(), count);
        for (std::size_t q = 0; q < count; ++q)
            error[q] += std::abs(d[q]);
        error[ScaG] += asymmetryError(d.data(), g) - std::abs(d[ScaG]);
    }
    // The tails cut off: at most their share of the weight, with efficiencies up to four times
    // the mean ones.
    const double cut = 4.0 * m_range.crossSectionCut;
    for (const std::size_t q : {Area, Cube, Spread, Ext, Sca, Abs, Back})
        error[q] += cut * std::abs(sum[q]);
    error[ScaG] += cut * (std::abs(sum[ScaG]) + std::abs(g) * std::abs(sum[Sca]));
    const std::size_t angles = m_input.angles.size();
    for (std::size_t q = ScalarCount; q < std::min(count, ScalarCount + 4 * angles); ++q)
        error[q] += 4.0 * std::max(m_range.forwardCut, m_range.crossSectionCut) * std::abs(sum[q]);
}

// The error allowed for each controlled quantity (0 for the others); returns g.
double Integrator::tolerated(const std::vector<double>& sum, std::vector<double>& allowed) const
{
    const double tol = m_input.tolerance;
    allowed.assign(m_q, 0.0);
    const double g = sum[Sca] > 0.0 ? sum[ScaG] / sum[Sca] : 0.0;
    const double gScale = std::max(std::abs(g), 0.01);
    allowed[Ext] = tol * std::abs(sum[Ext]);
    allowed[Sca] = tol * std::abs(sum[Sca]);
    allowed[ScaG] = tol * gScale * std::abs(sum[Sca]);
    for (std::size_t a = 0; a < m_input.angles.size(); ++a)
        allowed[ScalarCount + a] = tol * std::abs(sum[ScalarCount + a]);
    return g;
}

// A segment's share of the error allowed: the largest over the controlled quantities.
double Integrator::shareOf(const Segment& s, const std::vector<double>& allowed, double g,
                           std::vector<double>& scratch) const
{
    scratch.resize(2 * m_q);
    double* rule = scratch.data();
    double* error = rule + m_q;
    segmentRule(s, rule, error, controlled());
    auto share = [](double e, double limit) {
        e = std::abs(e);
        return limit > 0.0 ? e / limit : (e > 0.0 ? 1e300 : 0.0);
    };
    double worst = std::max({share(error[Ext], allowed[Ext]), share(error[Sca], allowed[Sca]),
                             share(asymmetryError(error, g), allowed[ScaG])});
    for (std::size_t a = 0; a < m_input.angles.size(); ++a)
        worst = std::max(worst, share(error[ScalarCount + a], allowed[ScalarCount + a]));
    return worst;
}

// The relative error of the result: the largest of Cext, Csca, g (relative to its scale) and
// the phase function at each angle (the error of S11 there and of Csca, which normalises it).
double Integrator::relativeError(const std::vector<double>& sum, const std::vector<double>& error,
                                 std::vector<double>* phaseError) const
{
    auto relative = [](double e, double s) {
        return s != 0.0 ? e / std::abs(s) : (e > 0.0 ? 1e300 : 0.0);
    };
    const double g = sum[Sca] > 0.0 ? sum[ScaG] / sum[Sca] : 0.0;
    const double gScale = std::max(std::abs(g), 0.01);
    const double sca = relative(error[Sca], sum[Sca]);
    const double gError = sum[Sca] != 0.0 ? error[ScaG] / std::abs(sum[Sca]) / gScale : 0.0;
    double worst = std::max({relative(error[Ext], sum[Ext]), sca, gError});
    const std::size_t angles = m_input.angles.size();
    if (phaseError != nullptr)
        phaseError->assign(angles, 0.0);
    for (std::size_t a = 0; a < angles; ++a) {
        const double e = relative(error[ScalarCount + a], sum[ScalarCount + a]) + sca;
        if (phaseError != nullptr)
            (*phaseError)[a] = e;
        worst = std::max(worst, e);
    }
    return worst;
}

// Doubles the rule of the segments with the largest shares of the error, as many as it takes
// to bring the rest within the tolerance and enough to keep every thread busy, within the
// budget; refined tells whether any was.
std::string Integrator::refineRound(const std::vector<double>& sum, bool& refined)
{
    refined = false;
    std::vector<double>& allowed = m_allowed;
    std::vector<double>& scratch = m_scratch;
    const double g = tolerated(sum, allowed);
    double total = 0.0;
    for (Segment& s : m_segments) {
        s.badness = shareOf(s, allowed, g, scratch);
        total += s.badness;
    }
    // The segments in the order of their share of the error per size that doubling them costs,
    // a share taken as at least the mean of its neighbours' (four on either side), each scaled
    // by two for every level it lies deeper than the segment. A segment whose sizes fall near
    // sharp resonances keeps a large difference at every step while each doubling costs twice
    // the last, so that ordered by share alone it takes the budget from the many segments that
    // a step gains far more on; and a segment whose few sizes happen to miss the resonances its
    // neighbours show would be left as it is, the mean biased by every resonance so missed.
    // How the segments are chosen bears on the cost, never on the bound: that is the sum over
    // every segment as it stands.
    constexpr std::ptrdiff_t Neighbours = 4;
    const auto segmentCount = static_cast<std::ptrdiff_t>(m_segments.size());
    std::vector<double>& priority = m_priority;
    priority.resize(m_segments.size());
    for (std::ptrdiff_t i = 0; i < segmentCount; ++i) {
        const Segment& s = m_segments[static_cast<std::size_t>(i)];
        const std::ptrdiff_t first = std::max<std::ptrdiff_t>(0, i - Neighbours);
        const std::ptrdiff_t last = std::min(segmentCount - 1, i + Neighbours);
        double around = 0.0;
        for (std::ptrdiff_t j = first; j <= last; ++j) {
            const Segment& n = m_segments[static_cast<std::size_t>(j)];
            around += std::ldexp(n.badness, n.level - s.level);
        }
        around /= static_cast<double>(last - first + 1);
        priority[static_cast<std::size_t>(i)] = std::ldexp(std::max(s.badness, around), -s.level);
    }
    std::vector<std::size_t>& order = m_order;
    order.resize(m_segments.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](std::size_t l, std::size_t r) { return priority[l] > priority[r]; });
    long long left = m_input.maxSizes - m_evaluations;
    // At least this many sizes a round while there are segments with any error, enough to keep
    // sixteen threads busy; the same for every thread count, so that the result is too.
    constexpr std::size_t enough = 128;
    // A round adds at most a quarter of the sizes computed so far (or enough), so that the
    // later rounds go where the earlier ones left the error.
    const auto most = std::max(enough, static_cast<std::size_t>(m_evaluations / 4));
    std::vector<std::size_t>& chosen = m_chosen;
    std::vector<double>& nodes = m_nodes;
    chosen.clear();
    nodes.clear();
    double rest = total;
    for (const std::size_t i : order) {
        const Segment& s = m_segments[i];
        if (!(s.badness > 0.0))
            break;
        if ((rest <= 0.5 && nodes.size() >= enough) || nodes.size() >= most)
            break;
        const double cost = std::ldexp(1.0, s.level);
        const double h = (s.b - s.a) / (2.0 * cost);
        if (cost > static_cast<double>(left) || !(s.a + h > s.a) || s.level >= 60)
            continue; // beyond the budget, or as fine as ln r can be divided
        const auto count = static_cast<std::size_t>(cost);
        for (std::size_t k = 0; k < count; ++k)
            nodes.push_back(s.a + static_cast<double>(2 * k + 1) * h);
        chosen.push_back(i);
        left -= static_cast<long long>(count);
        rest -= s.badness;
    }
    if (chosen.empty())
        return {};
    // The rules of twice and four times the new step are the present ones; then the new
    // nodes join the sums, in the order of the nodes.
    std::vector<std::size_t>& owner = m_owner;
    owner.clear();
    owner.reserve(nodes.size());
    for (const std::size_t i : chosen) {
        Segment& s = m_segments[i];
        const auto count = static_cast<std::size_t>(std::ldexp(1.0, s.level));
        const double h = (s.b - s.a) / std::ldexp(1.0, s.level);
        double* sigma = m_state.data() + s.state;
        double* t2 = sigma + m_q;
        double* t4 = t2 + m_q;
        for (std::size_t q = 0; q < m_q; ++q) {
            t4[q] = t2[q];
            t2[q] = h * sigma[q];
        }
        owner.insert(owner.end(), count, i);
        ++s.level;
    }
    if (std::string e = evaluate(nodes,
                                 [&](std::size_t node, const double* v) {
                                     double* sigma = m_state.data() + m_segments[owner[node]].state;
                                     for (std::size_t q = 0; q < m_q; ++q)
                                         sigma[q] += v[q];
                                 });
        !e.empty())
        return e;
    refined = true;
    return {};
}

std::string Integrator::run(DistributionResult& result, bool& interrupted)
{
    const auto done = [&](std::string message) {
        interrupted = m_interrupted;
        return message;
    };
    if (std::string e = integrationRange(m_range); !e.empty())
        return e;
    const double uLow = m_range.low, uHigh = m_range.high;
    if (m_waveNumber * std::exp(uHigh) > MaxSizeParameter)
        return "the distribution reaches radii up to " + sixDigits(std::exp(uHigh)) +
               ", beyond the largest size parameter 1e6 at this wavelength";
    m_workspaces.resize(static_cast<std::size_t>(m_pool.threads()));
    m_results.resize(static_cast<std::size_t>(m_pool.threads()));

    // Segments at most half a unit of ln r wide and so narrow in x that their five first nodes
    // lie no further apart than a quarter of MaxInitialPanelWidth over the relative index (the
    // ripples of a sphere of index m come about pi / m apart in x); no more than half the
    // budget allows.
    // The ripples of a layered particle come from its densest layer.
    double mRelative = std::hypot(m_input.m, m_input.k) / m_input.mediumIndex;
    for (const DistributionLayer& layer : m_input.innerLayers)
        mRelative = std::max(mRelative, std::hypot(layer.m, layer.k) / m_input.mediumIndex);
    const double width = MaxInitialPanelWidth / std::max(1.0, mRelative);
    // In the tails of a distribution, where every weight of the cross-sections and of the
    // forward peak lies below a hundredth of its own peak (beyond about three deviations of a
    // log-normal), a sphere adds that much less to every mean, and the segments are up to eight
    // times as wide: no wider than to put their nodes an eighth of the period pi / |m - 1| apart
    // in x, the interference of the light through a sphere and around it that the difference
    // of the nested rules has to see.
    double contrast =
        std::hypot(m_input.m / m_input.mediumIndex - 1.0, m_input.k / m_input.mediumIndex);
    for (const DistributionLayer& layer : m_input.innerLayers)
        contrast = std::max(contrast, std::hypot(layer.m / m_input.mediumIndex - 1.0,
                                                 layer.k / m_input.mediumIndex));
    constexpr double TailWeight = 0.01, MostTailSpread = 8.0;
    const double spreadLimit = contrast > 0.0
                                   ? std::clamp(Pi / (2.0 * contrast * width), 1.0, MostTailSpread)
                                   : MostTailSpread;
    const auto tailSpread = [&](double u) {
        const std::vector<double>& nearby = m_range.nearbyWeight;
        if (nearby.empty())
            return 1.0;
        const double last = static_cast<double>(nearby.size() - 1);
        const double at = std::clamp((u - m_range.gridStart) / m_range.gridStep, 0.0, last);
        const double w = nearby[static_cast<std::size_t>(at)];
        return w > 0.0 ? std::clamp(TailWeight / w, 1.0, spreadLimit) : spreadLimit;
    };
    std::vector<double> edges{uLow};
    for (double u = uLow; u < uHigh;) {
        const double x = m_waveNumber * std::exp(u);
        u = std::min(uHigh, u + std::min(0.5, std::log1p(width * tailSpread(u) / x)));
        edges.push_back(u);
    }
    const auto budgetSegments =
        std::max<std::size_t>(1, (static_cast<std::size_t>(m_input.maxSizes) / 2 - 1) / 4);
    if (edges.size() - 1 > budgetSegments) {
        edges.resize(budgetSegments + 1);
        for (std::size_t i = 0; i <= budgetSegments; ++i)
            edges[i] = uLow + (uHigh - uLow) * static_cast<double>(i) /
                                  static_cast<double>(budgetSegments);
    }
    const std::size_t segments = edges.size() - 1;
    m_segments.resize(segments);
    m_state.assign(segments * 3 * m_q, 0.0);
    // The first edge, then of every segment its three inner nodes and its upper edge, whose
    // values the next segment starts from.
    std::vector<double> nodes{edges[0]};
    for (std::size_t i = 0; i < segments; ++i) {
        for (int k = 1; k < 4; ++k)
            nodes.push_back(edges[i] + (edges[i + 1] - edges[i]) * k / 4.0);
        nodes.push_back(edges[i + 1]);
    }
    std::vector<double> lower(m_q), inner(3 * m_q);
    const auto take = [&](std::size_t node, const double* v) {
        if (node == 0) {
            std::copy(v, v + m_q, lower.begin());
            return;
        }
        const std::size_t i = (node - 1) / 4, k = (node - 1) % 4;
        if (k < 3) {
            std::copy(v, v + m_q, inner.begin() + static_cast<std::ptrdiff_t>(k * m_q));
            return;
        }
        Segment& s = m_segments[i];
        s.a = edges[i];
        s.b = edges[i + 1];
        s.level = 2;
        s.state = i * 3 * m_q;
        const double length = s.b - s.a;
        double* sigma = m_state.data() + s.state;
        double* t2 = sigma + m_q;
        double* t4 = t2 + m_q;
        for (std::size_t q = 0; q < m_q; ++q) {
            const double ends = 0.5 * (lower[q] + v[q]);
            const double f1 = inner[q], f2 = inner[m_q + q], f3 = inner[2 * m_q + q];
            sigma[q] = ends + f1 + f2 + f3;
            t2[q] = 0.5 * length * (ends + f2);
            t4[q] = length * ends;
        }
        std::copy(v, v + m_q, lower.begin());
    };
    if (std::string e = evaluate(nodes, take); !e.empty())
        return done(e);

    std::vector<double> sum, error;
    for (;;) {
        estimates(sum, error, controlled());
        if (relativeError(sum, error, nullptr) <= m_input.tolerance)
            break;
        bool refined = false;
        if (std::string e = refineRound(sum, refined); !e.empty())
            return done(e);
        if (!refined)
            break; // the budget is spent
    }
    estimates(sum, error, m_q);
    result.relativeError = relativeError(sum, error, &result.phaseError);
    result.converged = result.relativeError <= m_input.tolerance;

    result.radiusMin = std::exp(uLow);
    result.radiusMax = std::exp(uHigh);
    result.geometricCrossSection = Pi * sum[Area];
    // Csca and the Mueller elements back from the scale of the materials' coefficients (see
    // SphereValues), in which g, the phase function, the polarisation and the moments keep
    // their digits.
    const double scale = m_sphere.scale();
    const double intensity = scale * scale;
    result.cExt = Pi * sum[Ext];
    result.cSca = Pi * sum[Sca] * intensity;
    result.cAbs = Pi * sum[Abs];
    result.cBack = Pi * sum[Back];
    result.g = sum[Sca] > 0.0 ? sum[ScaG] / sum[Sca] : 0.0;
    result.cPr = result.cExt - result.g * result.cSca;
    // Where the scale is not 1, s <Csca> / (<Cext> / s): a scattering that underflows in Csca
    // still has its albedo.
    // Without contrast nothing absorbs: 1, as for a single sphere.
    result.albedo = scale == 1.0     ? (result.cExt > 0.0 ? result.cSca / result.cExt : 0.0)
                    : scale == 0.0   ? 1.0
                    : sum[Ext] > 0.0 ? sum[Sca] * scale / (sum[Ext] / scale)
                                     : 0.0;
    const double area = result.geometricCrossSection;
    result.qExt = result.cExt / area;
    result.qSca = result.cSca / area;
    result.qAbs = result.cAbs / area;
    result.qBack = result.cBack / area;
    result.qPr = result.cPr / area;
    result.effectiveRadius = sum[Cube] / sum[Area];
    // The variance about the effective radius from the spread about r0, which lies close to it:
    // <(r - reff)^2 r^2> = <(r - r0)^2 r^2> - (reff - r0)^2 <r^2>, without the cancellation of a
    // difference of moments.
    const double reff = result.effectiveRadius;
    const double shift = reff - referenceRadius(m_distribution);
    result.effectiveVariance =
        std::max(0.0, sum[Spread] / sum[Area] - shift * shift) / (reff * reff);
    result.sizeCount = static_cast<int>(m_evaluations);
    result.evaluationCount = static_cast<int>(m_evaluations);

    // The angular means and the moments.
    const std::size_t angles = m_input.angles.size();
    const double* angular = sum.data() + ScalarCount;
    result.s11.assign(angular, angular + angles);
    result.s12.assign(angular + angles, angular + 2 * angles);
    result.s33.assign(angular + 2 * angles, angular + 3 * angles);
    result.s34.assign(angular + 3 * angles, angular + 4 * angles);
    if (scale != 1.0)
        for (std::vector<double>* list : {&result.s11, &result.s12, &result.s33, &result.s34})
            for (double& v : *list)
                v = v * intensity + 0.0; // + 0.0: no -0 from a scale of 0
    result.cosines = m_cosines;
    result.cosines.resize(angles);
    const double k2 = m_waveNumber * m_waveNumber;
    double integral = 1.0;
    switch (m_input.normalization) {
    case PhaseNormalization::One:
        integral = 1.0;
        break;
    case PhaseNormalization::Albedo:
        integral = result.albedo;
        break;
    case PhaseNormalization::FourPi:
        integral = 4.0 * Pi;
        break;
    case PhaseNormalization::QSca:
        integral = result.qSca;
        break;
    case PhaseNormalization::QExt:
        integral = result.qExt;
        break;
    case PhaseNormalization::BohrenHuffman:
    case PhaseNormalization::Wiscombe:
        integral = k2 * result.cSca;
        break;
    case PhaseNormalization::Bohren:
        integral = 4.0 * k2 * result.cSca;
        break;
    case PhaseNormalization::PiX2QExt:
        integral = k2 * result.cExt;
        break;
    }
    if (angles > 0 || m_input.momentCount > 0)
        result.phaseIntegral = integral;
    // The phase function and the polarisation from the Mueller elements as held, which
    // integrate to k^2 pi <Csca> as held.
    const double toPhase = phaseScaleFor(integral, k2 * (Pi * sum[Sca]));
    result.phase.resize(angles);
    result.polarization.resize(angles);
    const double* heldS11 = angular;
    const double* heldS12 = angular + angles;
    for (std::size_t a = 0; a < angles; ++a) {
        result.phase[a] = heldS11[a] * toPhase;
        result.polarization[a] = heldS11[a] > 0.0 ? -heldS12[a] / heldS11[a] + 0.0 : 0.0;
    }
    const auto momentCount = static_cast<std::size_t>(m_input.momentCount);
    const double* moments = angular + 4 * angles;
    result.moments.resize(momentCount);
    for (std::size_t l = 0; l < momentCount; ++l)
        result.moments[l] = sum[Sca] > 0.0 ? moments[l] / sum[Sca] : (l == 0 ? 1.0 : 0.0);
    if (momentCount > 0)
        result.moments[0] = 1.0;
    return done({});
}

std::string checkInput(const SizeDistribution& distribution, const DistributionInput& input)
{
    if (!distribution.ok())
        return distribution.error();
    if (!std::isfinite(input.wavelength) || input.wavelength <= 0.0)
        return "the wavelength must be a finite number above 0";
    if (!std::isfinite(input.mediumIndex) || input.mediumIndex <= 0.0)
        return "the refractive index of the medium must be a finite number above 0";
    if (!std::isfinite(input.m) || input.m <= 0.0)
        return "the real part m of the refractive index must be a finite number above 0";
    if (!std::isfinite(input.k) || input.k < 0.0)
        return "the absorption k must be a finite number, 0 or above";
    if (!(input.tolerance >= 1e-12 && input.tolerance <= 0.1))
        return "the tolerance must lie between 1e-12 and 0.1";
    if (input.maxSizes < 30)
        return "the largest number of sizes must be at least 30";
    if (input.threads < 0)
        return "the number of threads must be 0 (every core) or above";
    if (input.innerLayers.size() >= static_cast<std::size_t>(MaxLayerCount))
        return "a layered particle has at most " + std::to_string(MaxLayerCount) + " layers";
    double inner = 0.0;
    for (std::size_t l = 0; l < input.innerLayers.size(); ++l) {
        const DistributionLayer& d = input.innerLayers[l];
        const std::string which = "layer " + std::to_string(l + 1) + ": ";
        if (!std::isfinite(d.m) || d.m <= 0.0)
            return which + "the real part m of the refractive index must be a finite number "
                           "above 0";
        if (!std::isfinite(d.k) || d.k < 0.0)
            return which + "the absorption k must be a finite number, 0 or above";
        if (!(d.fraction > inner && d.fraction < 1.0))
            return which + "the fraction of the radius must lie above the one inside (or 0) "
                           "and below 1";
        inner = d.fraction;
    }
    return {};
}

} // namespace

DistributionStatus computeDistribution(const SizeDistribution& distribution,
                                       const DistributionInput& input,
                                       DistributionResult& result) noexcept
{
    result.clear();
    try {
        DistributionStatus status;
        status.message = checkInput(distribution, input);
        if (status.message.empty()) {
            const int threads =
                input.threads > 0
                    ? input.threads
                    : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
            Integrator integrator(distribution, input, threads);
            status.message = integrator.run(result, status.interrupted);
        }
        if (!status.message.empty())
            result.clear();
        return status;
    } catch (const std::bad_alloc&) {
        result.clear();
        return {"out of memory"}; // short enough to need no allocation of its own
    } catch (const std::exception& e) {
        result.clear();
        return {e.what()};
    }
}

} // namespace orvane::mie
