/*
 * Holds the names, titles and units of the plot's enumerations in constant tables and answers
 * lookups both ways. From enumerator to text the value itself is the index into a table; from text
 * to enumerator the table is searched and an unknown name gives nullopt. The plot file reader and
 * writer use both directions, so a changed name changes the file format. The last functions
 * combine these tables with a set of inputs to give axis titles and units.
 */
#include "plot/plot_settings.h"

#include <array>

namespace orvane::plot {

namespace {

// Rows have to stand in the order of the enumerators, counted from 0, because varyInputName
// indexes by value while parseVaryInput searches by name. A row out of place would make the two
// disagree.
struct VaryName
{
    VaryInput input;
    std::string_view name;
};
// clang-format off
constexpr std::array<VaryName, 5> VaryNames{{
    {VaryInput::SizeParameter, "x"},
    {VaryInput::Radius, "radius"},
    {VaryInput::Wavelength, "wavelength"},
    {VaryInput::RealIndex, "m"},
    {VaryInput::Absorption, "k"},
}};

struct UnitName
{
    LengthUnit unit;
    std::string_view name;
    // How many micrometres one of the unit makes: 250 nm is 250 * 1e-3 = 0.25 um.
    double micrometres;
};
constexpr std::array<UnitName, 5> UnitNames{{
    {LengthUnit::Nanometre, "nm", 1e-3},
    {LengthUnit::Micrometre, "um", 1.0},
    {LengthUnit::Millimetre, "mm", 1e3},
    {LengthUnit::Centimetre, "cm", 1e4},
    {LengthUnit::Metre, "m", 1e6},
}};
// The units again without their names, so that allLengthUnits can return a span; a new unit has to
// be added here as well as in UnitNames.
constexpr std::array<LengthUnit, 5> Units{LengthUnit::Nanometre, LengthUnit::Micrometre,
                                          LengthUnit::Millimetre, LengthUnit::Centimetre,
                                          LengthUnit::Metre};

// One row per quantity, again in enumerator order, since infoOf indexes by value. name is what a
// plot file holds, title is the separate display text.
struct QuantityInfo
{
    Quantity quantity;
    std::string_view name;
    std::string_view title;
    PlotKind kind;
    bool crossSection;
};
// The size is written out, and a row too few still compiles: the last element would then be
// zeroed, with an empty name.
constexpr std::array<QuantityInfo, 20> Quantities{{
    {Quantity::QExt, "qext", "Qext", PlotKind::Efficiency, false},
    {Quantity::QSca, "qsca", "Qsca", PlotKind::Efficiency, false},
    {Quantity::QAbs, "qabs", "Qabs", PlotKind::Efficiency, false},
    {Quantity::QBack, "qback", "Qback", PlotKind::Efficiency, false},
    {Quantity::QPr, "qpr", "Qpr", PlotKind::Efficiency, false},
    {Quantity::G, "g", "g", PlotKind::Efficiency, false},
    {Quantity::Albedo, "albedo", "albedo", PlotKind::Efficiency, false},
    {Quantity::CExt, "cext", "Cext", PlotKind::Efficiency, true},
    {Quantity::CSca, "csca", "Csca", PlotKind::Efficiency, true},
    {Quantity::CAbs, "cabs", "Cabs", PlotKind::Efficiency, true},
    {Quantity::CBack, "cback", "Cback", PlotKind::Efficiency, true},
    {Quantity::CPr, "cpr", "Cpr", PlotKind::Efficiency, true},
    {Quantity::Phase, "phase", "phase function", PlotKind::Angular, false},
    {Quantity::S11, "s11", "S11", PlotKind::Angular, false},
    {Quantity::S12Ratio, "s12/s11", "S12/S11", PlotKind::Angular, false},
    {Quantity::S33Ratio, "s33/s11", "S33/S11", PlotKind::Angular, false},
    {Quantity::S34Ratio, "s34/s11", "S34/S11", PlotKind::Angular, false},
    {Quantity::Polarization, "polarization", "polarisation -S12/S11", PlotKind::Angular, false},
    {Quantity::S1Squared, "|s1|^2", "|S1|^2", PlotKind::Angular, false},
    {Quantity::S2Squared, "|s2|^2", "|S2|^2", PlotKind::Angular, false},
}};
// clang-format on

constexpr std::array<Quantity, 20> QuantityList = [] {
    // Filled at compile time from the table above, so the order is the same. A list shorter than
    // Quantities would stop the build, as an index out of range is no constant expression.
    std::array<Quantity, 20> list{};
    for (std::size_t i = 0; i < Quantities.size(); ++i)
        list[i] = Quantities[i].quantity;
    return list;
}();

const QuantityInfo& infoOf(Quantity quantity)
{
    return Quantities[static_cast<std::size_t>(quantity)];
}

} // namespace

std::string_view varyInputName(VaryInput input)
{
    return VaryNames[static_cast<std::size_t>(input)].name;
}

std::optional<VaryInput> parseVaryInput(std::string_view name)
{
    // Matches the whole name and its case: "radius" is found, "Radius" is not.
    for (const VaryName& v : VaryNames)
        if (v.name == name)
            return v.input;
    return std::nullopt;
}

std::string_view lengthUnitName(LengthUnit unit)
{
    return UnitNames[static_cast<std::size_t>(unit)].name;
}

std::optional<LengthUnit> parseLengthUnit(std::string_view name)
{
    for (const UnitName& u : UnitNames)
        if (u.name == name)
            return u.unit;
    return std::nullopt;
}

std::span<const LengthUnit> allLengthUnits() { return Units; }

double micrometresPer(LengthUnit unit)
{
    return UnitNames[static_cast<std::size_t>(unit)].micrometres;
}

std::string_view quantityName(Quantity quantity) { return infoOf(quantity).name; }

std::optional<Quantity> parseQuantity(std::string_view name)
{
    for (const QuantityInfo& q : Quantities)
        if (q.name == name)
            return q.quantity;
    return std::nullopt;
}

std::span<const Quantity> allQuantities() { return QuantityList; }

std::string_view quantityTitle(Quantity quantity) { return infoOf(quantity).title; }

bool isAngular(Quantity quantity) { return infoOf(quantity).kind == PlotKind::Angular; }

bool isCrossSection(Quantity quantity) { return infoOf(quantity).crossSection; }

PlotKind kindOf(Quantity quantity) { return infoOf(quantity).kind; }

LengthUnit lengthUnitOf(const CurveInputs& inputs)
{
    // A distribution's parameters are lengths in the sphere's unit: it computes in that unit.
    if (inputs.distribution.enabled)
        return inputs.sphere.unit;
    // The range's own unit counts only when a length varies. With the sphere in um and a radius
    // range in nm the result is nm, but um once a distribution is enabled.
    if (inputs.vary.input == VaryInput::Radius || inputs.vary.input == VaryInput::Wavelength)
        return inputs.vary.unit;
    return inputs.sphere.unit;
}

std::string varyTitle(const VaryRange& vary)
{
    switch (vary.input) {
    case VaryInput::SizeParameter:
        return "x";
    case VaryInput::Radius:
        return "radius (" + std::string(lengthUnitName(vary.unit)) + ")";
    case VaryInput::Wavelength:
        return "wavelength (" + std::string(lengthUnitName(vary.unit)) + ")";
    case VaryInput::RealIndex:
        return "m";
    case VaryInput::Absorption:
        return "k";
    }
    // Reached only for a value that is none of the enumerators above.
    return "x";
}

// Empty for a quantity without a unit. A cross-section takes the square of lengthUnitOf, so cext
// over a radius range in nm gives "nm^2".
std::string quantityUnit(Quantity quantity, const CurveInputs& inputs)
{
    if (!isCrossSection(quantity))
        return "";
    return std::string(lengthUnitName(lengthUnitOf(inputs))) + "^2";
}

} // namespace orvane::plot
