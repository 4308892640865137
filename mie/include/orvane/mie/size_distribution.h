#pragma once

// Size distributions of spheres: the number density n(r) of radius r, normalised so that
// its integral over all radii is 1. Radii are in any length unit (the unit of the wavelength
// they are used with); parameters in the same unit.
//
//   family          parameters             n(r) proportional to
//   log-normal      rg, sigma (> 1)        exp(-(ln r - ln rg)^2 / (2 ln^2 sigma)) / r
//                                          (rg of the number or of the volume distribution)
//   gamma           alpha (> -1), b        r^alpha exp(-b r)
//                   reff, veff (< 1/2)     the same with alpha = 1/veff - 3, b = 1/(reff veff)
//   modified gamma  alpha (> -1), b, gamma r^alpha exp(-b r^gamma)
//                   reff, veff, gamma      the same with alpha and b from reff and veff
//   power law       r1 < r2, alpha         r^-alpha for r1 <= r <= r2
//   table           (r_i, w_i)             linear in r between the rows, 0 outside them
//
// The effective radius is reff = <r^3> / <r^2> and the effective variance
// veff = <(r - reff)^2 r^2> / (reff^2 <r^2>) (Hansen and Travis, Space Sci. Rev. 16, 527, 1974).
//
// A distribution is built by one of the factories below; one with a bad parameter is still
// built, holds the reason in error() and is refused by every computation.

#include <string>
#include <utility>
#include <vector>

// The library hides its internal symbols; what this header declares is its interface.
#pragma GCC visibility push(default)
namespace orvane::mie {

// Which sizes a log-normal's geometric mean radius and deviation describe.
enum class Weighting
{
    Number, // the number distribution
    Volume, // the volume distribution r^3 n(r); its number distribution has rg exp(-3 ln^2 sigma)
};

enum class DistributionFamily
{
    LogNormal,
    ModifiedGamma, // the gamma family is the modified gamma with gamma = 1
    PowerLaw,
    Table,
};

class SizeDistribution
{
public:
    static SizeDistribution logNormal(double rg, double sigma,
                                      Weighting weighting = Weighting::Number);
    static SizeDistribution gamma(double alpha, double b);
    static SizeDistribution gammaEffective(double reff, double veff);
    static SizeDistribution modifiedGamma(double alpha, double b, double gamma);
    // veff must lie below the largest effective variance of the family for this gamma
    // (that of alpha -> -1): 1/2 for gamma = 1.
    static SizeDistribution modifiedGammaEffective(double reff, double veff, double gamma);
    static SizeDistribution powerLaw(double r1, double r2, double alpha);
    // Rows of (radius, weight): radii above 0 and strictly increasing, weights 0 or above,
    // at least two rows and one weight above 0. The weights need no normalisation.
    static SizeDistribution table(std::vector<std::pair<double, double>> rows);

    // A distribution refused for a reason found outside the factories (a name, say).
    static SizeDistribution refusedWith(std::string reason);

    bool ok() const noexcept { return m_error.empty(); }
    // Why the parameters were refused; empty when they were accepted.
    const std::string& error() const noexcept { return m_error; }
    DistributionFamily family() const noexcept { return m_family; }

    // The normalised number density n(r) at radius r (0 outside the support); 0 when !ok().
    double density(double r) const noexcept;
    // The same times r, the density per unit of ln r.
    double densityPerLogRadius(double logRadius) const noexcept;

    // The range of ln r that holds the distribution: the support of a power law or a table,
    // and for the infinite families a range outside which every moment from r^2 to r^8 has
    // a weight far below 1e-15. Valid when ok().
    std::pair<double, double> logRadiusRange() const noexcept { return m_logRange; }
    // Whether the ends of logRadiusRange() are cut tails (true) or the ends of the support.
    bool hasInfiniteTails() const noexcept
    {
        return m_family == DistributionFamily::LogNormal ||
               m_family == DistributionFamily::ModifiedGamma;
    }

    // The parameters after conversion: for a log-normal, ln rg of the number distribution and
    // ln sigma; for the gamma families alpha, b and gamma; for a power law r1, r2 and alpha.
    double parameter(int index) const noexcept { return m_p[index]; }
    // The rows of a table, weights normalised to the integral 1.
    const std::vector<std::pair<double, double>>& rows() const noexcept { return m_rows; }

    // The moment <r^p> of the whole distribution in closed form (p >= 0); for a table,
    // exact for its piecewise-linear density. Valid when ok().
    double moment(double p) const noexcept;

private:
    SizeDistribution() = default;
    static SizeDistribution refused(DistributionFamily family, std::string reason);

    DistributionFamily m_family = DistributionFamily::LogNormal;
    std::string m_error;
    double m_p[3] = {0.0, 0.0, 0.0};
    double m_logNorm = 0.0; // ln of the normalising constant of the density
    std::pair<double, double> m_logRange{0.0, 0.0};
    std::vector<std::pair<double, double>> m_rows;
};

} // namespace orvane::mie
#pragma GCC visibility pop
