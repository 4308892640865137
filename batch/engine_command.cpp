#include "batch/engine_command.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/angle_grid.h"
#include "engine/mie_engine.h"
#include "engine/phase_function.h"

namespace orvane::batch {

const std::string_view EngineHelp = R"(Usage: orvane-batch engine [--angles N] < CASES

Computes the Mie efficiencies of homogeneous spheres, one sphere per input line, with the
program's scattering engine.

Input (standard input): one case per line, "m k x" -- the real part m > 0 and the magnitude of
the imaginary part k >= 0 of the refractive index m - ik, and the size parameter
x = 2 pi r / lambda > 0 -- separated by blanks or commas. Blank lines and lines whose first
non-blank character is '#' are skipped.

Options:
  --angles N   also compute the phase function on N angles evenly spaced from 0 to 180
               degrees, both included (0 to 181; default 0, none; 1 is the single angle 0)
  --help       show this text

Output (standard output): CSV with the header line
  m,k,x,qext,qsca,qabs,qbak,error
followed by ,p1,...,pN when N > 0, then one line per computed case with the same columns:
the case as read, the extinction, scattering, absorption and backscatter efficiencies, the
engine's error indicator (0 success, 1 failure), and the phase function normalised to
integral 1 over solid angle at the grid angles in order. Reals are written with 9 significant
digits, so each reads back as exactly the single-precision value computed. When the engine
fails, the line carries error 1 and nan in place of every result.

A malformed line, a line longer than 65536 bytes, or a value outside the ranges above, gets
a message on standard error naming its line number and no output line; the other lines still
run. So does a case the
engine fails on, which still gets its output line. The exit status is 0 when every line
was computed, 1 when any line was refused or failed or standard output could not be written
(the run stops at the first write that fails), and 2 for a wrong command line.

Example:
  printf '1.42 0.002 10\n' | orvane-batch engine --angles 37
)";

namespace {

const char* const ProgramName = "orvane-batch";

// Splits a line at runs of blanks, tabs and commas.
std::vector<std::string_view> splitFields(std::string_view line)
{
    std::vector<std::string_view> fields;
    const auto isSeparator = [](char c) { return c == ' ' || c == '\t' || c == ','; };
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isSeparator(line[i]))
            ++i;
        const std::size_t start = i;
        while (i < line.size() && !isSeparator(line[i]))
            ++i;
        if (i > start)
            fields.push_back(line.substr(start, i - start));
    }
    return fields;
}

// The whole field as a finite single ("1.42", "+2.0E-03", "1e1"), or nothing.
std::optional<float> parseReal(std::string_view field)
{
    if (!field.empty() && field.front() == '+')
        field.remove_prefix(1);
    float value = 0;
    const char* end = field.data() + field.size();
    const auto [ptr, ec] = std::from_chars(field.data(), end, value);
    if (ec != std::errc() || ptr != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<int> parseCount(std::string_view text)
{
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || text.empty())
        return std::nullopt;
    return value;
}

void writeReal(std::string& out, float value)
{
    char buffer[32];
    if (std::isnan(value))
        std::snprintf(buffer, sizeof buffer, "nan");
    else
        std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(value));
    out += buffer;
}

template <typename... Parts>
void lineMessage(std::ostream& err, long lineNumber, const Parts&... parts)
{
    err << ProgramName << ": line " << lineNumber << ": ";
    (err << ... << parts) << '\n';
}

// Input lines longer than this are refused unread: a case is three numbers.
constexpr std::size_t MaxLineLength = 64 * 1024;
// Fields echoed in a message are cut to this many bytes.
constexpr std::size_t MaxShownField = 32;

// The length of the UTF-8 sequence that starts text, or 0 when it is not a whole valid one
// (overlong forms, surrogates and values past U+10FFFF are not).
std::size_t utf8Length(std::string_view text)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char first = byte(0);
    std::size_t length = 0;
    if (first >= 0xC2 && first <= 0xDF)
        length = 2;
    else if (first >= 0xE0 && first <= 0xEF)
        length = 3;
    else if (first >= 0xF0 && first <= 0xF4)
        length = 4;
    if (length == 0 || text.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i)
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
    if ((first == 0xE0 && byte(1) < 0xA0) || (first == 0xED && byte(1) >= 0xA0) ||
        (first == 0xF0 && byte(1) < 0x90) || (first == 0xF4 && byte(1) >= 0x90))
        return 0;
    return length;
}

// A field as a message may show it: at most MaxShownField bytes, control characters and bytes
// that are not UTF-8 escaped, so that nothing in it acts on a terminal.
//   "1\r" -> "1\\r"; "\xff2" -> "\\xff2"; 40 digits -> 32 digits and "..."
std::string shownField(std::string_view field)
{
    std::string shown;
    std::size_t i = 0;
    for (; i < field.size() && i < MaxShownField;) {
        const unsigned char c = static_cast<unsigned char>(field[i]);
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            shown += static_cast<char>(c);
            ++i;
        } else if (const std::size_t length = c >= 0x80 ? utf8Length(field.substr(i)) : 0;
                   length > 0) {
            shown.append(field.substr(i, length));
            i += length;
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            shown += c == '\r' ? "\\r" : c == '\t' ? "\\t" : c == '\\' ? "\\\\" : escaped;
            ++i;
        }
    }
    if (i < field.size())
        shown += "...";
    return shown;
}

// The next line of in without its line feed; false at the end. A line longer than
// MaxLineLength is not kept (tooLong; its bytes are skipped to its end), so no line can take
// more memory than that.
bool nextLine(std::istream& in, std::string& line, bool& tooLong)
{
    line.clear();
    tooLong = false;
    std::streambuf* buffer = in.rdbuf();
    bool any = false;
    for (;;) {
        const int c = buffer->sbumpc();
        if (c == std::char_traits<char>::eof()) {
            in.setstate(std::ios::eofbit);
            return any;
        }
        any = true;
        if (c == '\n')
            return true;
        if (line.size() < MaxLineLength)
            line += static_cast<char>(c);
        else
            tooLong = true;
    }
}

} // namespace

int engineCommand(std::span<const std::string_view> args, std::istream& in, std::ostream& out,
                  std::ostream& err)
{
    int angleCount = 0;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        std::optional<std::string_view> value;
        if (arg == "--help" || arg == "-h") {
            out << EngineHelp;
            return EngineSucceeded;
        }
        if (arg == "--angles") {
            if (i + 1 == args.size()) {
                err << ProgramName << " engine: --angles needs a count from 0 to 181\n";
                return EngineUsageError;
            }
            value = args[++i];
        } else if (arg.starts_with("--angles=")) {
            value = arg.substr(std::strlen("--angles="));
        } else {
            err << ProgramName << " engine: unknown option '" << arg
                << "' (see orvane-batch engine --help)\n";
            return EngineUsageError;
        }
        const std::optional<int> count = parseCount(*value);
        if (!count || *count < 0 || *count > MaxAngles) {
            err << ProgramName << " engine: --angles needs a count from 0 to 181, not '" << *value
                << "'\n";
            return EngineUsageError;
        }
        angleCount = *count;
    }

    const auto angles = static_cast<std::int16_t>(angleCount);
    float angleStep = 0;
    AngleArray angleDegrees{};
    AngleArray angleCosine{};
    AngleArray phaseFunction{};
    buildAngleGrid(angles, degToRad(), angleStep, angleDegrees, angleCosine, phaseFunction);

    std::string text = "m,k,x,qext,qsca,qabs,qbak,error";
    for (int j = 1; j <= angleCount; ++j) {
        text += ",p";
        text += std::to_string(j);
    }
    text += '\n';
    out << text;

    // The first write that fails stops the run: nothing after it could be read.
    const auto writeFailed = [&err](int code) {
        err << ProgramName << ": could not write the results to standard output";
        if (code != 0)
            err << ": " << std::strerror(code);
        err << '\n';
        return EngineLineFailed;
    };
    if (!out)
        return writeFailed(errno);

    MieEngine engine;
    bool allGood = true;
    long lineNumber = 0;
    std::string line;
    bool tooLong = false;
    while (nextLine(in, line, tooLong)) {
        ++lineNumber;
        if (tooLong) {
            lineMessage(err, lineNumber, "longer than ", MaxLineLength, " bytes: not read");
            allGood = false;
            continue;
        }
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#')
            continue;

        const std::vector<std::string_view> fields = splitFields(line);
        if (fields.size() != 3) {
            lineMessage(err, lineNumber, "expected three numbers \"m k x\", found ", fields.size(),
                        " fields");
            allGood = false;
            continue;
        }
        float values[3] = {};
        bool parsed = true;
        for (std::size_t f = 0; f < 3; ++f) {
            const std::optional<float> value = parseReal(fields[f]);
            if (!value) {
                lineMessage(err, lineNumber, "'", shownField(fields[f]),
                            "' is not a number a single can hold");
                parsed = false;
                break;
            }
            values[f] = *value;
        }
        if (!parsed) {
            allGood = false;
            continue;
        }
        const float m = values[0];
        const float k = values[1];
        const float x = values[2];
        const char* rangeError = !(m > 0)    ? "m must be greater than 0"
                                 : !(k >= 0) ? "k must not be negative"
                                 : !(x > 0)  ? "x must be greater than 0"
                                             : nullptr;
        if (rangeError) {
            lineMessage(err, lineNumber, rangeError);
            allGood = false;
            continue;
        }

        float qExt = 0, qSca = 0, qBak = 0, qAbs = 0;
        std::int16_t engineError = 0;
        engine.mieg8p(m, k, x, qExt, qSca, qBak, qAbs, phaseFunction, angleCosine, angles,
                      engineError);
        const bool failed = engineError != 0;
        if (failed) {
            lineMessage(err, lineNumber, "the engine failed for this sphere (error ", engineError,
                        ")");
            allGood = false;
        } else if (angleCount > 0) {
            normalisePhaseFunction(qSca, x, angles, phaseFunction);
        }

        const float nan = std::nanf("");
        text.clear();
        for (const float v : {m, k, x}) {
            writeReal(text, v);
            text += ',';
        }
        for (const float v : {qExt, qSca, qAbs, qBak}) {
            writeReal(text, failed ? nan : v);
            text += ',';
        }
        text += std::to_string(engineError);
        for (int j = 1; j <= angleCount; ++j) {
            text += ',';
            writeReal(text, failed ? nan : phaseFunction[static_cast<std::size_t>(j)]);
        }
        text += '\n';
        errno = 0;
        out << text;
        if (!out)
            return writeFailed(errno);
    }
    errno = 0;
    out.flush();
    if (!out)
        return writeFailed(errno);
    return allGood ? EngineSucceeded : EngineLineFailed;
}

} // namespace orvane::batch
