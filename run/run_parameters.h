#pragma once

#include <cstdint>

#include "engine/angle_grid.h"
#include "engine/one_based_array.h"

namespace orvane {

// The kind of run the Run command performs. 2 (single radius) is never stored: a single
// radius runs as a radius range of one size.
enum RunMode : std::int16_t
{
    ModeNone = 0,
    ModeSingleSize = 1,
    ModeSizeRange = 3,
    ModeRadiusRange = 4,
};

// Most sizes of a range run.
inline constexpr int MaxSizes = 101;

// The results of one size of a range run. size is the size parameter (mode 3) or the
// radius (mode 4); the four values are efficiencies, or cross-sections in mode 4 with
// crossSections set.
struct SizeResult
{
    float size = 0;
    float ext = 0;
    float sca = 0;
    float abs = 0;
    float bak = 0;

    bool operator==(const SizeResult&) const = default;
};

// The one record of run state. Plain fields, read and written directly by the dialogs, the
// run driver, the tables and the graphs. Reals are single precision; every formula that
// fills them is evaluated in long double and rounded on assignment. A default-constructed
// record holds the start-up values.
struct RunParameters
{
    std::int16_t runMode = ModeNone;

    // Sphere, material and range data of the current mode.
    float sizeParam = 0;
    float xMin = 0;
    float xMax = 0;
    float xStep = 0;
    float radius = 0;
    float rMin = 0;
    float rMax = 0;
    float rStep = 0;
    float wavelength = 0;
    float refIndexReal = 0;
    float refIndexImag = 0;
    std::int16_t sizeCount = 0;

    // Output options.
    std::int16_t angleCount = 37;
    bool crossSections = false;
    bool longFormPfn = false;

    // Engine outputs for the most recent size (cross-sections after conversion in mode 4).
    float qExt = 0;
    float qSca = 0;
    float qAbs = 0;
    float qBak = 0;
    std::int16_t engineError = 0;

    // Phase-function angle grid: elements 1..angleCount are in use.
    float degToRad = 0;
    float angleStep = 0;
    AngleArray angleDegrees{};
    AngleArray angleCosine{};
    AngleArray phaseFunction{};

    // Results of the most recent range run, elements 1..sizeCount.
    OneBasedArray<SizeResult, MaxSizes> sizeResults{};
    bool sizesAvailable = false;
};

// Builds the phase-function angle grid of run for run.angleCount angles from 0 to 180 degrees
// with buildAngleGrid and run.degToRad (one angle, 0 degrees, for a count of 1) and clears
// their phase-function values; a count of 0 leaves the grid as it is.
void rebuildAngleGrid(RunParameters& run);

} // namespace orvane
