#include <algorithm>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "batch/engine_command.h"

#include <gtest/gtest.h>

namespace orvane::batch {
namespace {

struct Outcome
{
    int status = -1;
    std::string out;
    std::string err;
};

Outcome run(std::vector<std::string_view> args, const std::string& input)
{
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    Outcome outcome;
    outcome.status = engineCommand(args, in, out, err);
    outcome.out = out.str();
    outcome.err = err.str();
    return outcome;
}

// A wrong command line computes nothing: no table, status 2 and the reason.
TEST(EngineCommand, AWrongCommandLineWritesNoTable)
{
    struct Row
    {
        const char* name;
        std::vector<std::string_view> args;
        std::string_view message;
    };
    const Row rows[] = {
        {"count missing", {"--angles"}, "--angles needs a count from 0 to 181\n"},
        {"count too large", {"--angles", "182"}, "from 0 to 181, not '182'"},
        {"count negative", {"--angles=-1"}, "not '-1'"},
        {"count not a number", {"--angles", "5x"}, "not '5x'"},
        {"unknown option", {"--angle", "5"}, "unknown option '--angle'"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Outcome outcome = run(row.args, "1.42 0.002 10\n");
        EXPECT_EQ(outcome.status, EngineUsageError);
        EXPECT_EQ(outcome.out, "");
        EXPECT_NE(outcome.err.find(row.message), std::string::npos) << outcome.err;
    }
}

TEST(EngineCommand, TheLastAngleCountGivenCountsAndEveryLineGetsItsColumns)
{
    const Outcome outcome = run({"--angles", "5", "--angles=2"}, "1.5 0 1\n");
    EXPECT_EQ(outcome.status, EngineSucceeded) << outcome.err;
    EXPECT_EQ(outcome.out.substr(0, outcome.out.find('\n')),
              "m,k,x,qext,qsca,qabs,qbak,error,p1,p2");
    const std::string data = outcome.out.substr(outcome.out.find('\n') + 1);
    EXPECT_EQ(std::count(data.begin(), data.end(), ','), 9) << data;
}

// Output that cannot be written is a failure, said on the error stream, never a success.
TEST(EngineCommand, OutputThatCannotBeWrittenFails)
{
    struct Refusing : std::streambuf
    {
        int overflow(int) override { return traits_type::eof(); }
        std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
    } refusing;
    std::ostream out(&refusing);
    std::istringstream in("1.42 0.002 10\n");
    std::ostringstream err;
    EXPECT_EQ(engineCommand({}, in, out, err), EngineLineFailed);
    EXPECT_NE(err.str().find("could not write the results"), std::string::npos) << err.str();
}

} // namespace
} // namespace orvane::batch
