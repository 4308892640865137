#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "run/build_variant.h"
#include "run/run_parameters.h"

namespace orvane {

// The fixed-width texts of every result: one line per sphere size, table headers, separators and
// phase-function tables, for the results file and for the main window's text display.
//
// Results-file lines are returned without their line end (the file adds carriage return and line
// feed). The current build pads them with blanks to 78 characters (the long-form phase table to
// 76 and 17); the earlier build writes the same lines without trailing blanks.
//
// Display lines are returned as they are stored, invisible tails included: most end in carriage
// return, line feed and a zero character, which the display never draws because it draws every
// stored line without its last three characters.

// Width of a padded results-file line.
inline constexpr std::size_t FileLineWidth = 78;
// Width of the title lines of the long-form phase table, and of its data lines.
inline constexpr std::size_t LongPhaseTitleWidth = 76;
inline constexpr std::size_t LongPhaseRowWidth = 17;
// Most characters a display line stores, and the characters it never draws at its end.
inline constexpr std::size_t DisplayLineCapacity = 83;
inline constexpr std::size_t DisplayHiddenTail = 3;

// Scientific field, always 10 characters for a finite value: sign character, four significant
// digits, a two-digit exponent.  10 -> " 1.000E+01"; 0.002 -> " 2.000E-03"; -0.5 -> "-5.000E-01".
std::string scientificField(float value);
// Fixed field, two decimals right-aligned in 7 characters; wider when the value needs it.
//   0.55 -> "   0.55"; 180 -> " 180.00"; 10000 -> "10000.00".
std::string fixedField(float value);

// The field buffers a run fills and the table lines read. They keep their texts between uses.
struct TableFields
{
    std::string mText;                     // refIndexReal, once per run
    std::string kText;                     // refIndexImag, once per run
    std::string wavelengthFixedText;       // wavelength in fixed form, once per run
    std::string wavelengthText;            // wavelength in scientific form, per size in mode 4
    std::string sizeText;                  // sizeParam, per size in modes 1 and 3
    std::string radiusText;                // radius, per size in mode 4
    std::array<std::string, 4> valueTexts; // qExt, qSca, qAbs, qBak, per size
    std::array<std::string, 4> angleTexts; // one phase-table row: angles i..i+3
    std::array<std::string, 4> phaseTexts; // and their phase-function values

    // The fixed texts of the grid's angles, which stay the same from size to size: each is
    // formatted again only when its angle changes.
    struct CachedAngleText
    {
        std::uint32_t bits = 0; // the angle's float, bit for bit
        bool valid = false;
        std::string text;
    };
    std::array<CachedAngleText, MaxAngles> angleTextCache;
};

// Fills the texts that stay the same for a whole run: m, k and the fixed wavelength.
void fillRunFields(TableFields& fields, const RunParameters& run);
// Fills the texts of the size just computed: the size text (modes 1 and 3) or the radius and
// scientific wavelength texts (mode 4), and the four value texts from the engine outputs as
// they stand (after any conversion to cross-sections).
void fillSizeFields(TableFields& fields, const RunParameters& run);
// Fills the angle and phase texts of the phase-table row that starts at angle first (1, 5,
// 9, ...): angles past angleCount give 7 and 10 blanks.
void fillPhaseRowFields(TableFields& fields, const RunParameters& run, int first);

// Results file ------------------------------------------------------------------------------

// Written at the start of every run but the first since start-up or Reset.
//   current: " " and 77 "="; earlier: " " and 75 "=", then an empty line.
std::vector<std::string> runSeparatorLines(Build build);
// Closes the phase table of each size of a range run.
std::string sizeSeparatorLine(Build build);
// The column titles and dashes above the data lines of the run's mode (runMode): mode 1 has no
// blank line before them; mode 3 has one; mode 4 has one in the current build only. Mode 4
// shows cross-section titles when crossSections is set.
std::vector<std::string> fileHeaderLines(Build build, const RunParameters& run);
// The data line of one size in the run's mode, from the field buffers.
std::string fileDataLine(Build build, std::int16_t runMode, const TableFields& fields);
// The phase-function table of the most recent size (only meaningful when angleCount > 0):
// a blank line, the titles of the form chosen by longFormPfn, and the rows. Refills the angle
// and phase texts of fields row by row.
std::vector<std::string> phaseTableLines(Build build, const RunParameters& run,
                                         TableFields& fields);
// Rows of the two phase-table forms from the angle and phase texts of fields.
std::string shortPhaseRow(Build build, const TableFields& fields);
std::array<std::string, 4> longPhaseRows(Build build, const TableFields& fields);

// Number of results-file lines of a phase table, title block counted as one: the earlier
// build counts its edit-control lines this way.
int phaseTableLineCount(const RunParameters& run);

// Display (current build) ---------------------------------------------------------------------

// The display's table header: unless it is the first run since start-up or Reset, a blank
// line; then the titles and dashes of the run's mode.
std::vector<std::string> displayHeaderLines(const RunParameters& run, bool firstRun);
// 78 blanks, carriage return, line feed: the header's leading line and the page-break line.
std::string displayBlankLine();
std::string displayTitlesLine(const RunParameters& run);
std::string displayDashesLine(std::int16_t runMode);
// The data line of one size: modes 1 and 3 seven fields (73 characters stored), mode 4 the
// radius, four values, m, k and the scientific wavelength (83 characters stored).
std::string displayDataLine(std::int16_t runMode, const TableFields& fields);
// " ", 81 "=" and a zero character: the last display line of a successful run.
std::string displayEndOfRunLine();

// The text a display line stores: the first 83 characters of text.
std::string_view storedDisplayText(std::string_view text);
// The part of a stored line that is drawn: all but its last three characters.
std::string_view visibleDisplayText(std::string_view stored);

// Display (earlier build) ---------------------------------------------------------------------

// The text placed in the edit control for one size: the display data line up to its zero
// character (so ending in carriage return and line feed).
std::string editControlDataText(std::int16_t runMode, const TableFields& fields);
// The end of every successful run in the edit control: 116 hyphens, then carriage return,
// carriage return, line feed, carriage return, carriage return, line feed.
std::string editControlRunSeparator();

} // namespace orvane
