/*
 * Runs the whole check of the shipped tables on the SIMD paths, then prints the finished report
 * and turns its verdict into an exit status. The arguments are looked at before any computing
 * starts, and nothing reaches the output until the check is complete.
 */
#include "batch/verify_command.h"

#include <ostream>
#include <string>

#include "verify/verify.h"

namespace orvane::batch {

// Fixed text, not built from the tables or the checks: a changed error bound, path or exit status
// has to be changed here as well.
const std::string_view VerifyHelp = R"(Usage: orvane-batch verify

Checks this copy of the double-precision Mie library on this machine, before
you trust it: computes again every value of the two tables compiled into the
program and compares each within the error allowed for it, on every
instruction-set path of this processor (baseline, avx2, avx512; those it lacks
are named and skipped).
  published   values transcribed from published tables (H. Du, Appl. Opt. 43,
              1951, 2004; Bohren and Huffman, 1983, appendix A), each within
              half a unit in the last digit its source printed (a whole unit
              where the source computed in single precision)
  reference   spheres computed in arbitrary precision by the project's own
              scripts/mie_reference.py: qext, qsca and g within 1e-12
              relative; qabs within 1e-12 of qext (exactly 0 without
              absorption); qback and s11 within 1e-10 relative; s1 and s2
              within 1e-10 of sqrt(s11); s12, s33 and s34 within 1e-10 of
              s11; pol within 1e-10; or, where the table gives a value's
              spread (how far it moves when an input moves by a unit in
              its last place), within ten times that spread, the larger
It takes about a second and needs nothing beside the program.

Output (standard output): what was checked, then one line per table and
quantity with the number of values checked, the worst error, the error allowed
there and where it was (the sphere, the angle and the path), with FAILED and a
count where values were beyond their allowed error. Then one line, "All held:
..." or "NOT all held: ..." with what did not, and the seconds it took.

Exit status: 0 when every check held, 1 when one did not (or the report could
not be written), 2 for a wrong command line.

Example:
  orvane-batch verify
)";

int verifyCommand(std::span<const std::string_view> args, std::ostream& out, std::ostream& err)
{
    // Any argument at all is refused, and only the first is named.
    if (!args.empty()) {
        err << "orvane-batch verify: unexpected argument '" << args.front()
            << "' (see orvane-batch verify --help)\n";
        return 2;
    }
    const verify::Report report = verify::verify(verify::shippedTables(), verify::allSimdPaths());
    out << verify::reportText(report);
    // Buffered output may fail only when it is flushed, for example on a full disk; without this
    // the test below could miss it.
    out.flush();
    if (!out) {
        err << "orvane-batch verify: could not write the report\n";
        // Returned even when every check held, since a report that was lost proves nothing to the
        // reader. The message on err tells this case from a failed check, which gives the same
        // status.
        return 1;
    }
    return report.held() ? 0 : 1;
}

} // namespace orvane::batch
