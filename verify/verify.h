#pragma once

// The double-precision library's check of itself: every value of the tables it ships (the
// published values and the arbitrary-precision reference, see shipped_tables.h) computed again
// on each instruction-set path this processor has, and each compared within the error allowed
// for it. orvane-batch verify and orvane.verify() print the report; a user runs it to check an
// installed copy on their own machine before trusting it.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "orvane/mie/mie.h"

namespace orvane::verify {

// The worst case of one quantity of one table, over every path run: the value with the largest
// share of its allowed error.
struct QuantityOutcome
{
    std::string table;    // "published" or "reference"
    std::string quantity; // "qext", "s11", "s34n", ...
    int checks = 0;       // values compared
    int failures = 0;     // values beyond their allowed error (or not computed, or NaN)
    double worst = 0.0;   // the error of the worst case, in the table's measure
    double allowed = 0.0; // the error allowed there
    std::string where;    // the worst case: "m=1.33 k=0 x=1000 at 180 deg, avx2"
};

struct Report
{
    std::vector<mie::SimdPath> paths;       // the paths run
    std::vector<mie::SimdPath> unavailable; // asked for, but this processor or build lacks them
    int publishedValues = 0;                // rows of the published table
    std::vector<std::string> publishedSources;
    int referenceSpheres = 0;
    int referenceAngles = 0;
    std::vector<QuantityOutcome> quantities; // published first, each table in a fixed order
    std::vector<std::string> problems;       // unreadable lines, refused spheres
    double seconds = 0.0;

    int checks() const;
    int failures() const;
    // Every value held, no problem arose, and there was something to check on some path.
    bool held() const;
};

// The tables as lines, header line first (see shipped_tables.h for their columns).
struct Tables
{
    std::span<const std::string_view> published;
    std::span<const std::string_view> reference;
};

// The tables compiled into the program.
Tables shippedTables();

// Every path the library has, in the order of mie::SimdPath.
std::span<const mie::SimdPath> allSimdPaths();

// "baseline", "avx2", "avx512".
std::string_view simdPathName(mie::SimdPath path);

// Computes every value of tables on each of paths that this processor can run (the others go
// to unavailable) and compares it:
//   published  |value - printed| within half a unit in the last printed digit (a whole unit
//              where the source computed in single precision)
//   reference  qext, qsca, g within 1e-12 relative; qabs within 1e-12 of qext (exactly 0 when
//              k = 0); qback and s11 within 1e-10 relative; S1 and S2 within 1e-10 of
//              sqrt(s11); s12, s33, s34 within 1e-10 of s11; pol within 1e-10; or, where the
//              table gives a value's spread (how far it moves when one of the doubles it is
//              computed from moves by a unit in its last place), within ten times that
//              spread, the larger
// Never throws for a bad table: what cannot be read is a problem of the report.
Report verify(const Tables& tables, std::span<const mie::SimdPath> paths);

// The report as printed: what was checked, a line per quantity with its worst error and where,
// and one last line: all held, or what did not, with the seconds it took. Numbers in the C
// locale's form whatever the process's locale.
std::string reportText(const Report& report);

} // namespace orvane::verify
