// The desktop programs' command line, read before Qt starts: what prints and ends the program,
// what is refused, and what is left for Qt.

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/command_line.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

// What one call left behind: an empty status means the program goes on to start Qt, a number is
// the exit status to end with.
struct Outcome
{
    std::optional<int> status;
    std::string out;
    std::string err;
};

Outcome readCommandLine(Build build, std::vector<const char*> args)
{
    // Puts in argv[0], so the rows list only real arguments. This path differs from the names
    // orvane7p and orvane8a expected in the texts, which therefore have to follow the build.
    args.insert(args.begin(), "/usr/bin/orvane");
    std::ostringstream out;
    std::ostringstream err;
    const std::optional<int> status =
        readDesktopCommandLine(build, static_cast<int>(args.size()), args.data(), out, err);
    return {status, out.str(), err.str()};
}

TEST(DesktopCommandLine, StartsOnNothingAndOnQtsOwnOptions)
{
    // Covers one and two dashes, a value after '=' or as the next argument, and a flag that takes
    // none. In the last row --help is consumed as the value of -geometry, so no help is printed.
    const std::vector<std::vector<const char*>> rows{
        {},
        {"-platform", "offscreen"},
        {"--platform", "offscreen"},
        {"-style=fusion"},
        {"-style", "fusion", "-reverse"},
        {"-qmljsdebugger=port:1234"},
        {"-geometry", "--help"}, // a value, however it looks
    };
    for (const auto& args : rows) {
        // The empty row has no args[0] to read, hence the fixed name.
        SCOPED_TRACE(args.empty() ? "no arguments" : args[0]);
        const Outcome o = readCommandLine(Build::Current8a, args);
        EXPECT_EQ(o.status, std::nullopt);
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err, "");
    }
}

TEST(DesktopCommandLine, HelpAndVersionPrintAndEnd)
{
    struct Row
    {
        const char* name;
        Build build;
        std::vector<const char*> args;
        std::string firstLine;
    };
    // Taken from the program, so the expected lines follow a change of version number.
    const std::string version(programVersion());
    const std::vector<Row> rows{
        {"8a --version", Build::Current8a, {"--version"}, "orvane8a (Orvane) " + version},
        {"7p --version", Build::Earlier7p, {"--version"}, "orvane7p (Orvane) " + version},
        {"8a --help",
         Build::Current8a,
         {"--help"},
         "Usage: orvane8a [--help | --version] [QT-OPTIONS]"},
        {"7p -h", Build::Earlier7p, {"-h"}, "Usage: orvane7p [--help | --version] [QT-OPTIONS]"},
        {"after Qt's options",
         Build::Current8a,
         {"-platform", "xcb", "--version"},
         "orvane8a (Orvane) " + version},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Outcome o = readCommandLine(row.build, row.args);
        // An empty status does not equal 0, so this also fails if the program would go on to
        // start.
        EXPECT_EQ(o.status, 0);
        // Compares the text before the first line break. With no line break, find gives npos and
        // substr the whole text; the next check then fails.
        EXPECT_EQ(o.out.substr(0, o.out.find('\n')), row.firstLine);
        EXPECT_EQ(o.out.back(), '\n');
        EXPECT_EQ(o.err, "");
    }
    // The help says which build it is and where the files are.
    EXPECT_NE(desktopProgramHelp(Build::Current8a).find("\"Orvane 0.021\""), std::string::npos);
    EXPECT_NE(desktopProgramHelp(Build::Earlier7p).find("\"Orvane 0.020\""), std::string::npos);
    // Each build's help must name all four, which makes eight checks; the streamed file tells
    // which name was absent.
    for (const Build build : {Build::Current8a, Build::Earlier7p})
        for (const char* file : {"ORVANE.INI", "orvane.tmp", "orvane.hlp", "../share/orvane/"})
            EXPECT_NE(desktopProgramHelp(build).find(file), std::string::npos) << file;
}

TEST(DesktopCommandLine, RefusesWhatItDoesNotKnowInOneLine)
{
    struct Row
    {
        const char* name;
        std::vector<const char*> args;
        std::string err;
    };
    // Each text is compared whole, line break included, so a second message would fail the row.
    // Where --bogus stands before --help, its refusal alone is expected and no help.
    const std::vector<Row> rows{
        {"unknown long option",
         {"--verbose"},
         "orvane7p: unknown option '--verbose' (see orvane7p --help)\n"},
        {"unknown short option", {"-x"}, "orvane7p: unknown option '-x' (see orvane7p --help)\n"},
        {"a bare double dash", {"--"}, "orvane7p: unknown option '--' (see orvane7p --help)\n"},
        {"a file name",
         {"results.txt"},
         "orvane7p: unexpected argument 'results.txt' (see orvane7p --help)\n"},
        {"a lone dash", {"-"}, "orvane7p: unexpected argument '-' (see orvane7p --help)\n"},
        {"Qt option without its value",
         {"-platform"},
         "orvane7p: a value is missing after '-platform' (see orvane7p --help)\n"},
        {"Qt flag given a value",
         {"-reverse=yes"},
         "orvane7p: unknown option '-reverse=yes' (see orvane7p --help)\n"},
        {"value only after '='",
         {"-qmljsdebugger", "port:1"},
         "orvane7p: unknown option '-qmljsdebugger' (see orvane7p --help)\n"},
        {"the first fault wins over --help",
         {"--bogus", "--help"},
         "orvane7p: unknown option '--bogus' (see orvane7p --help)\n"},
        {"--version=1 is not --version",
         {"--version=1"},
         "orvane7p: unknown option '--version=1' (see orvane7p --help)\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Outcome o = readCommandLine(Build::Earlier7p, row.args);
        // 2 marks a refused command line, distinct from the 1 for an output that cannot be
        // written.
        EXPECT_EQ(o.status, 2);
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err, row.err);
    }
}

TEST(DesktopCommandLine, AnOutputThatCannotBeWrittenIsAFailure)
{
    for (const char* option : {"--help", "--version"}) {
        SCOPED_TRACE(option);
        std::ostringstream out;
        // Set before the call, so writes to out fail while err still works and can carry the
        // message.
        out.setstate(std::ios::badbit); // as std::cout on a full disk or a closed pipe
        std::ostringstream err;
        // Built by hand, since readCommandLine makes its own streams and could not pass in a
        // broken one.
        const char* argv[] = {"orvane8a", option};
        EXPECT_EQ(readDesktopCommandLine(Build::Current8a, 2, argv, out, err), 1);
        EXPECT_EQ(err.str(), "orvane8a: could not write to standard output\n");
    }
}

TEST(DesktopCommandLine, AnEmptyArgumentVectorStarts)
{
    std::ostringstream out;
    std::ostringstream err;
    // Called directly because readCommandLine always adds a program name. With a count of 0 and a
    // null pointer, reading even argv[0] would be invalid.
    EXPECT_EQ(readDesktopCommandLine(Build::Current8a, 0, nullptr, out, err), std::nullopt);
}

} // namespace
} // namespace orvane
