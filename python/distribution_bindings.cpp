// orvane.mie_distribution: the mean scattering of a size distribution of spheres.

#include <string>
#include <utility>
#include <vector>

#include "bindings.h"
#include "orvane/mie/distribution.h"
#include "orvane/mie/distribution_parameters.h"

namespace orvane::python {
namespace {

// The distribution of kind with its named parameters, or for "table" the rows of radii and
// weights; ValueError when it is refused.
mie::SizeDistribution distributionOf(const std::string& kind,
                                     const std::vector<std::pair<std::string, double>>& parameters,
                                     const std::vector<double>& radii,
                                     const std::vector<double>& weights)
{
    if (kind != "table")
        return mie::distributionByName(kind, parameters);
    if (!parameters.empty())
        throw py::value_error("the table distribution takes radii and weights only");
    if (radii.size() != weights.size())
        throw py::value_error("radii and weights must have the same length");
    std::vector<std::pair<double, double>> rows;
    rows.reserve(radii.size());
    for (std::size_t i = 0; i < radii.size(); ++i)
        rows.emplace_back(radii[i], weights[i]);
    return mie::SizeDistribution::table(std::move(rows));
}

py::dict mieDistribution(const std::string& kind,
                         const std::vector<std::pair<std::string, double>>& parameters,
                         const std::vector<double>& radii, const std::vector<double>& weights,
                         double wavelength, double m, double k, double medium,
                         const std::vector<double>& angles, bool cosines,
                         const std::string& normalization, int moments, double tolerance,
                         int maxSizes)
{
    const mie::SizeDistribution distribution = distributionOf(kind, parameters, radii, weights);
    mie::DistributionInput input;
    input.wavelength = wavelength;
    input.m = m;
    input.k = k;
    input.mediumIndex = medium;
    input.angles = angles;
    input.angleUnit = cosines ? mie::AngleUnit::Cosine : mie::AngleUnit::Degrees;
    const auto parsed = mie::parsePhaseNormalization(normalization);
    if (!parsed)
        throw py::value_error("unknown normalization '" + normalization + "'");
    input.normalization = *parsed;
    input.momentCount = moments;
    input.tolerance = tolerance;
    input.maxSizes = maxSizes;
    if (moments < 0 || moments > mie::MaxMomentCount)
        throw py::value_error("moments must be from 0 to " + std::to_string(mie::MaxMomentCount));

    mie::DistributionResult result;
    mie::DistributionStatus status;
    {
        py::gil_scoped_release release;
        status = mie::computeDistribution(distribution, input, result);
    }
    if (!status.ok())
        throw py::value_error(status.message);

    py::dict out;
    for (const mie::NamedValue& v : mie::distributionScalars(result)) {
        const std::string name(v.name);
        if (name == "sizes" || name == "evaluations")
            out[name.c_str()] = static_cast<long long>(v.value);
        else if (name == "converged")
            out[name.c_str()] = result.converged;
        else
            out[name.c_str()] = v.value;
    }
    if (!angles.empty()) {
        const std::pair<const char*, const std::vector<double>*> lists[] = {
            {"cosines", &result.cosines}, {"s11", &result.s11}, {"s12", &result.s12},
            {"s33", &result.s33},         {"s34", &result.s34}, {"pol", &result.polarization},
            {"phase", &result.phase}};
        for (const auto& [name, values] : lists)
            out[name] =
                py::array_t<double>(static_cast<py::ssize_t>(values->size()), values->data());
    }
    if (moments > 0)
        out["moments"] = py::array_t<double>(static_cast<py::ssize_t>(result.moments.size()),
                                             result.moments.data());
    return out;
}

} // namespace

void bindDistribution(py::module_& module)
{
    module.def("mie_distribution", &mieDistribution, py::arg("kind"), py::arg("parameters"),
               py::arg("radii"), py::arg("weights"), py::arg("wavelength"), py::arg("m"),
               py::arg("k"), py::arg("medium"), py::arg("angles"), py::arg("cosines"),
               py::arg("normalization"), py::arg("moments"), py::arg("tolerance"),
               py::arg("max_sizes"));
}

} // namespace orvane::python
