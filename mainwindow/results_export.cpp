/*
 * Copies the numbers of each size as it is run and later turns the copies into two comma-separated
 * tables, one of results and one of phase values. Because add() copies everything, later changes
 * to the run record leave kept rows alone. The table functions only read the kept list and build
 * their text anew on each call.
 */
#include "mainwindow/results_export.h"

#include <algorithm>

#include "numtext/plain_number.h"

namespace orvane {

std::string csvReal(float value)
{
    std::string text;
    appendSingle(text, value);
    return text;
}

std::filesystem::path phaseTablePath(const std::filesystem::path& exportPath)
{
    std::filesystem::path result = exportPath;
    // Only the last extension goes: "a.b.csv" gives "a.b-phase.csv".
    result.replace_filename(exportPath.stem().string() + "-phase.csv");
    return result;
}

void ResultsExport::add(const RunParameters& run, std::int64_t runNumber)
{
    Size size;
    size.run = runNumber;
    size.mode = run.runMode;
    size.x = run.sizeParam;
    size.radius = run.radius;
    size.wavelength = run.wavelength;
    size.m = run.refIndexReal;
    size.k = run.refIndexImag;
    // Only sizes given by their radius are converted to cross-sections.
    size.crossSections = run.runMode == ModeRadiusRange && run.crossSections;
    size.ext = run.qExt;
    size.sca = run.qSca;
    size.abs = run.qAbs;
    size.bak = run.qBak;
    // A negative count keeps no angles, and one above MaxAngles is cut to it, which bounds the
    // reads below.
    const int angles = std::clamp<int>(run.angleCount, 0, MaxAngles);
    // The run's arrays are read from index 1, so angle 1 lands at index 0 of the kept vectors.
    for (int i = 1; i <= angles; ++i) {
        size.angles.push_back(run.angleDegrees[static_cast<std::size_t>(i)]);
        size.phase.push_back(run.phaseFunction[static_cast<std::size_t>(i)]);
    }
    m_sizes.push_back(std::move(size));
}

bool ResultsExport::hasPhaseFunction() const
{
    return std::any_of(m_sizes.begin(), m_sizes.end(),
                       [](const Size& size) { return !size.phase.empty(); });
}

std::string ResultsExport::resultsTable() const
{
    // Both flags look at all sizes before the header is written, since one row of either kind adds
    // its columns to the whole table.
    const bool efficiencies = std::any_of(m_sizes.begin(), m_sizes.end(),
                                          [](const Size& size) { return !size.crossSections; });
    const bool crossSections = std::any_of(m_sizes.begin(), m_sizes.end(),
                                           [](const Size& size) { return size.crossSections; });
    std::string table = "run,mode,x,radius,wavelength,m,k";
    if (efficiencies)
        table += ",qext,qsca,qabs,qbak";
    if (crossSections)
        table += ",cext,csca,cabs,cbak";
    table += '\n';
    for (const Size& size : m_sizes) {
        const bool radius = size.mode == ModeRadiusRange;
        table += std::to_string(size.run) + ',' + std::to_string(size.mode) + ',' +
                 csvReal(size.x) + ',' + (radius ? csvReal(size.radius) : "") + ',' +
                 (radius ? csvReal(size.wavelength) : "") + ',' + csvReal(size.m) + ',' +
                 csvReal(size.k);
        // Starts with a comma, as the four-comma filler does, so either adds exactly four fields:
        // with both groups present every row has 7 + 8 = 15.
        const std::string values = ',' + csvReal(size.ext) + ',' + csvReal(size.sca) + ',' +
                                   csvReal(size.abs) + ',' + csvReal(size.bak);
        if (efficiencies)
            table += size.crossSections ? ",,,," : values;
        if (crossSections)
            table += size.crossSections ? values : ",,,,";
        table += '\n';
    }
    return table;
}

std::string ResultsExport::phaseTable() const
{
    std::string table = "run,x,angle,phase\n";
    for (const Size& size : m_sizes) {
        const std::string start = std::to_string(size.run) + ',' + csvReal(size.x) + ',';
        // add() fills angles and phase in pairs, so one index serves both; a size without angles
        // adds no rows.
        for (std::size_t i = 0; i < size.phase.size(); ++i)
            table += start + csvReal(size.angles[i]) + ',' + csvReal(size.phase[i]) + '\n';
    }
    return table;
}

} // namespace orvane
