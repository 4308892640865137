#pragma once

#include <string_view>
#include <vector>

#include "run/build_variant.h"
#include "run/result_tables.h"
#include "run/run_counters.h"
#include "run/run_output.h"
#include "run/run_parameters.h"
#include "run/scattering_engine.h"

namespace orvane {

// The Run command: walks the sizes of the current mode, calls the engine once per size,
// normalises the phase function, converts to cross-sections where asked, keeps the per-size
// results, and writes the tables of every size to the results file and the display.
//
// All state lives in the records it is given (the run parameters and the counters, both owned
// by the main window) and in the field buffers, which keep their texts from size to size and
// from run to run. The whole run is synchronous; the display is repainted after every size of
// a range (current build).
class RunDriver
{
public:
    RunDriver(Build build, RunParameters& run, RunCounters& counters, ScatteringEngine& engine,
              RunOutput& output);

    // Runs the current mode once. A run without a mode only shows the mode message; an engine
    // failure shows its message and ends the run where it stands.
    void runCommand();

    const TableFields& fields() const { return m_fields; }

private:
    bool current() const { return m_build == Build::Current8a; }
    bool firstRun() const { return m_counters.runCount == 1; }

    // false after an engine failure, whose message has then been shown.
    bool computeSize();
    void normalise();
    void convertToCrossSections();
    void storeResult(int i, float size);

    void addLine(std::string_view text);
    void addDisplayHeader();
    void addDisplayDataLine(bool pageCheck);
    void writeFileLines(const std::vector<std::string>& lines);
    void writePhaseTable();
    void endOfRun();

    bool runSingleSize();
    // The sizes of a range run, one loop for both kinds of size. placeSize sets the run's
    // size fields for step i (1-based) and returns the size the results are stored under:
    // placeSizeParam the size parameter from the x range, placeRadius the radius from the r
    // range with the size parameter it gives at the wavelength.
    bool runRange(float (RunDriver::*placeSize)(int i));
    float placeSizeParam(int i);
    float placeRadius(int i);

    Build m_build;
    RunParameters& m_run;
    RunCounters& m_counters;
    ScatteringEngine& m_engine;
    RunOutput& m_output;
    TableFields m_fields;
};

} // namespace orvane
