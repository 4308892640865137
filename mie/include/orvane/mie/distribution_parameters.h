#pragma once

// Distributions by name and named parameters, as the command line and Python give them:
//   lognormal         rg sigma         (rg of the number distribution)
//   lognormal-volume  rg sigma         (rg of the volume distribution)
//   gamma             reff veff   or  alpha b
//   modified-gamma    reff veff gamma   or  alpha b gamma
//   power-law         r1 r2 alpha
// "lognormal rg=0.5 sigma=1.5" -> SizeDistribution::logNormal(0.5, 1.5).

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "orvane/mie/distribution.h"
#include "orvane/mie/size_distribution.h"

// The library hides its internal symbols; what this header declares is its interface.
#pragma GCC visibility push(default)
namespace orvane::mie {

using NamedParameters = std::vector<std::pair<std::string, double>>;

// The distribution of that kind with exactly one of its sets of parameters, in any order. A
// name unknown, repeated or missing, or an unknown kind, gives a refused distribution whose
// error() names it.
SizeDistribution distributionByName(std::string_view kind, const NamedParameters& parameters);

// Every parameter name a kind takes, over all its sets, in the order above ("gamma" -> reff,
// veff, alpha, b); empty for an unknown kind.
std::vector<std::string_view> distributionParameterNames(std::string_view kind);

// The kinds above, for messages and help: "lognormal, lognormal-volume, ...".
std::string distributionKindNames();

// The scalar results by the names the front ends give them, in this order:
//   cext csca cabs cback cpr area   mean cross-sections per particle, mean geometric one
//   qext qsca qabs qback qpr        bulk efficiencies
//   g albedo reff veff rmin rmax    asymmetry, albedo, what was integrated
//   sizes evaluations error converged
struct NamedValue
{
    std::string_view name;
    double value;
};
inline constexpr std::size_t DistributionScalarCount = 21;
std::array<NamedValue, DistributionScalarCount> distributionScalars(const DistributionResult& r);

} // namespace orvane::mie
#pragma GCC visibility pop
