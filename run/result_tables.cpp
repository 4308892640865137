/*
 * Builds the text lines of the result tables, for the results file and for the display. Numbers
 * are first formatted into a TableFields by fillRunFields and fillSizeFields; fileDataLine and
 * displayDataLine then just join those texts, so the fields must be filled before. phaseTableLines
 * fills its own, four angles at a time. The run mode picks the columns, and the build decides
 * whether file lines keep their trailing blanks. Columns line up through the widths of the fields,
 * since the joining code does not measure them.
 */
#include "run/result_tables.h"

#include <algorithm>
#include <bit>

#include "numtext/number_text.h"

namespace orvane {

namespace {

// clang-format off
constexpr std::string_view SizeTitles =
    "  Mie Size   Q(ext)    Q(sca)    Q(abs)    Q(bak)     M         K";
// The dashes span seven columns of 10 characters, 70 in all; fileDataLine adds 8 blanks, which
// gives 78, the length of the Current8a separator line.
constexpr std::string_view SizeDashes =
    " --------- --------- --------- --------- ---------  --------  --------";
constexpr std::string_view RadiusTitles =
    "   Radius    Q(ext)    Q(sca)    Q(abs)    Q(bak)   Lamda     M        K";
// Only the titles change with crossSections: fillSizeFields takes the values from qExt, qSca, qAbs
// and qBak either way, so nothing here converts them.
constexpr std::string_view RadiusCrossTitles =
    "   Radius    C(ext)    C(sca)    C(abs)    C(bak)   Lamda     M        K";
// Five columns of 10, one of 7 for the wavelength in fixed form and two of 10 make 77; the blank
// that fileDataLine adds brings it to 78.
constexpr std::string_view RadiusDashes =
    " --------- --------- --------- --------- ---------  ----- --------- ---------";

constexpr std::string_view ShortPhaseTitles1 =
    "  Angle Relative     Angle Relative     Angle Relative     Angle Relative";
constexpr std::string_view ShortPhaseTitles2 =
    "  (deg) Intensity    (deg) Intensity    (deg) Intensity    (deg) Intensity";
constexpr std::string_view ShortPhaseDashes =
    "  ----- ---------    ----- ---------    ----- ---------    ----- ---------";
constexpr std::string_view LongPhaseTitles1 = "  Angle Relative";
constexpr std::string_view LongPhaseTitles2 = "  (deg) Intensity";
constexpr std::string_view LongPhaseDashes  = "  ----- ---------";

constexpr std::string_view DisplaySizeTitles =
    "  Mie Size    Qext      Qsca      Qabs      Qbak       M         K";
constexpr std::string_view DisplayRadiusTitles =
    "  Radius      Qext      Qsca      Qabs      Qbak       M         K       Wavln";
constexpr std::string_view DisplayRadiusCrossTitles =
    "  Radius      Cext      Csca      Cabs      Cbak       M         K       Wavln";
// clang-format on

constexpr std::string_view LineEnd = "\r\n";
constexpr char Zero = '\0';

// Text longer than width comes back whole, not cut.
std::string padded(std::string_view text, std::size_t width)
{
    std::string line(text);
    if (line.size() < width)
        line.append(width - line.size(), ' ');
    return line;
}

// The earlier build writes every results-file line up to its last non-blank character.
std::string trimmed(std::string line)
{
    const auto end = line.find_last_not_of(' ');
    line.erase(end == std::string::npos ? 0 : end + 1);
    return line;
}

// For Earlier7p the width has no effect, and a blank line becomes an empty string.
std::string fileLine(Build build, std::string_view text, std::size_t width)
{
    return build == Build::Current8a ? padded(text, width) : trimmed(std::string(text));
}

std::string sizeAndValues(const std::string& first, const TableFields& fields)
{
    std::string line = first;
    for (const auto& value : fields.valueTexts)
        line += value;
    return line;
}

} // namespace

std::string scientificField(float value) { return shortenExponent(formatReal(value, 12, -1)); }

std::string fixedField(float value) { return formatReal(value, 7, 2); }

// Depends on the wavelength and refractive index alone, so it needs a new call only when one of
// them changes.
void fillRunFields(TableFields& fields, const RunParameters& run)
{
    fields.wavelengthFixedText = fixedField(run.wavelength);
    fields.mText = scientificField(run.refIndexReal);
    fields.kText = scientificField(run.refIndexImag);
}

// Sets the radius or the size text by run mode and leaves the other as it was. The line functions
// must therefore be given the same mode, or they print an old text.
void fillSizeFields(TableFields& fields, const RunParameters& run)
{
    if (run.runMode == ModeRadiusRange) {
        fields.radiusText = scientificField(run.radius);
        fields.wavelengthText = scientificField(run.wavelength);
    } else {
        fields.sizeText = scientificField(run.sizeParam);
    }
    fields.valueTexts = {scientificField(run.qExt), scientificField(run.qSca),
                         scientificField(run.qAbs), scientificField(run.qBak)};
}

// first counts from 1, as the angle and phase arrays do, while the cache starts at 0. With
// angleCount 10 and first 9, angles 9 and 10 are filled and the last two groups are blank.
void fillPhaseRowFields(TableFields& fields, const RunParameters& run, int first)
{
    for (std::size_t g = 0; g < 4; ++g) {
        const int j = first + static_cast<int>(g);
        if (j <= run.angleCount && j <= MaxAngles) {
            const auto at = static_cast<std::size_t>(j);
            auto& cached = fields.angleTextCache[at - 1];
            // Comparing bits finds a NaN equal to itself and keeps 0 and -0 apart, which == would
            // not.
            const auto bits = std::bit_cast<std::uint32_t>(run.angleDegrees[at]);
            if (!cached.valid || cached.bits != bits) {
                cached.text = fixedField(run.angleDegrees[at]);
                cached.bits = bits;
                cached.valid = true;
            }
            fields.angleTexts[g] = cached.text;
            fields.phaseTexts[g] = scientificField(run.phaseFunction[at]);
        } else {
            // An absent angle still takes 7 + 10 characters, so a short last row keeps its length.
            fields.angleTexts[g] = std::string(7, ' ');
            fields.phaseTexts[g] = std::string(10, ' ');
        }
    }
}

std::vector<std::string> runSeparatorLines(Build build)
{
    if (build == Build::Current8a)
        return {sizeSeparatorLine(build)};
    return {sizeSeparatorLine(build), std::string()};
}

std::string sizeSeparatorLine(Build build)
{
    std::string line(1, ' ');
    // With the leading blank, 78 characters or 76.
    line.append(build == Build::Current8a ? 77 : 75, '=');
    return line;
}

std::vector<std::string> fileHeaderLines(Build build, const RunParameters& run)
{
    std::vector<std::string> lines;
    const auto add = [&](std::string_view text) {
        lines.push_back(fileLine(build, text, FileLineWidth));
    };
    switch (run.runMode) {
    case ModeSingleSize:
        add(SizeTitles);
        add(SizeDashes);
        break;
    case ModeSizeRange:
        add("");
        add(SizeTitles);
        add(SizeDashes);
        break;
    case ModeRadiusRange:
        if (build == Build::Current8a)
            add("");
        add(run.crossSections ? RadiusCrossTitles : RadiusTitles);
        add(RadiusDashes);
        break;
    default:
        break;
    }
    return lines;
}

std::string fileDataLine(Build build, std::int16_t runMode, const TableFields& fields)
{
    std::string line;
    if (runMode == ModeRadiusRange) {
        line = sizeAndValues(fields.radiusText, fields) + fields.wavelengthFixedText +
               fields.mText + fields.kText + " ";
    } else {
        line = sizeAndValues(fields.sizeText, fields) + fields.mText + fields.kText +
               std::string(8, ' ');
    }
    return build == Build::Current8a ? line : trimmed(std::move(line));
}

std::string shortPhaseRow(Build build, const TableFields& fields)
{
    std::string line;
    // Each group is 7 + 10 characters; three gaps of 2 and the final 4 make 4 * 17 + 6 + 4 = 78.
    for (std::size_t g = 0; g < 4; ++g) {
        line += fields.angleTexts[g];
        line += fields.phaseTexts[g];
        line += g < 3 ? "  " : "    ";
    }
    return build == Build::Current8a ? line : trimmed(std::move(line));
}

// Gives four rows even when fewer angles remain; those past the last are 17 blanks, or empty for
// Earlier7p.
std::array<std::string, 4> longPhaseRows(Build build, const TableFields& fields)
{
    std::array<std::string, 4> rows;
    for (std::size_t g = 0; g < 4; ++g) {
        rows[g] = fields.angleTexts[g] + fields.phaseTexts[g];
        if (build == Build::Earlier7p)
            rows[g] = trimmed(std::move(rows[g]));
    }
    return rows;
}

// fields serves as working space: its angle and phase texts end up holding the last row, and its
// cache spares formatting the same angles again for the next table.
std::vector<std::string> phaseTableLines(Build build, const RunParameters& run, TableFields& fields)
{
    std::vector<std::string> lines;
    lines.push_back(fileLine(build, "", FileLineWidth));
    if (run.longFormPfn) {
        lines.push_back(fileLine(build, LongPhaseTitles1, LongPhaseTitleWidth));
        lines.push_back(fileLine(build, LongPhaseTitles2, LongPhaseTitleWidth));
        lines.push_back(fileLine(build, LongPhaseDashes, LongPhaseTitleWidth));
    } else {
        lines.push_back(fileLine(build, ShortPhaseTitles1, FileLineWidth));
        lines.push_back(fileLine(build, ShortPhaseTitles2, FileLineWidth));
        lines.push_back(fileLine(build, ShortPhaseDashes, FileLineWidth));
    }
    for (int first = 1; first <= run.angleCount && first <= MaxAngles; first += 4) {
        fillPhaseRowFields(fields, run, first);
        if (run.longFormPfn) {
            for (auto& row : longPhaseRows(build, fields))
                lines.push_back(std::move(row));
        } else {
            lines.push_back(shortPhaseRow(build, fields));
        }
    }
    return lines;
}

int phaseTableLineCount(const RunParameters& run)
{
    if (run.angleCount <= 0)
        return 0;
    // Rounds up to whole groups of four, as the loop in phaseTableLines does: 10 angles give (10 +
    // 3) / 4 = 3 groups, so 12 long rows or 3 short ones.
    const int rows = (std::min<int>(run.angleCount, MaxAngles) + 3) / 4;
    return 1 + (run.longFormPfn ? 4 * rows : rows);
}

std::vector<std::string> displayHeaderLines(const RunParameters& run, bool firstRun)
{
    std::vector<std::string> lines;
    if (!firstRun)
        lines.push_back(displayBlankLine());
    lines.push_back(displayTitlesLine(run));
    lines.push_back(displayDashesLine(run.runMode));
    return lines;
}

std::string displayBlankLine() { return std::string(FileLineWidth, ' ') + std::string(LineEnd); }

std::string displayTitlesLine(const RunParameters& run)
{
    if (run.runMode == ModeRadiusRange)
        return padded(run.crossSections ? DisplayRadiusCrossTitles : DisplayRadiusTitles,
                      DisplayLineCapacity);
    return padded(DisplaySizeTitles, DisplayLineCapacity);
}

std::string displayDashesLine(std::int16_t runMode)
{
    if (runMode == ModeRadiusRange) {
        std::string line;
        // Eight columns of 10: radius, four values, M, K and wavelength.
        for (int c = 0; c < 8; ++c)
            line += " ---------";
        return line;
    }
    return padded(SizeDashes, FileLineWidth);
}

std::string displayDataLine(std::int16_t runMode, const TableFields& fields)
{
    std::string line;
    if (runMode == ModeRadiusRange)
        line = sizeAndValues(fields.radiusText, fields) + fields.mText + fields.kText +
               fields.wavelengthText;
    else
        line = sizeAndValues(fields.sizeText, fields) + fields.mText + fields.kText;
    // The tail is CR, LF and a zero character that size() counts: editControlDataText cuts at the
    // zero, visibleDisplayText by a fixed count.
    line += LineEnd;
    line += Zero;
    return line;
}

std::string displayEndOfRunLine()
{
    std::string line(1, ' ');
    line.append(81, '=');
    line += Zero;
    return line;
}

// Both this and visibleDisplayText return views into the caller's text, which must outlive them.
std::string_view storedDisplayText(std::string_view text)
{
    return text.substr(0, DisplayLineCapacity);
}

std::string_view visibleDisplayText(std::string_view stored)
{
    // Without the test, a text shorter than the tail would make the unsigned subtraction wrap, and
    // substr would return it whole.
    return stored.substr(0,
                         stored.size() < DisplayHiddenTail ? 0 : stored.size() - DisplayHiddenTail);
}

std::string editControlDataText(std::int16_t runMode, const TableFields& fields)
{
    std::string text = displayDataLine(runMode, fields);
    // Relies on the zero that displayDataLine appends: if find returned npos, erase would throw.
    // The CR LF before it stays.
    text.erase(text.find(Zero));
    return text;
}

// Both line ends are CR CR LF, not LineEnd.
std::string editControlRunSeparator() { return std::string(116, '-') + "\r\r\n\r\r\n"; }

} // namespace orvane
