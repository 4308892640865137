#pragma once

#include <iosfwd>
#include <span>
#include <string_view>

namespace orvane::batch {

// Exit statuses of the engine command.
inline constexpr int EngineSucceeded = 0;
inline constexpr int EngineLineFailed = 1; // a line was refused, failed, or could not be written
inline constexpr int EngineUsageError = 2; // the command line itself is wrong

// "orvane-batch engine [--angles N] [--threads N]": computes one sphere per line of in, "m k x",
// on N threads, and writes the CSV table of EngineHelp to out in input order; every refused or
// failed line gets a message on err with its line number ("orvane-batch: line 3: k must not be
// negative"). Returns the exit status.
int engineCommand(std::span<const std::string_view> args, std::istream& in, std::ostream& out,
                  std::ostream& err);

// The text of "orvane-batch engine --help": the input, the options, the columns written and
// the exit statuses.
extern const std::string_view EngineHelp;

} // namespace orvane::batch
