#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/batch_session.h"
#include "app/command_line.h"
#include "engine/mie_engine.h"
#include "engine/phase_function.h"

namespace {

// Exit statuses of every command.
constexpr int ExitOk = 0;
constexpr int ExitBadInput = 1; // some input line was refused or could not be computed
constexpr int ExitUsage = 2;    // the command line itself is wrong

const char* const ProgramName = "orvane-batch";

// One command of the program: its name, a one-line summary for the overview, its own help
// text, and the function that runs it on the arguments after its name.
struct Command
{
    const char* name;
    const char* summary;
    std::string_view help;
    int (*run)(std::span<char* const> args);
};

// ---- engine -------------------------------------------------------------------------------

const char* const EngineHelp = R"(Usage: orvane-batch engine [--angles N] < CASES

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

A malformed line, or a value outside the ranges above, gets a message on standard error
naming its line number and no output line; the other lines still run. So does a case the
engine fails on, which still gets its output line. The exit status is 0 when every line
was computed, 1 when any line was refused or failed, and 2 for a wrong command line.

Example:
  printf '1.42 0.002 10\n' | orvane-batch engine --angles 37
)";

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

template <typename... Parts> void lineMessage(long lineNumber, const Parts&... parts)
{
    std::cerr << ProgramName << ": line " << lineNumber << ": ";
    (std::cerr << ... << parts) << '\n';
}

int runEngine(std::span<char* const> args)
{
    int angleCount = 0;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        std::optional<std::string_view> value;
        if (arg == "--help" || arg == "-h") {
            std::cout << EngineHelp;
            return ExitOk;
        }
        if (arg == "--angles") {
            if (i + 1 == args.size()) {
                std::cerr << ProgramName << " engine: --angles needs a count from 0 to 181\n";
                return ExitUsage;
            }
            value = args[++i];
        } else if (arg.starts_with("--angles=")) {
            value = arg.substr(std::strlen("--angles="));
        } else {
            std::cerr << ProgramName << " engine: unknown option '" << arg
                      << "' (see orvane-batch engine --help)\n";
            return ExitUsage;
        }
        const std::optional<int> count = parseCount(*value);
        if (!count || *count < 0 || *count > orvane::MaxAngles) {
            std::cerr << ProgramName << " engine: --angles needs a count from 0 to 181, not '"
                      << *value << "'\n";
            return ExitUsage;
        }
        angleCount = *count;
    }

    const auto angles = static_cast<std::int16_t>(angleCount);
    float angleStep = 0;
    orvane::AngleArray angleDegrees{};
    orvane::AngleArray angleCosine{};
    orvane::AngleArray phaseFunction{};
    orvane::buildAngleGrid(angles, orvane::degToRad(), angleStep, angleDegrees, angleCosine,
                           phaseFunction);

    std::string out = "m,k,x,qext,qsca,qabs,qbak,error";
    for (int j = 1; j <= angleCount; ++j) {
        out += ",p";
        out += std::to_string(j);
    }
    out += '\n';
    std::cout << out;

    orvane::MieEngine engine;
    bool allGood = true;
    long lineNumber = 0;
    std::string line;
    while (std::getline(std::cin, line)) {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#')
            continue;

        const std::vector<std::string_view> fields = splitFields(line);
        if (fields.size() != 3) {
            lineMessage(lineNumber, "expected three numbers \"m k x\", found ", fields.size(),
                        " fields");
            allGood = false;
            continue;
        }
        float values[3] = {};
        bool parsed = true;
        for (std::size_t f = 0; f < 3; ++f) {
            const std::optional<float> value = parseReal(fields[f]);
            if (!value) {
                lineMessage(lineNumber, "'", fields[f], "' is not a number a single can hold");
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
            lineMessage(lineNumber, rangeError);
            allGood = false;
            continue;
        }

        float qExt = 0, qSca = 0, qBak = 0, qAbs = 0;
        std::int16_t engineError = 0;
        engine.mieg8p(m, k, x, qExt, qSca, qBak, qAbs, phaseFunction, angleCosine, angles,
                      engineError);
        const bool failed = engineError != 0;
        if (failed) {
            lineMessage(lineNumber, "the engine failed for this sphere (error ", engineError, ")");
            allGood = false;
        } else if (angleCount > 0) {
            orvane::normalisePhaseFunction(qSca, x, angles, phaseFunction);
        }

        const float nan = std::nanf("");
        out.clear();
        for (const float v : {m, k, x}) {
            writeReal(out, v);
            out += ',';
        }
        for (const float v : {qExt, qSca, qAbs, qBak}) {
            writeReal(out, failed ? nan : v);
            out += ',';
        }
        out += std::to_string(engineError);
        for (int j = 1; j <= angleCount; ++j) {
            out += ',';
            writeReal(out, failed ? nan : phaseFunction[static_cast<std::size_t>(j)]);
        }
        out += '\n';
        std::cout << out;
    }
    std::cout.flush();
    if (!std::cout) {
        std::cerr << ProgramName << ": could not write the results to standard output\n";
        return ExitBadInput;
    }
    return allGood ? ExitOk : ExitBadInput;
}

// ---- session ------------------------------------------------------------------------------

int runSession(std::span<char* const> args)
{
    const std::vector<std::string_view> arguments(args.begin(), args.end());
    return orvane::batch::sessionCommand(arguments, std::cin, std::cout, std::cerr);
}

// ---- the program --------------------------------------------------------------------------

const Command Commands[] = {
    {"engine", "Mie efficiencies and phase functions of spheres read from standard input",
     EngineHelp, runEngine},
    {"session", "A session of the program's dialogs and commands, run from a script",
     orvane::batch::SessionHelp, runSession},
};

void printUsage(std::FILE* to)
{
    std::fprintf(to,
                 "Usage: %s COMMAND [OPTIONS]\n\n"
                 "Runs Orvane's Mie scattering computations from the command line.\n\n"
                 "Commands:\n",
                 ProgramName);
    for (const Command& command : Commands)
        std::fprintf(to, "  %-12s %s\n", command.name, command.summary);
    std::fprintf(to, "  %-12s %s\n", "--help", "show this text");
    std::fprintf(to, "  %-12s %s\n", "--version", "show the version");
    std::fprintf(to,
                 "\n'%s COMMAND --help' describes a command: its input, options, output "
                 "and exit status.\n",
                 ProgramName);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        printUsage(stderr);
        return ExitUsage;
    }
    const std::string_view name = argv[1];
    if (name == "--help" || name == "-h") {
        printUsage(stdout);
        return ExitOk;
    }
    if (name == "--version") {
        orvane::printVersion(std::cout, ProgramName);
        std::cout.flush();
        if (!std::cout) {
            std::cerr << ProgramName << ": could not write to standard output\n";
            return ExitBadInput;
        }
        return ExitOk;
    }
    for (const Command& command : Commands) {
        if (name != command.name)
            continue;
        const std::span<char* const> args(argv + 2, static_cast<std::size_t>(argc - 2));
        if (!args.empty() &&
            (std::strcmp(args[0], "--help") == 0 || std::strcmp(args[0], "-h") == 0)) {
            std::fwrite(command.help.data(), 1, command.help.size(), stdout);
            return ExitOk;
        }
        return command.run(args);
    }
    std::fprintf(stderr, "%s: unknown command '%s' (see %s --help)\n", ProgramName, argv[1],
                 ProgramName);
    return ExitUsage;
}
