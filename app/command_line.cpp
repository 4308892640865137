/*
 * Decides, before Qt is started, whether a program runs or stops at once with an exit status. Both
 * readers walk the arguments and return a status once help, a version or a refusal has settled the
 * matter, or an empty optional when the program is to go on. Qt's own options are checked against
 * one shared table through findQtOption and stay in argv for QApplication to take. The plot reader
 * also fills a PlotStart, which counts only when the optional comes back empty.
 */
#include "command_line.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <span>

namespace orvane {
namespace {

// Zero still means that the program ends here: it is returned once a help or version text is
// written. An empty optional, not 0, lets the program start.
constexpr int ExitOk = 0;
// Kept apart from ExitUsage so that a script can tell a full disk or closed pipe from a mistyped
// option.
constexpr int ExitNotWritten = 1;
constexpr int ExitUsage = 2;

// clang-format off
constexpr std::string_view Help8a = R"(Usage: orvane8a [--help | --version] [QT-OPTIONS]

Orvane tabulates, graphs and prints the scattering of light by homogeneous
spheres (Mie theory). For one size parameter, one radius, or a range of either,
and a complex refractive index m - ik, it computes the extinction, scattering,
absorption and backscatter efficiencies (or cross-sections) and the phase
function, shows them as tables, saves them as plain text, draws them as graphs
and prints the graphs. This is the current build, whose window is titled
"Orvane 0.021"; orvane7p is the earlier build.

Options:
  --help, -h   show this text and exit
  --version    show the version and exit

Qt's own options, such as -platform NAME, -style NAME and -reverse, are passed
on to Qt.

Files:
  $XDG_CONFIG_HOME/ORVANE.INI
      the settings: print scales and offsets, the number of angles
      (~/.config/ORVANE.INI when XDG_CONFIG_HOME is not set)
  orvane.tmp
      the results of the session, in the directory the program is
      started from (orvane-N.tmp when that one is in use), deleted
      when the program ends
  orvane.hlp
      the help file, beside the program, else in ../share/orvane/
      beside the program's directory

Exit status: 0, or 2 for a wrong command line.
)";

// Raw strings are printed exactly as they stand, so the text begins right after the opening
// parenthesis to avoid a blank first line and keeps its last line break before the closing one.
constexpr std::string_view Help7p = R"(Usage: orvane7p [--help | --version] [QT-OPTIONS]

Orvane tabulates, graphs and prints the scattering of light by homogeneous
spheres (Mie theory). This is the earlier build, kept for comparison, whose
window is titled "Orvane 0.020": its display is an editable text field, its
results-file lines carry no trailing blanks and its data-entry dialogs report
every value they refuse. orvane8a is the current build; both compute the same
results.

Options:
  --help, -h   show this text and exit
  --version    show the version and exit

Qt's own options, such as -platform NAME, -style NAME and -reverse, are passed
on to Qt.

Files:
  $XDG_CONFIG_HOME/ORVANE.INI
      the settings, shared with orvane8a
      (~/.config/ORVANE.INI when XDG_CONFIG_HOME is not set)
  orvane.tmp
      the results of the session, in the directory the program is
      started from (orvane-N.tmp when that one is in use), deleted
      when the program ends
  orvane.hlp
      the help file, beside the program, else in ../share/orvane/
      beside the program's directory

Exit status: 0, or 2 for a wrong command line.
)";
// clang-format on

constexpr std::string_view HelpPlot = R"(Usage: orvane-plot [--help | --version] [QT-OPTIONS] [FILE]
Usage: orvane-plot --export OUT [--size WIDTHxHEIGHT] [--scale FACTOR] FILE

Orvane Plot draws the scattering of light by homogeneous and layered spheres
and by size distributions of spheres (Mie theory, in double precision) in a
resizable window: the efficiencies, the cross-sections, g and the albedo
against the size parameter, the radius, the wavelength or the index, or the
phase function, the Mueller elements and the polarisation against the angle, on
linear or log axes, several curves and kept sets at once, with zoom, a readout,
export, copying and printing. It opens the plot file FILE, or the plot of the
last session. With --export it draws FILE into OUT without a window or a
display and exits.

Options:
  --help, -h              show this text and exit
  --version               show the version and exit
  --export OUT            draw FILE into OUT, by its extension: .png, .svg,
                          .pdf or .csv (the plotted data)
  --size WIDTHxHEIGHT     the picture's size in pixels, 16 to 20000 each
                          (default 800x600)
  --scale FACTOR          a PNG's pixels per pixel of the size, 0.1 to 16
                          (default 1)

Qt's own options, such as -platform NAME, -style NAME and -reverse, are passed
on to Qt.

Plot files (JSON, extension .orvplot), every key but version optional:
  version        1
  sphere         m, k (the index m - ik), medium (the medium's index); the size
                 as x, or as radius and wavelength (in vacuum) in unit: nm, um,
                 mm, cm or m; layers: the layers inside from the core outwards,
                 each with m, k (0 when not given) and fraction (its outer
                 radius over the sphere's); m and k are then the outer shell's;
                 table: a refractive-index table (CSV of wavelength, n and k,
                 the wavelength's unit in its header) whose n and k at each
                 vacuum wavelength take the place of m and k, a relative path
                 being beside the plot file; with layers the table is the
                 outer shell's alone, and each inner layer keeps its own m and
                 k (orvane-batch mie --index-table can give the layers tables)
  vary           input: x, radius, wavelength, m or k; from, to; points
                 (2 to 100000); spacing: linear or log; unit of from and to (a
                 radius or wavelength)
  distribution   kind: lognormal, lognormal-volume, gamma, modified-gamma or
                 power-law, its parameters by name (rg, sigma, reff, veff,
                 alpha, b, gamma, r1, r2) in the sphere's unit, tolerance; one
                 sphere without it
  plot           efficiency or angular
  quantities     efficiency: qext, qsca, qabs, qback, qpr, g, albedo, cext,
                 csca, cabs, cback, cpr; angular: phase, s11, s12/s11, s33/s11,
                 s34/s11, polarization, |s1|^2, |s2|^2
  right          the quantities drawn against the right-hand y axis
  angles         "0:180:0.5" (start:stop:step), "0,10,20" (a list) or a
                 count 181
  x              in an angular plot, the value of the varying input shown
  normalization  one, albedo, 4pi, qsca, qext, bohren-huffman, wiscombe, bohren
                 or pi-x2-qext (orvane-batch mie --help says what each
                 integrates to)
  axes           x, y and y2, each with scale (linear or log) and min and max
                 (both, or neither for a range that holds the data)
  grid, polar    true or false
  keep           a list of at most 1000 sets of inputs (sphere, vary,
                 distribution, angles, x, normalization), each overriding the
                 current ones for one more set of curves
A plot keeps at most 1e7 values: points times quantities over every set, or in
an angular plot its range's points times angles times quantities, and each
kept set's angles times quantities. A file with an unknown key or a refused
value is refused with the key and the reason.

Example:
  {"version": 1,
   "sphere": {"m": 1.33, "k": 0.0, "medium": 1.0},
   "vary": {"input": "x", "from": 1, "to": 50, "points": 500,
            "spacing": "linear"},
   "plot": "efficiency", "quantities": ["qext", "qsca"],
   "axes": {"x": {"scale": "linear"}, "y": {"scale": "log"}},
   "keep": [{"sphere": {"m": 1.5, "k": 0.01, "medium": 1.0}}]}

Files:
  $XDG_CONFIG_HOME/Orvane/orvane-plot.conf
      the last session's plot, window and export settings
      (~/.config/Orvane/orvane-plot.conf when XDG_CONFIG_HOME is not set)

Exit status: 0; 1 when an export fails (one line on standard error says why);
2 for a wrong command line.
)";

// An option of Qt's own, which QApplication takes out of the arguments, and how its value is
// given: none, as the next argument, as the next argument or after '=' ("-style=fusion"), or
// only after '=' ("-qmljsdebugger=port:1234").
enum class QtValue
{
    // "-reverse" stands alone; "-reverse=1" is refused.
    None,
    // "-platform offscreen" passes, while "-platform=offscreen" is refused as an unknown option.
    Next,
    // Both "-style fusion" and "-style=fusion" pass.
    NextOrEquals,
    // The name without '=' is refused, and the argument after it is not consumed.
    Equals,
};

// One row of the table below. It says only how many arguments an option takes up, so the readers
// can step over a value without knowing what it means.
struct QtOption
{
    // Compared whole and case-sensitively, after the caller has cut off one or two dashes and
    // anything from '=' on.
    std::string_view name; // without the leading dash
    QtValue value;
};

// clang-format off
constexpr std::array<QtOption, 21> QtOptions{{
    {"platform", QtValue::Next},        {"platformpluginpath", QtValue::Next},
    {"platformtheme", QtValue::Next},   {"plugin", QtValue::Next},
    {"qwindowgeometry", QtValue::Next}, {"qwindowicon", QtValue::Next},
    {"qwindowtitle", QtValue::Next},    {"display", QtValue::Next},
    {"geometry", QtValue::Next},        {"session", QtValue::Next},
    {"title", QtValue::Next},           {"visual", QtValue::Next},
    {"name", QtValue::Next},
    {"style", QtValue::NextOrEquals},   {"stylesheet", QtValue::NextOrEquals},
    {"qmljsdebugger", QtValue::Equals},
    {"reverse", QtValue::None},         {"widgetcount", QtValue::None},
    {"nograb", QtValue::None},          {"dograb", QtValue::None},
    {"sync", QtValue::None},
}};
// clang-format on

const QtOption* findQtOption(std::string_view name)
{
    // A linear search is enough for a table this short. The pointer returned leads into a constant
    // of static lifetime, so callers may keep it.
    for (const QtOption& option : QtOptions)
        if (option.name == name)
            return &option;
    // Null means that the option is not Qt's, and both readers test for it before they look at the
    // value kind.
    return nullptr;
}

} // namespace

// The view refers to the text the build defines as ORVANE_VERSION. Callers that need a pointer
// should pass the size along with data(), as a view promises no terminator.
std::string_view programVersion() { return ORVANE_VERSION; }

// Neither flushes nor checks the stream. Each caller does that afterwards, since only it knows
// which exit status a failed write should give.
void printVersion(std::ostream& out, std::string_view programName)
{
    out << programName << " (Orvane) " << programVersion() << '\n';
}

// Any build other than Current8a counts as the earlier one, here and in desktopProgramHelp. A
// further build would need both functions changed together, or its name and help would disagree.
std::string_view desktopProgramName(Build build)
{
    return build == Build::Current8a ? "orvane8a" : "orvane7p";
}

std::string_view desktopProgramHelp(Build build)
{
    return build == Build::Current8a ? Help8a : Help7p;
}

// The first argument that settles the matter ends the scan, so order counts: "--help junk" prints
// the help and gives 0, while "junk --help" is refused with 2. Nothing is removed from argv, which
// QApplication reads again later.
std::optional<int> readDesktopCommandLine(Build build, int argc, const char* const* argv,
                                          std::ostream& out, std::ostream& err)
{
    const std::string_view name = desktopProgramName(build);
    // Returns the status as well as writing the line, so that a refusal is a single return
    // statement at each place that finds one.
    const auto refuse = [&](std::string_view what, std::string_view arg) {
        err << name << ": " << what << " '" << arg << "' (see " << name << " --help)\n";
        return ExitUsage;
    };
    // A negative argc would turn into a huge unsigned size without the max. With argc 0 the span
    // is empty, the loop is skipped and the program starts.
    const std::span<const char* const> args(argv, static_cast<std::size_t>(std::max(argc, 0)));
    // A text that could not be written (a full disk, a closed pipe) is not a success.
    const auto written = [&] {
        // The stream buffers, so a failed write may show only once the text is pushed out; testing
        // before the flush could report success for a text that never arrived.
        out.flush();
        if (out)
            return ExitOk;
        err << name << ": could not write to standard output\n";
        return ExitNotWritten;
    };
    // Starts at 1 because argv[0] is the program's own name.
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--help" || arg == "-h") {
            out << desktopProgramHelp(build);
            return written();
        }
        if (arg == "--version") {
            printVersion(out, name);
            return written();
        }
        // Desktop programs take no file, so a plain word, an empty argument and a lone "-" are all
        // refused here. The size test comes first, which keeps arg[0] from being read on an empty
        // argument.
        if (arg.size() < 2 || arg[0] != '-')
            return refuse("unexpected argument", arg);
        // Qt reads its options with one dash or two.
        const std::string_view option = arg.substr(arg.starts_with("--") ? 2 : 1);
        // For "--style=fusion" the option is "style=fusion" and equals is 5, so the name looked up
        // is "style". Without '=' the position is npos and substr takes the whole text.
        const std::size_t equals = option.find('=');
        const bool inlineValue = equals != std::string_view::npos;
        const QtOption* qt = findQtOption(option.substr(0, equals));
        // The form must match the table: with '=' the kind has to be NextOrEquals or Equals,
        // without it anything but Equals. So "-style=fusion" and "-reverse" pass, and
        // "-platform=x" and a bare "-qmljsdebugger" do not. The null test stands first because the
        // rest reads through qt.
        const bool wellFormed =
            qt && (inlineValue ? qt->value == QtValue::NextOrEquals || qt->value == QtValue::Equals
                               : qt->value != QtValue::Equals);
        if (!wellFormed)
            return refuse("unknown option", arg);
        // The value is the next argument, whatever it looks like, so in "-title --help" the second
        // word is a title and does not print the help.
        if (!inlineValue && qt->value != QtValue::None) {
            if (i + 1 == args.size())
                return refuse("a value is missing after", arg);
            // Steps over the value; otherwise the next round would refuse "offscreen" in
            // "-platform offscreen" as an unexpected argument.
            ++i;
        }
    }
    return std::nullopt;
}

std::string_view plotProgramHelp() { return HelpPlot; }

// Expects a fresh PlotStart: a file name already in it would make the first FILE count as a second
// one. Values are stored as they are read, so after a refusal start may be half filled and the
// caller must not use it.
std::optional<int> readPlotCommandLine(int argc, const char* const* argv, std::ostream& out,
                                       std::ostream& err, PlotStart& start)
{
    const std::string_view name = "orvane-plot";
    const auto refuse = [&](std::string_view what, std::string_view arg) {
        err << name << ": " << what << " '" << arg << "' (see " << name << " --help)\n";
        return ExitUsage;
    };
    // For faults of the command line as a whole, where there is no single argument to quote.
    const auto refuseLine = [&](std::string_view what) {
        err << name << ": " << what << " (see " << name << " --help)\n";
        return ExitUsage;
    };
    const std::span<const char* const> args(argv, static_cast<std::size_t>(std::max(argc, 0)));
    const auto written = [&] {
        out.flush();
        if (out)
            return ExitOk;
        err << name << ": could not write to standard output\n";
        return ExitNotWritten;
    };
    // These flags record that an option was given, which the values cannot tell: "--size 800x600"
    // leaves the same width and height as no option at all.
    bool sizeGiven = false;
    bool scaleGiven = false;
    bool exportGiven = false;
    bool optionsEnded = false;
    // Help and version get a pass of their own before anything is stored, so "a.orvplot b.orvplot
    // --help" shows the help, although the second pass would refuse the second file.
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (!optionsEnded && (arg == "--help" || arg == "-h")) {
            out << HelpPlot;
            return written();
        }
        if (!optionsEnded && arg == "--version") {
            printVersion(out, name);
            return written();
        }
    }
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // A lone "-" is taken as a file name, and after "--" so is a name with a leading dash: "--
        // -a.orvplot" opens "-a.orvplot".
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            if (!start.file.empty())
                return refuse("a second file", arg);
            start.file = std::string(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // Our own options, with their value next or after '='.
        const std::size_t equals = arg.find('=');
        // Cut at the first '=', so "--export=a=b.png" gives the name "a=b.png". Our own options
        // need both dashes: "-export" falls through to the Qt table and is refused there.
        const std::string_view key = arg.substr(0, equals);
        if (key == "--export" || key == "--size" || key == "--scale") {
            std::string_view value;
            if (equals != std::string_view::npos) {
                value = arg.substr(equals + 1);
            } else {
                if (i + 1 == args.size())
                    return refuse("a value is missing after", arg);
                value = args[++i];
            }
            if (key == "--export") {
                // An empty path in PlotStart stands for opening a window, so "--export=" has to be
                // refused here or it would quietly become a window.
                if (value.empty())
                    return refuse("an empty name after", arg);
                // A repeated option replaces the earlier value; the last one wins.
                start.exportPath = std::string(value);
                exportGiven = true;
            } else if (key == "--size") {
                // For "1024x768" x is 4, w is read from the first four characters and h from the
                // rest. Only a small 'x' separates the two.
                const std::size_t x = value.find('x');
                int w = 0;
                int h = 0;
                // Without an 'x' the end falls back to the end of the value, merely to keep the
                // pointer in range; wOk then refuses the value anyway.
                const auto [wEnd, wErr] = std::from_chars(
                    value.data(), value.data() + (x == std::string_view::npos ? value.size() : x),
                    w);
                // The number must reach right up to the 'x', so "80 x60" and "x600" both fail.
                const bool wOk =
                    x != std::string_view::npos && wErr == std::errc() && wEnd == value.data() + x;
                // The height is parsed only when the width was good, since x + 1 means nothing
                // when there is no 'x'. The made-up failing result lets the test below treat both
                // cases alike.
                const auto [hEnd, hErr] =
                    wOk ? std::from_chars(value.data() + x + 1, value.data() + value.size(), h)
                        : std::from_chars_result{nullptr, std::errc::invalid_argument};
                // "16x20000" passes; "15x600" is too small, "800x600px" leaves text over, and a
                // number too large for an int sets the error code.
                if (!wOk || hErr != std::errc() || hEnd != value.data() + value.size() || w < 16 ||
                    h < 16 || w > 20000 || h > 20000)
                    return refuse("--size takes WIDTHxHEIGHT, 16 to 20000 pixels each, not", value);
                start.width = w;
                start.height = h;
                sizeGiven = true;
            } else {
                double f = 0.0;
                const auto [end, ec] =
                    std::from_chars(value.data(), value.data() + value.size(), f);
                // The range is written as a negated "inside" test so that "nan", which from_chars
                // accepts, is refused too; with f < 0.1 || f > 16.0 it would slip through.
                if (ec != std::errc() || end != value.data() + value.size() ||
                    !(f >= 0.1 && f <= 16.0))
                    return refuse("--scale takes a factor from 0.1 to 16, not", value);
                start.scale = f;
                scaleGiven = true;
            }
            continue;
        }
        // From here on the same check of Qt's options as in readDesktopCommandLine; a change to
        // one belongs in the other.
        const std::string_view option = arg.substr(arg.starts_with("--") ? 2 : 1);
        const std::size_t optionEquals = option.find('=');
        const bool inlineValue = optionEquals != std::string_view::npos;
        const QtOption* qt = findQtOption(option.substr(0, optionEquals));
        const bool wellFormed =
            qt && (inlineValue ? qt->value == QtValue::NextOrEquals || qt->value == QtValue::Equals
                               : qt->value != QtValue::Equals);
        if (!wellFormed)
            return refuse("unknown option", arg);
        if (!inlineValue && qt->value != QtValue::None) {
            if (i + 1 == args.size())
                return refuse("a value is missing after", arg);
            // Without this step the "offscreen" of "-platform offscreen" would be taken for the
            // plot file.
            ++i;
        }
    }
    // Tested after the loop because the options and FILE may come in any order.
    if (exportGiven && start.file.empty())
        return refuseLine("--export needs a plot file to draw");
    // Refused even when the values equal the defaults, since a window would ignore them.
    if ((sizeGiven || scaleGiven) && !exportGiven)
        return refuseLine("--size and --scale go with --export");
    return std::nullopt;
}

} // namespace orvane
