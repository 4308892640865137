/*
 * Turns a distribution's name and named numbers into a SizeDistribution, and a computed result
 * back into named numbers. The Kinds table drives the first half: each row holds a name, up to two
 * alternative parameter sets and the factory call for each set. distributionByName finds the row,
 * refuses repeated names, then takes the first set whose names match, in whatever order they were
 * given. Refusals come back as a SizeDistribution carrying a message, built from the same table.
 */
#include "orvane/mie/distribution_parameters.h"

#include <algorithm>
#include <array>

namespace orvane::mie {

namespace {

struct ParameterSet
{
    // Names must fill the array from the front, because later loops stop at the first empty one
    // and an empty first name marks the whole set as absent.
    std::array<std::string_view, 3> names; // empty names past the last
    // Takes the values in the order of names, not in the caller's order.
    SizeDistribution (*make)(const std::array<double, 3>&);
};

struct Kind
{
    std::string_view name;
    std::array<ParameterSet, 2> sets; // a set with no names is absent
};

// clang-format off
const std::array<Kind, 5> Kinds = {{
    {"lognormal", {{{{"rg", "sigma"}, [](const std::array<double, 3>& p) {
        return SizeDistribution::logNormal(p[0], p[1]); }}}}},
    {"lognormal-volume", {{{{"rg", "sigma"}, [](const std::array<double, 3>& p) {
        return SizeDistribution::logNormal(p[0], p[1], Weighting::Volume); }}}}},
    {"gamma", {{{{"reff", "veff"}, [](const std::array<double, 3>& p) {
                    // Both sets use p[0] and p[1], which hold reff and veff here but alpha and b
                    // in the next set.
                    return SizeDistribution::gammaEffective(p[0], p[1]); }},
                {{"alpha", "b"}, [](const std::array<double, 3>& p) {
                    return SizeDistribution::gamma(p[0], p[1]); }}}}},
    {"modified-gamma", {{{{"reff", "veff", "gamma"}, [](const std::array<double, 3>& p) {
                             return SizeDistribution::modifiedGammaEffective(p[0], p[1], p[2]); }},
                         {{"alpha", "b", "gamma"}, [](const std::array<double, 3>& p) {
                             return SizeDistribution::modifiedGamma(p[0], p[1], p[2]); }}}}},
    {"power-law", {{{{"r1", "r2", "alpha"}, [](const std::array<double, 3>& p) {
        return SizeDistribution::powerLaw(p[0], p[1], p[2]); }}}}},
}};
// clang-format on

// Appends item to a list of items, after separator unless the list is empty.
void appendListed(std::string& list, std::string_view item, std::string_view separator)
{
    if (!list.empty())
        list.append(separator);
    list.append(item);
}

std::string setText(const ParameterSet& set)
{
    std::string text;
    for (std::string_view name : set.names)
        if (!name.empty())
            appendListed(text, name, " ");
    return text;
}

// Compares sizes, then looks up each given name, so order is irrelevant. This relies on the caller
// having ruled out duplicates: reff given twice would pass for the set reff, veff.
bool sameNames(const ParameterSet& set, const NamedParameters& parameters)
{
    const auto count = static_cast<std::size_t>(std::count_if(
        set.names.begin(), set.names.end(), [](std::string_view n) { return !n.empty(); }));
    if (count != parameters.size())
        return false;
    return std::all_of(parameters.begin(), parameters.end(), [&](const auto& p) {
        return std::find(set.names.begin(), set.names.end(), p.first) != set.names.end();
    });
}

} // namespace

// Merges the sets of one kind in table order, dropping repeats: modified-gamma gives reff, veff,
// gamma, alpha, b. An unknown kind gives an empty vector. The views point at string literals, so
// they stay valid.
std::vector<std::string_view> distributionParameterNames(std::string_view kind)
{
    std::vector<std::string_view> names;
    for (const Kind& k : Kinds)
        if (k.name == kind)
            for (const ParameterSet& set : k.sets)
                for (const std::string_view name : set.names)
                    if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end())
                        names.push_back(name);
    return names;
}

std::string distributionKindNames()
{
    std::string names;
    for (const Kind& kind : Kinds)
        appendListed(names, kind.name, ", ");
    return names;
}

SizeDistribution distributionByName(std::string_view kind, const NamedParameters& parameters)
{
    const auto found =
        std::find_if(Kinds.begin(), Kinds.end(), [&](const Kind& k) { return k.name == kind; });
    if (found == Kinds.end())
        return SizeDistribution::refusedWith("unknown distribution '" + std::string(kind) +
                                             "'; the distributions are " + distributionKindNames());
    // Must run before sameNames, which would accept a repeated name and leave another parameter
    // without a value to find.
    for (std::size_t i = 0; i < parameters.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (parameters[i].first == parameters[j].first)
                return SizeDistribution::refusedWith("the parameter " + parameters[i].first +
                                                     " is given twice");
    // Gathers the sets that did not match, for the final message; for gamma it becomes "reff veff,
    // or alpha b".
    std::string expected;
    for (const ParameterSet& set : found->sets) {
        // Without this skip, a call with no parameters would match an absent set, zero names
        // against zero, and call its null make.
        if (set.names[0].empty())
            continue;
        if (sameNames(set, parameters)) {
            std::array<double, 3> values{};
            // Reorders the values to suit make: sigma = 2, rg = 0.1 becomes {0.1, 2, 0}, the
            // unused third staying zero.
            for (std::size_t i = 0; i < 3 && !set.names[i].empty(); ++i)
                values[i] = std::find_if(parameters.begin(), parameters.end(), [&](const auto& p) {
                                return p.first == set.names[i];
                            })->second;
            return set.make(values);
        }
        appendListed(expected, setText(set), ", or ");
    }
    return SizeDistribution::refusedWith("the " + std::string(kind) +
                                         " distribution takes the parameters " + expected);
}

// Flattens the scalar fields to doubles, with converged as 1 or 0; the per-angle vectors and
// moments are left out. More entries than DistributionScalarCount would not compile, but fewer
// would, leaving value-initialised elements at the end.
std::array<NamedValue, DistributionScalarCount> distributionScalars(const DistributionResult& r)
{
    return {{{"cext", r.cExt},
             {"csca", r.cSca},
             {"cabs", r.cAbs},
             {"cback", r.cBack},
             {"cpr", r.cPr},
             {"area", r.geometricCrossSection},
             {"qext", r.qExt},
             {"qsca", r.qSca},
             {"qabs", r.qAbs},
             {"qback", r.qBack},
             {"qpr", r.qPr},
             {"g", r.g},
             {"albedo", r.albedo},
             {"reff", r.effectiveRadius},
             {"veff", r.effectiveVariance},
             {"rmin", r.radiusMin},
             {"rmax", r.radiusMax},
             {"sizes", static_cast<double>(r.sizeCount)},
             {"evaluations", static_cast<double>(r.evaluationCount)},
             {"error", r.relativeError},
             {"converged", r.converged ? 1.0 : 0.0}}};
}

} // namespace orvane::mie
