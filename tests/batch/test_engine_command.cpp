#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "batch/engine_command.h"
#include "numtext/plain_number.h"
#include "tests/batch/failing_input.h"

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
        {"threads missing", {"--threads"}, "--threads needs a count from 1 to 1024\n"},
        {"threads zero", {"--threads=0"}, "from 1 to 1024, not '0'"},
        {"threads not a number", {"--threads", "all"}, "not 'all'"},
        {"option glued to a word", {"--threadsx=2"}, "unknown option '--threadsx=2'"},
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

// A read that fails is not the end of the input: the lines read before it are computed, and
// the run ends with status 1 and the reason, not as a success.
TEST(EngineCommand, InputThatCannotBeReadFails)
{
    FailingInput failing("1.42 0.002 10\n1.5 0 5\n");
    std::istream in(&failing);
    std::ostringstream out, err;
    const std::vector<std::string_view> args = {"--threads", "3"};
    EXPECT_EQ(engineCommand(args, in, out, err), EngineLineFailed);
    const std::string table = out.str();
    EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 3) << table;
    EXPECT_EQ(err.str(), "orvane-batch: standard input could not be read past line 2: " +
                             std::string(std::strerror(EIO)) + "\n");
}

// Every kind of line at once: good spheres, one the engine fails on, refused lines, comments,
// a line too long to read and CR LF endings, many times over, so that every job boundary
// falls somewhere different.
std::string mixedInput()
{
    const std::string kinds[] = {
        "1.42 0.002 10\n",
        "1.5,0.01,0.005\n",
        "# a comment\n",
        "1.33\t0.001\t400\r\n",
        "1.5 0.1\n",
        "1.5 -0.1 2\n",
        "\n",
        "1.5 0 15000\n",
        "0.75, 0, 3.7\n",
        "1.5 0.1 x\xff\n",
        "2 1 0.2\n",
    };
    std::string input;
    for (int i = 0; i < 700; ++i) {
        input += kinds[(i * 7) % std::size(kinds)];
        if (i % 97 == 0)
            input += std::string(64 * 1024 + 1, '1') + "\n";
    }
    return input + "1.2 0 3"; // a last line without a line feed
}

// The table and the messages do not depend on the number of threads: every line in input
// order, every message in line order.
TEST(EngineCommand, AnyThreadCountGivesTheSameTableAndMessages)
{
    const std::string input = mixedInput();
    const Outcome one = run({"--threads", "1", "--angles", "7"}, input);
    ASSERT_EQ(one.status, EngineLineFailed);
    ASSERT_NE(one.err.find("longer than 65536 bytes"), std::string::npos);
    ASSERT_NE(one.err.find("the engine failed"), std::string::npos);
    ASSERT_NE(one.out.find("\n1.20000005,0,3,"), std::string::npos) << "last line lost";
    for (const std::string_view threads : {"2", "5", "16"}) {
        SCOPED_TRACE(threads);
        const Outcome many = run({"--threads", threads, "--angles", "7"}, input);
        EXPECT_EQ(many.status, one.status);
        EXPECT_TRUE(many.out == one.out);
        EXPECT_TRUE(many.err == one.err);
    }
}

// A write that fails in the middle stops the run at that line on any number of threads:
// one message, and no message about any later line.
TEST(EngineCommand, AFailedWriteStopsAtItsLineOnManyThreads)
{
    struct FailingAfter : std::streambuf
    {
        std::size_t room;
        explicit FailingAfter(std::size_t bytes) : room(bytes) {}
        int overflow(int c) override { return xsputn(nullptr, 1) == 1 ? c : traits_type::eof(); }
        std::streamsize xsputn(const char*, std::streamsize n) override
        {
            const auto taken = std::min(room, static_cast<std::size_t>(n));
            room -= taken;
            return static_cast<std::streamsize>(taken);
        }
    };
    std::string input;
    for (int i = 1; i <= 3000; ++i)
        input += i == 2000 ? "1.5 -1 2\n" : "1.5 0 " + std::to_string(i % 50 + 1) + "\n";
    for (const std::string_view threads : {"1", "8"}) {
        SCOPED_TRACE(threads);
        FailingAfter buffer(20000);
        std::ostream out(&buffer);
        std::istringstream in(input);
        std::ostringstream err;
        const std::string_view args[] = {"--threads", threads};
        EXPECT_EQ(engineCommand(args, in, out, err), EngineLineFailed);
        EXPECT_EQ(err.str(), "orvane-batch: could not write the results to standard output\n");
    }
}

// The engine's reals are written as "%.9g" writes them, over the whole range of singles:
// every 4099th bit pattern, and the neighbours of each power of ten, where rounding to nine
// digits carries into a new decade and can switch between fixed and exponent notation.
TEST(NumberText, SinglesAreWrittenAsPrintfWritesThemWithNineDigits)
{
    std::vector<float> values = {0.0f,
                                 -0.0f,
                                 std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity(),
                                 std::numeric_limits<float>::denorm_min(),
                                 std::numeric_limits<float>::max()};
    for (std::uint64_t bits = 0; bits < (std::uint64_t{1} << 32); bits += 4099)
        values.push_back(std::bit_cast<float>(static_cast<std::uint32_t>(bits)));
    for (int e = -37; e <= 38; ++e) {
        const float decade = std::stof("1e" + std::to_string(e));
        float below = decade, above = decade;
        for (int i = 0; i < 300; ++i) {
            below = std::nextafter(below, 0.0f);
            above = std::nextafter(above, std::numeric_limits<float>::infinity());
            values.insert(values.end(), {below, above, -below});
        }
    }
    std::size_t mismatches = 0;
    for (const float v : values) {
        char expected[32];
        std::snprintf(expected, sizeof expected, "%.9g", static_cast<double>(v));
        std::string actual;
        appendSingle(actual, v);
        const bool same = std::isnan(v) ? actual == "nan" : actual == expected;
        if (!same && ++mismatches <= 5)
            ADD_FAILURE() << "bits " << std::bit_cast<std::uint32_t>(v) << ": " << actual
                          << " != " << expected;
    }
    EXPECT_EQ(mismatches, 0u) << "of " << values.size();
}

} // namespace
} // namespace orvane::batch
