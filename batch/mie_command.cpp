#include "batch/mie_command.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <istream>
#include <numbers>
#include <ostream>
#include <string>
#include <thread>

#include "batch/number_text.h"
#include "batch/ordered_pipeline.h"
#include "batch/table_reader.h"
#include "mie/mie.h"

namespace orvane::batch {

const std::string_view MieHelp = R"(Usage: orvane-batch mie [OPTIONS] [FILE]

Computes the scattering of light by homogeneous spheres with the double-precision Mie
library, on every core: efficiencies, asymmetry, albedo, radiation pressure and, on any list
of angles, the amplitudes, the Mueller elements, the polarisation and the phase function.

Input (FILE, or standard input when FILE is absent or "-"): a header line naming the columns,
then one sphere per line, the fields separated by commas, tabs or blanks. The columns are
  m,k,x                    the refractive index m - ik (m > 0, k >= 0) relative to the medium
                           and the size parameter x = 2 pi r n / lambda (1e-8 to 1e6)
  m,k,radius,wavelength    the same with x formed from the radius and the wavelength (in one
                           unit), and an optional column medium: the medium's refractive
                           index n, by which the wavelength is divided
Other columns are ignored, so the output is valid input. Blank lines and lines starting with
'#' are skipped.

Options:
  --angles SPEC      scattering angles in degrees: a list 0,1,2.5, a range 0:180:0.5
                     (start:stop:step), or a count N for N angles evenly spaced from 0 to 180
  --quantities LIST  the columns, by name, separated by commas (default: every scalar):
                     scalars qext qsca qabs qback qpr g albedo terms; per angle s1re s1im
                     s2re s2im s11 s12 s33 s34 pol phase
  --amplitudes       per angle S1 and S2 (s1re s1im s2re s2im)
  --mueller          per angle s11 s12 s33 s34 and pol = -s12/s11
  --phase NORM       per angle the phase function, normalised to integrate over the sphere to
                     one (default), albedo, 4pi, qsca, qext, bohren-huffman (pi x^2 qsca,
                     the unnormalised (|S1|^2 + |S2|^2)/2) or wiscombe (pi x^2 qext); with
                     --angles and no other angular column, the phase function is given
  --moments N        the first N Legendre moments of the phase function, moment_0 = 1 and
                     moment_1 = g (radiative-transfer codes)
  --format F         csv (default), tsv or jsonl (one JSON object per line)
  --long             one row per sphere and angle, with an angle column and one column per
                     quantity, in place of one column per quantity and angle
  --threads N        worker threads (default: every core)
  --help             show this text

Output (standard output): a header line, then one row per input row in input order (in the
long form one per input row and angle): m, k and x, the chosen columns named as above and,
per angle, with the angle appended (s11_30, pol_2.5), the moments, and an error column that
is empty for a computed row and holds a short code and a message for a refused one, whose
other columns are then empty (null in jsonl). Reals have 17 significant digits. S1 and S2 are
those of the index m - ik (the complex conjugates of those of m + ik).

Exit status: 0 when every row was computed, 1 when some row was refused (or the output could
not be written), 2 for a wrong command line or input without a usable header.

Example:
  printf 'm,k,x\n1.33,0,10\n' | orvane-batch mie --angles 0:180:30 --mueller
)";

namespace {

constexpr int ExitOk = 0;
constexpr int ExitRefused = 1;
constexpr int ExitUsage = 2;
constexpr int RowsPerJob = 32;
constexpr std::size_t MaxAngles = 100000;

enum class Format
{
    Csv,
    Tsv,
    Jsonl,
};

// clang-format off
enum class Scalar { QExt, QSca, QAbs, QBack, QPr, G, Albedo, Terms };
constexpr std::array<std::string_view, 8> ScalarNames = {
    "qext", "qsca", "qabs", "qback", "qpr", "g", "albedo", "terms"};
enum class Angular { S1Re, S1Im, S2Re, S2Im, S11, S12, S33, S34, Pol, Phase };
constexpr std::array<std::string_view, 10> AngularNames = {
    "s1re", "s1im", "s2re", "s2im", "s11", "s12", "s33", "s34", "pol", "phase"};
// clang-format on

template <std::size_t N>
int indexOf(const std::array<std::string_view, N>& names, std::string_view name)
{
    for (std::size_t i = 0; i < N; ++i)
        if (names[i] == name)
            return static_cast<int>(i);
    return -1;
}

std::vector<std::string_view> splitList(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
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
    std::vector<double> angles;
    std::vector<Scalar> scalars;
    std::vector<Angular> angular;
    mie::PhaseNormalization normalization = mie::PhaseNormalization::One;
    int moments = 0;
    Format format = Format::Csv;
    bool longForm = false;
    int threads = 0;
    std::string_view file;
};

// Parses the arguments; on a mistake writes one message to err and returns false.
bool parseOptions(std::span<const std::string_view> args, Options& options, std::ostream& err)
{
    bool quantitiesGiven = false, anglesGiven = false;
    std::vector<Angular> angular;
    const auto fail = [&err](std::string_view message) {
        err << "orvane-batch mie: " << message << " (see orvane-batch mie --help)\n";
        return false;
    };
    const auto addAngular = [&angular](Angular a) {
        if (std::find(angular.begin(), angular.end(), a) == angular.end())
            angular.push_back(a);
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        std::string_view value;
        bool hasValue = false;
        if (arg.starts_with("--") && arg.find('=') != std::string_view::npos) {
            value = arg.substr(arg.find('=') + 1);
            arg = arg.substr(0, arg.find('='));
            hasValue = true;
        }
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
            if (!parseAngles(value, options.angles))
                return fail("--angles: give a list 0,1,2.5, a range 0:180:0.5 or a count, "
                            "every angle in [0, 180]");
            anglesGiven = true;
        } else if (arg == "--quantities") {
            if (!needValue())
                return fail("--quantities needs a value");
            quantitiesGiven = true;
            for (const std::string_view name : splitList(value, ',')) {
                if (const int s = indexOf(ScalarNames, name); s >= 0) {
                    if (std::find(options.scalars.begin(), options.scalars.end(),
                                  static_cast<Scalar>(s)) == options.scalars.end())
                        options.scalars.push_back(static_cast<Scalar>(s));
                } else if (const int a = indexOf(AngularNames, name); a >= 0) {
                    addAngular(static_cast<Angular>(a));
                } else {
                    return fail("--quantities: unknown name '" + std::string(name) + "'");
                }
            }
        } else if (arg == "--amplitudes" && !hasValue) {
            for (const Angular a : {Angular::S1Re, Angular::S1Im, Angular::S2Re, Angular::S2Im})
                addAngular(a);
        } else if (arg == "--mueller" && !hasValue) {
            for (const Angular a :
                 {Angular::S11, Angular::S12, Angular::S33, Angular::S34, Angular::Pol})
                addAngular(a);
        } else if (arg == "--phase") {
            if (!needValue())
                return fail("--phase needs a normalisation");
            const auto normalization = mie::parsePhaseNormalization(value);
            if (!normalization)
                return fail("--phase: the normalisation is one of one, albedo, 4pi, qsca, qext, "
                            "bohren-huffman, wiscombe");
            options.normalization = *normalization;
            addAngular(Angular::Phase);
        } else if (arg == "--moments") {
            double count = 0;
            if (!needValue() || !parseNumber(value, count) || count < 0 ||
                count > mie::MaxMomentCount || count != std::floor(count))
                return fail("--moments needs a count from 0 to 100000");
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
        } else if (arg == "--long" && !hasValue) {
            options.longForm = true;
        } else if (arg == "--threads") {
            double count = 0;
            if (!needValue() || !parseNumber(value, count) || count < 1 || count > 1024 ||
                count != std::floor(count))
                return fail("--threads needs a count from 1 to 1024");
            options.threads = static_cast<int>(count);
        } else if ((arg == "-" || !arg.starts_with("-")) && !hasValue) {
            if (!options.file.empty())
                return fail("only one input file may be given");
            options.file = arg;
        } else {
            return fail("unknown option '" + std::string(args[i]) + "'");
        }
    }
    if (!quantitiesGiven)
        for (std::size_t s = 0; s < ScalarNames.size(); ++s)
            options.scalars.push_back(static_cast<Scalar>(s));
    if (anglesGiven && angular.empty())
        angular.push_back(Angular::Phase);
    if (!angular.empty() && options.angles.empty())
        return fail("per-angle quantities need --angles");
    // Keep the fixed order of the names.
    std::sort(angular.begin(), angular.end());
    options.angular = angular;
    if (options.threads == 0)
        options.threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    return true;
}

// Where the sphere's values sit in the input.
struct InputColumns
{
    int m = -1, k = -1, x = -1, radius = -1, wavelength = -1, medium = -1;
};

// One input row and, once worked, its output text.
struct RowJob
{
    struct Row
    {
        long line = 0;
        std::vector<std::string> fields;
    };
    std::vector<Row> rows;
    std::size_t count = 0;
    std::string text;
    bool refused = false;
};

struct Writer
{
    const Options& options;

    char separator() const { return options.format == Format::Tsv ? '\t' : ','; }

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

    void empty(std::string& out, std::string_view name, bool first = false) const
    {
        key(out, name, first);
        if (options.format == Format::Jsonl)
            out += "null";
    }

    void text(std::string& out, std::string_view name, std::string_view value) const
    {
        key(out, name, false);
        if (options.format == Format::Jsonl) {
            if (value.empty()) {
                out += "null";
                return;
            }
            out += '"';
            for (const char c : value) {
                if (c == '"' || c == '\\')
                    out += '\\';
                if (static_cast<unsigned char>(c) < 0x20)
                    continue;
                out += c;
            }
            out += '"';
        } else if (options.format == Format::Csv &&
                   value.find_first_of(",\"\n") != std::string_view::npos) {
            out += '"';
            for (const char c : value) {
                if (c == '"')
                    out += '"';
                out += c;
            }
            out += '"';
        } else {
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

std::string momentColumn(int l) { return "moment_" + std::to_string(l); }

std::string headerLine(const Options& options)
{
    std::vector<std::string> names = {"m", "k", "x"};
    for (const Scalar s : options.scalars)
        names.emplace_back(ScalarNames[static_cast<std::size_t>(s)]);
    for (int l = 0; l < options.moments; ++l)
        names.push_back(momentColumn(l));
    if (options.longForm) {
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
    }
    return 0.0;
}

// The sphere of one input row, or why it is refused ("code: message").
struct Sphere
{
    double m = 0, k = 0, x = 0;
    bool mkRead = false;
    bool xKnown = false;
    std::string error;
};

Sphere readSphere(const std::vector<std::string>& fields, const InputColumns& c)
{
    Sphere s;
    const auto field = [&](int column, const char* name, double& value) -> bool {
        if (column < 0)
            return true;
        if (static_cast<std::size_t>(column) >= fields.size() || fields[column].empty()) {
            s.error = std::string("missing-field: the row has no value for '") + name + "'";
            return false;
        }
        if (!parseNumber(fields[column], value)) {
            s.error = std::string("not-a-number: the value of '") + name + "' is not a number";
            return false;
        }
        return true;
    };
    if (!field(c.m, "m", s.m) || !field(c.k, "k", s.k))
        return s;
    s.mkRead = true;
    if (c.x >= 0) {
        s.xKnown = field(c.x, "x", s.x);
        return s;
    }
    double radius = 0, wavelength = 0, medium = 1.0;
    if (!field(c.radius, "radius", radius) || !field(c.wavelength, "wavelength", wavelength) ||
        !field(c.medium, "medium", medium))
        return s;
    if (!(std::isfinite(radius) && radius > 0.0)) {
        s.error = "bad-radius: the radius must be a finite number above 0";
    } else if (!(std::isfinite(wavelength) && wavelength > 0.0)) {
        s.error = "bad-wavelength: the wavelength must be a finite number above 0";
    } else if (!(std::isfinite(medium) && medium > 0.0)) {
        s.error = "bad-medium: the medium's refractive index must be a finite number above 0";
    } else {
        s.x = 2.0 * std::numbers::pi * radius * medium / wavelength;
        s.xKnown = true;
    }
    return s;
}

// Writes the output rows of one input row into out; returns false for a refused row.
bool formatRow(const Options& options, const Writer& w, const std::vector<std::string>& fields,
               const InputColumns& columns, mie::Workspace& workspace, mie::Result& result,
               std::string& out)
{
    Sphere sphere = readSphere(fields, columns);
    bool ok = sphere.error.empty();
    if (ok) {
        mie::Input input;
        input.m = sphere.m;
        input.k = sphere.k;
        input.x = sphere.x;
        input.angles = options.angles;
        input.normalization = options.normalization;
        input.momentCount = options.moments;
        const mie::Status status = mie::compute(input, workspace, result);
        if (!status.ok()) {
            ok = false;
            sphere.error = std::string(status.name()) + ": " + std::string(status.message());
        }
    }
    const std::size_t rows = options.longForm ? std::max<std::size_t>(1, options.angles.size()) : 1;
    for (std::size_t row = 0; row < rows; ++row) {
        w.beginRow(out);
        if (sphere.mkRead) {
            w.number(out, "m", sphere.m, true);
            w.number(out, "k", sphere.k);
        } else {
            w.empty(out, "m", true);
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
        for (int l = 0; l < options.moments; ++l) {
            const std::string name = momentColumn(l);
            if (ok)
                w.number(out, name, result.moments[static_cast<std::size_t>(l)]);
            else
                w.empty(out, name);
        }
        if (options.longForm) {
            if (!options.angles.empty()) {
                w.key(out, "angle", false);
                appendShortest(out, options.angles[row]);
            }
            for (const Angular a : options.angular) {
                const std::string_view name = AngularNames[static_cast<std::size_t>(a)];
                if (ok)
                    w.number(out, name, angularValue(a, result, row));
                else
                    w.empty(out, name);
            }
        } else {
            for (const Angular a : options.angular)
                for (std::size_t i = 0; i < options.angles.size(); ++i) {
                    const std::string name = options.format == Format::Jsonl
                                                 ? angularColumn(a, options.angles[i])
                                                 : std::string();
                    if (ok)
                        w.number(out, name, angularValue(a, result, i));
                    else
                        w.empty(out, name);
                }
        }
        w.text(out, "error", sphere.error);
        w.endRow(out);
    }
    return ok;
}

} // namespace

bool parseAngles(std::string_view text, std::vector<double>& angles)
{
    std::vector<double> parsed;
    const auto inRange = [](double a) { return std::isfinite(a) && a >= 0.0 && a <= 180.0; };
    if (text.find(':') != std::string_view::npos) {
        const std::vector<std::string_view> parts = splitList(text, ':');
        double start = 0, stop = 0, step = 0;
        if (parts.size() != 3 || !parseNumber(parts[0], start) || !parseNumber(parts[1], stop) ||
            !parseNumber(parts[2], step) || !inRange(start) || !inRange(stop) || !(step > 0.0) ||
            stop < start)
            return false;
        const double count = std::floor((stop - start) / step * (1.0 + 1e-12)) + 1.0;
        if (count > static_cast<double>(MaxAngles))
            return false;
        for (int i = 0; i < static_cast<int>(count); ++i) {
            // Through 12 significant digits, so that 0:180:0.1 gives 0.3, not 0.30000000000000004.
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, "%.12g", start + i * step);
            double angle = 0;
            parseNumber(buffer, angle);
            parsed.push_back(std::min(angle, 180.0));
        }
    } else if (text.find(',') != std::string_view::npos) {
        for (const std::string_view part : splitList(text, ',')) {
            double angle = 0;
            if (part.empty())
                continue;
            if (!parseNumber(part, angle) || !inRange(angle))
                return false;
            parsed.push_back(angle);
        }
        if (parsed.empty() || parsed.size() > MaxAngles)
            return false;
    } else {
        double count = 0;
        if (!parseNumber(text, count) || count < 1 || count > static_cast<double>(MaxAngles) ||
            count != std::floor(count))
            return false;
        parsed = mie::evenAngleGrid(static_cast<int>(count));
    }
    angles = std::move(parsed);
    return true;
}

int mieCommand(std::span<const std::string_view> args, std::istream& in, std::ostream& out,
               std::ostream& err)
{
    for (const std::string_view arg : args)
        if (arg == "--help" || arg == "-h") {
            out << MieHelp;
            return ExitOk;
        }
    Options options;
    if (!parseOptions(args, options, err))
        return ExitUsage;

    std::ifstream file;
    std::istream* source = &in;
    if (!options.file.empty() && options.file != "-") {
        file.open(std::string(options.file));
        if (!file) {
            err << "orvane-batch mie: cannot open '" << options.file << "'\n";
            return ExitUsage;
        }
        source = &file;
    }
    TableReader reader(*source);
    if (!reader.readHeader()) {
        err << "orvane-batch mie: the input has no header line naming its columns\n";
        return ExitUsage;
    }
    InputColumns columns;
    columns.m = reader.column("m");
    columns.k = reader.column("k");
    columns.x = reader.column("x");
    columns.radius = reader.column("radius");
    columns.wavelength = reader.column("wavelength");
    columns.medium = reader.column("medium");
    if (columns.m < 0 || columns.k < 0 ||
        (columns.x < 0 && (columns.radius < 0 || columns.wavelength < 0))) {
        err << "orvane-batch mie: the header must name the columns m,k,x or "
               "m,k,radius,wavelength\n";
        return ExitUsage;
    }

    const Writer writer{options};
    out << headerLine(options);
    std::vector<mie::Workspace> workspaces(static_cast<std::size_t>(options.threads));
    std::vector<mie::Result> results(static_cast<std::size_t>(options.threads));
    bool anyRefused = false;
    std::vector<std::string_view> fields;

    const auto produce = [&](RowJob& job) {
        job.count = 0;
        job.rows.resize(RowsPerJob);
        while (job.count < RowsPerJob && reader.next(fields)) {
            RowJob::Row& row = job.rows[job.count++];
            row.line = reader.lineNumber();
            row.fields.resize(fields.size());
            for (std::size_t i = 0; i < fields.size(); ++i)
                row.fields[i].assign(fields[i]);
        }
        return job.count > 0;
    };
    const auto work = [&](RowJob& job, int worker) {
        job.text.clear();
        job.refused = false;
        for (std::size_t i = 0; i < job.count; ++i)
            if (!formatRow(options, writer, job.rows[i].fields, columns,
                           workspaces[static_cast<std::size_t>(worker)],
                           results[static_cast<std::size_t>(worker)], job.text))
                job.refused = true;
    };
    const auto consume = [&](RowJob& job) {
        out.write(job.text.data(), static_cast<std::streamsize>(job.text.size()));
        anyRefused = anyRefused || job.refused;
    };
    runOrdered<RowJob>(options.threads, produce, work, consume);
    out.flush();
    if (!out) {
        err << "orvane-batch mie: could not write the results\n";
        return ExitRefused;
    }
    return anyRefused ? ExitRefused : ExitOk;
}

} // namespace orvane::batch
