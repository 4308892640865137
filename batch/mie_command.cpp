/*
 * Runs the mie subcommand: it turns the arguments into Options, reads a table of spheres, layered
 * spheres or size distributions, has the Mie library compute each row, and writes one table in
 * input order. mieCommand first settles where every value comes from (input column, command line,
 * wavelength scan or index table) and refuses a wrong set-up before the header line goes out.
 * After that, produce fills jobs with copied rows, work formats a job with the workspace and
 * result of its worker, and consume writes the finished text. What a scan or a table supplies is
 * put into extra fields behind the input's own, so the row formatters read it like any other
 * column. headerLine and the formatters must list columns in the same order, since csv and tsv
 * rows carry no names. A refused row still gets its output row, with the reason in the error
 * column, and makes the exit status 1.
 */
#include "batch/mie_command.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <istream>
#include <limits>
#include <map>
#include <numbers>
#include <ostream>
#include <string>
#include <thread>
#include <tuple>

#include "batch/ordered_pipeline.h"
#include "batch/table_reader.h"
#include "numtext/plain_number.h"
#include "orvane/mie/distribution.h"
#include "orvane/mie/distribution_parameters.h"
#include "orvane/mie/index_table.h"
#include "orvane/mie/layered.h"
#include "orvane/mie/mie.h"
#include "platform/process_start.h"

namespace orvane::batch {

const std::string_view MieHelp = R"(Usage: orvane-batch mie [OPTIONS] [FILE]
       orvane-batch mie --distribution KIND [NAME=VALUE...] [OPTIONS] [FILE]

Computes the scattering of light by homogeneous spheres with the
double-precision Mie library, on every core: efficiencies, asymmetry, albedo,
radiation pressure and, on any list of angles, the amplitudes, the Mueller
elements, the polarisation and the phase function.

Input (FILE, or standard input when FILE is absent or "-"): a header line
naming the columns, then one sphere per line, the fields separated by commas,
tabs or blanks. The columns are
  m,k,x                    the refractive index m - ik (m > 0, k >= 0) relative
                           to the medium and the size parameter
                           x = 2 pi r n / lambda (1e-8 to 1e6)
  m,k,radius,wavelength    the same with x formed from the radius and the
                           wavelength (in one unit), and an optional column
                           medium: the medium's refractive index n, by which
                           the wavelength is divided
  m1,k1,x1,m2,k2,x2,...    a layered sphere (a core in a shell, ...): the index
                           and the outer size parameter of each layer from the
                           core outwards, each x above the one before (up to
                           100 layers)
  m1,k1,r1,...,wavelength  the same with each layer's outer radius, x formed as
                           above (with the optional medium); x<j> and r<j> may
                           be mixed
Each column that is read is named once; other columns are ignored (and may
repeat), so the output is valid input. Blank lines and lines starting with '#'
are skipped. A row with a value beyond the header's last column is refused
(extra-field: a decimal comma, perhaps).

Options:
  --angles ANGLES    scattering angles in degrees: a list 0,1,2.5 (one angle
                     alone with a comma: 180,), a range 0:180:0.5
                     (start:stop:step), or a count n=N for N angles evenly
                     spaced from 0 to 180 (a lone number is refused: it could
                     mean either); each angle's columns are named with the
                     shortest text that reads back as the same double (s11_0.5,
                     s11_180)
  --quantities LIST  the columns, by name, separated by commas (default: every
                     scalar): scalars qext qsca qabs qback qpr g albedo terms;
                     per angle s1re s1im s2re s2im s11 s12 s33 s34 pol phase
  --amplitudes       per angle S1 and S2 (s1re s1im s2re s2im)
  --mueller          per angle s11 s12 s33 s34 and pol = -s12/s11
  --phase NORM       per angle the phase function, normalised to integrate over
                     the sphere (4 pi sr) to what NORM names (the names of
                     other Mie codes mean the same):
                       one             1 (the default)
                       albedo          Qsca / Qext
                       4pi             4 pi
                       qsca            Qsca
                       qext            Qext
                       bohren-huffman  pi x^2 Qsca (the unnormalised
                                       (|S1|^2 + |S2|^2)/2)
                       wiscombe        pi x^2 Qsca (S1 and S2 unnormalised)
                       bohren          4 pi x^2 Qsca
                       pi-x2-qext      pi x^2 Qext (what wiscombe meant before
                                       0.21)
                     with --angles and no other angular column, the phase
                     function is given
  --moments N        the first N Legendre moments of the phase function,
                     moment_0 = 1 and moment_1 = g (radiative-transfer codes)
  --format F         csv (default), tsv or jsonl (one JSON object per line)
  --long             one row per sphere and angle, with an angle column and one
                     column per quantity, in place of one column per quantity
                     and angle
  --threads N        worker threads (default: every core)
  --index-table [NAME=]FILE
                     refractive indices from a table (CSV: a header
                     wavelength_UNIT,n,k, then one row per wavelength, linear
                     between rows; see below) at each row's wavelength, in
                     place of the columns m,k (and of m<j>,k<j> of each layer
                     without them); with NAME, a column index (or index1,
                     index2, ... for the layers) names the table of each row;
                     may be given several times
  --wavelengths LIST each input row once for every wavelength of LIST, a list
                     0.4,0.5 or a range 0.4:0.7:0.05 (start:stop:step), in
                     place of the column wavelength
  --distribution KIND [NAME=VALUE...]
                     average over a size distribution of spheres in place of
                     single spheres (see below)
  --tolerance T      with --distribution, the relative error sought on Cext,
                     Csca and g (1e-12 to 0.1; default 1e-6)
  --core-layer M,K,F with --distribution, core-shell particles: an inner layer
                     of index M - iK (not relative) out to the fraction F of
                     each particle's radius, inside the shell of index m - ik;
                     several, from the core outwards, for more layers
                     (--core-layer 1.75,0.44,0.6 is a core of 0.6 of the
                     radius)
  --help             show this text

Output (standard output): a header line, then one row per input row in input
order (in the long form one per input row and angle): m, k and x (m1, k1, x1,
... for a layered sphere, each layer's x formed from its radius where a radius
was given), the chosen columns named as above and, per angle, with the angle
appended (s11_30, pol_2.5), the moments, and an error column that is empty for
a computed row and holds a short code and a message for a refused one, whose
other columns are then empty (null in jsonl). Reals have 17 significant digits.
S1 and S2 are those of the index m - ik (the complex conjugates of those of
m + ik); s11, s12 and s33 are Bohren and Huffman's, s34 = Im(S2 conj S1) is the
negative of theirs.

Accuracy (of a homogeneous sphere, checked by orvane-batch verify): qext, qsca,
qabs and g to 1e-12 relative, qback and every per-angle value to 1e-10 relative
(s12, s33 and s34 against s11), or within ten times what a change of one unit
in the last place of m, k, x or the angle's cosine moves them, whichever is
larger; moment_1 is g itself, the other moments hold to about 1e-15 absolute (a
moment far below that, as the higher ones of a small sphere are, is round-off).
Within 1e-10 of m = 1 the contrast m - 1 + ik keeps its own digits: the bound
is then that of k and x alone (but near, not at, 180 degrees a large sphere's
backward amplitude holds to about 2e-17 of the forward one), and the phase
function, polarisation, g and moments hold however far below the smallest
double qsca falls. A sphere with m = 1, k = 0 scatters nothing: its
efficiencies and amplitudes are exactly 0, its phase function, polarisation, g
and moments the limits for m -> 1. A layered sphere holds about 1e-10 for cores
down to a tenth of the outer size; what a smaller core adds holds to about
1e-15 of the whole, so that a core filling a share f of the volume (a soot
core's qabs in a water droplet) is good to about 1e-14 / f of itself at worst.

A line longer than 1 MiB (1048576 bytes) is not read: its row is refused with
the error too-long, and the rows after it are read on; a line that runs on past
16 MiB more ends the input there.

Exit status: 0 when every row was computed, 1 when some row was refused (or the
input could not be read to its end, or the output could not be written), 2 for
a wrong command line, or input that cannot be read or has no usable header.

Index tables and wavelength scans: a table's file holds comment lines ('#'), a
header that names the columns wavelength_UNIT (or wavelength (UNIT) with UNIT
one of nm, um, mm, cm, m), n and k, and one row per wavelength, strictly
increasing. The input's wavelengths (the column or --wavelengths) are in the
unit of the first table given; another table's are converted. A row whose
wavelength lies outside its table's range is refused (outside-table: ...), and
so is a table that cannot be read, with the line at fault (status 2). With a
table or a scan the output begins with the column wavelength.

Size distributions: with --distribution each input row is one distribution, and
its output row holds the mean over it. KIND and its parameters (radii in the
unit of the wavelength):
  lognormal rg sigma, lognormal-volume rg sigma
                          geometric mean radius of the number (or volume)
                          distribution, geometric deviation
  gamma reff veff, or gamma alpha b
                          by effective radius and variance, or classic
  modified-gamma reff veff gamma, or alpha b gamma
  power-law r1 r2 alpha   n(r) ~ r^-alpha from r1 to r2
Each of the distribution's parameters and each of wavelength (in vacuum),
medium (the medium's real refractive index, default 1), m and k (the spheres'
own refractive index m - ik, k default 0) is either fixed for every row as
NAME=VALUE right after KIND, or read from the input column of that name; not
both. The output row holds those values (the parameters, wavelength, medium, m,
k), then by default every scalar: cext csca cabs cback cpr (mean cross-sections
per particle, in the square of the radii's unit), area (the mean geometric
cross-section), qext qsca qabs qback qpr (referred to it), g, albedo,
reff_integrated and veff_integrated (of the range integrated), rmin rmax (that
range), sizes and evaluations (the sphere computations used and made),
relative_error (the estimated one) and converged (1 or 0); --quantities picks
among them and the per-angle s11 s12 s33 s34 pol phase (unnormalised Mueller
elements: k^2 times the mean differential cross-sections, k = 2 pi medium /
wavelength). --amplitudes has no meaning for a distribution. A distribution the
library refuses (bad parameters, no mass) gives its row the error "refused: "
and the reason.

Examples:
  printf 'm,k,x\n1.33,0,10\n' | orvane-batch mie --angles 0:180:30 --mueller
  printf 'm1,k1,x1,m2,k2,x2\n1.75,0.44,5,1.33,0,10\n' |
      orvane-batch mie --angles 0:180:30
  printf 'm1,k1,r1,m2,k2,r2,wavelength\n1.75,0.44,0.1,1.33,0,0.2,0.55\n' |
      orvane-batch mie
  printf 'radius\n0.5\n' |
      orvane-batch mie --index-table examples/made_up_index.csv \
      --wavelengths 0.4:0.7:0.1 --quantities qext,g
  printf 'm2,k2,r1,r2,index1\n1.33,0,0.1,0.2,core\n' | orvane-batch mie \
      --index-table core=examples/made_up_index.csv --wavelengths 0.45,0.55
  printf 'wavelength\n0.55\n0.44\n' |
      orvane-batch mie --distribution lognormal rg=0.5 sigma=1.5 m=1.333 \
      --angles 0:180:30
  printf 'rg,sigma\n0.5,1.5\n1,1.2\n' |
      orvane-batch mie --distribution lognormal wavelength=0.55 m=1.333 \
      --quantities qext,g
)";

namespace {

// The same values as the exit statuses described at the end of MieHelp; scripts can tell refused
// rows (1) from a command line or header that could not be used (2).
constexpr int ExitOk = 0;
constexpr int ExitRefused = 1;
constexpr int ExitUsage = 2;
// Counts input rows, not output rows: with a scan of 7 wavelengths one job has room for 32 * 7 =
// 224 rows. A distribution takes one row per job instead.
constexpr std::size_t RowsPerJob = 32;
// A longer input line is refused as a row of its own and not read; with the bound on the bytes
// of a job, no input takes more memory than a few of them for each job in flight.
constexpr std::size_t MaxLineLength = 1024 * 1024;
// Tested before each further line is read, so a job can exceed it by the last line read, and by
// that line's copies when a scan repeats it.
constexpr std::size_t BytesPerJob = 256 * 1024;
// The number in the text is MaxLineLength written out (1024 * 1024 = 1048576), and MieHelp states
// it too: the three change together.
constexpr std::string_view TooLongError =
    "too-long: the line is longer than 1048576 bytes: not read";
// Bounds the wavelengths of a scan as well as the angles. The ranges compare against it while the
// count is still a double, before the cast to int.
constexpr std::size_t MaxAngles = 100000;

// Csv and Tsv differ in the separator and in how text is protected; Jsonl has no header line and
// repeats the name of every value in each row.
enum class Format
{
    Csv,
    Tsv,
    Jsonl,
};

// clang-format off
enum class Scalar { QExt, QSca, QAbs, QBack, QPr, G, Albedo, Terms };
// Parallel to Scalar: a position found here is cast to the enumerator and back, so both lists must
// keep the same order and length.
constexpr std::array<std::string_view, 8> ScalarNames = {
    "qext", "qsca", "qabs", "qback", "qpr", "g", "albedo", "terms"};
// The order of the enumerators is the order of the per-angle columns, because parseOptions sorts
// by it, and AngularNames is indexed by it. A new quantity needs its place in both, and a case in
// angularValue or muellerValue and in quantitiesOf.
enum class Angular { S1Re, S1Im, S2Re, S2Im, S11, S12, S33, S34, Pol, Phase };
constexpr std::array<std::string_view, 10> AngularNames = {
    "s1re", "s1im", "s2re", "s2im", "s11", "s12", "s33", "s34", "pol", "phase"};
// clang-format on

template <std::size_t N>
int indexOf(const std::array<std::string_view, N>& names, std::string_view name)
{
    // A linear search is enough for lists this short, which are searched while options are parsed
    // and not per row.
    for (std::size_t i = 0; i < N; ++i)
        if (names[i] == name)
            return static_cast<int>(i);
    // Callers test for a result of 0 or more before casting it to an enumerator.
    return -1;
}

// Cuts text at every separator and keeps empty parts: "180," gives "180" and "", and an empty text
// gives one empty part. The parts are views into text, so they are good only as long as the
// characters behind it.
std::vector<std::string_view> splitList(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // Runs one step past the last character, so that the end of the text closes the last part just
    // as a separator would.
    for (std::size_t i = 0; i <= text.size(); ++i)
        if (i == text.size() || text[i] == separator) {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    return parts;
}

// What the command line asks for.
struct Options
{
    // Turns true when a termination signal (Ctrl-C) arrived: no further row is started, and a
    // distribution stops within the spheres it has started.
    const std::atomic<bool>* cancel = nullptr;
    // In degrees, in the order given on the command line; the per-angle lists of a result are read
    // with the same indices.
    std::vector<double> angles;
    // In the order the user named them, without repeats; for a distribution this stays empty and
    // distributionScalars is used instead.
    std::vector<Scalar> scalars;
    // Sorted and without repeats once parseOptions has succeeded. Not empty only if angles is not
    // empty either.
    std::vector<Angular> angular;
    mie::PhaseNormalization normalization = mie::PhaseNormalization::One;
    int moments = 0;
    Format format = Format::Csv;
    bool longForm = false;
    // 0 stands for "not given" while parsing; parseOptions replaces it, so later code can size its
    // per-worker lists with it.
    int threads = 0;
    // A view into the arguments, not a copy. Empty and "-" both mean standard input.
    std::string_view file;

    // Index tables (a name, "" for the unnamed one, and the file) and the wavelengths of a
    // scan (none without one).
    std::vector<std::pair<std::string, std::string>> indexTables;
    // In the unit of the first index table when there is one, otherwise in the unit of the input's
    // radii. A non-empty list is what marks a run as a scan.
    std::vector<double> wavelengths;
    // A distribution's inner layers (core-shell particles), from the core outwards.
    std::vector<mie::DistributionLayer> coreLayers;

    // A size distribution in place of single spheres: its kind (empty for spheres), the
    // values fixed on the command line, the tolerance and the scalars (indices into
    // distributionScalars).
    std::string distribution;
    // Name and value pairs in the order given, each name once; they may be the distribution's own
    // parameters or any of DistributionRowValues.
    mie::NamedParameters fixed;
    double tolerance = mie::DefaultDistributionTolerance;
    std::vector<std::size_t> distributionScalars;
};

// The values of a distribution's row other than its own parameters, fixed on the command
// line or read from the input.
constexpr std::array<std::string_view, 4> DistributionRowValues = {"wavelength", "medium", "m",
                                                                   "k"};

// The name of a distribution scalar as a column: the integrated effective radius and
// variance and the estimated error are renamed so as not to clash with the gamma family's
// parameters and with the column of refusals.
std::string_view distributionColumnName(std::string_view name)
{
    // Names without a clash pass through as they are. Both the header and the rows go through this
    // function, and --quantities is matched against its results, so users write the renamed forms.
    return name == "reff"    ? "reff_integrated"
           : name == "veff"  ? "veff_integrated"
           : name == "error" ? "relative_error"
                             : name;
}

// Takes the names from an empty result, so the list follows whatever scalars the library reports.
// A position in it is the index kept in Options::distributionScalars and used again on the scalars
// of a computed result.
std::vector<std::string_view> distributionColumnNames()
{
    std::vector<std::string_view> names;
    for (const mie::NamedValue& v : mie::distributionScalars(mie::DistributionResult{}))
        names.push_back(distributionColumnName(v.name));
    return names;
}

// parseOptions uses this to refuse S1 and S2 for a distribution, whose result has no amplitudes to
// read.
bool isAmplitude(Angular a)
{
    return a == Angular::S1Re || a == Angular::S1Im || a == Angular::S2Re || a == Angular::S2Im;
}

// Reads "--distribution KIND NAME=VALUE..." from args[i] on, leaving i at the last one read;
// false with the message in error for a mistake.
bool parseDistribution(std::span<const std::string_view> args, std::size_t& i,
                       std::string_view kind, Options& options, std::string& error)
{
    // An empty list of parameter names is how an unknown kind shows itself.
    const std::vector<std::string_view> names = mie::distributionParameterNames(kind);
    if (names.empty()) {
        error = "--distribution: unknown kind '" + std::string(kind) + "'; the kinds are " +
                mie::distributionKindNames();
        return false;
    }
    options.distribution = std::string(kind);
    // A second --distribution replaces the first one whole, values included, so that no value of
    // the former kind is left to be checked against the new one.
    options.fixed.clear();
    // Looks one argument ahead and stops at an option or at anything without '=', leaving it to
    // parseOptions. In "lognormal rg=0.5 sigma=1.5 rows.csv" two values are taken and rows.csv
    // remains as the input file.
    while (i + 1 < args.size() && !args[i + 1].starts_with("-") &&
           args[i + 1].find('=') != std::string_view::npos) {
        const std::string_view item = args[++i];
        const std::string_view name = item.substr(0, item.find('='));
        double value = 0;
        // A name has to be a parameter of this kind or one of the row values wavelength, medium, m
        // and k. A misspelt name thus stops the run here and is not silently dropped.
        if (std::find(names.begin(), names.end(), name) == names.end() &&
            std::find(DistributionRowValues.begin(), DistributionRowValues.end(), name) ==
                DistributionRowValues.end()) {
            error = "--distribution " + std::string(kind) + ": unknown parameter '" +
                    std::string(name) + "'";
            return false;
        }
        if (!parseNumber(item.substr(item.find('=') + 1), value)) {
            error = "--distribution: the value of " + std::string(name) + " is not a number";
            return false;
        }
        // Without this check the later of two values would win in distributionColumns and the
        // earlier would vanish unnoticed.
        for (const auto& given : options.fixed)
            if (given.first == name) {
                error = "--distribution: " + std::string(name) + " is given twice";
                return false;
            }
        options.fixed.emplace_back(std::string(name), value);
    }
    return true;
}

// A scan's wavelengths: a list 0.4,0.5 or a range start:stop:step, each finite and above 0.
bool parseWavelengths(std::string_view text, std::vector<double>& wavelengths)
{
    // Collected apart from the caller's list, which is replaced only after the whole text has been
    // accepted.
    std::vector<double> parsed;
    // A comparison with NaN is false, so NaN is refused together with infinities, zero and
    // negative values.
    const auto good = [](double w) { return std::isfinite(w) && w > 0.0; };
    if (text.find(':') != std::string_view::npos) {
        const std::vector<std::string_view> parts = splitList(text, ':');
        double start = 0, stop = 0, step = 0;
        if (parts.size() != 3 || !parseNumber(parts[0], start) || !parseNumber(parts[1], stop) ||
            !parseNumber(parts[2], step) || !good(start) || !good(stop) || !(step > 0.0) ||
            stop < start)
            return false;
        // The tiny factor makes up for round-off in the division. For 0.4:0.7:0.1 the quotient
        // comes out just below 3; lifted by 1e-12 of itself it floors to 3, and the count is 4
        // (0.4, 0.5, 0.6, 0.7). Without it the stop value would be lost.
        const double count = std::floor((stop - start) / step * (1.0 + 1e-12)) + 1.0;
        // A very small step can make the count huge or infinite, so this test must stand before
        // the cast to int below.
        if (count > static_cast<double>(MaxAngles))
            return false;
        for (int i = 0; i < static_cast<int>(count); ++i) {
            // Through 12 significant digits, so that 0.4:0.7:0.1 ends at 0.7 exactly.
            std::string rounded;
            appendGeneral(rounded, start + i * step, 12);
            double w = 0;
            parseNumber(rounded, w);
            parsed.push_back(w);
        }
    } else {
        // Empty parts are passed over, so a trailing comma does no harm: "0.55," is one
        // wavelength.
        for (const std::string_view part : splitList(text, ',')) {
            double w = 0;
            if (part.empty())
                continue;
            if (!parseNumber(part, w) || !good(w))
                return false;
            parsed.push_back(w);
        }
        // A text of commas alone leaves nothing and is refused; an empty list would otherwise look
        // like a run without a scan.
        if (parsed.empty() || parsed.size() > MaxAngles)
            return false;
    }
    wavelengths = std::move(parsed);
    return true;
}

// Parses the arguments; on a mistake writes one message to err and returns false.
bool parseOptions(std::span<const std::string_view> args, Options& options, std::ostream& err)
{
    // These remember that an option was given, which the values cannot tell: a default tolerance
    // looks the same whether it was typed or not.
    bool quantitiesGiven = false, anglesGiven = false, toleranceGiven = false;
    std::vector<Angular> angular;
    // Only collected during the loop. Which names are valid depends on --distribution, which may
    // come after --quantities, so they are looked up once all arguments are read.
    std::vector<std::string_view> quantities;
    // Returns false so that a mistake can be reported and parsing ended in one statement, with one
    // message per run.
    const auto fail = [&err](std::string_view message) {
        err << "orvane-batch mie: " << message << " (see orvane-batch mie --help)\n";
        return false;
    };
    // Shared by --mueller, --amplitudes, --phase and --quantities, which may overlap: "--mueller
    // --quantities s11" must still give one s11 column per angle.
    const auto addAngular = [&angular](Angular a) {
        if (std::find(angular.begin(), angular.end(), a) == angular.end())
            angular.push_back(a);
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        std::string_view value;
        bool hasValue = false;
        // Splits "--name=value" at the first '=' only, so "--index-table=core=glass.csv" keeps
        // "core=glass.csv" as its value. Arguments without the two dashes are not split, so a file
        // name may hold '='.
        if (arg.starts_with("--") && arg.find('=') != std::string_view::npos) {
            value = arg.substr(arg.find('=') + 1);
            arg = arg.substr(0, arg.find('='));
            hasValue = true;
        }
        // Puts the option's value into value: the part after '=' if there was one, else the next
        // argument, which is then skipped by the loop. That argument is taken whatever it looks
        // like, so "--angles --long" is refused as a bad list of angles.
        const auto needValue = [&]() -> bool {
            if (hasValue)
                return true;
            if (i + 1 >= args.size())
                return false;
            value = args[++i];
            return true;
        };
        if (arg == "--angles") {
            if (!needValue())
                return fail("--angles needs a value");
            // parseAngles fills this only where it has a particular reason; when it stays empty
            // the general description of the three forms is shown.
            std::string why;
            if (!parseAngles(value, options.angles, &why))
                return fail(!why.empty() ? "--angles: " + why
                                         : "--angles: give a list 0,1,2.5 (one angle: 180,), a "
                                           "range 0:180:0.5 or a count n=181, every angle in "
                                           "[0, 180]");
            // Noted because --angles with no per-angle quantity asks for the phase function, which
            // is decided after the loop.
            anglesGiven = true;
        } else if (arg == "--quantities") {
            if (!needValue())
                return fail("--quantities needs a value");
            quantitiesGiven = true;
            // Repeated --quantities options add up. An empty name, as in "qext,", is kept here and
            // refused later as unknown, unlike an empty part in a list of angles.
            for (const std::string_view name : splitList(value, ','))
                quantities.push_back(name);
        } else if (arg == "--amplitudes" && !hasValue) {
            // An option that takes no value is matched only without one, so "--amplitudes=1"
            // reaches the unknown-option message and is not read as a plain --amplitudes.
            for (const Angular a : {Angular::S1Re, Angular::S1Im, Angular::S2Re, Angular::S2Im})
                addAngular(a);
        } else if (arg == "--mueller" && !hasValue) {
            for (const Angular a :
                 {Angular::S11, Angular::S12, Angular::S33, Angular::S34, Angular::Pol})
                addAngular(a);
        } else if (arg == "--phase") {
            if (!needValue())
                return fail("--phase needs a normalisation");
            // The library owns the names and their synonyms; the message for an unknown one is put
            // together from its list and so follows it.
            const auto normalization = mie::parsePhaseNormalization(value);
            if (!normalization) {
                std::string names;
                for (const mie::PhaseNormalization n : mie::allPhaseNormalizations())
                    names +=
                        (names.empty() ? "" : ", ") + std::string(mie::phaseNormalizationName(n));
                return fail("--phase: the normalisation is one of " + names);
            }
            options.normalization = *normalization;
            // --phase both chooses the normalisation and asks for the column. A phase column asked
            // for by --quantities alone uses the default One.
            addAngular(Angular::Phase);
        } else if (arg == "--moments") {
            // Read as a double and then required to be whole. NaN is caught by the last test,
            // since it differs from its own floor, and an infinite value by the upper bound.
            double count = 0;
            if (!needValue() || !parseNumber(value, count) || count < 0 ||
                count > mie::MaxMomentCount || count != std::floor(count))
                return fail("--moments needs a count from 0 to 100000");
            // The range was checked above, so the conversion cannot overflow.
            options.moments = static_cast<int>(count);
        } else if (arg == "--format") {
            if (!needValue())
                return fail("--format needs csv, tsv or jsonl");
            if (value == "csv")
                options.format = Format::Csv;
            else if (value == "tsv")
                options.format = Format::Tsv;
            else if (value == "jsonl")
                options.format = Format::Jsonl;
            else
                return fail("--format is csv, tsv or jsonl");
        } else if (arg == "--distribution" && !hasValue) {
            std::string error;
            // The kind has to be an argument of its own, because the NAME=VALUE items follow it;
            // "--distribution=lognormal" is therefore an unknown option.
            if (i + 1 >= args.size())
                return fail("--distribution needs a kind: " + mie::distributionKindNames());
            const std::string_view kind = args[++i];
            // i is passed by reference and comes back at the last item taken, so that the loop
            // goes on with the argument after it.
            if (!parseDistribution(args, i, kind, options, error))
                return fail(error);
        } else if (arg == "--tolerance") {
            // The negated form of the range test also refuses NaN, for which both comparisons are
            // false.
            if (!needValue() || !parseNumber(value, options.tolerance) ||
                !(options.tolerance >= 1e-12 && options.tolerance <= 0.1))
                return fail("--tolerance needs a relative tolerance from 1e-12 to 0.1");
            toleranceGiven = true;
        } else if (arg == "--core-layer") {
            // A missing value becomes an empty list, so that it fails the count of three parts
            // below and gets the same message.
            const std::vector<std::string_view> parts =
                needValue() ? splitList(value, ',') : std::vector<std::string_view>{};
            mie::DistributionLayer layer;
            if (parts.size() != 3 || !parseNumber(parts[0], layer.m) ||
                !parseNumber(parts[1], layer.k) || !parseNumber(parts[2], layer.fraction))
                return fail("--core-layer needs M,K,FRACTION: the index m - ik of an inner layer "
                            "and its radius as a fraction of the particle's");
            // Only the shape is checked here: three parts, each a number. Layers are kept in the
            // order given, which the help asks to be from the core outwards.
            options.coreLayers.push_back(layer);
        } else if (arg == "--index-table") {
            if (!needValue() || value.empty())
                return fail("--index-table needs a file, or NAME=FILE");
            std::string name;
            std::string path(value);
            // What stands before the first '=' is a name. A path that itself holds '=' therefore
            // needs a name in front: "a=b.csv" is read as table a in file b.csv.
            if (const std::size_t at = value.find('='); at != std::string_view::npos) {
                name = std::string(value.substr(0, at));
                path = std::string(value.substr(at + 1));
                if (name.empty() || path.empty())
                    return fail("--index-table needs a file, or NAME=FILE");
            }
            // Names must differ, and the empty name counts as one: two unnamed tables would leave
            // open which of them supplies m and k.
            for (const auto& given : options.indexTables)
                if (given.first == name)
                    return fail(name.empty()
                                    ? "--index-table: only one table without a name"
                                    : "--index-table: the name '" + name + "' is given twice");
            // The file is only noted here; mieCommand reads it after the input's header, in this
            // order, and the first table fixes the unit of the wavelengths.
            options.indexTables.emplace_back(name, path);
        } else if (arg == "--wavelengths") {
            if (!needValue() || !parseWavelengths(value, options.wavelengths))
                return fail("--wavelengths: give a list 0.4,0.5 or a range 0.4:0.7:0.05 of "
                            "wavelengths above 0, at most 100000");
        } else if (arg == "--long" && !hasValue) {
            options.longForm = true;
        } else if (arg == "--threads") {
            double count = 0;
            if (!needValue() || !parseNumber(value, count) || count < 1 || count > 1024 ||
                count != std::floor(count))
                return fail("--threads needs a count from 1 to 1024");
            // Each worker later gets its own workspace and result, so this number also decides how
            // many of those are made.
            options.threads = static_cast<int>(count);
        } else if ((arg == "-" || !arg.starts_with("-")) && !hasValue) {
            // A second file is refused. A single "-" counts as a file as well, so "- rows.csv" is
            // two.
            if (!options.file.empty())
                return fail("only one input file may be given");
            options.file = arg;
        } else {
            // Shows the argument as typed, including a "=value" that was split off above.
            return fail("unknown option '" + std::string(args[i]) + "'");
        }
    }
    // Can be settled only now, with every argument seen, because the options may come in any
    // order.
    const bool distribution = !options.distribution.empty();
    const std::vector<std::string_view> distributionNames = distributionColumnNames();
    for (const std::string_view name : quantities) {
        const auto d = std::find(distributionNames.begin(), distributionNames.end(), name);
        // A name such as qext can belong to both lists of scalars; whether a distribution was
        // asked for decides which list applies. The per-angle names come last and serve both
        // cases.
        if (const int s = indexOf(ScalarNames, name); s >= 0 && !distribution) {
            if (std::find(options.scalars.begin(), options.scalars.end(), static_cast<Scalar>(s)) ==
                options.scalars.end())
                options.scalars.push_back(static_cast<Scalar>(s));
        } else if (d != distributionNames.end() && distribution) {
            // The position in distributionColumnNames is stored, not the name, as
            // formatDistributionRow picks the value by position. Repeats are dropped, so a column
            // appears once.
            const auto index = static_cast<std::size_t>(d - distributionNames.begin());
            if (std::find(options.distributionScalars.begin(), options.distributionScalars.end(),
                          index) == options.distributionScalars.end())
                options.distributionScalars.push_back(index);
        } else if (const int a = indexOf(AngularNames, name); a >= 0) {
            addAngular(static_cast<Angular>(a));
        } else {
            return fail("--quantities: unknown name '" + std::string(name) + "'" +
                        (distribution ? " for a distribution" : ""));
        }
    }
    // The full set is the default only when --quantities is absent. "--quantities s11" gives no
    // scalar columns at all, while --mueller on its own keeps all of them.
    if (!quantitiesGiven && !distribution)
        for (std::size_t s = 0; s < ScalarNames.size(); ++s)
            options.scalars.push_back(static_cast<Scalar>(s));
    if (!quantitiesGiven && distribution)
        for (std::size_t s = 0; s < distributionNames.size(); ++s)
            options.distributionScalars.push_back(s);
    // A single sphere has no tolerance to choose: taken silently, the option would seem to
    // have set one.
    if (!distribution && toleranceGiven)
        return fail("--tolerance is for --distribution; a single sphere is computed to the "
                    "accuracy the help states");
    if (!distribution && !options.coreLayers.empty())
        return fail("--core-layer is for --distribution; a single layered sphere is given by "
                    "the columns m1,k1,x1,m2,k2,x2,...");
    // Checked on the finished list, since amplitudes can come from --amplitudes or by name from
    // --quantities.
    if (distribution && std::any_of(angular.begin(), angular.end(), isAmplitude))
        return fail("the amplitudes S1 and S2 are those of one sphere, not of a distribution");
    // Must stand before the check below and after all quantities are known: angles alone mean the
    // phase function, but angles with --mueller do not add it.
    if (anglesGiven && angular.empty())
        angular.push_back(Angular::Phase);
    // Catches --phase or --mueller without --angles, which would otherwise produce a table without
    // the columns asked for.
    if (!angular.empty() && options.angles.empty())
        return fail("per-angle quantities need --angles");
    // Keep the fixed order of the names.
    std::sort(angular.begin(), angular.end());
    // Stored only at the end, so that Options holds the sorted list and not the order of the
    // command line.
    options.angular = angular;
    // hardware_concurrency may return 0 when the number of cores is unknown; at least one worker
    // is kept.
    if (options.threads == 0)
        options.threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    return true;
}

// Where one layer's values sit in the input: m<j>, k<j> and x<j> or r<j>.
struct LayerColumns
{
    // Column positions counted from 0, with -1 for a column the header lacks. When both x and r
    // are there, x is used.
    int m = -1, k = -1, x = -1, r = -1;
};

// Where the sphere's values sit in the input; layers is empty for a homogeneous sphere.
struct InputColumns
{
    // Positions as in LayerColumns. x goes before radius and wavelength, which are read only
    // without it. A scan or an index table overwrites wavelength, m or k with a position past the
    // input's own columns.
    int m = -1, k = -1, x = -1, radius = -1, wavelength = -1, medium = -1;
    std::vector<LayerColumns> layers;
    // With an index table or a scan, the output begins with the wavelength.
    bool echoWavelength = false;
};

// The names of the columns of layer j (from 1): m<j>, k<j>, x<j>, r<j>.
std::array<std::string, 4> layerColumnNames(std::size_t j)
{
    const std::string n = std::to_string(j);
    // The order is relied upon: elements 0 to 2 are the columns echoed in the output, and element
    // 3 is the radius, which is read but not written.
    return {"m" + n, "k" + n, "x" + n, "r" + n};
}

// One input row and, once worked, its output text.
struct RowJob
{
    struct Row
    {
        // The line of the input this row came from; the rows of one scan share it.
        long line = 0;
        // Copies of the reader's fields, followed by the fields a scan or an index table fills in,
        // if there are any.
        std::vector<std::string> fields;
        std::string error;    // why the row is refused before it is read (an index table's)
        bool tooLong = false; // not read: refused with TooLongError
    };
    // Grows to the capacity of a job and is not shrunk, so the strings inside keep their memory
    // from one use to the next. Only the first count entries belong to the current job.
    std::vector<Row> rows;
    std::size_t count = 0;
    // All output rows of the job, line feeds included, ready to be written in one piece.
    std::string text;
    // Set when one or more rows of the job were refused; it leads to exit status 1 through
    // consume.
    bool refused = false;
};

// Puts single values into a row in the chosen format. It holds no state of its own, so the workers
// can share one: whether a value is the first of its row is told by the caller.
struct Writer
{
    // A reference, so the Options must outlive the Writer.
    const Options& options;

    char separator() const { return options.format == Format::Tsv ? '\t' : ','; }

    // Writes what stands before a value: the separator unless it is the first, and in jsonl the
    // quoted name with a colon. Names are written unescaped, so they must not contain quotes or
    // backslashes.
    void key(std::string& out, std::string_view name, bool first) const
    {
        if (!first)
            out += options.format == Format::Jsonl ? ',' : separator();
        if (options.format == Format::Jsonl) {
            out += '"';
            out += name;
            out += "\":";
        }
    }

    void number(std::string& out, std::string_view name, double v, bool first = false) const
    {
        key(out, name, first);
        appendDouble(out, v);
    }

    // A value that is not there: nothing between two separators in csv and tsv, null in jsonl. The
    // place in the row is still taken, which keeps later columns under their headers.
    void empty(std::string& out, std::string_view name, bool first = false) const
    {
        key(out, name, first);
        if (options.format == Format::Jsonl)
            out += "null";
    }

    // Used for the error column, which comes last, so it is written as not being the first value.
    void text(std::string& out, std::string_view name, std::string_view value) const
    {
        key(out, name, false);
        if (options.format == Format::Jsonl) {
            // An empty text means no error; jsonl shows that as null, in the same way as a missing
            // number.
            if (value.empty()) {
                out += "null";
                return;
            }
            out += '"';
            for (const char c : value) {
                if (c == '"' || c == '\\')
                    out += '\\';
                // Control characters may not stand raw in a JSON string, and are left out instead
                // of being escaped.
                if (static_cast<unsigned char>(c) < 0x20)
                    continue;
                out += c;
            }
            out += '"';
        } else if (options.format == Format::Csv &&
                   value.find_first_of(",\"\n") != std::string_view::npos) {
            // In csv a text with a comma, quote or line feed is put in quotes with its own quotes
            // doubled: a "b" becomes "a ""b""". Messages can quote names and paths from the user,
            // so such characters do occur.
            out += '"';
            for (const char c : value) {
                if (c == '"')
                    out += '"';
                out += c;
            }
            out += '"';
        } else {
            // Tsv has no quoting, so a tab or line feed inside the text becomes a blank to keep
            // the row on one line with the right number of fields. Csv texts that need no quotes
            // come through here as well.
            for (const char c : value)
                out += (c == '\t' || c == '\n') ? ' ' : c;
        }
    }

    void beginRow(std::string& out) const
    {
        if (options.format == Format::Jsonl)
            out += '{';
    }

    void endRow(std::string& out) const
    {
        if (options.format == Format::Jsonl)
            out += '}';
        out += '\n';
    }
};

std::string angularColumn(Angular a, double angle)
{
    std::string name(AngularNames[static_cast<std::size_t>(a)]);
    name += '_';
    appendShortest(name, angle);
    return name;
}

// Counts from 0: three moments give moment_0, moment_1 and moment_2.
std::string momentColumn(int l) { return "moment_" + std::to_string(l); }

// The header line: the leading columns, then the moments, the angular columns and error.
std::string headerLine(const Options& options, std::vector<std::string> names)
{
    // From here on the order must be that of writeRowEnd: moments, then the angle and one column
    // per quantity in the long form, or each quantity at all angles in the wide form, then error.
    for (int l = 0; l < options.moments; ++l)
        names.push_back(momentColumn(l));
    if (options.longForm) {
        // Without angles the long form has no angle column and one row per input row, which
        // matches the row count of at least 1 in the formatters.
        if (!options.angles.empty())
            names.emplace_back("angle");
        for (const Angular a : options.angular)
            names.emplace_back(AngularNames[static_cast<std::size_t>(a)]);
    } else {
        for (const Angular a : options.angular)
            for (const double angle : options.angles)
                names.push_back(angularColumn(a, angle));
    }
    names.emplace_back("error");
    std::string line;
    // An object per line names its own values, so jsonl gets no header; the empty text is simply
    // written as nothing.
    if (options.format == Format::Jsonl)
        return line;
    const char separator = options.format == Format::Tsv ? '\t' : ',';
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            line += separator;
        line += names[i];
    }
    line += '\n';
    return line;
}

// Every value comes back as a double, the number of terms too, so that the formatters can write
// all scalars in the same way.
double scalarValue(Scalar s, const mie::Result& r)
{
    switch (s) {
    case Scalar::QExt:
        return r.qExt;
    case Scalar::QSca:
        return r.qSca;
    case Scalar::QAbs:
        return r.qAbs;
    case Scalar::QBack:
        return r.qBack;
    case Scalar::QPr:
        return r.qPr;
    case Scalar::G:
        return r.g;
    case Scalar::Albedo:
        return r.albedo;
    case Scalar::Terms:
        return r.termCount;
    }
    return 0.0;
}

// Quantity a at angle i of a sphere's or a distribution's result, which have the same
// Mueller elements, polarisation and phase function (the amplitudes are a sphere's alone).
template <class Result> double muellerValue(Angular a, const Result& r, std::size_t i)
{
    // The index i belongs to the list of angles. A list is filled only for quantities requested,
    // so a column may be read here only if it was in Options::angular when the input was set up.
    switch (a) {
    case Angular::S11:
        return r.s11[i];
    case Angular::S12:
        return r.s12[i];
    case Angular::S33:
        return r.s33[i];
    case Angular::S34:
        return r.s34[i];
    case Angular::Pol:
        return r.polarization[i];
    case Angular::Phase:
        return r.phase[i];
    // Amplitudes end here only for a distribution, for which parseOptions has refused them; for a
    // sphere angularValue deals with them first.
    default:
        return 0.0;
    }
}

// Handles the four amplitude parts itself and passes the rest on to muellerValue, which a
// distribution's result shares.
double angularValue(Angular a, const mie::Result& r, std::size_t i)
{
    switch (a) {
    case Angular::S1Re:
        return r.s1[i].real();
    case Angular::S1Im:
        return r.s1[i].imag();
    case Angular::S2Re:
        return r.s2[i].real();
    case Angular::S2Im:
        return r.s2[i].imag();
    default:
        return muellerValue(a, r, i);
    }
}

// Writes the end of an output row: the moments, the angular columns (those of one angle in
// the long form), the error column, the row's end. value(a, i) is quantity a at angle i.
template <class AngularValue>
void writeRowEnd(const Options& options, const Writer& w, bool ok, std::size_t row,
                 const std::vector<double>& moments, AngularValue value, std::string_view error,
                 std::string& out)
{
    // The name is built for every format but used in jsonl only. The list of moments is read only
    // for a computed row: after a refusal it may be empty or left from an earlier row.
    for (int l = 0; l < options.moments; ++l) {
        const std::string name = momentColumn(l);
        if (ok)
            w.number(out, name, moments[static_cast<std::size_t>(l)]);
        else
            w.empty(out, name);
    }
    // In the long form row is the index of the angle, and one call writes one angle. In the wide
    // form row is not used and one call writes all angles.
    if (options.longForm) {
        if (!options.angles.empty()) {
            // The angle is written for a refused row too, so that its rows in the long form can
            // still be told apart.
            w.key(out, "angle", false);
            appendShortest(out, options.angles[row]);
        }
        for (const Angular a : options.angular) {
            const std::string_view name = AngularNames[static_cast<std::size_t>(a)];
            if (ok)
                w.number(out, name, value(a, row));
            else
                w.empty(out, name);
        }
    } else {
        for (const Angular a : options.angular)
            for (std::size_t i = 0; i < options.angles.size(); ++i) {
                // A row can have thousands of angles, and csv and tsv do not use the name, so it
                // is built only for jsonl.
                const std::string name = options.format == Format::Jsonl
                                             ? angularColumn(a, options.angles[i])
                                             : std::string();
                if (ok)
                    w.number(out, name, value(a, i));
                else
                    w.empty(out, name);
            }
    }
    // The formatters pass an empty error for a computed row, which leaves the column empty, or
    // null in jsonl.
    w.text(out, "error", error);
    w.endRow(out);
}

// The per-angle lists the library must fill for the columns asked for.
mie::Input::AngularQuantities quantitiesOf(const std::vector<Angular>& angular)
{
    // Starts with nothing requested, so that a run for scalars alone does not ask for any
    // per-angle list.
    mie::Input::AngularQuantities q{false, false, false, false};
    for (const Angular a : angular) {
        switch (a) {
        case Angular::S1Re:
        case Angular::S1Im:
        case Angular::S2Re:
        case Angular::S2Im:
            q.amplitudes = true;
            break;
        case Angular::S11:
        case Angular::S12:
        case Angular::S33:
        case Angular::S34:
            q.mueller = true;
            break;
        case Angular::Pol:
            q.polarization = true;
            break;
        case Angular::Phase:
            q.phase = true;
            break;
        }
    }
    return q;
}

// The returned function holds a reference to r and must not outlive it; the formatters use it
// within the same statement.
auto angularOf(const mie::Result& r)
{
    return [&r](Angular a, std::size_t i) { return angularValue(a, r, i); };
}

// Where a distribution's values come from: fixed on the command line, a column of the
// input, or neither (absent).
struct DistributionSource
{
    // The name is kept with the source because it serves as output column name and in the messages
    // about a row.
    std::string name;
    // -1 when the input has no such column. For a scan or an unnamed index table mieCommand later
    // sets it to a field past the input's own.
    int column = -1;
    // When set, value holds for all rows and column is not looked at.
    bool fixed = false;
    double value = 0.0;
};

// Made once from the header and the options; formatDistributionRow then reads each row by it.
struct DistributionColumns
{
    // Parameters given nowhere are left out instead of being set to a default, so the library sees
    // exactly the names that were supplied.
    std::vector<DistributionSource> parameters; // the distribution's own, those given
    // In the order of DistributionRowValues. Other code relies on the positions: 0 is wavelength,
    // 1 medium, 2 m and 3 k.
    std::array<DistributionSource, DistributionRowValues.size()> values; // wavelength ... k
};

// The sources of a distribution's values from the options and the input's header; false
// with the message in error when a value is given twice or m or the wavelength is missing.
bool distributionColumns(const Options& options, const TableReader& reader,
                         DistributionColumns& columns, std::string& error)
{
    // A scan gives the wavelength, an unnamed index table m and k.
    const bool scan = !options.wavelengths.empty();
    // Only an unnamed table counts, since for a distribution no column can name a table:
    // mieCommand adds a lookup for the unnamed one alone.
    const bool table = std::any_of(options.indexTables.begin(), options.indexTables.end(),
                                   [](const auto& t) { return t.first.empty(); });
    // Fills s from the header and the fixed values and returns whether it was found in either. A
    // value found in both sets error, which makes the whole function fail at its end.
    const auto source = [&](std::string_view name, DistributionSource& s) {
        s.name = std::string(name);
        s.column = reader.column(name);
        for (const auto& [fixedName, value] : options.fixed)
            if (fixedName == name) {
                s.fixed = true;
                s.value = value;
            }
        if (s.fixed && s.column >= 0)
            error = "'" + s.name + "' is given both on the command line and as a column";
        return s.fixed || s.column >= 0;
    };
    // Missing parameters are no error here; whether those given are enough is for the library to
    // say when the row is computed.
    for (const std::string_view name : mie::distributionParameterNames(options.distribution)) {
        DistributionSource s;
        if (source(name, s))
            columns.parameters.push_back(s);
    }
    for (std::size_t i = 0; i < DistributionRowValues.size(); ++i) {
        DistributionSource& s = columns.values[i];
        const bool found = source(DistributionRowValues[i], s);
        // A value that a scan or table supplies must not come from elsewhere too, as one of the
        // two would be ignored without notice.
        if ((scan && s.name == "wavelength") || (table && (s.name == "m" || s.name == "k"))) {
            if (found && error.empty())
                error = "'" + s.name + "' is given both " +
                        (scan && s.name == "wavelength" ? "by --wavelengths" : "by --index-table") +
                        " and " + (s.fixed ? "on the command line" : "as a column");
            // The source is left open, and mieCommand points it at the extra field that the scan
            // or table fills. Skipping the rest of the loop body keeps the value from being
            // reported as missing.
            s.fixed = false;
            s.column = -1;
            continue;
        }
        // Only m and wavelength are required: a medium not given counts as 1 and a k not given as
        // 0 in formatDistributionRow.
        if (!found && (s.name == "m" || s.name == "wavelength") && error.empty())
            error = "a distribution needs m and wavelength, as columns of the input or as " +
                    s.name + "=VALUE after --distribution";
    }
    return error.empty();
}

// A column the command reads that the header names more than once, or "": which of them
// holds the value would be a guess. Columns it ignores may repeat.
std::string_view repeatedColumn(const Options& options, const TableReader& reader)
{
    // Views of the names to look for. The layer names are built into layerNames first and viewed
    // only when that list is complete, because a growing vector moves its strings.
    std::vector<std::string_view> read;
    std::vector<std::string> layerNames;
    if (options.distribution.empty()) {
        read = {"m", "k", "x", "radius", "wavelength", "medium"};
        // Goes one layer past the maximum, as mieCommand also reads the columns of one layer too
        // many in order to report them.
        for (std::size_t j = 1; j <= static_cast<std::size_t>(mie::MaxLayerCount) + 1; ++j)
            for (std::string& name : layerColumnNames(j))
                layerNames.push_back(std::move(name));
        read.insert(read.end(), layerNames.begin(), layerNames.end());
    } else {
        read = mie::distributionParameterNames(options.distribution);
        read.insert(read.end(), DistributionRowValues.begin(), DistributionRowValues.end());
    }
    // The name as the header holds it: the names built above end with this function.
    const std::vector<std::string>& columns = reader.columns();
    // Ignored columns do not appear in read, so a header may repeat those, as the output of an
    // earlier run could.
    for (const std::string_view name : read)
        if (std::count(columns.begin(), columns.end(), name) > 1)
            return *std::find(columns.begin(), columns.end(), name);
    return {};
}

// Must name the columns in the order in which formatDistributionRow echoes them: parameters, the
// four row values, then the chosen scalars.
std::vector<std::string> distributionLeadingColumns(const Options& options,
                                                    const DistributionColumns& columns)
{
    std::vector<std::string> names;
    for (const DistributionSource& s : columns.parameters)
        names.push_back(s.name);
    for (const DistributionSource& s : columns.values)
        names.push_back(s.name);
    const std::vector<std::string_view> scalarNames = distributionColumnNames();
    for (const std::size_t s : options.distributionScalars)
        names.emplace_back(scalarNames[s]);
    return names;
}

// Writes the output rows of one input row of a distribution; false for a refused row.
bool formatDistributionRow(const Options& options, const Writer& w,
                           const std::vector<std::string>& fields,
                           const DistributionColumns& columns, mie::DistributionResult& result,
                           std::string& out, std::string_view refusal = {})
{
    // Starts with the refusal from before, if any. The values are still read below so that they
    // can be echoed, but nothing is computed once error is not empty.
    std::string error(refusal);
    // The value of every source, NaN for one not given or not read.
    const auto read = [&](const DistributionSource& s, double fallback) {
        // A fixed value goes first, then the column. The fallback applies only when there is no
        // source at all: an empty field in an existing column is an error and does not take the
        // default.
        if (s.fixed)
            return s.value;
        if (s.column < 0)
            return fallback;
        // NaN marks a value that could not be read; echo turns it into an empty field.
        double value = std::nan("");
        const auto column = static_cast<std::size_t>(s.column);
        if (column >= fields.size() || fields[column].empty()) {
            // The first problem of a row is the one reported; later ones do not overwrite it.
            if (error.empty())
                error = "missing-field: the row has no value for '" + s.name + "'";
        } else if (const NumberRead outcome = readNumber(fields[column], value);
                   outcome != NumberRead::Ok && error.empty()) {
            error =
                outcome == NumberRead::OutOfRange
                    ? "out-of-range: the value of '" + s.name + "' is beyond the range of a double"
                    : "not-a-number: the value of '" + s.name + "' is not a number";
            value = std::nan("");
        }
        return value;
    };
    mie::NamedParameters parameters;
    for (const DistributionSource& s : columns.parameters)
        parameters.emplace_back(s.name, read(s, 0.0));
    std::array<double, DistributionRowValues.size()> values{};
    // In the order wavelength, medium, m, k. The zeros for wavelength and m are placeholders,
    // since distributionColumns insists on a source for both.
    const std::array<double, DistributionRowValues.size()> defaults = {0.0, 1.0, 0.0, 0.0};
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = read(columns.values[i], defaults[i]);

    bool ok = error.empty();
    if (ok) {
        // Built anew for each row, because any of its parameters may come from a column.
        const mie::SizeDistribution distribution =
            mie::distributionByName(options.distribution, parameters);
        mie::DistributionInput input;
        input.wavelength = values[0];
        input.mediumIndex = values[1];
        input.m = values[2];
        input.k = values[3];
        input.angles = options.angles;
        input.normalization = options.normalization;
        input.momentCount = options.moments;
        input.tolerance = options.tolerance;
        input.innerLayers = options.coreLayers;
        // The distribution spreads its spheres over all the threads by itself, which is why
        // mieCommand gives these rows a single worker.
        input.threads = options.threads;
        // Lets an interrupt end a computation in progress. Such a row comes back refused, and the
        // work step then discards its text.
        input.cancel = options.cancel;
        const mie::DistributionStatus status =
            mie::computeDistribution(distribution, input, result);
        if (!status.ok()) {
            ok = false;
            error = "refused: " + status.message;
        }
    }
    // Taken after the computation. For a refused row only the names are used from it, the values
    // being replaced by NaN below.
    const auto scalars = mie::distributionScalars(result);
    // One output row per angle in the long form, but at least one, so that an input row does not
    // vanish when there are no angles.
    const std::size_t rows = options.longForm ? std::max<std::size_t>(1, options.angles.size()) : 1;
    for (std::size_t row = 0; row < rows; ++row) {
        w.beginRow(out);
        bool first = true;
        // Writes a value, or an empty field for one that is not finite, and keeps track of the
        // first column so that no separator is put before it.
        const auto echo = [&](std::string_view name, double v) {
            if (std::isfinite(v))
                w.number(out, name, v, first);
            else
                w.empty(out, name, first);
            first = false;
        };
        for (std::size_t i = 0; i < parameters.size(); ++i)
            echo(parameters[i].first, parameters[i].second);
        for (std::size_t i = 0; i < values.size(); ++i)
            echo(DistributionRowValues[i], values[i]);
        // The stored positions refer to the library's list of scalars, and the name is translated
        // as it was for the header.
        for (const std::size_t s : options.distributionScalars)
            echo(distributionColumnName(scalars[s].name), ok ? scalars[s].value : std::nan(""));
        writeRowEnd(
            options, w, ok, row, result.moments,
            [&result](Angular a, std::size_t i) { return muellerValue(a, result, i); }, error, out);
    }
    return ok;
}

// The sphere of one input row, or why it is refused ("code: message").
struct Sphere
{
    double m = 0, k = 0, x = 0;
    // True once both m and k were read as numbers. When it is false both columns are written
    // empty, even if m alone was fine.
    bool mkRead = false;
    // True when x may be echoed, that is when it was read or computed and lies within the range of
    // a double.
    bool xKnown = false;
    // m or k beyond the range of a double: not echoed, and refused as a value of its size is.
    bool mBeyond = false, kBeyond = false;
    // Empty for a sphere that goes on to the library.
    std::string error;
};

Sphere readSphere(const std::vector<std::string>& fields, const InputColumns& c)
{
    Sphere s;
    // Tells whether the last field read was a number beyond the range of a double. Each call of
    // field overwrites it, so it has to be looked at before the next call.
    bool beyond = false;
    const auto field = [&](int column, const char* name, double& value) -> bool {
        beyond = false;
        // A missing column leaves the value at its default and is no error, which is how an absent
        // medium stays 1.
        if (column < 0)
            return true;
        const auto at = static_cast<std::size_t>(column);
        if (at >= fields.size() || fields[at].empty()) {
            s.error = std::string("missing-field: the row has no value for '") + name + "'";
            return false;
        }
        const NumberRead read = readNumber(fields[at], value);
        if (read == NumberRead::NotANumber) {
            s.error = std::string("not-a-number: the value of '") + name + "' is not a number";
            return false;
        }
        // A number too large or too small for a double is not an error here; it goes on with the
        // value readNumber left, and only its echo is suppressed.
        beyond = read == NumberRead::OutOfRange;
        return true;
    };
    if (!field(c.m, "m", s.m))
        return s;
    s.mBeyond = beyond;
    if (!field(c.k, "k", s.k))
        return s;
    s.kBeyond = beyond;
    // Set before x is read, so that a row with a bad x still shows its m and k next to the error.
    s.mkRead = true;
    // An x column decides the size by itself; radius, wavelength and medium are then not read.
    if (c.x >= 0) {
        s.xKnown = field(c.x, "x", s.x) && !beyond;
        return s;
    }
    double radius = 0, wavelength = 0, medium = 1.0;
    bool anyBeyond = false;
    // Read in this order, and the first missing or unreadable field ends the reading, so a row
    // reports one reason only.
    for (const auto& [column, name, value] : {std::tuple{c.radius, "radius", &radius},
                                              std::tuple{c.wavelength, "wavelength", &wavelength},
                                              std::tuple{c.medium, "medium", &medium}}) {
        if (!field(column, name, *value))
            return s;
        anyBeyond = anyBeyond || beyond;
    }
    // The negated tests refuse NaN as well as zero, negative and infinite values. They stand
    // before the division, so that the wavelength is known to be above 0 there.
    if (!(std::isfinite(radius) && radius > 0.0)) {
        s.error = "bad-radius: the radius must be a finite number above 0";
    } else if (!(std::isfinite(wavelength) && wavelength > 0.0)) {
        s.error = "bad-wavelength: the wavelength must be a finite number above 0";
    } else if (!(std::isfinite(medium) && medium > 0.0)) {
        s.error = "bad-medium: the medium's refractive index must be a finite number above 0";
    } else {
        // An x beyond the range of a double is refused as the nearest one would be.
        s.x = 2.0 * std::numbers::pi * radius * medium / wavelength;
        // For a radius of 0.5, a wavelength of 0.55 and a medium of 1 the quotient is about 5.712.
        // If one of the three was beyond range, x can be used to refuse the row but is not shown
        // as if it were exact.
        s.xKnown = !anyBeyond && std::isfinite(s.x) && s.x > 0.0;
        // An overflow becomes the largest double and an underflow to 0 the smallest one above 0.
        // Both lie far outside the sizes from 1e-8 to 1e6 that the help allows.
        if (!std::isfinite(s.x))
            s.x = std::numeric_limits<double>::max();
        else if (s.x == 0.0)
            s.x = std::numeric_limits<double>::denorm_min();
    }
    return s;
}

// Writes the wavelength of a row as its first output column.
void writeWavelength(const Writer& w, const std::vector<std::string>& fields, int column,
                     std::string& out)
{
    // Tolerates a short row or an unreadable field by leaving the column empty, since refused rows
    // pass through here too. In a scan the column is the field filled with the scan's wavelength.
    double value = 0.0;
    if (column >= 0 && static_cast<std::size_t>(column) < fields.size() &&
        parseNumber(fields[static_cast<std::size_t>(column)], value))
        w.number(out, "wavelength", value, true);
    else
        w.empty(out, "wavelength", true);
}

// Writes the output rows of one input row into out; returns false for a refused row.
bool formatRow(const Options& options, const Writer& w, const std::vector<std::string>& fields,
               const InputColumns& columns, mie::Workspace& workspace, mie::Result& result,
               std::string& out, std::string_view refusal = {})
{
    Sphere sphere;
    // A row refused beforehand is not read at all, which leaves m, k and x empty in its output.
    if (refusal.empty())
        sphere = readSphere(fields, columns);
    else
        sphere.error = refusal;
    bool ok = sphere.error.empty();
    if (ok) {
        mie::Input input;
        input.m = sphere.m;
        input.k = sphere.k;
        input.x = sphere.x;
        input.angles = options.angles;
        input.normalization = options.normalization;
        input.momentCount = options.moments;
        // Asks only for the lists the chosen columns need. It has to agree with what angularValue
        // will read.
        input.quantities = quantitiesOf(options.angular);
        // The workspace and result belong to the calling worker and are reused from row to row, so
        // a result must be written out before the next call.
        const mie::Status status = mie::compute(input, workspace, result);
        if (!status.ok()) {
            ok = false;
            // The library's name for the status becomes the code in front of the colon, in the
            // same form as the codes made up here.
            sphere.error = std::string(status.name()) + ": " + std::string(status.message());
        }
    }
    const std::size_t rows = options.longForm ? std::max<std::size_t>(1, options.angles.size()) : 1;
    for (std::size_t row = 0; row < rows; ++row) {
        w.beginRow(out);
        // m is the first column unless the wavelength stands before it, and is then written
        // without a separator.
        const bool first = !columns.echoWavelength;
        if (columns.echoWavelength)
            writeWavelength(w, fields, columns.wavelength, out);
        if (sphere.mkRead) {
            // A value beyond the range of a double is left empty: what is held in its place is not
            // what the input said.
            if (sphere.mBeyond)
                w.empty(out, "m", first);
            else
                w.number(out, "m", sphere.m, first);
            if (sphere.kBeyond)
                w.empty(out, "k");
            else
                w.number(out, "k", sphere.k);
        } else {
            w.empty(out, "m", first);
            w.empty(out, "k");
        }
        if (sphere.xKnown)
            w.number(out, "x", sphere.x);
        else
            w.empty(out, "x");
        for (const Scalar s : options.scalars) {
            const std::string_view name = ScalarNames[static_cast<std::size_t>(s)];
            if (ok)
                w.number(out, name, scalarValue(s, result));
            else
                w.empty(out, name);
        }
        writeRowEnd(options, w, ok, row, result.moments, angularOf(result), sphere.error, out);
    }
    return ok;
}

// Reads one number of a row into value; on a missing or unreadable field sets error (when it
// is still empty) and value to NaN. Returns whether the value is known (a double, not beyond).
bool readRowNumber(const std::vector<std::string>& fields, int column, const std::string& name,
                   double& value, std::string& error)
{
    // Keeps the first reason of the row and marks the value as NaN, so that a size computed from
    // it is NaN too and ends up as an empty field.
    const auto fail = [&](std::string why) {
        if (error.empty())
            error = std::move(why);
        value = std::nan("");
        return false;
    };
    if (column < 0 || static_cast<std::size_t>(column) >= fields.size() ||
        fields[static_cast<std::size_t>(column)].empty())
        return fail("missing-field: the row has no value for '" + name + "'");
    const NumberRead read = readNumber(fields[static_cast<std::size_t>(column)], value);
    if (read == NumberRead::NotANumber)
        return fail("not-a-number: the value of '" + name + "' is not a number");
    if (read == NumberRead::OutOfRange)
        return fail("out-of-range: the value of '" + name + "' is beyond the range of a double");
    return true;
}

// Writes the output rows of one input row of a layered sphere; false for a refused row.
bool formatLayeredRow(const Options& options, const Writer& w,
                      const std::vector<std::string>& fields, const InputColumns& c,
                      mie::Workspace& workspace, mie::Result& result, std::string& out,
                      std::string_view refusal = {})
{
    // A refusal from before is kept as the first error. The fields are nevertheless read, so the
    // layers that can be read are echoed.
    std::string error(refusal);
    std::vector<mie::Layer> layers(c.layers.size());
    double wavelength = 0.0, medium = 1.0;
    bool radii = false;
    // One layer given by its radius is enough to need the wavelength; layers with x and with r may
    // be mixed.
    for (const LayerColumns& l : c.layers)
        radii = radii || l.x < 0;
    // With x for every layer, wavelength and medium are not read, so an empty wavelength field
    // does not refuse such a row.
    if (radii) {
        readRowNumber(fields, c.wavelength, "wavelength", wavelength, error);
        if (c.medium >= 0)
            readRowNumber(fields, c.medium, "medium", medium, error);
        // Checked only while there is no error, as a wavelength that could not be read is NaN and
        // would otherwise be reported a second time.
        if (error.empty() && !(std::isfinite(wavelength) && wavelength > 0.0))
            error = "bad-wavelength: the wavelength must be a finite number above 0";
        if (error.empty() && !(std::isfinite(medium) && medium > 0.0))
            error = "bad-medium: the medium's refractive index must be a finite number above 0";
    }
    // Goes through all layers even after an error. Errors do not overwrite each other, and every
    // readable value still gets echoed.
    for (std::size_t j = 0; j < layers.size(); ++j) {
        const std::array<std::string, 4> names = layerColumnNames(j + 1);
        const LayerColumns& l = c.layers[j];
        readRowNumber(fields, l.m, names[0], layers[j].m, error);
        readRowNumber(fields, l.k, names[1], layers[j].k, error);
        if (l.x >= 0) {
            readRowNumber(fields, l.x, names[2], layers[j].x, error);
        } else {
            // Stays below as NaN if the field is bad. The size is then NaN as well and is written
            // as an empty field.
            double r = 0.0;
            if (readRowNumber(fields, l.r, names[3], r, error) && error.empty() &&
                !(std::isfinite(r) && r > 0.0))
                error = "bad-radius: the radius '" + names[3] + "' must be a finite number above 0";
            // Computed for refused rows too. With an unusable wavelength the outcome is not finite
            // or belongs to a row that already has its error, so it does not reach the library.
            layers[j].x = 2.0 * std::numbers::pi * r * medium / wavelength;
        }
    }
    bool ok = error.empty();
    if (ok) {
        mie::LayeredInput input;
        input.layers = layers;
        input.angles = options.angles;
        input.normalization = options.normalization;
        input.momentCount = options.moments;
        int layer = 0;
        // Run first for the number of the layer at fault, which the message then names; 0 leaves
        // that part out. The computation follows only if the check passes.
        mie::Status status = mie::checkLayered(input, &layer);
        if (status.ok())
            status = mie::computeLayered(input, workspace, result);
        if (!status.ok()) {
            ok = false;
            error = std::string(status.name()) + ": " +
                    (layer > 0 ? "layer " + std::to_string(layer) + ": " : std::string()) +
                    std::string(status.message());
        }
    }
    const std::size_t rows = options.longForm ? std::max<std::size_t>(1, options.angles.size()) : 1;
    for (std::size_t row = 0; row < rows; ++row) {
        w.beginRow(out);
        bool first = true;
        if (c.echoWavelength) {
            writeWavelength(w, fields, c.wavelength, out);
            first = false;
        }
        for (std::size_t j = 0; j < layers.size(); ++j) {
            const std::array<std::string, 4> names = layerColumnNames(j + 1);
            // The first three names are paired with the values by position. The third is x even
            // where the input gave r, so the output is in size parameters throughout.
            for (const auto& [name, value] :
                 {std::pair{&names[0], layers[j].m}, std::pair{&names[1], layers[j].k},
                  std::pair{&names[2], layers[j].x}}) {
                // Values that could not be read or formed are left empty, also in rows refused for
                // another reason.
                if (std::isfinite(value))
                    w.number(out, *name, value, first);
                else
                    w.empty(out, *name, first);
                first = false;
            }
        }
        for (const Scalar s : options.scalars) {
            const std::string_view name = ScalarNames[static_cast<std::size_t>(s)];
            if (ok)
                w.number(out, name, scalarValue(s, result));
            else
                w.empty(out, name);
        }
        writeRowEnd(options, w, ok, row, result.moments, angularOf(result), error, out);
    }
    return ok;
}

// An index table as read, by its name ("" for the unnamed one), with the factor that takes the
// input's wavelengths into its unit.
struct LoadedTable
{
    // The path is kept for messages about wavelengths outside the table.
    std::string name, path;
    mie::IndexTable table;
    // With a first table in um and this one in nm it is 1e-6 / 1e-9 = 1000, so an input wavelength
    // of 0.55 is looked up at 550.
    double scale = 1.0;
};

// Where an index taken from a table goes: the table (fixed, or named in each row's column
// nameColumn), the columns its m and k fill, and what its refusals are prefixed with.
struct IndexLookup
{
    // -1 when the same table serves all rows.
    int nameColumn = -1;
    // Points into the list of loaded tables, which must therefore not grow once lookups exist.
    // Null when each row names its table.
    const LoadedTable* table = nullptr;
    // Fields past the input's own columns, reserved by addLookup in mieCommand.
    int mColumn = -1, kColumn = -1;
    // Text such as "layer 2: ", or empty for a homogeneous sphere or a distribution.
    std::string layer;
};

// Fills in the m and k of every lookup of a row at its wavelength, or sets the row's error.
void fillIndices(RowJob::Row& row, const std::vector<IndexLookup>& lookups,
                 const std::vector<LoadedTable>& tables, int wavelengthColumn,
                 double fixedWavelength)
{
    if (lookups.empty())
        return;
    // The fixed value matters only for a distribution with wavelength=VALUE; otherwise there is a
    // column and it is overwritten below.
    double wavelength = fixedWavelength;
    if (wavelengthColumn >= 0) {
        // Indexed without a bounds check: produce has stretched the row to all input columns and
        // the added ones before calling this.
        const std::string& text = row.fields[static_cast<std::size_t>(wavelengthColumn)];
        if (text.empty()) {
            row.error = "missing-field: the row has no value for 'wavelength'";
            return;
        }
        if (!parseNumber(text, wavelength) || !(std::isfinite(wavelength) && wavelength > 0.0)) {
            row.error = "bad-wavelength: the wavelength must be a finite number above 0";
            return;
        }
    }
    for (const IndexLookup& lookup : lookups) {
        const LoadedTable* table = lookup.table;
        // With a name column the table starts as null and is searched for by name. The unnamed
        // table does not step in, so an empty or unknown name refuses the row.
        if (lookup.nameColumn >= 0) {
            const std::string& name = row.fields[static_cast<std::size_t>(lookup.nameColumn)];
            for (const LoadedTable& t : tables)
                if (!t.name.empty() && t.name == name)
                    table = &t;
            if (table == nullptr) {
                row.error = "unknown-table: ";
                row.error += lookup.layer;
                row.error.append("no index table is named '")
                    .append(name)
                    .append("' (--index-table ")
                    .append(name)
                    .append("=FILE)");
                return;
            }
        }
        double n = 0.0, k = 0.0;
        // Only the looked-up value is converted; the row keeps its wavelength in the input's unit
        // for the echo and for x.
        const double inTable = wavelength * table->scale;
        // The table is not extended beyond its ends. The message gives the value in the table's
        // own unit, with the path, so that it can be compared with the file.
        if (!table->table.at(inTable, n, k)) {
            row.error = "outside-table: " + lookup.layer + table->table.outsideMessage(inTable) +
                        " of '" + table->path + "'";
            return;
        }
        // The index is stored as text because the row formatters read fields. The shortest form
        // reads back as the same double, so nothing is lost on the way.
        std::string& mText = row.fields[static_cast<std::size_t>(lookup.mColumn)];
        std::string& kText = row.fields[static_cast<std::size_t>(lookup.kColumn)];
        mText.clear();
        kText.clear();
        appendShortest(mText, n);
        appendShortest(kText, k);
    }
}

} // namespace

// Accepts a range with ':', a list with ',' or a count "n=N", tried in that order. angles changes
// only on success. why, if given, is cleared first and filled only for mistakes that have a
// message of their own, so a false result with an empty why means the text has none of the forms.
bool parseAngles(std::string_view text, std::vector<double>& angles, std::string* why)
{
    const auto refuse = [&](std::string reason) {
        if (why != nullptr)
            *why = std::move(reason);
        return false;
    };
    if (why != nullptr)
        why->clear();
    const std::string most = std::to_string(MaxAngles);
    std::vector<double> parsed;
    // False for NaN as well, since comparisons with it do not hold.
    const auto inRange = [](double a) { return std::isfinite(a) && a >= 0.0 && a <= 180.0; };
    if (text.find(':') != std::string_view::npos) {
        const std::vector<std::string_view> parts = splitList(text, ':');
        double start = 0, stop = 0, step = 0;
        if (parts.size() != 3 || !parseNumber(parts[0], start) || !parseNumber(parts[1], stop) ||
            !parseNumber(parts[2], step) || !inRange(start) || !inRange(stop) || !(step > 0.0) ||
            stop < start)
            return false;
        // Counted as in parseWavelengths: 0:180:0.5 gives 360 + 1 = 361 angles, and the factor
        // keeps the stop value from being lost to round-off.
        const double count = std::floor((stop - start) / step * (1.0 + 1e-12)) + 1.0;
        // Must come before the conversion to int. The number itself is shown only below 1e15,
        // where it fits a long long; an infinite count takes the other wording.
        if (count > static_cast<double>(MaxAngles))
            return refuse("the range " + std::string(text) + " gives " +
                          (count < 1e15 ? std::to_string(static_cast<long long>(count)) +
                                              " angles, at most " + most
                                        : "more than " + most + " angles") +
                          "; take a larger step");
        for (int i = 0; i < static_cast<int>(count); ++i) {
            // Through 12 significant digits, so that 0:180:0.1 gives 0.3, not 0.30000000000000004.
            std::string rounded;
            appendGeneral(rounded, start + i * step, 12);
            double angle = 0;
            parseNumber(rounded, angle);
            // Neither rounding nor the tolerance in the count may carry the last angle past 180.
            parsed.push_back(std::min(angle, 180.0));
        }
    } else if (text.find(',') != std::string_view::npos) {
        // Skipping empty parts is what makes "180," a list of one angle, the form asked for in the
        // message about a lone number.
        for (const std::string_view part : splitList(text, ',')) {
            double angle = 0;
            if (part.empty())
                continue;
            if (!parseNumber(part, angle) || !inRange(angle))
                return false;
            parsed.push_back(angle);
        }
        // Checked before the empty list, which has no message of its own and falls back on the
        // general one.
        if (parsed.size() > MaxAngles)
            return refuse("the list holds " + std::to_string(parsed.size()) + " angles, at most " +
                          most);
        if (parsed.empty())
            return false;
    } else if (text.starts_with("n=")) {
        double count = 0;
        if (!parseNumber(text.substr(2), count))
            return false;
        // NaN gets past the first two comparisons and is stopped by the third, as it differs from
        // its own floor.
        if (count < 1 || count > static_cast<double>(MaxAngles) || count != std::floor(count))
            return refuse("a count of angles n=N is a whole number N from 1 to " + most);
        // Both ends belong to the grid: n=7 gives 0, 30, 60 and so on to 180.
        parsed = mie::evenAngleGrid(static_cast<int>(count));
    } else {
        // A lone number is refused in any case. It is parsed only to choose the message: 30 could
        // mean one angle or thirty, while a text that is no number gets the general description.
        double number = 0;
        if (!parseNumber(text, number))
            return false;
        const std::string given(text);
        return refuse("'" + given + "' alone could be one angle or a count: write " + given +
                      ", for the one angle " + given + " degrees, or n=" + given + " for " + given +
                      " angles evenly spaced from 0 to 180");
    }
    angles = std::move(parsed);
    return true;
}

int mieCommand(std::span<const std::string_view> args, std::istream& in, std::ostream& out,
               std::ostream& err)
{
    // Looked for among all arguments before anything is parsed, so --help works next to a mistaken
    // option and does not read any input.
    for (const std::string_view arg : args)
        if (arg == "--help" || arg == "-h") {
            // Flushed at once, so that a failed write, to a full disk for instance, is known when
            // the stream is tested.
            out << MieHelp << std::flush;
            if (out)
                return ExitOk;
            err << "orvane-batch mie: could not write to standard output\n";
            return ExitRefused;
        }
    Options options;
    // Lives here and is shared by pointer: the watcher sets it, produce stops on it and a running
    // distribution looks at it. All threads using it must be done before this function returns.
    std::atomic<bool> cancel{false};
    options.cancel = &cancel;
    if (!parseOptions(args, options, err))
        return ExitUsage;

    std::ifstream file;
    std::istream* source = &in;
    if (!options.file.empty() && options.file != "-") {
        // Opened before anything is written, so a wrong path gives status 2 and no output.
        file.open(std::string(options.file));
        if (!file) {
            err << "orvane-batch mie: cannot open '" << options.file << "'\n";
            return ExitUsage;
        }
        source = &file;
    }
    TableReader reader(*source, MaxLineLength);
    const std::string inputName =
        source == &in ? std::string("standard input") : "'" + std::string(options.file) + "'";
    // Used for a failure at the header and for one after the last row. The line number and the
    // system's reason are added only when known.
    const auto readFailed = [&] {
        err << "orvane-batch mie: " << inputName << " could not be read";
        if (reader.lineNumber() > 0)
            err << " past line " << reader.lineNumber();
        if (reader.failure() != 0)
            err << ": " << std::strerror(reader.failure());
        err << "\n";
    };
    // Nothing has been computed yet, so an input unusable at this point gives status 2, while a
    // read failure further down gives 1. The failed read is tested first, as it would otherwise
    // look like an input without a header.
    if (!reader.readHeader()) {
        if (reader.failed())
            readFailed();
        else if (reader.tooLong())
            err << "orvane-batch mie: the header line is longer than " << MaxLineLength
                << " bytes\n";
        else
            err << "orvane-batch mie: the input has no header line naming its columns\n";
        return ExitUsage;
    }
    const bool distribution = !options.distribution.empty();
    // Stands before the columns are looked up, so that the positions found below are the only ones
    // of their names.
    if (const std::string_view twice = repeatedColumn(options, reader); !twice.empty()) {
        err << "orvane-batch mie: the header names the column '" << twice << "' more than once\n";
        return ExitUsage;
    }
    DistributionColumns distributionSources;
    std::string distributionError;
    // Fills distributionSources even where a scan or table will supply the value; those sources
    // are completed further down.
    if (distribution &&
        !distributionColumns(options, reader, distributionSources, distributionError)) {
        err << "orvane-batch mie: " << distributionError << "\n";
        return ExitUsage;
    }
    // A position below 0 marks a column the header lacks, here as in LayerColumns.
    InputColumns columns;
    columns.m = reader.column("m");
    columns.k = reader.column("k");
    columns.x = reader.column("x");
    columns.radius = reader.column("radius");
    columns.wavelength = reader.column("wavelength");
    columns.medium = reader.column("medium");

    // The index tables, and the factor that takes the input's wavelengths (in the unit of the
    // first table) into each table's unit.
    std::vector<LoadedTable> tables;
    for (const auto& [name, path] : options.indexTables) {
        mie::IndexTableError error;
        // A table that cannot be read ends the run: it is part of the set-up and not of one row.
        std::optional<mie::IndexTable> table = mie::IndexTable::read(path, error);
        if (!table) {
            err << "orvane-batch mie: " << error.message << "\n";
            return ExitUsage;
        }
        // The first table defines the input's unit, hence its factor of 1; for later ones the
        // ratio of the units in metres is taken.
        const double scale =
            tables.empty() ? 1.0 : tables.front().table.unitInMetres() / table->unitInMetres();
        tables.push_back({name, path, std::move(*table), scale});
    }
    // Looked up only when all tables are loaded. Pointers into the list would be lost if it grew
    // afterwards.
    const LoadedTable* unnamed = nullptr;
    for (const LoadedTable& t : tables)
        if (t.name.empty())
            unnamed = &t;
    // What a table or a scan gives stands in columns past the input's own, filled in for every
    // row as it is read: the scan's wavelength, then m and k of each index looked up.
    const auto base = static_cast<int>(reader.columns().size());
    // The next free field. For a header with radius alone, a scan and an unnamed table, base is 1,
    // the wavelength goes to field 1, m to 2 and k to 3, and synthetic ends at 4. If it still
    // equals base, produce has nothing to add to a row.
    int synthetic = base;
    const bool scan = !options.wavelengths.empty();
    int scanColumn = -1;
    // The scan takes the place of an input column wavelength: from here on the added field is the
    // one read and echoed.
    if (scan) {
        scanColumn = synthetic++;
        columns.wavelength = scanColumn;
        if (distribution)
            distributionSources.values[0].column = scanColumn;
    }
    std::vector<IndexLookup> lookups;
    // Reserves two fields for an index and redirects the caller's m and k positions to them, so
    // any such columns of the input are no longer read. A name column leaves the table open until
    // the row is known.
    const auto addLookup = [&](int nameColumn, std::string layer, int& mColumn, int& kColumn) {
        lookups.push_back({nameColumn, nameColumn < 0 ? unnamed : nullptr, synthetic, synthetic + 1,
                           std::move(layer)});
        mColumn = synthetic++;
        kColumn = synthetic++;
    };
    // Collects the layers from 1 upwards and ends at the first number without any column. A gap
    // therefore ends the sphere: with layers 1 and 3 in the header, the columns of 3 are ignored.
    for (std::size_t j = 1; !distribution; ++j) {
        const std::array<std::string, 4> names = layerColumnNames(j);
        LayerColumns layer{reader.column(names[0]), reader.column(names[1]),
                           reader.column(names[2]), reader.column(names[3])};
        const int indexColumn = reader.column("index" + std::to_string(j));
        if (layer.m < 0 && layer.k < 0 && layer.x < 0 && layer.r < 0 && indexColumn < 0)
            break;
        // A column index<j> has priority over m<j> and k<j>. The unnamed table steps in only if
        // both are absent, so a layer with just one of them is reported as incomplete below.
        if (indexColumn >= 0 || (layer.m < 0 && layer.k < 0 && unnamed != nullptr))
            addLookup(indexColumn, "layer " + std::to_string(j) + ": ", layer.m, layer.k);
        // Tested after the lookup, which supplies m and k.
        if (layer.m < 0 || layer.k < 0 || (layer.x < 0 && layer.r < 0)) {
            err << "orvane-batch mie: layer " << j << " needs the columns " << names[0] << ","
                << names[1] << " (or index" << j << " or an --index-table) and " << names[2]
                << " or " << names[3] << "\n";
            return ExitUsage;
        }
        if (layer.x < 0 && columns.wavelength < 0) {
            err << "orvane-batch mie: the radius " << names[3]
                << " needs a column wavelength (and optionally medium)\n";
            return ExitUsage;
        }
        // The limit is tested with the layer's columns at hand, so a header with one layer too
        // many is reported and not cut short.
        if (j > static_cast<std::size_t>(mie::MaxLayerCount)) {
            err << "orvane-batch mie: a layered sphere has at most " << mie::MaxLayerCount
                << " layers\n";
            return ExitUsage;
        }
        columns.layers.push_back(layer);
    }
    // Layer columns win over a plain m, k, x: with both in the header the rows are computed as
    // layered spheres.
    const bool layered = !columns.layers.empty();
    // For a homogeneous sphere an unnamed table or a column index replaces the columns m and k
    // even if the header has them.
    if (!distribution && !layered) {
        const int indexColumn = reader.column("index");
        if (indexColumn >= 0 || unnamed != nullptr)
            addLookup(indexColumn, "", columns.m, columns.k);
    }
    // Completes the sources that distributionColumns left open for the table; positions 2 and 3
    // are m and k.
    if (distribution && unnamed != nullptr)
        addLookup(-1, "", distributionSources.values[2].column,
                  distributionSources.values[3].column);
    // Without a loaded table no name could be found and all rows would be refused, so the run
    // stops with one message instead.
    for (const IndexLookup& lookup : lookups)
        if (lookup.nameColumn >= 0 && tables.empty()) {
            err << "orvane-batch mie: a column index names tables given with --index-table "
                   "NAME=FILE, and none is given\n";
            return ExitUsage;
        }
    const bool wavelengthFixed = distribution && distributionSources.values[0].fixed;
    // A table can be read only at a wavelength, which may come from a column, a scan or a fixed
    // value of a distribution.
    if (!lookups.empty() && columns.wavelength < 0 && !wavelengthFixed &&
        !(distribution && distributionSources.values[0].column >= 0)) {
        err << "orvane-batch mie: an index table needs the column wavelength or --wavelengths\n";
        return ExitUsage;
    }
    bool radii = columns.x < 0;
    for (const LayerColumns& layer : columns.layers)
        radii = radii || layer.x < 0;
    if (scan && !distribution && lookups.empty() && !radii) {
        err << "orvane-batch mie: --wavelengths changes nothing for spheres given by m, k and x: "
               "give radii (radius, or r1, r2, ...) or an --index-table\n";
        return ExitUsage;
    }
    // Used for spheres only: a distribution's row has the wavelength among its own values.
    columns.echoWavelength = scan || !lookups.empty();
    const int wavelengthColumn =
        distribution ? distributionSources.values[0].column : columns.wavelength;
    const double fixedWavelength = wavelengthFixed ? distributionSources.values[0].value : 0.0;
    // Comes after scan and tables have set their positions, since these may supply m, k and
    // wavelength that the header lacks.
    if (!distribution && !layered &&
        (columns.m < 0 || columns.k < 0 ||
         (columns.x < 0 && (columns.radius < 0 || columns.wavelength < 0)))) {
        err << "orvane-batch mie: the header must name the columns m,k,x or "
               "m,k,radius,wavelength, or m1,k1,x1,... for a layered sphere\n";
        return ExitUsage;
    }

    const Writer writer{options};
    // The columns of a homogeneous sphere; the two other cases replace the list below. It must
    // follow the order in which the row formatter writes.
    std::vector<std::string> leading = {"m", "k", "x"};
    for (const Scalar s : options.scalars)
        leading.emplace_back(ScalarNames[static_cast<std::size_t>(s)]);
    if (distribution)
        leading = distributionLeadingColumns(options, distributionSources);
    if (layered) {
        leading.clear();
        for (std::size_t j = 1; j <= columns.layers.size(); ++j) {
            const std::array<std::string, 4> names = layerColumnNames(j);
            // Takes m, k and x and leaves out the fourth name, the radius, as rows show the size
            // parameter.
            leading.insert(leading.end(), names.begin(), names.begin() + 3);
        }
        for (const Scalar s : options.scalars)
            leading.emplace_back(ScalarNames[static_cast<std::size_t>(s)]);
    }
    if (columns.echoWavelength && !distribution)
        leading.insert(leading.begin(), "wavelength");
    // Written before any work, so that an input without rows still gives a table with its header.
    out << headerLine(options, leading);
    // One per worker, picked by the worker's number, so that no two threads share one and no lock
    // is needed.
    std::vector<mie::Workspace> workspaces(static_cast<std::size_t>(options.threads));
    std::vector<mie::Result> results(static_cast<std::size_t>(options.threads));
    std::vector<mie::DistributionResult> distributionResults(
        distribution ? static_cast<std::size_t>(options.threads) : 0);
    // A distribution is thousands of spheres, which it shares out among the threads itself:
    // its rows go one at a time.
    const std::size_t rowsPerJob = distribution ? 1 : RowsPerJob;
    // A single worker for a distribution, as more of them would each start the full number of
    // threads.
    const int rowWorkers = distribution ? 1 : options.threads;
    bool anyRefused = false;
    std::vector<std::string_view> fields;

    // Each input row stands for one row per wavelength of a scan.
    const std::size_t perRow = scan ? options.wavelengths.size() : 1;
    // Fills a job with the next rows of the input and returns false when there are none or the run
    // was interrupted. The rows of a job are reused, so every member of a row has to be set again
    // here.
    const auto produce = [&](RowJob& job) {
        job.count = 0;
        // No further input is read after an interrupt; jobs already filled are left to the work
        // step.
        if (cancel.load())
            return false;
        const std::size_t capacity = rowsPerJob * perRow;
        if (job.rows.size() < capacity)
            job.rows.resize(capacity);
        std::size_t bytes = 0;
        // Room for all wavelengths of an input row is required, so a scan's row is not split
        // between jobs. reader.next stands last on purpose: tested earlier, it would read a line
        // and lose it when the job is full.
        while (job.count + perRow <= capacity && bytes < BytesPerJob && reader.next(fields)) {
            for (std::size_t w = 0; w < perRow; ++w) {
                RowJob::Row& row = job.rows[job.count++];
                row.line = reader.lineNumber();
                row.tooLong = reader.tooLong();
                row.fields.resize(fields.size());
                for (std::size_t i = 0; i < fields.size(); ++i) {
                    // Copied, because the next call of reader.next refills the list of fields.
                    row.fields[i].assign(fields[i]);
                    bytes += fields[i].size();
                }
                row.error.clear();
                // A field beyond the header's columns belongs to no column: most often a
                // decimal comma, which would otherwise turn 2,5 into the x of 2.
                for (std::size_t i = static_cast<std::size_t>(base); i < fields.size(); ++i)
                    if (!fields[i].empty()) {
                        // Only a non-empty extra field is an error; trailing separators pass. With
                        // a header m,k,x the row "1,33;0" or "1.33,0,2,5" style of comma shows up
                        // as a fourth field.
                        row.error = "extra-field: the row has " + std::to_string(fields.size()) +
                                    " fields, the header names " + std::to_string(base) +
                                    " columns (is a decimal comma in it?)";
                        break;
                    }
                if (synthetic == base)
                    continue;
                // Stretches the row to the added fields. A row shorter than the header gets empty
                // fields by this, which is why fillIndices can index any column.
                row.fields.resize(static_cast<std::size_t>(synthetic));
                if (scan) {
                    std::string& text = row.fields[static_cast<std::size_t>(scanColumn)];
                    text.clear();
                    // Written as the shortest text that reads back as the same double, so the row
                    // uses exactly the scan's wavelength.
                    appendShortest(text, options.wavelengths[w]);
                }
                // A row already refused keeps its reason. The wavelength was filled in above, so
                // it is still echoed for such a row.
                if (row.error.empty())
                    fillIndices(row, lookups, tables, wavelengthColumn, fixedWavelength);
            }
        }
        return job.count > 0;
    };
    // Turns the rows of a job into output text. It writes to the job and to the worker's own
    // workspace and result, and only reads what the workers share.
    const auto work = [&](RowJob& job, int worker) {
        job.text.clear();
        job.refused = false;
        const auto w = static_cast<std::size_t>(worker);
        for (std::size_t i = 0; i < job.count; ++i) {
            // A line that was too long comes first, as fillIndices may have set an error of its
            // own on its empty fields.
            const std::string_view refusal =
                job.rows[i].tooLong ? std::string_view(TooLongError) : job.rows[i].error;
            // All three formatters append to the job's text and return false for a refused row.
            // One refusal marks the job, and the rows after it are still computed.
            if (!(distribution ? formatDistributionRow(options, writer, job.rows[i].fields,
                                                       distributionSources, distributionResults[w],
                                                       job.text, refusal)
                  : layered    ? formatLayeredRow(options, writer, job.rows[i].fields, columns,
                                                  workspaces[w], results[w], job.text, refusal)
                            : formatRow(options, writer, job.rows[i].fields, columns, workspaces[w],
                                        results[w], job.text, refusal)))
                job.refused = true;
        }
        // A job that an interrupt cut short is no result: it is not written.
        if (job.refused && cancel.load())
            job.text.clear();
    };
    // Write errors are not tested here; the stream remembers them and they are reported after the
    // final flush.
    const auto consume = [&](RowJob& job) {
        out.write(job.text.data(), static_cast<std::streamsize>(job.text.size()));
        anyRefused = anyRefused || job.refused;
    };
    // A termination signal is noted by its handler; this watcher turns it into the cancel flag.
    catchTerminationSignals();
    // Tells the watcher that the rows are done; without it the thread would go on polling and the
    // join would not return.
    std::atomic<bool> watching{true};
    // Polls every 20 milliseconds, so an interrupt is passed on within about that time.
    std::thread watcher([&] {
        while (watching.load() && caughtTerminationSignal() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Asked again after the loop, which can end through watching as well: a signal that came
        // in meanwhile still counts as an interrupt.
        if (caughtTerminationSignal() != 0)
            cancel = true;
    });
    const std::string failure = runReportingFailure<RowJob>(rowWorkers, produce, work, consume);
    // Has to come before the join. After it no other thread touches cancel, and its value below is
    // final.
    watching = false;
    watcher.join();
    // Tested first, because an interrupt makes a running distribution return as refused, and the
    // interruption is the real reason for the missing rows.
    if (cancel.load()) {
        out.flush();
        err << "orvane-batch mie: interrupted; the rows before were written\n";
        return ExitRefused;
    }
    // What was finished before the failure is flushed, so the output holds the rows up to there.
    if (!failure.empty()) {
        out.flush();
        err << "orvane-batch mie: the computation stopped: " << failure << "\n";
        return ExitRefused;
    }
    // Buffered output may fail only now, so the stream is tested after the flush.
    out.flush();
    if (!out) {
        err << "orvane-batch mie: could not write the results\n";
        return ExitRefused;
    }
    // To the row loop a failed read looks like the end of the input. Without this test a table cut
    // short would pass as complete.
    if (reader.failed()) {
        readFailed();
        return ExitRefused;
    }
    // The line itself was refused as too long, but the input after it was not read, which a
    // refused row alone would not tell.
    if (reader.endless()) {
        err << "orvane-batch mie: line " << reader.lineNumber() << " of " << inputName
            << " runs on past " << LineReader::DefaultMaxSkip
            << " bytes without ending: the input is read no further\n";
        return ExitRefused;
    }
    return anyRefused ? ExitRefused : ExitOk;
}

} // namespace orvane::batch
