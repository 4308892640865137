/*
 * Carries out one run from start to end: has the engine compute each size, turns the outputs into
 * text through the field buffers, and sends the lines to the results file and the display. Single
 * sizes and ranges follow the same order for a size: compute, normalise, fill the fields, write
 * the data line, then the phase table. These steps pass data through the shared run record and the
 * field buffers, so their order matters. An engine failure skips the closing steps of the run.
 */
#include "run/run_driver.h"

#include "engine/phase_function.h"

namespace orvane {

namespace {

constexpr long double Pi = 3.141592653589793238462643383279502884L;
constexpr long double TwoPi = 2 * Pi;

constexpr std::string_view ModeMessage = "You Must select a MODE before running!";
constexpr std::string_view ModeCaption = "Mode ID Error";
constexpr std::string_view EngineMessage = "Unknown fatal error in mieg8p";
// The two characters backslash and r stand in this text as they are: no line break.
constexpr std::string_view EngineRadiusMessage =
    "Unknown fatal error in mieg8p\\rSend parameter info to author";
constexpr std::string_view EngineCaption = "Sorry!";

} // namespace

RunDriver::RunDriver(Build build, RunParameters& run, RunCounters& counters,
                     ScatteringEngine& engine, RunOutput& output)
    : m_build(build), m_run(run), m_counters(counters), m_engine(engine), m_output(output)
{}

void RunDriver::runCommand()
{
    // A run without a mode changes nothing, counters included.
    if (m_run.runMode < ModeSingleSize || m_run.runMode > ModeRadiusRange) {
        m_output.showMessage(ModeMessage, ModeCaption);
        return;
    }

    if (current()) {
        // The first line after start-up or Reset gets number 0.
        if (m_counters.lastLineNumber == 0)
            m_counters.lastLineNumber = -1;
        m_counters.pageLineCount = 0;
    }

    if (!current() && m_counters.outputLineCount == 0)
        m_counters.outputLineCount = 1;
    // Counted before firstRun() is asked: the first run raises 0 to 1, which is what firstRun()
    // tests for, and so gets no separator above it.
    ++m_counters.runCount;
    if (!firstRun())
        writeFileLines(runSeparatorLines(m_build));
    // Cleared before any size is computed, so a failure at the first size leaves the flag false.
    m_run.sizesAvailable = false;
    fillRunFields(m_fields, m_run);

    bool completed = true;
    switch (m_run.runMode) {
    case ModeSingleSize:
        completed = runSingleSize();
        break;
    case ModeSizeRange:
        completed = runRange(&RunDriver::placeSizeParam);
        break;
    case ModeRadiusRange:
        completed = runRange(&RunDriver::placeRadius);
        break;
    default:
        break;
    }
    if (completed)
        endOfRun();
}

bool RunDriver::runSingleSize()
{
    // The display header goes out before the engine is called, so it stays there even if the size
    // fails; the file header waits for a result.
    if (current())
        addDisplayHeader();
    if (!computeSize())
        return false;
    normalise();
    writeFileLines(fileHeaderLines(m_build, m_run));
    fillSizeFields(m_fields, m_run);
    m_output.writeFileLine(fileDataLine(m_build, m_run.runMode, m_fields));
    m_output.sizeWritten(m_run, m_counters.runCount);
    addDisplayDataLine(false);
    writePhaseTable();
    return true;
}

float RunDriver::placeSizeParam(int i)
{
    // Computed from i each time, not by adding up steps, so rounding does not accumulate: xMin 1,
    // xStep 0.5 and i 3 give 2 * 0.5 + 1 = 2.
    m_run.sizeParam =
        static_cast<float>(static_cast<long double>(i - 1) * m_run.xStep + m_run.xMin);
    return m_run.sizeParam;
}

float RunDriver::placeRadius(int i)
{
    m_run.radius = static_cast<float>(static_cast<long double>(i - 1) * m_run.rStep + m_run.rMin);
    // x from the radius as stored.
    m_run.sizeParam = static_cast<float>(TwoPi * m_run.radius / m_run.wavelength);
    return m_run.radius;
}

bool RunDriver::runRange(float (RunDriver::*placeSize)(int i))
{
    // A size parameter is stored after its lines; a radius before them, as efficiencies and
    // then as the cross-sections its lines show, when they are chosen.
    const bool radii = m_run.runMode == ModeRadiusRange;
    if (current())
        addDisplayHeader();
    // The second bound keeps i within the 101 elements of sizeResults.
    for (int i = 1; i <= m_run.sizeCount && i <= MaxSizes; ++i) {
        const float size = (this->*placeSize)(i);
        if (!computeSize())
            return false;
        if (m_run.sizeCount > 1)
            m_run.sizesAvailable = true;
        normalise();
        if (radii) {
            storeResult(i, size);
            if (m_run.crossSections) {
                convertToCrossSections();
                storeResult(i, size);
            }
        }
        // Without phase tables one header serves the whole run; with them a table separates the
        // data lines, so every size gets its own header.
        if (i == 1 || m_run.angleCount > 0)
            writeFileLines(fileHeaderLines(m_build, m_run));
        fillSizeFields(m_fields, m_run);
        m_output.writeFileLine(fileDataLine(m_build, m_run.runMode, m_fields));
        m_output.sizeWritten(m_run, m_counters.runCount);
        addDisplayDataLine(true);
        if (current())
            m_output.repaintNow();
        if (m_run.angleCount > 0) {
            writePhaseTable();
            m_output.writeFileLine(sizeSeparatorLine(m_build));
        }
        if (!radii)
            storeResult(i, size);
    }
    return true;
}

bool RunDriver::computeSize()
{
    // Backscatter comes before absorption here, unlike in storeResult; both are float references,
    // so swapping them would compile unnoticed.
    m_engine.mieg8p(m_run.refIndexReal, m_run.refIndexImag, m_run.sizeParam, m_run.qExt, m_run.qSca,
                    m_run.qBak, m_run.qAbs, m_run.phaseFunction, m_run.angleCosine,
                    m_run.angleCount, m_run.engineError);
    if (m_run.engineError <= 0)
        return true;
    m_output.showMessage(m_run.runMode == ModeRadiusRange ? EngineRadiusMessage : EngineMessage,
                         EngineCaption);
    return false;
}

void RunDriver::normalise()
{
    // Always with the efficiency qSca: the conversion to cross-sections comes after.
    if (m_run.angleCount > 0)
        normalisePhaseFunction(m_run.qSca, m_run.sizeParam, m_run.angleCount, m_run.phaseFunction,
                               m_run.angleCosine);
}

void RunDriver::convertToCrossSections()
{
    // Multiplies by the area pi * r * r: radius 2 and q 1.5 give about 18.85. The results
    // overwrite the inputs, so a second call for the same size would multiply by the area again.
    const auto area = [this](float q) {
        return static_cast<float>(Pi * m_run.radius * m_run.radius * q);
    };
    m_run.qExt = area(m_run.qExt);
    m_run.qSca = area(m_run.qSca);
    m_run.qAbs = area(m_run.qAbs);
    m_run.qBak = area(m_run.qBak);
}

void RunDriver::storeResult(int i, float size)
{
    m_run.sizeResults[static_cast<std::size_t>(i)] = {size, m_run.qExt, m_run.qSca, m_run.qAbs,
                                                      m_run.qBak};
}

void RunDriver::addLine(std::string_view text)
{
    // Raised before use: the -1 set by runCommand becomes 0 for the top line, and from then on
    // lineCount stays one above lastLineNumber.
    ++m_counters.lastLineNumber;
    m_output.addDisplayLine(m_counters.lastLineNumber, storedDisplayText(text));
    ++m_counters.lineCount;
}

void RunDriver::addDisplayHeader()
{
    for (const auto& line : displayHeaderLines(m_run, firstRun()))
        addLine(line);
}

void RunDriver::addDisplayDataLine(bool pageCheck)
{
    if (!current()) {
        // In the first run runCommand has set 1, so the first data line is placed with number 2.
        ++m_counters.outputLineCount;
        m_output.placeEditText(editControlDataText(m_run.runMode, m_fields),
                               m_counters.outputLineCount);
        return;
    }
    ++m_counters.pageLineCount;
    // With pageLength 30 the limit is 28, so the 29th data line opens a new page; the counter then
    // restarts at 1 because that line stands under the new header. At a pageLength of 2 or less
    // every checked line gets its own header.
    if (pageCheck && m_counters.pageLineCount > m_counters.pageLength - 2) {
        addLine(displayBlankLine());
        addDisplayHeader();
        m_counters.pageLineCount = 1;
    }
    addLine(displayDataLine(m_run.runMode, m_fields));
}

void RunDriver::writeFileLines(const std::vector<std::string>& lines)
{
    for (const auto& line : lines)
        m_output.writeFileLine(line);
}

void RunDriver::writePhaseTable()
{
    if (m_run.angleCount <= 0)
        return;
    writeFileLines(phaseTableLines(m_build, m_run, m_fields));
    // These lines go only to the file, yet they raise the line number passed with the next text
    // for the edit control.
    if (!current())
        m_counters.outputLineCount += phaseTableLineCount(m_run);
}

void RunDriver::endOfRun()
{
    if (current()) {
        addLine(displayEndOfRunLine());
        m_output.setDataChanged();
        // Comes after addLine, so that the count includes the end line.
        m_output.scrollToNewestLines(m_counters.lineCount);
    } else {
        m_output.placeEditText(editControlRunSeparator(), m_counters.outputLineCount);
        m_output.setDataChanged();
    }
    m_output.repaintNow();
}

} // namespace orvane
