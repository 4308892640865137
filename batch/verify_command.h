#pragma once

// orvane-batch verify: the double-precision library checked against the tables it ships, on
// every instruction-set path of this processor.

#include <iosfwd>
#include <span>
#include <string_view>

namespace orvane::batch {

// The command's --help text.
extern const std::string_view VerifyHelp;

// Runs the command on its arguments (those after "verify"; it takes none), writing the report
// to out and messages to err. Returns the exit status: 0 when every check held, 1 when one did
// not (or the report could not be written), 2 for a wrong command line.
int verifyCommand(std::span<const std::string_view> args, std::ostream& out, std::ostream& err);

} // namespace orvane::batch
