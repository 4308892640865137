#include "orvane/mie/size_distribution.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

namespace orvane::mie {

namespace {

constexpr double LogSqrtTwoPi = 0.91893853320467274178; // ln sqrt(2 pi)

bool allFinite(std::initializer_list<double> values)
{
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

const char* const NotFinite = "every parameter of the distribution must be a finite number";

// ln of integral_0^L exp(a t) dt = (exp(a L) - 1) / a, for L > 0, without overflow.
double logExpIntegral(double a, double length)
{
    // The limit a = 0 has a constant integrand and would otherwise divide 0 by 0. For a > 0 the
    // factor exp(t) is pulled out: a = 1000 and length = 1 give 1000 + ln(1 - exp(-1000)) - ln
    // 1000, about 993.09, where exp(1000) itself overflows. expm1 keeps the digits when t is
    // small.
    if (a == 0.0)
        return std::log(length);
    const double t = a * length;
    if (t > 0.0)
        return t + std::log(-std::expm1(-t)) - std::log(a);
    return std::log(-std::expm1(t)) - std::log(-a);
}

// ln of integral_r1^r2 r^-alpha dr.
double logPowerLawMass(double r1, double r2, double alpha)
{
    // Substituting r = r1 exp(t) leaves r1^(1 - alpha) times an exponential integral over t from 0
    // to ln(r2 / r1). This also covers alpha = 1, where the usual power formula breaks down.
    return (1.0 - alpha) * std::log(r1) + logExpIntegral(1.0 - alpha, std::log(r2 / r1));
}

// The effective variance of the modified gamma family: with z = (alpha + 3) / gamma and
// d = 1 / gamma, veff = Gamma(z + 2d) Gamma(z) / Gamma(z + d)^2 - 1.
double modifiedGammaVeff(double alpha, double gamma)
{
    const double z = (alpha + 3.0) / gamma;
    const double d = 1.0 / gamma;
    // Working with lgamma avoids overflow of the Gamma functions, and expm1 takes the final - 1
    // without losing a small veff. For gamma = 1 the expression reduces to 1 / (alpha + 3), so
    // alpha = 7 gives 0.1.
    return std::expm1(std::lgamma(z + 2.0 * d) + std::lgamma(z) - 2.0 * std::lgamma(z + d));
}

// Six significant digits in the C locale's form whatever the process's locale: "1.23457e+07".
std::string formatNumber(double value)
{
    char text[32];
    const auto end =
        std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6).ptr;
    return std::string(text, end);
}

} // namespace

SizeDistribution SizeDistribution::refused(DistributionFamily family, std::string reason)
{
    SizeDistribution d;
    d.m_family = family;
    d.m_error = std::move(reason);
    return d;
}

SizeDistribution SizeDistribution::refusedWith(std::string reason)
{
    return refused(DistributionFamily::Table, std::move(reason));
}

SizeDistribution SizeDistribution::logNormal(double rg, double sigma, Weighting weighting)
{
    constexpr auto family = DistributionFamily::LogNormal;
    // The finite check comes before the range checks because a NaN would pass them: every
    // comparison with it is false.
    if (!allFinite({rg, sigma}))
        return refused(family, NotFinite);
    if (rg <= 0.0)
        return refused(family, "the geometric mean radius rg must be above 0");
    if (sigma <= 1.0)
        return refused(family, "the geometric standard deviation sigma must be above 1");
    SizeDistribution d;
    d.m_family = family;
    const double s = std::log(sigma);
    // A median given by volume is converted to the number median, which lies lower by a factor
    // exp(3 s^2). With sigma = 2, s^2 is about 0.480 and a volume median of 1 becomes a number
    // median of about 0.237. Everything after this works on the number distribution.
    const double mu = std::log(rg) - (weighting == Weighting::Volume ? 3.0 * s * s : 0.0);
    d.m_p[0] = mu;
    d.m_p[1] = s;
    d.m_logNorm = std::log(s) + LogSqrtTwoPi;
    // The weight of r^p peaks at mu + p s^2; ten deviations hold all but 1e-23 of it.
    d.m_logRange = {mu - 10.0 * s, mu + 8.0 * s * s + 10.0 * s};
    return d;
}

SizeDistribution SizeDistribution::gamma(double alpha, double b)
{
    return modifiedGamma(alpha, b, 1.0);
}

SizeDistribution SizeDistribution::gammaEffective(double reff, double veff)
{
    constexpr auto family = DistributionFamily::ModifiedGamma;
    if (!allFinite({reff, veff}))
        return refused(family, NotFinite);
    if (reff <= 0.0)
        return refused(family, "the effective radius reff must be above 0");
    if (veff <= 0.0 || veff >= 0.5)
        return refused(family, "the effective variance veff must lie between 0 and 0.5");
    // For gamma = 1, veff = 1 / (alpha + 3) and reff = (alpha + 3) / b, solved here for alpha and
    // b. reff = 10 and veff = 0.1 give alpha = 7 and b = 1. The bound veff < 0.5 corresponds to
    // alpha > -1.
    return modifiedGamma((1.0 - 3.0 * veff) / veff, 1.0 / (reff * veff), 1.0);
}

SizeDistribution SizeDistribution::modifiedGamma(double alpha, double b, double gamma)
{
    constexpr auto family = DistributionFamily::ModifiedGamma;
    if (!allFinite({alpha, b, gamma}))
        return refused(family, NotFinite);
    if (alpha <= -1.0)
        return refused(family, "the exponent alpha must be above -1");
    if (b <= 0.0)
        return refused(family, "the rate b must be above 0");
    if (gamma <= 0.0)
        return refused(family, "the exponent gamma must be above 0");
    // The density's exponent (alpha + 1) ln r - b r^gamma is a difference of terms of the size
    // of (alpha + 1) / gamma, which double precision holds to 1e-16 of that: beyond 1e13 the
    // density is wrong by a percent and more, in a peak of relative width sqrt(gamma / alpha).
    if ((alpha + 1.0) / gamma > 1e13)
        return refused(family, "the distribution has no mass that double precision can "
                               "resolve: (alpha + 1) / gamma must be at most 1e13");
    SizeDistribution d;
    d.m_family = family;
    d.m_p[0] = alpha;
    d.m_p[1] = b;
    d.m_p[2] = gamma;
    const double logB = std::log(b);
    d.m_logNorm =
        std::lgamma((alpha + 1.0) / gamma) - std::log(gamma) - (alpha + 1.0) / gamma * logB;
    // With t = b r^gamma the weight of r^p per unit of ln t is t^kappa exp(-t), kappa =
    // (alpha + 1 + p) / gamma. Below t0 with t0^kappa / Gamma(kappa + 1) = 1e-30 and above
    // kappa + 15 sqrt(kappa) + 60 lies far less than 1e-15 of it, for p from 2 to 8.
    const double kappaLow = (alpha + 3.0) / gamma;
    const double kappaHigh = (alpha + 9.0) / gamma;
    // For a large kappa the weight is a narrow peak of width sqrt(kappa) at kappa, and the
    // bound from below by the same margin is far the tighter one.
    const double peakLow = kappaLow - 15.0 * std::sqrt(kappaLow) - 60.0;
    const double logTLow = std::max((std::lgamma(kappaLow + 1.0) - 69.0) / kappaLow,
                                    peakLow > 0.0 ? std::log(peakLow) : -1e300);
    const double logTHigh = std::log(kappaHigh + 15.0 * std::sqrt(kappaHigh) + 60.0);
    d.m_logRange = {(logTLow - logB) / gamma, (logTHigh - logB) / gamma};
    return d;
}

SizeDistribution SizeDistribution::modifiedGammaEffective(double reff, double veff, double gamma)
{
    constexpr auto family = DistributionFamily::ModifiedGamma;
    if (!allFinite({reff, veff, gamma}))
        return refused(family, NotFinite);
    if (gamma <= 0.0)
        return refused(family, "the exponent gamma must be above 0");
    // The closed form is exact here and spares the search; gammaEffective checks reff and veff
    // itself.
    if (gamma == 1.0)
        return gammaEffective(reff, veff);
    if (reff <= 0.0)
        return refused(family, "the effective radius reff must be above 0");
    // The limit alpha = -1 gives the widest distribution of this family. For gamma = 2 the bound
    // is 4 / pi - 1, about 0.273.
    const double veffMax = modifiedGammaVeff(-1.0, gamma);
    if (veff <= 0.0 || veff >= veffMax)
        return refused(family, "the effective variance veff must lie between 0 and " +
                                   formatNumber(veffMax) + " for gamma " + formatNumber(gamma));
    // veff falls monotonically with alpha: bracket, then bisect.
    double low = -1.0, high = 1.0;
    // high runs through 1, 3, 7, 15 and so on until its veff is no longer above the target; the
    // cap at 1e300 ends the loop in any case.
    while (modifiedGammaVeff(high, gamma) > veff && high < 1e300)
        high = 2.0 * high + 1.0;
    for (int i = 0; i < 200 && high - low > 1e-15 * std::max(1.0, std::abs(high)); ++i) {
        // A veff above the target means alpha is still too small, so low moves up; otherwise high
        // moves down. The conditional expression selects which of the two variables is assigned.
        const double mid = 0.5 * (low + high);
        (modifiedGammaVeff(mid, gamma) > veff ? low : high) = mid;
    }
    const double alpha = 0.5 * (low + high);
    // From reff = b^(-1/gamma) Gamma((alpha + 4) / gamma) / Gamma((alpha + 3) / gamma), ratio is
    // ln(b) / gamma, and so b = exp(gamma ratio).
    const double ratio =
        std::lgamma((alpha + 4.0) / gamma) - std::lgamma((alpha + 3.0) / gamma) - std::log(reff);
    return modifiedGamma(alpha, std::exp(gamma * ratio), gamma);
}

SizeDistribution SizeDistribution::powerLaw(double r1, double r2, double alpha)
{
    constexpr auto family = DistributionFamily::PowerLaw;
    if (!allFinite({r1, r2, alpha}))
        return refused(family, NotFinite);
    if (r1 <= 0.0)
        return refused(family, "the smallest radius r1 must be above 0");
    if (r2 <= r1)
        return refused(family, "the largest radius r2 must be above the smallest radius r1");
    SizeDistribution d;
    d.m_family = family;
    d.m_p[0] = r1;
    d.m_p[1] = r2;
    d.m_p[2] = alpha;
    d.m_logNorm = logPowerLawMass(r1, r2, alpha);
    d.m_logRange = {std::log(r1), std::log(r2)};
    return d;
}

SizeDistribution SizeDistribution::table(std::vector<std::pair<double, double>> rows)
{
    constexpr auto family = DistributionFamily::Table;
    if (rows.size() < 2)
        return refused(family, "the table needs at least two rows of radius and weight");
    // The weights are scaled by the largest before the mass is summed, so that weights up to
    // the largest double neither overflow the sum nor pass for zeros.
    double largest = 0.0;
    for (const auto& row : rows)
        if (std::isfinite(row.second))
            largest = std::max(largest, row.second);
    double mass = 0.0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto [r, w] = rows[i];
        const std::string row = " (row " + std::to_string(i + 1) + ")";
        if (!allFinite({r, w}))
            return refused(family,
                           "every radius and weight of the table must be a finite number" + row);
        if (r <= 0.0)
            return refused(family, "every radius of the table must be above 0" + row);
        if (w < 0.0)
            return refused(family, "every weight of the table must be 0 or above" + row);
        if (i > 0) {
            if (r <= rows[i - 1].first)
                return refused(family,
                               "the radii of the table must increase from row to row" + row);
            mass += 0.5 * (w / largest + rows[i - 1].second / largest) * (r - rows[i - 1].first);
        }
    }
    if (!(largest > 0.0))
        return refused(family, "the table has no mass: its weights are all 0");
    if (!(mass > 0.0) || !std::isfinite(mass))
        return refused(family, "the table has no mass that double precision can hold: its "
                               "radii lie too close together for its weights");
    SizeDistribution d;
    d.m_family = family;
    for (auto& row : rows)
        row.second = row.second / largest / mass;
    d.m_logRange = {std::log(rows.front().first), std::log(rows.back().first)};
    d.m_rows = std::move(rows);
    return d;
}

// This is r n(r), the density with respect to ln r. For a table it calls density, and for the
// other families density calls this method, so the family test in each keeps them from calling
// each other endlessly.
double SizeDistribution::densityPerLogRadius(double logRadius) const noexcept
{
    if (!ok())
        return 0.0;
    switch (m_family) {
    case DistributionFamily::LogNormal: {
        const double z = (logRadius - m_p[0]) / m_p[1];
        return std::exp(-0.5 * z * z - m_logNorm);
    }
    case DistributionFamily::ModifiedGamma:
        return std::exp((m_p[0] + 1.0) * logRadius - m_p[1] * std::exp(m_p[2] * logRadius) -
                        m_logNorm);
    case DistributionFamily::PowerLaw:
        if (logRadius < m_logRange.first || logRadius > m_logRange.second)
            return 0.0;
        return std::exp((1.0 - m_p[2]) * logRadius - m_logNorm);
    case DistributionFamily::Table:
        return density(std::exp(logRadius)) * std::exp(logRadius);
    }
    return 0.0;
}

double SizeDistribution::density(double r) const noexcept
{
    // The negated comparison also sends a NaN radius to 0.
    if (!ok() || !(r > 0.0))
        return 0.0;
    if (m_family != DistributionFamily::Table)
        return densityPerLogRadius(std::log(r)) / r;
    if (r < m_rows.front().first || r > m_rows.back().first)
        return 0.0;
    // Finds the first row with a radius above r. The range check above guarantees a row before it,
    // and the end is reached only when r equals the last radius. Between rows (1, 0) and (2, 0.4),
    // r = 1.5 gives 0.2.
    auto upper = std::upper_bound(m_rows.begin(), m_rows.end(), r,
                                  [](double value, const auto& row) { return value < row.first; });
    if (upper == m_rows.end())
        return m_rows.back().second;
    const auto& [r1, w1] = *(upper - 1);
    const auto& [r2, w2] = *upper;
    return w1 + (w2 - w1) * (r - r1) / (r2 - r1);
}

double SizeDistribution::moment(double p) const noexcept
{
    if (!ok())
        return 0.0;
    switch (m_family) {
    case DistributionFamily::LogNormal:
        return std::exp(p * m_p[0] + 0.5 * p * p * m_p[1] * m_p[1]);
    case DistributionFamily::ModifiedGamma: {
        const double alpha = m_p[0], b = m_p[1], gamma = m_p[2];
        // The norm cancels to a ratio of Gamma functions times b^(-p/gamma). With alpha = 7, b = 1
        // and gamma = 1 the mean radius is Gamma(9) / Gamma(8) = 8. The integral converges only
        // for alpha + 1 + p > 0.
        return std::exp(std::lgamma((alpha + 1.0 + p) / gamma) -
                        std::lgamma((alpha + 1.0) / gamma) - p / gamma * std::log(b));
    }
    case DistributionFamily::PowerLaw:
        // Multiplying by r^p only lowers the exponent to alpha - p, so the mass formula serves
        // again. For r1 = 1, r2 = 10, alpha = 1 and p = 1 the result is 9 / ln 10, about 3.909.
        return std::exp(logPowerLawMass(m_p[0], m_p[1], m_p[2] - p) - m_logNorm);
    case DistributionFamily::Table: {
        // n(r) = c0 + c1 r on each interval, integrated against r^p exactly.
        double sum = 0.0;
        for (std::size_t i = 1; i < m_rows.size(); ++i) {
            const auto [a, wa] = m_rows[i - 1];
            const auto [b, wb] = m_rows[i];
            const double c1 = (wb - wa) / (b - a);
            const double c0 = wa - c1 * a;
            sum += c0 * (std::pow(b, p + 1.0) - std::pow(a, p + 1.0)) / (p + 1.0) +
                   c1 * (std::pow(b, p + 2.0) - std::pow(a, p + 2.0)) / (p + 2.0);
        }
        return sum;
    }
    }
    return 0.0;
}

} // namespace orvane::mie
