#pragma once

namespace orvane {

// The two programs built from this source tree. The behaviour that differs between them is
// selected by this value, fixed by each program's main() and passed to the code that differs.
//   Current8a: "Orvane 0.021", the text display is a store of numbered lines; a data-entry
//              dialog stops at the first check that fails.
//   Earlier7p: "Orvane 0.020", the text display is an edit control; its results-file lines carry
//              no trailing blanks; a data-entry dialog runs every check, in the reverse order,
//              and shows the message of each one that fails.
enum class Build
{
    Current8a,
    Earlier7p,
};

} // namespace orvane
