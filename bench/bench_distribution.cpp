// Averages over size distributions, beside a plain Simpson rule of 10,000 intervals in ln r on
// the same spheres, for four cases at 0.55 um:
//   water-cloud     log-normal rg = 5 um, sigma 1.5, m = 1.333 - 1.96e-9 i, angles 0, 90, 180
//   gamma-cloud     gamma reff = 10 um, veff = 0.1, the same water
//   wide-absorbing  log-normal rg = 0.1 um, sigma 2.5, m = 1.333 - 0.01 i, angles 0, 90, 180
//   large-droplets  log-normal rg = 20 um, sigma 1.5, the same water
// Counters: the sizes computed, the error the call reports, and the true error against the
// brute-force sums of tests/data/distribution_reference.csv (scripts/distribution_reference.py),
// the largest over Cext, Csca, g and S11 at every angle; the adaptive rule on one thread and on
// every core. matched/CASE times the two rules side by side at the same true error (see there).

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "orvane/mie/distribution.h"

#include <benchmark/benchmark.h>

namespace {

using namespace orvane::mie;

constexpr double Wavelength = 0.55;
constexpr double Pi = std::numbers::pi;
constexpr double WaveNumber = 2.0 * Pi / Wavelength;

struct Case
{
    const char* name;
    SizeDistribution distribution;
    double m, k;
    std::vector<double> angles;
};

const std::vector<Case>& cases()
{
    static const std::vector<Case> all = {
        {"water-cloud", SizeDistribution::logNormal(5.0, 1.5), 1.333, 1.96e-9, {0.0, 90.0, 180.0}},
        {"gamma-cloud", SizeDistribution::gammaEffective(10.0, 0.1), 1.333, 1.96e-9, {}},
        {"wide-absorbing", SizeDistribution::logNormal(0.1, 2.5), 1.333, 0.01, {0.0, 90.0, 180.0}},
        {"large-droplets", SizeDistribution::logNormal(20.0, 1.5), 1.333, 1.96e-9, {}},
    };
    return all;
}

// The brute-force values by case and quantity.
const std::map<std::string, double>& reference()
{
    static const std::map<std::string, double> values = [] {
        std::map<std::string, double> v;
        std::ifstream in(ORVANE_TEST_DATA_DIR "/distribution_reference.csv");
        std::string line;
        std::getline(in, line);
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string c, q, value;
            std::getline(fields, c, ',');
            std::getline(fields, q, ',');
            std::getline(fields, value, ',');
            v[c + "/" + q] = std::stod(value);
        }
        return v;
    }();
    return values;
}

struct Means
{
    double cExt = 0.0, cSca = 0.0, g = 0.0;
    std::vector<double> s11;
};

// The largest relative error of the means against the brute force; -1 without a reference.
double trueError(const Case& c, const Means& got)
{
    const auto& ref = reference();
    double worst = 0.0;
    const auto compare = [&](const std::string& q, double value) {
        const auto it = ref.find(std::string(c.name) + "/" + q);
        if (it == ref.end())
            return false;
        worst = std::max(worst, std::abs(value - it->second) / std::abs(it->second));
        return true;
    };
    if (!compare("cext", got.cExt))
        return -1.0;
    compare("csca", got.cSca);
    compare("g", got.g);
    for (std::size_t a = 0; a < c.angles.size() && a < got.s11.size(); ++a) {
        std::ostringstream name;
        name << "s11@" << c.angles[a];
        compare(name.str(), got.s11[a]);
    }
    return worst;
}

// Today's DistributionInput may lack the thread count.
template <class T> void setThreads(T& input, int threads)
{
    if constexpr (requires { input.threads = threads; })
        input.threads = threads;
}

// Arguments: the case, the tolerance as a negative decade (6 -> 1e-6), the threads (0: every
// core) and the moments.
void adaptive(benchmark::State& state)
{
    const Case& c = cases()[static_cast<std::size_t>(state.range(0))];
    DistributionInput input;
    input.wavelength = Wavelength;
    input.m = c.m;
    input.k = c.k;
    input.angles = c.angles;
    input.tolerance = std::pow(10.0, -static_cast<double>(state.range(1)));
    input.momentCount = static_cast<int>(state.range(3));
    setThreads(input, static_cast<int>(state.range(2)));
    DistributionResult result;
    for (auto _ : state) {
        const DistributionStatus status = computeDistribution(c.distribution, input, result);
        if (!status.ok()) {
            state.SkipWithError(status.message.c_str());
            return;
        }
        benchmark::DoNotOptimize(&result); // not the double itself, which "+m,r" may clobber
    }
    state.SetLabel(c.name);
    state.counters["sizes"] = result.evaluationCount;
    state.counters["reported"] = result.relativeError;
    state.counters["converged"] = result.converged ? 1 : 0;
    state.counters["true"] = trueError(c, {result.cExt, result.cSca, result.g, result.s11});
}

// Simpson's rule of 10,000 intervals in ln r over the range where the density times r^2
// max(1, x^2) (the cross-sections and the forward peak) is above 1e-18 of its largest value,
// one thread; false when a sphere was refused.
class SimpsonRule
{
public:
    explicit SimpsonRule(const Case& c) : m_case(c)
    {
        const SizeDistribution& d = c.distribution;
        const auto weight = [&](double u) {
            const double x = WaveNumber * std::exp(u);
            return d.densityPerLogRadius(u) * std::exp(2.0 * u) * std::max(1.0, x * x);
        };
        auto [u0, u1] = d.logRadiusRange();
        double peak = 0.0;
        for (int i = 0; i <= 100000; ++i)
            peak = std::max(peak, weight(u0 + (u1 - u0) * i / 100000.0));
        while (weight(u0) < 1e-18 * peak)
            u0 += (u1 - u0) * 1e-4;
        while (weight(u1) < 1e-18 * peak)
            u1 -= (u1 - u0) * 1e-4;
        m_u0 = u0;
        m_h = (u1 - u0) / Intervals;
        m_sphere.m = c.m;
        m_sphere.k = c.k;
        m_sphere.angles = c.angles;
    }

    static constexpr int Intervals = 10000;

    bool operator()(Means& means)
    {
        const SizeDistribution& d = m_case.distribution;
        double sca = 0.0, ext = 0.0, gSca = 0.0;
        std::vector<double> s11(m_case.angles.size(), 0.0);
        for (int i = 0; i <= Intervals; ++i) {
            const double u = m_u0 + i * m_h;
            const double w = (i == 0 || i == Intervals ? 1.0 : (i % 2 == 1 ? 4.0 : 2.0)) * m_h /
                             3.0 * d.densityPerLogRadius(u);
            m_sphere.x = WaveNumber * std::exp(u);
            if (!compute(m_sphere, m_workspace, m_result).ok())
                return false;
            const double r2 = std::exp(2.0 * u);
            ext += w * r2 * m_result.qExt;
            sca += w * r2 * m_result.qSca;
            gSca += w * r2 * m_result.qSca * m_result.g;
            for (std::size_t a = 0; a < s11.size(); ++a)
                s11[a] += w * m_result.s11[a];
        }
        means = {Pi * ext, Pi * sca, gSca / sca, s11};
        return true;
    }

private:
    const Case& m_case;
    double m_u0 = 0.0, m_h = 0.0;
    Workspace m_workspace;
    Result m_result;
    Input m_sphere;
};

void simpson(benchmark::State& state)
{
    const Case& c = cases()[static_cast<std::size_t>(state.range(0))];
    SimpsonRule rule(c);
    Means means;
    for (auto _ : state) {
        if (!rule(means)) {
            state.SkipWithError("a sphere was refused");
            return;
        }
        benchmark::DoNotOptimize(&means);
    }
    state.SetLabel(c.name);
    state.counters["sizes"] = SimpsonRule::Intervals + 1;
    state.counters["true"] = trueError(c, means);
}

// The adaptive rule and Simpson's at the same true error, timed side by side on one thread.
// The tolerance is the loosest of a ladder of quarter decades from 0.1 (the loosest a call
// takes) to 1e-6 at which, and at every tighter one, the true error is Simpson's or less, the
// same taken to a tenth (a true error that falls below it once by luck does not count; where
// sharp resonances set the error of every rule, as for the large droplets, its last tenth is
// luck too, and without the tenth a tolerance one step tighter at 1.002 times Simpson's error
// would decide). Counters: that tolerance, both true errors, the medians of both times over
// the iterations (ms) and their ratio, adaptive over Simpson.
void matched(benchmark::State& state)
{
    const Case& c = cases()[static_cast<std::size_t>(state.range(0))];
    SimpsonRule rule(c);
    Means simpsonMeans;
    if (!rule(simpsonMeans)) {
        state.SkipWithError("a sphere was refused");
        return;
    }
    const double simpsonTrue = trueError(c, simpsonMeans);
    DistributionInput input;
    input.wavelength = Wavelength;
    input.m = c.m;
    input.k = c.k;
    input.angles = c.angles;
    DistributionResult result;
    double tolerance = 0.0, adaptiveTrue = 0.0;
    for (int quarter = 20; quarter >= 0; --quarter) { // from the tightest: every tighter holds
        input.tolerance = std::pow(10.0, -1.0 - quarter / 4.0);
        setThreads(input, 0); // the same numbers as on one thread, found sooner
        if (!computeDistribution(c.distribution, input, result).ok()) {
            state.SkipWithError("the adaptive rule refused the case");
            return;
        }
        const double e = trueError(c, {result.cExt, result.cSca, result.g, result.s11});
        if (!(e <= 1.1 * simpsonTrue))
            break;
        tolerance = input.tolerance;
        adaptiveTrue = e;
    }
    if (tolerance == 0.0) {
        state.SkipWithError("no tolerance down to 1e-6 reaches Simpson's true error");
        return;
    }
    input.tolerance = tolerance;
    setThreads(input, 1);
    std::vector<double> simpsonTimes, adaptiveTimes;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const bool ok = rule(simpsonMeans);
        const auto t1 = Clock::now();
        const DistributionStatus status = computeDistribution(c.distribution, input, result);
        const auto t2 = Clock::now();
        if (!ok || !status.ok()) {
            state.SkipWithError("a call failed");
            return;
        }
        benchmark::DoNotOptimize(&result);
        simpsonTimes.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        adaptiveTimes.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        const std::size_t n = v.size();
        return n % 2 == 1 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
    };
    const double simpsonMs = median(simpsonTimes), adaptiveMs = median(adaptiveTimes);
    state.SetLabel(c.name);
    state.counters["tolerance"] = tolerance;
    state.counters["true"] = adaptiveTrue;
    state.counters["simpson_true"] = simpsonTrue;
    state.counters["adaptive_ms"] = adaptiveMs;
    state.counters["simpson_ms"] = simpsonMs;
    state.counters["ratio"] = adaptiveMs / simpsonMs;
}

// clang-format off
BENCHMARK(simpson)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(matched)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(adaptive)->ArgsProduct({{0, 1, 2, 3}, {2, 3, 4, 5, 6}, {1, 0}, {0}})->Unit(benchmark::kMillisecond);
BENCHMARK(adaptive)->ArgsProduct({{3}, {9}, {1, 4, 8, 0}, {0}})->Unit(benchmark::kMillisecond)->Iterations(1);
// With and without moments: the water cloud and the large droplets.
BENCHMARK(adaptive)->ArgsProduct({{0, 3}, {5}, {0}, {0, 2, 16}})->Unit(benchmark::kMillisecond);
// clang-format on

} // namespace
