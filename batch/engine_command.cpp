/*
 * Reads sphere cases line by line, runs the scattering engine on them with several threads and
 * writes CSV rows in input order. engineCommand parses the options, builds one angle grid and
 * hands three steps to the pipeline: produce fills a LineJob with lines, work calls runLine on
 * each, and consume writes the messages and rows. The grid is read-only once built, while each
 * worker has its own engine and phase-function array. Workers write only into their job's strings,
 * so the streams are touched in consume and in the code around the pipeline, not in work.
 */
#include "batch/engine_command.h"

#include <algorithm>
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
#include <thread>
#include <type_traits>
#include <vector>

#include "batch/line_reader.h"
#include "batch/ordered_pipeline.h"
#include "engine/angle_grid.h"
#include "engine/mie_engine.h"
#include "engine/phase_function.h"
#include "numtext/plain_number.h"

namespace orvane::batch {

// Repeats limits and names that the code sets elsewhere: MaxThreads, MaxLineLength, the CSV header
// and the exit statuses. A change to one of those has to be made here too.
const std::string_view EngineHelp = R"(Usage: orvane-batch engine [--angles N] [--threads N] < CASES

Computes the Mie efficiencies of homogeneous spheres, one sphere per input
line, with the program's scattering engine.

Input (standard input): one case per line, "m k x" -- the real part m > 0 and
the magnitude of the imaginary part k >= 0 of the refractive index m - ik, and
the size parameter x = 2 pi r / lambda > 0 -- separated by blanks or commas.
Blank lines and lines whose first non-blank character is '#' are skipped.

Options:
  --angles N   also compute the phase function on N angles evenly spaced from 0
               to 180 degrees, both included (0 to 181; default 0, none; 1 is
               the single angle 0)
  --threads N  compute on N threads (1 to 1024; default: one per core); the
               output is the same, line for line and byte for byte, on any
               number
  --help       show this text

Output (standard output): CSV with the header line
  m,k,x,qext,qsca,qabs,qbak,error
followed by ,p1,...,pN when N > 0, then one line per computed case with the
same columns: the case as read, the extinction, scattering, absorption and
backscatter efficiencies, the engine's error indicator (0 success, 1 failure),
and the phase function normalised to integral 1 over solid angle at the grid
angles in order. Reals are written with 9 significant digits, so each reads
back as exactly the single-precision value computed. When the engine fails, the
line carries error 1 and nan in place of every result.

A malformed line, a line longer than 65536 bytes, or a value outside the ranges
above, gets a message on standard error naming its line number and no output
line; the other lines still run. A case the engine fails on still gets its
output line. The exit status is 0 when every line was computed, 1 when any line
was refused or failed, standard input could not be read to its end, or standard
output could not be written (the run stops at the first write that fails), and
2 for a wrong command line.

The engine works in single precision, as the desktop program's tables do, and
is made for the program's sizes (x up to 400): above that its results lose
digits, and where m x or x passes about 20000 it fails. Below about x = 1e-6
the efficiencies fall out of the range of a single (to 0 at the end) and the
phase function is the small-sphere pattern 3 (1 + cos^2 theta) / (16 pi), which
the formula gives at every such size. orvane-batch mie computes in double
precision for any size.

Example:
  printf '1.42 0.002 10\n' | orvane-batch engine --angles 37
)";

namespace {

// Starts each message on standard error, so its source is clear when several programs share a log.
const char* const ProgramName = "orvane-batch";
// The most worker threads --threads accepts.
constexpr int MaxThreads = 1024;

// Splits a line at runs of blanks, tabs and commas.
std::vector<std::string_view> splitFields(std::string_view line)
{
    // The views point into the line, which must outlive them; runLine keeps its input line alive
    // throughout.
    std::vector<std::string_view> fields;
    const auto isSeparator = [](char c) { return c == ' ' || c == '\t' || c == ','; };
    std::size_t i = 0;
    // "1.42, 0.002  10" gives three fields: a run of separators counts as one, so empty fields
    // cannot arise and "1,,2" gives two.
    while (i < line.size()) {
        while (i < line.size() && isSeparator(line[i]))
            ++i;
        const std::size_t start = i;
        while (i < line.size() && !isSeparator(line[i]))
            ++i;
        // After trailing separators start equals i at the end of the line, and no field is added.
        if (i > start)
            fields.push_back(line.substr(start, i - start));
    }
    return fields;
}

// The whole field as a finite single ("1.42", "+2.0E-03", "1e1"), or nothing.
std::optional<float> parseReal(std::string_view field)
{
    // from_chars does not take a leading plus sign, though many programs write one, so it is
    // dropped first.
    if (!field.empty() && field.front() == '+')
        field.remove_prefix(1);
    float value = 0;
    const char* end = field.data() + field.size();
    const auto [ptr, ec] = std::from_chars(field.data(), end, value);
    // The whole field must be used up, which refuses "1.5abc". Values beyond a float such as
    // "1e39" fail through ec, and "inf" and "nan", which from_chars does read, fail the finite
    // test.
    if (ec != std::errc() || ptr != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Stricter than parseReal: no plus sign, blanks or fraction. The range is left to the caller, so
// "-3" comes back as a number here and parseOption refuses it.
std::optional<int> parseCount(std::string_view text)
{
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || text.empty())
        return std::nullopt;
    return value;
}

template <typename... Parts>
void lineMessage(std::string& err, long lineNumber, const Parts&... parts)
{
    err += ProgramName;
    err += ": line ";
    err += std::to_string(lineNumber);
    err += ": ";
    // Numbers go through to_string: appending the 16-bit engine error directly would convert it to
    // a single character instead of digits.
    const auto append = [&err](const auto& part) {
        if constexpr (std::is_arithmetic_v<std::decay_t<decltype(part)>>)
            err += std::to_string(part);
        else
            err += part;
    };
    (append(parts), ...);
    err += '\n';
}

// Input lines longer than this are refused unread: a case is three numbers.
constexpr std::size_t MaxLineLength = 64 * 1024;
// Fields echoed in a message are cut to this many bytes.
constexpr std::size_t MaxShownField = 32;

// The length of the UTF-8 sequence that starts text, or 0 when it is not a whole valid one
// (overlong forms, surrogates and values past U+10FFFF are not).
std::size_t utf8Length(std::string_view text)
{
    // The cast matters where char is signed: a byte such as 0xC3 would be negative there and fail
    // every comparison below. The text must hold at least one byte, as byte(0) is read at once.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char first = byte(0);
    std::size_t length = 0;
    // The first byte gives the length: 0xC3 starts two bytes, 0xE2 three, 0xF0 four. 0xC0 and 0xC1
    // could only begin overlong forms and anything above 0xF4 lies past U+10FFFF, so those keep
    // length 0.
    if (first >= 0xC2 && first <= 0xDF)
        length = 2;
    else if (first >= 0xE0 && first <= 0xEF)
        length = 3;
    else if (first >= 0xF0 && first <= 0xF4)
        length = 4;
    if (length == 0 || text.size() < length)
        return 0;
    // Each later byte must have the form 10xxxxxx.
    for (std::size_t i = 1; i < length; ++i)
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
    // The second byte settles the special cases: E0 with less than A0 and F0 with less than 90 are
    // overlong, ED from A0 on is a surrogate, and F4 from 90 on is past U+10FFFF. Reading byte(1)
    // is in range because length is at least 2 here.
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
    // i counts bytes of the field, not of the result, which grows where a byte is escaped.
    for (; i < field.size() && i < MaxShownField;) {
        const unsigned char c = static_cast<unsigned char>(field[i]);
        // The backslash is left out of the plain characters and doubled below, so an escape made
        // here cannot be confused with the same characters typed in the input.
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            shown += static_cast<char>(c);
            ++i;
        } else if (const std::size_t length = c >= 0x80 ? utf8Length(field.substr(i)) : 0;
                   length > 0) {
            // A valid sequence is copied whole, so a letter such as "é" stays readable and is not
            // cut in the middle.
            shown.append(field.substr(i, length));
            i += length;
        } else {
            // The longest text is four characters and the terminator, as in "\x1b", so eight bytes
            // are enough.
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

// Lines of input handed to a worker at once, and the most bytes of them: enough to keep
// the threads' hand-over rare, few enough that the lines in flight take little memory.
constexpr std::size_t LinesPerJob = 64;
// Checked before a line is read, not after, so the last line may take a job past it: with 60000
// bytes held, one more line is still read.
constexpr std::size_t BytesPerJob = 64 * 1024;

// The angle grid every line is computed on.
struct Grid
{
    // Zero means that no phase function is wanted; the rows then end at the error column.
    std::int16_t angles = 0;
    AngleArray angleCosine{};
    AngleArray phaseFunction{}; // as buildAngleGrid leaves it, each worker's starting copy
};

// What one worker thread keeps between lines.
struct EngineWorker
{
    // One engine per worker, so that no two threads call into the same object.
    MieEngine engine;
    // Starts as a copy of the grid's array and is overwritten by normalisation and passed to the
    // engine line after line, which is why it cannot be shared.
    AngleArray phaseFunction{};
};

// A run of input lines and, once worked, the messages and output lines they gave, with
// where each line's part of them ends (so that they can be written line by line).
struct LineJob
{
    // The ends are offsets into the job's err and out strings; a line's part runs from the
    // previous line's end to its own. If a good line gives 40 bytes of output and a malformed one
    // follows, outEnd is 40 for both and only errEnd moves on.
    struct Line
    {
        long number = 0;
        bool tooLong = false;
        std::string text;
        std::size_t errEnd = 0;
        std::size_t outEnd = 0;
    };
    // Allocated at full size once, so refilling a job can reuse the lines' text buffers. Only the
    // first count entries belong to the current run; those after it may hold older lines.
    std::vector<Line> lines = std::vector<Line>(LinesPerJob);
    std::size_t count = 0;
    std::string out;
    std::string err;
    bool allGood = true;
};

// Computes one input line: appends its messages to err and its output line to out. False
// when the line was refused or the engine failed on it.
bool runLine(const LineJob::Line& input, const Grid& grid, EngineWorker& worker, std::string& out,
             std::string& err)
{
    // The text was left empty for such a line, so this test has to come before the blank-line
    // test, which would pass it over in silence.
    if (input.tooLong) {
        lineMessage(err, input.number, "longer than ", MaxLineLength, " bytes: not read");
        return false;
    }
    std::string_view line = input.text;
    // Takes off the carriage return of a file with CRLF line ends, which would otherwise become
    // part of the last number and spoil it.
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    // Blank and comment lines count as good and append nothing, so they affect neither the output
    // nor the exit status.
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos || line[first] == '#')
        return true;

    const std::vector<std::string_view> fields = splitFields(line);
    if (fields.size() != 3) {
        lineMessage(err, input.number, "expected three numbers \"m k x\", found ", fields.size(),
                    " fields");
        return false;
    }
    float values[3] = {};
    // Stops at the first bad field, so a line gives one message at most.
    for (std::size_t f = 0; f < 3; ++f) {
        const std::optional<float> value = parseReal(fields[f]);
        if (!value) {
            lineMessage(err, input.number, "'", shownField(fields[f]),
                        "' is not a number a single can hold");
            return false;
        }
        values[f] = *value;
    }
    const float m = values[0];
    const float k = values[1];
    const float x = values[2];
    // Only the first broken rule is reported. A k of 0 is allowed, while m and x must be above 0.
    const char* rangeError = !(m > 0)    ? "m must be greater than 0"
                             : !(k >= 0) ? "k must not be negative"
                             : !(x > 0)  ? "x must be greater than 0"
                                         : nullptr;
    if (rangeError) {
        lineMessage(err, input.number, rangeError);
        return false;
    }

    float qExt = 0, qSca = 0, qBak = 0, qAbs = 0;
    std::int16_t engineError = 0;
    AngleArray& phaseFunction = worker.phaseFunction;
    // The results come back through the reference arguments. Their order here is extinction,
    // scattering, backscatter, absorption, which is not the order of the CSV columns below.
    worker.engine.mieg8p(m, k, x, qExt, qSca, qBak, qAbs, phaseFunction, grid.angleCosine,
                         grid.angles, engineError);
    // A failed case gets both a message and a row, unlike a refused line, which gets only a
    // message. Normalisation is skipped then, since the results it would work on are not valid.
    const bool failed = engineError != 0;
    if (failed)
        lineMessage(err, input.number, "the engine failed for this sphere (error ", engineError,
                    ")");
    else if (grid.angles > 0)
        normalisePhaseFunction(qSca, x, grid.angles, phaseFunction, grid.angleCosine);

    const float nan = std::nanf("");
    // Writes the values as parsed to single precision, not the text of the input, so a row shows
    // what was really computed on.
    for (const float v : {m, k, x}) {
        appendSingle(out, v);
        out += ',';
    }
    for (const float v : {qExt, qSca, qAbs, qBak}) {
        appendSingle(out, failed ? nan : v);
        out += ',';
    }
    out += std::to_string(engineError);
    // The angle arrays are used from index 1, so p1 is element 1 and element 0 is not written.
    for (int j = 1; j <= grid.angles; ++j) {
        out += ',';
        appendSingle(out, failed ? nan : phaseFunction[static_cast<std::size_t>(j)]);
    }
    out += '\n';
    return !failed;
}

// Expects args[i] to be either name itself or name followed by '=', which isOption has
// established. In the first form i moves on to the value, so the caller's loop does not read it as
// an option.
std::optional<int> parseOption(std::string_view name, std::span<const std::string_view> args,
                               std::size_t& i, std::ostream& err, int low, int high)
{
    const std::string_view arg = args[i];
    std::optional<std::string_view> value;
    if (arg == name) {
        if (i + 1 < args.size())
            value = args[++i];
    } else {
        // For "--angles=37" this skips the name and the '=' and leaves "37"; "--angles=" leaves an
        // empty text, which parseCount refuses.
        value = arg.substr(name.size() + 1);
    }
    const std::optional<int> count = value ? parseCount(*value) : std::nullopt;
    if (!count || *count < low || *count > high) {
        err << ProgramName << " engine: " << name << " needs a count from " << low << " to "
            << high;
        // There is nothing to quote when the option was the last argument.
        if (value)
            err << ", not '" << *value << "'";
        err << '\n';
        return std::nullopt;
    }
    return count;
}

} // namespace

// The options are checked in full before the header is written, so a wrong command line puts no
// CSV on standard output.
int engineCommand(std::span<const std::string_view> args, std::istream& in, std::ostream& out,
                  std::ostream& err)
{
    int angleCount = 0;
    // hardware_concurrency may return 0 when the number is not known, and at least one worker is
    // needed.
    int threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--help" || arg == "-h") {
            out << EngineHelp << std::flush;
            if (out)
                return EngineSucceeded;
            err << ProgramName << ": could not write to standard output\n";
            return EngineLineFailed;
        }
        // Requires the name to end or be followed by '=', so "--anglesx" is not taken for
        // "--angles".
        const auto isOption = [&arg](std::string_view name) {
            return arg == name ||
                   (arg.starts_with(name) && arg.size() > name.size() && arg[name.size()] == '=');
        };
        int* target = nullptr;
        std::optional<int> value;
        if (isOption("--angles")) {
            target = &angleCount;
            value = parseOption("--angles", args, i, err, 0, MaxAngles);
        } else if (isOption("--threads")) {
            target = &threads;
            value = parseOption("--threads", args, i, err, 1, MaxThreads);
        } else {
            err << ProgramName << " engine: unknown option '" << arg
                << "' (see orvane-batch engine --help)\n";
            return EngineUsageError;
        }
        if (!value)
            return EngineUsageError;
        *target = *value;
    }

    Grid grid;
    // The cast loses nothing: parseOption has held the count between 0 and MaxAngles.
    grid.angles = static_cast<std::int16_t>(angleCount);
    float angleStep = 0;
    AngleArray angleDegrees{};
    // The step and the degrees are results that nothing below needs; only the cosines and the
    // phase-function array are used from here on.
    buildAngleGrid(grid.angles, degToRad(), angleStep, angleDegrees, grid.angleCosine,
                   grid.phaseFunction);

    // The column order must match the order in which runLine appends its values. With two angles
    // the line ends in ",error,p1,p2".
    std::string header = "m,k,x,qext,qsca,qabs,qbak,error";
    for (int j = 1; j <= angleCount; ++j) {
        header += ",p";
        header += std::to_string(j);
    }
    header += '\n';
    out << header;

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

    // One entry per thread: the worker number passed to work is the index here, so it must stay
    // below threads.
    std::vector<EngineWorker> workers(static_cast<std::size_t>(threads));
    for (EngineWorker& worker : workers)
        worker.phaseFunction = grid.phaseFunction;
    LineReader reader(in, MaxLineLength);
    bool allGood = true;
    bool writeFailure = false;
    int status = EngineSucceeded;

    const auto produce = [&](LineJob& job) {
        job.count = 0;
        std::size_t bytes = 0;
        // reader.next() stands last because it consumes a line: were it tested before the limits,
        // a full job would read a line and lose it. After a failed write no more input is read.
        while (!writeFailure && job.count < LinesPerJob && bytes < BytesPerJob && reader.next()) {
            LineJob::Line& line = job.lines[job.count++];
            line.number = reader.lineNumber();
            line.tooLong = reader.tooLong();
            if (line.tooLong)
                line.text.clear();
            else
                line.text = reader.line();
            // A line that was too long adds 0 here, as its text was cleared; the limit on lines
            // still ends the job.
            bytes += line.text.size();
        }
        // False when no line could be added, at the end of the input or after a failed write.
        return job.count > 0;
    };
    const auto work = [&](LineJob& job, int worker) {
        // Cleared first, because the offsets stored below count from the start of these strings.
        job.out.clear();
        job.err.clear();
        job.allGood = true;
        for (std::size_t i = 0; i < job.count; ++i) {
            LineJob::Line& line = job.lines[i];
            // A bad line only marks the job; the lines after it are still computed.
            if (!runLine(line, grid, workers[static_cast<std::size_t>(worker)], job.out, job.err))
                job.allGood = false;
            line.errEnd = job.err.size();
            line.outEnd = job.out.size();
        }
    };
    const auto consume = [&](LineJob& job) {
        // Jobs already under way when a write fails are dropped, so the failure is reported once
        // and no later rows follow a gap.
        if (writeFailure)
            return;
        allGood = allGood && job.allGood;
        std::size_t errStart = 0, outStart = 0;
        for (std::size_t i = 0; i < job.count; ++i) {
            const LineJob::Line& line = job.lines[i];
            // Before the message: writing to err may flush out (when err is tied to it), and
            // the reason of a write that fails there must not be lost.
            errno = 0;
            // Messages and rows are written line by line, not job by job, so that a message
            // appears between the rows of the lines around it when both streams go to one
            // terminal.
            if (line.errEnd > errStart)
                err.write(job.err.data() + errStart,
                          static_cast<std::streamsize>(line.errEnd - errStart));
            errStart = line.errEnd;
            // Blank, comment and refused lines have no row, and outStart already equals their end.
            if (line.outEnd == outStart)
                continue;
            out.write(job.out.data() + outStart,
                      static_cast<std::streamsize>(line.outEnd - outStart));
            outStart = line.outEnd;
            if (!out) {
                status = writeFailed(errno);
                writeFailure = true;
                return;
            }
        }
    };
    // An empty text means that the pipeline ran through. Otherwise the rows finished so far are
    // flushed before the message, so they are not left behind in the buffer.
    if (const std::string failure = runReportingFailure<LineJob>(threads, produce, work, consume);
        !failure.empty()) {
        out.flush();
        err << ProgramName << ": the computation stopped after line " << reader.lineNumber() << ": "
            << failure << '\n';
        return EngineLineFailed;
    }
    // The message has been written by consume already; the checks below would only add a second
    // one.
    if (writeFailure)
        return status;
    // Rows may still sit in the buffer, so a full disk can show up only at this flush. errno is
    // reset so that an older error is not given as its reason.
    errno = 0;
    out.flush();
    if (!out)
        return writeFailed(errno);
    // Trouble with the input is reported only after the output is flushed: the rows computed
    // before it stand, but the status is 1 because the input was not read to its end.
    if (reader.endless()) {
        err << ProgramName << ": line " << reader.lineNumber() << " of standard input runs on past "
            << LineReader::DefaultMaxSkip
            << " bytes without ending: the input is read no further\n";
        return EngineLineFailed;
    }
    if (reader.failed()) {
        err << ProgramName << ": standard input could not be read";
        // A line number is named only when at least one line was read before the failure.
        if (reader.lineNumber() > 0)
            err << " past line " << reader.lineNumber();
        if (reader.failure() != 0)
            err << ": " << std::strerror(reader.failure());
        err << '\n';
        return EngineLineFailed;
    }
    return allGood ? EngineSucceeded : EngineLineFailed;
}

} // namespace orvane::batch
