#pragma once

// orvane-batch mie: the extended-results library on every core, from a table of spheres to a
// table of results.

#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::batch {

// The command's --help text.
extern const std::string_view MieHelp;

// Runs the command on its arguments (those after "mie"), reading the spheres from in (or the
// file named among the arguments) and writing the table to out, messages to err. Returns the
// exit status: 0 every row computed, 1 some row refused (or the output could not be written),
// 2 a wrong command line or an unusable header.
int mieCommand(std::span<const std::string_view> args, std::istream& in, std::ostream& out,
               std::ostream& err);

// The angles of an --angles value, in degrees: a list "0,1,2.5" (one angle: "180,"), a range
// "0:180:0.5" (start, stop and step; the stop is included when the steps reach it), or a count
// "n=37" of angles evenly spaced from 0 to 180. A lone number ("180") is refused, as it could
// mean either. False, with angles untouched, for anything else or an angle outside [0, 180];
// why (if given) then holds the reason when there is one more telling than the usual forms (a
// lone number, too many angles), and is left empty otherwise.
bool parseAngles(std::string_view text, std::vector<double>& angles, std::string* why = nullptr);

} // namespace orvane::batch
