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

// The angles of an --angles value, in degrees: a list "0,1,2.5", a range "0:180:0.5" (start,
// stop and step; the stop is included when the steps reach it), or a count "37" of angles
// evenly spaced from 0 to 180. False, with angles untouched, for anything else or an angle
// outside [0, 180]; when the text is refused for giving too many angles, tooMany (if given)
// says so and how many are allowed, and is left empty otherwise.
bool parseAngles(std::string_view text, std::vector<double>& angles,
                 std::string* tooMany = nullptr);

} // namespace orvane::batch
