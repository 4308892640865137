#include "orvane/mie/distribution.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <new>
#include <numbers>

#include <queue>

namespace orvane::mie {

void DistributionResult::clear() noexcept { *this = DistributionResult{}; }

namespace {

// Six significant digits in the C locale's form whatever the process's locale: "1.23457e+07".
std::string sixDigits(double value)
{
    char text[32];
    const auto end =
        std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6).ptr;
    return std::string(text, end);
}

// Kronrod's 15-point extension of the 7-point Gauss-Legendre rule on [-1, 1] (Piessens et al.,
// QUADPACK, 1983): nodes +-KronrodNodes[i]; the Gauss nodes are those of odd i.
// clang-format off
constexpr std::array<double, 8> KronrodNodes = {
    0.991455371120812639206854697526329, 0.949107912342758524526189684047851,
    0.864864423359769072789712788640926, 0.741531185599394439863864773280788,
    0.586087235467691130294144845693013, 0.405845151377397166906606412076961,
    0.207784955007898467600689403773245, 0.0};
constexpr std::array<double, 8> KronrodWeights = {
    0.022935322010529224963732008058970, 0.063092092629978553290700663189204,
    0.104790010322250183839876322541518, 0.140653259715525918745189590510238,
    0.169004726639267902826583426598550, 0.190350578064785409913256402421014,
    0.204432940075298892414161999234649, 0.209482141084727828012999174891714};
constexpr std::array<double, 4> GaussWeights = {
    0.129484966168869693270611432679082, 0.279705391489276667901467771423780,
    0.381830050505118944950369775488975, 0.417959183673469387755102040816327};
// clang-format on
constexpr int NodesPerPanel = 15;

// The quantities integrated over ln r, each weighted by the density per ln r.
enum Quantity : std::size_t
{
    Area, // r^2
    Cube, // r^3
    Ext,  // Cext / pi
    Sca,  // Csca / pi
    Abs,  // Cabs / pi
    Back, // Cback / pi
    ScaG, // g Csca / pi
    QuantityCount
};
using Values = std::array<double, QuantityCount>;

struct Panel
{
    double a = 0.0, b = 0.0; // in ln r
    Values kronrod{}, error{};
    bool alive = true;
};

// The node j (0..14) of a panel and its Kronrod and Gauss weights (Gauss 0 off its nodes).
struct Node
{
    double u, kronrod, gauss;
};

Node panelNode(const Panel& p, int j)
{
    const double centre = 0.5 * (p.a + p.b), half = 0.5 * (p.b - p.a);
    const int i = j < 8 ? j : 14 - j; // index into the tables
    const double sign = j < 7 ? -1.0 : 1.0;
    const double gauss = (i % 2 == 1) ? GaussWeights[static_cast<std::size_t>(i / 2)] : 0.0;
    return {centre + sign * half * KronrodNodes[static_cast<std::size_t>(i)],
            half * KronrodWeights[static_cast<std::size_t>(i)], half * gauss};
}

class Integrator
{
public:
    Integrator(const SizeDistribution& distribution, const DistributionInput& input)
        : m_distribution(distribution), m_input(input),
          m_waveNumber(2.0 * std::numbers::pi * input.mediumIndex / input.wavelength)
    {
        m_sphere.m = input.m / input.mediumIndex;
        m_sphere.k = input.k / input.mediumIndex;
    }

    std::string run(DistributionResult& result);

private:
    std::string evaluate(Panel& panel);
    std::string sphereAt(double u, Result& sphere);
    std::pair<double, double> integrationRange() const;
    void totals(Values& sum, Values& error) const;
    double gScale(const Values& sum) const;
    double badness(const Panel& panel, const Values& sum) const;
    bool met(const Values& sum, const Values& error, double& relativeError) const;
    std::string angularPass(DistributionResult& result);
    std::string refine(Values& sum, Values& error);
    std::string halveAll(bool& halved);
    bool affordable(std::size_t panels) const
    {
        return m_evaluations + static_cast<long long>(panels) * NodesPerPanel <= m_input.maxSizes;
    }

    const SizeDistribution& m_distribution;
    const DistributionInput& m_input;
    const double m_waveNumber;
    Input m_sphere;
    Workspace m_workspace;
    Result m_result;
    std::vector<Panel> m_panels;
    int m_evaluations = 0;
};

std::string Integrator::sphereAt(double u, Result& sphere)
{
    m_sphere.x = m_waveNumber * std::exp(u);
    ++m_evaluations;
    const Status status = compute(m_sphere, m_workspace, sphere);
    if (status.ok())
        return {};
    return std::string(status.message()) + " (at radius " + sixDigits(std::exp(u)) +
           ", x = " + sixDigits(m_sphere.x) + ")";
}

std::string Integrator::evaluate(Panel& panel)
{
    Values gauss{};
    panel.kronrod = {};
    for (int j = 0; j < NodesPerPanel; ++j) {
        const Node node = panelNode(panel, j);
        if (std::string error = sphereAt(node.u, m_result); !error.empty())
            return error;
        const double r2 = std::exp(2.0 * node.u);
        const double w = m_distribution.densityPerLogRadius(node.u);
        const Values v = {w * r2,
                          w * r2 * std::exp(node.u),
                          w * r2 * m_result.qExt,
                          w * r2 * m_result.qSca,
                          w * r2 * m_result.qAbs,
                          w * r2 * m_result.qBack,
                          w * r2 * m_result.qSca * m_result.g};
        for (std::size_t q = 0; q < QuantityCount; ++q) {
            panel.kronrod[q] += node.kronrod * v[q];
            gauss[q] += node.gauss * v[q];
        }
    }
    for (std::size_t q = 0; q < QuantityCount; ++q)
        panel.error[q] = std::abs(panel.kronrod[q] - gauss[q]);
    return {};
}

// The range of ln r to integrate: the support, with infinite tails cut where the weight
// beyond them is below a twentieth of the tolerance, for r^2 (geometric cross-section and the
// cross-sections of large spheres) and for the absorption r^2 min(x, 1) and the scattering
// r^2 min(x^4, 1) of spheres small and large.
std::pair<double, double> Integrator::integrationRange() const
{
    const auto [u0, u1] = m_distribution.logRadiusRange();
    if (!m_distribution.hasInfiniteTails())
        return {u0, u1};
    constexpr int GridPoints = 4097;
    constexpr int WeightCount = 3;
    const double step = (u1 - u0) / (GridPoints - 1);
    std::vector<std::array<double, WeightCount>> cumulative(GridPoints);
    std::array<double, WeightCount> previous{}, running{};
    for (int i = 0; i < GridPoints; ++i) {
        const double u = u0 + i * step;
        const double n = m_distribution.densityPerLogRadius(u);
        const double r = std::exp(u);
        const double x = m_waveNumber * r;
        const double area = n * r * r;
        const std::array<double, WeightCount> w = {area, area * std::min(1.0, x),
                                                   area * std::min(1.0, x * x * x * x)};
        for (int q = 0; q < WeightCount; ++q) {
            if (i > 0)
                running[q] += 0.5 * step * (w[q] + previous[q]);
            cumulative[i][q] = running[q];
        }
        previous = w;
    }
    const double cut = m_input.tolerance / 20.0;
    int low = GridPoints - 1, high = 0;
    for (int q = 0; q < WeightCount; ++q) {
        const double total = running[q];
        if (!(total > 0.0))
            continue;
        int i = 0;
        while (i + 1 < GridPoints && cumulative[i + 1][q] <= cut * total)
            ++i;
        int j = GridPoints - 1;
        while (j > 0 && total - cumulative[j - 1][q] <= cut * total)
            --j;
        low = std::min(low, i);
        high = std::max(high, j);
    }
    if (low >= high)
        return {u0, u1};
    return {u0 + low * step, u0 + high * step};
}

void Integrator::totals(Values& sum, Values& error) const
{
    sum = {};
    error = {};
    for (const Panel& p : m_panels) {
        if (!p.alive)
            continue;
        for (std::size_t q = 0; q < QuantityCount; ++q) {
            sum[q] += p.kronrod[q];
            error[q] += p.error[q];
        }
    }
}

double Integrator::gScale(const Values& sum) const
{
    const double g = sum[Sca] > 0.0 ? sum[ScaG] / sum[Sca] : 0.0;
    return std::max(std::abs(g), 0.01);
}

// A panel's share of the error allowed, the largest over Cext, Csca and g.
double Integrator::badness(const Panel& p, const Values& sum) const
{
    const double tol = m_input.tolerance;
    auto share = [](double error, double allowed) {
        return allowed > 0.0 ? error / allowed : (error > 0.0 ? 1e300 : 0.0);
    };
    const double g = sum[Sca] > 0.0 ? sum[ScaG] / sum[Sca] : 0.0;
    return std::max({share(p.error[Ext], tol * std::abs(sum[Ext])),
                     share(p.error[Sca], tol * std::abs(sum[Sca])),
                     share(p.error[ScaG] + std::abs(g) * p.error[Sca],
                           tol * gScale(sum) * std::abs(sum[Sca]))});
}

bool Integrator::met(const Values& sum, const Values& error, double& relativeError) const
{
    auto relative = [](double e, double s) { return s != 0.0 ? e / std::abs(s) : 0.0; };
    const double g = sum[Sca] > 0.0 ? sum[ScaG] / sum[Sca] : 0.0;
    const double gError = relative(error[ScaG] + std::abs(g) * error[Sca], sum[Sca]) / gScale(sum);
    relativeError =
        std::max({relative(error[Ext], sum[Ext]), relative(error[Sca], sum[Sca]), gError});
    return relativeError <= m_input.tolerance;
}

// Halves the panel with the largest share of the error until the estimate meets the
// tolerance or the budget is spent.
std::string Integrator::refine(Values& sum, Values& error)
{
    using Entry = std::pair<double, std::size_t>;
    std::priority_queue<Entry> worst;
    for (std::size_t i = 0; i < m_panels.size(); ++i)
        if (m_panels[i].alive)
            worst.push({badness(m_panels[i], sum), i});
    double relativeError = 0.0;
    int splits = 0;
    while (!met(sum, error, relativeError) && !worst.empty() && affordable(2)) {
        const std::size_t index = worst.top().second;
        worst.pop();
        const Panel parent = m_panels[index];
        const double middle = 0.5 * (parent.a + parent.b);
        if (!(middle > parent.a && middle < parent.b))
            continue; // too narrow to halve: its error stays counted
        Panel left = parent, right = parent;
        left.b = middle;
        right.a = middle;
        if (std::string e = evaluate(left); !e.empty())
            return e;
        if (std::string e = evaluate(right); !e.empty())
            return e;
        m_panels[index].alive = false;
        for (std::size_t q = 0; q < QuantityCount; ++q) {
            sum[q] += left.kronrod[q] + right.kronrod[q] - parent.kronrod[q];
            error[q] += left.error[q] + right.error[q] - parent.error[q];
        }
        m_panels.push_back(left);
        worst.push({badness(left, sum), m_panels.size() - 1});
        m_panels.push_back(right);
        worst.push({badness(right, sum), m_panels.size() - 1});
        if (++splits % 64 == 0)
            totals(sum, error); // keep the running sums free of drift
    }
    totals(sum, error);
    return {};
}

// Halves every live panel, when the budget allows all of them (halved tells).
std::string Integrator::halveAll(bool& halved)
{
    halved = false;
    std::vector<Panel> next;
    std::size_t fresh = 0;
    for (const Panel& p : m_panels) {
        if (!p.alive)
            continue;
        const double middle = 0.5 * (p.a + p.b);
        if (!(middle > p.a && middle < p.b)) {
            next.push_back(p);
            continue;
        }
        Panel left = p, right = p;
        left.b = middle;
        right.a = middle;
        left.alive = right.alive = false; // until evaluated
        next.push_back(left);
        next.push_back(right);
        fresh += 2;
    }
    if (fresh == 0 || !affordable(fresh))
        return {};
    for (Panel& p : next) {
        if (p.alive)
            continue;
        if (std::string e = evaluate(p); !e.empty())
            return e;
        p.alive = true;
    }
    m_panels = std::move(next);
    halved = true;
    return {};
}

std::string Integrator::run(DistributionResult& result)
{
    const auto [uLow, uHigh] = integrationRange();
    if (m_waveNumber * std::exp(uHigh) > MaxSizeParameter) {
        return "the distribution reaches radii up to " + sixDigits(std::exp(uHigh)) +
               ", beyond the largest size parameter 1e6 at this wavelength";
    }

    // Initial panels: at most half a unit of ln r and MaxInitialPanelWidth of x wide, and no
    // more than half the budget allows.
    std::vector<double> edges{uLow};
    for (double u = uLow; u < uHigh;) {
        const double x = m_waveNumber * std::exp(u);
        u = std::min(uHigh, u + std::min(0.5, std::log1p(MaxInitialPanelWidth / x)));
        edges.push_back(u);
    }
    const std::size_t budgetPanels =
        std::max<std::size_t>(1, static_cast<std::size_t>(m_input.maxSizes) / (2 * NodesPerPanel));
    if (edges.size() - 1 > budgetPanels) {
        edges.resize(budgetPanels + 1);
        for (std::size_t i = 0; i <= budgetPanels; ++i)
            edges[i] =
                uLow + (uHigh - uLow) * static_cast<double>(i) / static_cast<double>(budgetPanels);
    }
    for (std::size_t i = 0; i + 1 < edges.size(); ++i) {
        Panel p;
        p.a = edges[i];
        p.b = edges[i + 1];
        if (std::string error = evaluate(p); !error.empty())
            return error;
        m_panels.push_back(p);
    }

    // Halve the worst panel until the estimate meets the tolerance; then halve every panel
    // once and accept only when that changes nothing beyond the tolerance either. Ripples too
    // narrow for both rules of a panel escape its estimate, but not a finer rule.
    Values sum, error;
    totals(sum, error);
    double relativeError = 0.0, lastChange = 0.0;
    result.converged = false;
    for (;;) {
        if (std::string e = refine(sum, error); !e.empty())
            return e;
        if (!met(sum, error, relativeError))
            break; // the budget ran out
        const Values coarse = sum;
        bool halved = false;
        if (std::string e = halveAll(halved); !e.empty())
            return e;
        if (!halved)
            break;
        totals(sum, error);
        Values change;
        for (std::size_t q = 0; q < QuantityCount; ++q)
            change[q] = std::abs(sum[q] - coarse[q]);
        met(sum, change, lastChange);
        met(sum, error, relativeError);
        if (std::max(relativeError, lastChange) <= m_input.tolerance) {
            result.converged = true;
            break;
        }
    }
    result.relativeError = std::max(relativeError, lastChange);

    const double pi = std::numbers::pi;
    result.radiusMin = std::exp(uLow);
    result.radiusMax = std::exp(uHigh);
    result.geometricCrossSection = pi * sum[Area];
    result.cExt = pi * sum[Ext];
    result.cSca = pi * sum[Sca];
    result.cAbs = pi * sum[Abs];
    result.cBack = pi * sum[Back];
    result.g = sum[Sca] > 0.0 ? sum[ScaG] / sum[Sca] : 0.0;
    result.cPr = result.cExt - result.g * result.cSca;
    result.albedo = result.cExt > 0.0 ? result.cSca / result.cExt : 0.0;
    const double area = result.geometricCrossSection;
    result.qExt = result.cExt / area;
    result.qSca = result.cSca / area;
    result.qAbs = result.cAbs / area;
    result.qBack = result.cBack / area;
    result.qPr = result.cPr / area;
    result.effectiveRadius = sum[Cube] / sum[Area];

    // The variance about the effective radius from its definition (a difference of moments
    // would lose the digits of a narrow distribution).
    double spread = 0.0;
    for (const Panel& p : m_panels) {
        if (!p.alive)
            continue;
        result.sizeCount += NodesPerPanel;
        for (int j = 0; j < NodesPerPanel; ++j) {
            const Node node = panelNode(p, j);
            const double r = std::exp(node.u);
            const double d = r - result.effectiveRadius;
            spread += node.kronrod * m_distribution.densityPerLogRadius(node.u) * r * r * d * d;
        }
    }
    const double reff = result.effectiveRadius;
    result.effectiveVariance = spread / (reff * reff * sum[Area]);

    if (!m_input.angles.empty() || m_input.momentCount > 0) {
        if (std::string e = angularPass(result); !e.empty())
            return e;
    }
    result.evaluationCount = m_evaluations;
    return {};
}

// The angular results at the nodes of the final panels, weighted as the efficiencies were.
std::string Integrator::angularPass(DistributionResult& result)
{
    m_sphere.angles = m_input.angles;
    m_sphere.angleUnit = m_input.angleUnit;
    m_sphere.normalization = PhaseNormalization::One;
    m_sphere.momentCount = m_input.momentCount;
    const std::size_t angleCount = m_input.angles.size();
    result.s11.assign(angleCount, 0.0);
    result.s12.assign(angleCount, 0.0);
    result.s33.assign(angleCount, 0.0);
    result.s34.assign(angleCount, 0.0);
    std::vector<double> momentSums(static_cast<std::size_t>(m_input.momentCount), 0.0);
    double scaSum = 0.0;
    for (const Panel& p : m_panels) {
        if (!p.alive)
            continue;
        for (int j = 0; j < NodesPerPanel; ++j) {
            const Node node = panelNode(p, j);
            if (std::string error = sphereAt(node.u, m_result); !error.empty())
                return error;
            if (m_result.s11.size() != angleCount || m_result.moments.size() != momentSums.size())
                return "the single-sphere computation gave no angular results";
            const double w = node.kronrod * m_distribution.densityPerLogRadius(node.u);
            for (std::size_t a = 0; a < angleCount; ++a) {
                result.s11[a] += w * m_result.s11[a];
                result.s12[a] += w * m_result.s12[a];
                result.s33[a] += w * m_result.s33[a];
                result.s34[a] += w * m_result.s34[a];
            }
            const double weightSca = w * std::exp(2.0 * node.u) * m_result.qSca;
            scaSum += weightSca;
            for (std::size_t l = 0; l < momentSums.size(); ++l)
                momentSums[l] += weightSca * m_result.moments[l];
        }
    }
    result.cosines = m_result.cosines;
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
        integral = 4.0 * std::numbers::pi;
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
    result.phaseIntegral = integral;
    const double toPhase = result.cSca > 0.0 ? integral / (k2 * result.cSca) : 0.0;
    result.phase.resize(angleCount);
    result.polarization.resize(angleCount);
    for (std::size_t a = 0; a < angleCount; ++a) {
        result.phase[a] = result.s11[a] * toPhase;
        result.polarization[a] = result.s11[a] > 0.0 ? -result.s12[a] / result.s11[a] : 0.0;
    }
    result.moments.resize(momentSums.size());
    for (std::size_t l = 0; l < momentSums.size(); ++l)
        result.moments[l] = scaSum > 0.0 ? momentSums[l] / scaSum : (l == 0 ? 1.0 : 0.0);
    return {};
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
    if (input.maxSizes < 2 * NodesPerPanel)
        return "the largest number of sizes must be at least 30";
    return {};
}

} // namespace

DistributionStatus computeDistribution(const SizeDistribution& distribution,
                                       const DistributionInput& input,
                                       DistributionResult& result) noexcept
{
    result.clear();
    try {
        std::string message = checkInput(distribution, input);
        if (message.empty()) {
            Integrator integrator(distribution, input);
            message = integrator.run(result);
        }
        if (!message.empty())
            result.clear();
        return {std::move(message)};
    } catch (const std::bad_alloc&) {
        result.clear();
        return {"out of memory"}; // short enough to need no allocation of its own
    }
}

} // namespace orvane::mie
