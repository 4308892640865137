// orvane-batch verify: its report, its exit statuses and its refusal of arguments.

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "batch/verify_command.h"

#include <gtest/gtest.h>

namespace orvane::batch {
namespace {

// Runs the whole verification through the command, so a numeric regression in the library fails
// here too, not just a change of layout.
TEST(VerifyCommand, ReportsEveryQuantityAndEndsWithOneLine)
{
    std::ostringstream out, err;
    EXPECT_EQ(verifyCommand({}, out, err), 0) << out.str();
    EXPECT_EQ(err.str(), "");
    const std::string text = out.str();
    // The leading newline ties each row to the start of a line; the trailing blanks come from the
    // column padding.
    for (const char* row :
         {"\npublished qext ", "\npublished s34n ", "\nreference qback ", "\nreference pol  "})
        EXPECT_NE(text.find(row), std::string::npos) << row;
    // Searching from size() - 2 steps over the final newline: in "a\nb\n" it finds index 1, so the
    // last line starts at 2.
    const std::size_t last = text.rfind('\n', text.size() - 2);
    EXPECT_TRUE(text.compare(last + 1, 10, "All held: ") == 0) << text.substr(last);
    EXPECT_TRUE(text.ends_with(" s.\n"));
}

TEST(VerifyCommand, RefusesArgumentsAndAReportThatCannotBeWritten)
{
    std::ostringstream out, err;
    const std::vector<std::string_view> args = {"--fast"};
    // Status 2 marks refused arguments, with nothing on out; a failed write gives 1.
    EXPECT_EQ(verifyCommand(args, out, err), 2);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(),
              "orvane-batch verify: unexpected argument '--fast' (see orvane-batch verify "
              "--help)\n");

    std::ostringstream closed;
    closed.setstate(std::ios::badbit);
    std::ostringstream messages;
    EXPECT_EQ(verifyCommand({}, closed, messages), 1);
    EXPECT_EQ(messages.str(), "orvane-batch verify: could not write the report\n");
}

} // namespace
} // namespace orvane::batch
