#include <cstdio>
#include <cstring>
#include <iostream>
#include <span>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "batch/engine_command.h"
#include "batch/mie_command.h"
#include "batch/session_runner.h"
#include "batch/verify_command.h"
#include "platform/process_start.h"
#ifdef ORVANE_BATCH_QT_PICTURES
#include "platform/qt/qt_picture.h"
#endif

namespace {

// Exit statuses of the program itself; each command has its own as well.
constexpr int ExitOk = 0;
constexpr int ExitNotWritten = 1; // the version could not be written
constexpr int ExitUsage = 2;      // the command line itself is wrong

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

// The commands take their arguments as texts.
std::vector<std::string_view> texts(std::span<char* const> args)
{
    return {args.begin(), args.end()};
}

int runEngine(std::span<char* const> args)
{
    return orvane::batch::engineCommand(texts(args), std::cin, std::cout, std::cerr);
}

// The graph steps' pictures: drawn with Qt on its offscreen platform, with real text, where the
// program is built with Qt; else the session's own, text as solid boxes.
orvane::PictureMaker* sessionPictures()
{
#ifdef ORVANE_BATCH_QT_PICTURES
    static orvane::OffscreenPictureMaker maker;
    return &maker;
#else
    return nullptr;
#endif
}

int runSession(std::span<char* const> args)
{
    const int status = orvane::batch::sessionCommand(texts(args), std::cin, std::cout, std::cerr,
                                                     true, sessionPictures);
    // The session stopped for a signal and removed its private folder: end as it asked.
    if (const int signal = orvane::caughtTerminationSignal(); signal != 0) {
        std::cout.flush();
        orvane::endAsBySignal(signal);
    }
    return status;
}

int runMie(std::span<char* const> args)
{
    const int status = orvane::batch::mieCommand(texts(args), std::cin, std::cout, std::cerr);
    // Interrupted: the rows before are written; end as the signal would have ended it.
    if (const int signal = orvane::caughtTerminationSignal(); signal != 0) {
        std::cout.flush();
        orvane::endAsBySignal(signal);
    }
    return status;
}

int runVerify(std::span<char* const> args)
{
    return orvane::batch::verifyCommand(texts(args), std::cout, std::cerr);
}

// ---- the program --------------------------------------------------------------------------

const Command Commands[] = {
    {"engine", "Efficiencies and phase functions by the program's own engine",
     orvane::batch::EngineHelp, runEngine},
    {"session", "A session of the program's dialogs and commands, from a script",
     orvane::batch::SessionHelp, runSession},
    {"mie", "Every Mie quantity of spheres from a table, in double precision",
     orvane::batch::MieHelp, runMie},
    {"verify", "Checks the double-precision library against the values it ships",
     orvane::batch::VerifyHelp, runVerify},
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
                 "\n'%s COMMAND --help' describes a command: its input, options, output\n"
                 "and exit status.\n",
                 ProgramName);
}

// The end of a text written to standard output: 0 when all of it was written, else 1 with a
// line on standard error (a full disk or a closed pipe is not a success).
int endOfWrittenText()
{
    std::cout.flush();
    const bool written = std::fflush(stdout) == 0 && !std::ferror(stdout) && std::cout;
    if (written)
        return ExitOk;
    std::cerr << ProgramName << ": could not write to standard output\n";
    return ExitNotWritten;
}

} // namespace

int main(int argc, char** argv)
{
    orvane::openClosedStandardDescriptors();
    if (argc < 2) {
        printUsage(stderr);
        return ExitUsage;
    }
    const std::string_view name = argv[1];
    if (name == "--help" || name == "-h") {
        printUsage(stdout);
        return endOfWrittenText();
    }
    if (name == "--version") {
        orvane::printVersion(std::cout, ProgramName);
        return endOfWrittenText();
    }
    for (const Command& command : Commands) {
        if (name != command.name)
            continue;
        const std::span<char* const> args(argv + 2, static_cast<std::size_t>(argc - 2));
        if (!args.empty() &&
            (std::strcmp(args[0], "--help") == 0 || std::strcmp(args[0], "-h") == 0)) {
            std::fwrite(command.help.data(), 1, command.help.size(), stdout);
            return endOfWrittenText();
        }
        return command.run(args);
    }
    std::fprintf(stderr, "%s: unknown command '%s' (see %s --help)\n", ProgramName, argv[1],
                 ProgramName);
    return ExitUsage;
}
