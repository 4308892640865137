#pragma once

// What a plot is made of: the inputs of one set of curves (a sphere or a size distribution,
// what varies along the range and how), the kept sets drawn beside them, the plot kind, the
// quantities and the axes. Plain values; plot_checks.h says which are valid, plot_file.h
// reads and writes them as a plot file.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "orvane/mie/mie.h"

namespace orvane::plot {

// The input that varies along a range.
enum class VaryInput
{
    SizeParameter, // "x"
    Radius,        // "radius", in the range's length unit
    Wavelength,    // "wavelength", in vacuum, in the range's length unit
    RealIndex,     // "m", the real part of the sphere's index
    Absorption,    // "k", the imaginary part of the sphere's index
};
std::string_view varyInputName(VaryInput input);
std::optional<VaryInput> parseVaryInput(std::string_view name);

enum class Spacing
{
    Linear,
    Log,
};

// The length units of radii and wavelengths, by their names: "nm", "um", "mm", "cm", "m".
enum class LengthUnit
{
    Nanometre,
    Micrometre,
    Millimetre,
    Centimetre,
    Metre,
};
std::string_view lengthUnitName(LengthUnit unit);
std::optional<LengthUnit> parseLengthUnit(std::string_view name);
std::span<const LengthUnit> allLengthUnits();
// The size of one unit in micrometres: Nanometre -> 0.001.
double micrometresPer(LengthUnit unit);

// How the size of the sphere is given when it does not vary.
enum class SizeGiven
{
    SizeParameter, // by x alone (cross-sections cannot be had)
    RadiusAndWavelength,
};

// An inner layer of a layered sphere: its index m - ik and its outer radius as a fraction of
// the sphere's (so that it scales as the size varies).
struct LayerInputs
{
    double m = 1.5;
    double k = 0.0;
    double fraction = 0.5; // in (0, 1), increasing outwards

    bool operator==(const LayerInputs&) const = default;
};

struct SphereInputs
{
    double m = 1.33;     // real part of the sphere's index (relative to vacuum)
    double k = 0.0;      // its absorption, >= 0
    double medium = 1.0; // the real index of the medium around it
    SizeGiven size = SizeGiven::SizeParameter;
    double x = 10.0;          // the size parameter 2 pi r medium / wavelength
    double radius = 1.0;      // in unit
    double wavelength = 0.55; // in vacuum, in unit
    LengthUnit unit = LengthUnit::Micrometre;
    // The layers inside, from the core outwards; m and k above are the outermost shell's.
    // Empty for a homogeneous sphere.
    std::vector<LayerInputs> layers;
    // A refractive-index table (orvane/mie/index_table.h) whose n and k at each vacuum
    // wavelength take the place of m and k; empty for none.
    std::string indexTable;
};

struct VaryRange
{
    VaryInput input = VaryInput::SizeParameter;
    double from = 1.0;
    double to = 50.0;
    int points = 500;
    Spacing spacing = Spacing::Linear;
    LengthUnit unit = LengthUnit::Micrometre; // of from and to, for a radius or a wavelength
};

// A size distribution in place of one sphere: a kind and named parameters as
// mie/distribution_parameters.h takes them, lengths in the sphere's unit.
struct DistributionInputs
{
    bool enabled = false;
    std::string kind = "lognormal";
    std::vector<std::pair<std::string, double>> parameters = {{"rg", 0.5}, {"sigma", 1.5}};
    double tolerance = 1e-4;
};

// The inputs of one set of curves.
struct CurveInputs
{
    SphereInputs sphere;
    VaryRange vary;
    DistributionInputs distribution;
    std::string angles = "0:180:1"; // as orvane-batch mie --angles takes them
    mie::PhaseNormalization normalization = mie::PhaseNormalization::One;
    // In an angular plot, the value of the varying input whose curves are drawn.
    double shown = 10.0;
};

enum class PlotKind
{
    Efficiency, // quantities against the varying input
    Angular,    // quantities against the scattering angle, for one size of the range
};

// The quantities that can be plotted, with their names in plot files.
enum class Quantity
{
    QExt,
    QSca,
    QAbs,
    QBack,
    QPr,
    G,
    Albedo,
    CExt,
    CSca,
    CAbs,
    CBack,
    CPr,
    Phase,
    S11,
    S12Ratio,
    S33Ratio,
    S34Ratio,
    Polarization,
    S1Squared,
    S2Squared,
};
// "qext", ..., "cpr", "phase", "s11", "s12/s11", "s33/s11", "s34/s11", "polarization",
// "|s1|^2", "|s2|^2".
std::string_view quantityName(Quantity quantity);
std::optional<Quantity> parseQuantity(std::string_view name);
std::span<const Quantity> allQuantities();
// The name as a title shows it: "Qext", "Csca", "S12/S11", "|S1|²".
std::string_view quantityTitle(Quantity quantity);
bool isAngular(Quantity quantity);
bool isCrossSection(Quantity quantity);
PlotKind kindOf(Quantity quantity);

enum class AxisScale
{
    Linear,
    Log,
};

struct AxisSettings
{
    AxisScale scale = AxisScale::Linear;
    // A range typed by the user; without one the range is chosen to hold the data.
    std::optional<std::pair<double, double>> range;
};

struct PlotSettings
{
    CurveInputs inputs;
    std::vector<CurveInputs> kept; // each drawn as one more set of curves
    PlotKind kind = PlotKind::Efficiency;
    std::vector<Quantity> quantities = {Quantity::QExt, Quantity::QSca};
    std::vector<Quantity> right; // the quantities drawn against the right-hand y axis
    AxisSettings x, y, y2;
    bool grid = true;
    bool polar = false; // an angular plot on a polar chart
};

// The varying input's title with its unit, in ASCII: "x", "radius (um)", "wavelength (nm)", "m".
std::string varyTitle(const VaryRange& vary);
// The unit of a quantity's values, in ASCII: "" for efficiencies, ratios and the phase
// function; "um^2" for a cross-section when the lengths are in micrometres.
std::string quantityUnit(Quantity quantity, const CurveInputs& inputs);
// The unit of the lengths a set of inputs computes with: the range's for a radius or a
// wavelength that varies, the sphere's otherwise and for a size distribution.
LengthUnit lengthUnitOf(const CurveInputs& inputs);

} // namespace orvane::plot
