#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "run/run_parameters.h"

namespace orvane {

// The results of every size run since start-up or the last Reset or New, kept for export as
// comma-separated values: one row per size, LF line ends, a header row, every real with 9
// significant digits so that each single reads back as exactly the value computed.
//
// Results table (the sizes in the order they were run):
//   run,mode,x,radius,wavelength,m,k,qext,qsca,qabs,qbak
//   1,3,1.5,,,1.33000004,0,0.5,0.5,0,0.25
// radius and wavelength are empty for sizes given as size parameters (modes 1 and 3). A run
// that converted to cross-sections (radii with cross-sections chosen) fills cext,csca,cabs,cbak
// instead; when the kept runs have both kinds, the header carries both groups and each row
// leaves the other group empty.
//
// Phase-function table, when any size has one:
//   run,x,angle,phase
//   1,1,0,0.240149215
// one row per size and angle, the angles in degrees, the phase function normalised as the
// results file shows it.
class ResultsExport
{
public:
    // Keeps the size whose data run holds, as the results file's data line shows it.
    void add(const RunParameters& run, std::int64_t runNumber);
    void clear() { m_sizes.clear(); }

    bool empty() const { return m_sizes.empty(); }
    bool hasPhaseFunction() const;

    std::string resultsTable() const;
    std::string phaseTable() const;

private:
    struct Size
    {
        std::int64_t run = 0;
        std::int16_t mode = 0;
        float x = 0;
        float radius = 0;
        float wavelength = 0;
        float m = 0;
        float k = 0;
        bool crossSections = false;
        float ext = 0;
        float sca = 0;
        float abs = 0;
        float bak = 0;
        std::vector<float> angles; // degrees; empty without a phase function
        std::vector<float> phase;
    };
    std::vector<Size> m_sizes;
};

// The file beside an export that holds its phase function: the export's name without its
// extension, followed by "-phase.csv".
//   "/home/a/drops.csv" -> "/home/a/drops-phase.csv"; "/home/a/drops" -> "/home/a/drops-phase.csv"
std::filesystem::path phaseTablePath(const std::filesystem::path& exportPath);

// A real as the export writes it: 9 significant digits, shortest form, a point whatever the
// locale.
//   0.1f -> "0.100000001"; 2.0f -> "2"; 1e-30f -> "1e-30"
std::string csvReal(float value);

} // namespace orvane
