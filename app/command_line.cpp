/*
 * Settles from the arguments alone whether a desktop program starts or ends at once, and holds the
 * two help texts it may print. The reader goes through the arguments from left to right, looks up
 * each dashed one that is not its own in a table of Qt options, and returns an exit status, or
 * nothing when the program is to start. Both builds take this same path; the Build value only
 * picks the name and the help text. The arguments are checked and never changed, so Qt's options
 * are still in argv when the caller hands it on.
 */
#include "command_line.h"

#include <algorithm>
#include <array>
#include <span>

namespace orvane {
namespace {

constexpr int ExitOk = 0;
constexpr int ExitNotWritten = 1;
constexpr int ExitUsage = 2;

// clang-format off
constexpr std::string_view Help8a = R"(Usage: orvane8a [--help | --version] [QT-OPTIONS]

Orvane tabulates, graphs and prints the scattering of light by homogeneous spheres (Mie
theory). For one size parameter, one radius, or a range of either, and a complex refractive
index m - ik, it computes the extinction, scattering, absorption and backscatter efficiencies
(or cross-sections) and the phase function, shows them as tables, saves them as plain text,
draws them as graphs and prints the graphs. This is the current build, whose window is titled
"Orvane 0.021"; orvane7p is the earlier build.

Options:
  --help, -h   show this text and exit
  --version    show the version and exit

Qt's own options, such as -platform NAME, -style NAME and -reverse, are passed on to Qt.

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

constexpr std::string_view Help7p = R"(Usage: orvane7p [--help | --version] [QT-OPTIONS]

Orvane tabulates, graphs and prints the scattering of light by homogeneous spheres (Mie
theory). This is the earlier build, kept for comparison, whose window is titled "Orvane
0.020": its display is an editable text field, its results-file lines carry no trailing
blanks and its data-entry dialogs report every value they refuse. orvane8a is the current
build; both compute the same results.

Options:
  --help, -h   show this text and exit
  --version    show the version and exit

Qt's own options, such as -platform NAME, -style NAME and -reverse, are passed on to Qt.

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

// An option of Qt's own, which QApplication takes out of the arguments, and how its value is
// given: none, as the next argument, as the next argument or after '=' ("-style=fusion"), or
// only after '=' ("-qmljsdebugger=port:1234").
enum class QtValue
{
    None,
    Next,
    NextOrEquals,
    Equals,
};

struct QtOption
{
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
    // Names are compared whole and case matters, so "Style" or "styles" finds nothing.
    for (const QtOption& option : QtOptions)
        if (option.name == name)
            return &option;
    // Null stands for an unknown option, so the caller has to test the pointer before it reads
    // value.
    return nullptr;
}

} // namespace

std::string_view programVersion() { return ORVANE_VERSION; }

void printVersion(std::ostream& out, std::string_view programName)
{
    out << programName << " (Orvane) " << programVersion() << '\n';
}

std::string_view desktopProgramName(Build build)
{
    // The test names one build and gives every other value the second answer. desktopProgramHelp
    // chooses in the same way, so a new Build value needs a case in both.
    return build == Build::Current8a ? "orvane8a" : "orvane7p";
}

std::string_view desktopProgramHelp(Build build)
{
    return build == Build::Current8a ? Help8a : Help7p;
}

// The first argument that settles the outcome ends the reading, so order counts: "--version
// --bogus" prints the version and returns 0, while "--bogus --version" is refused with 2.
std::optional<int> readDesktopCommandLine(Build build, int argc, const char* const* argv,
                                          std::ostream& out, std::ostream& err)
{
    const std::string_view name = desktopProgramName(build);
    const auto refuse = [&](std::string_view what, std::string_view arg) {
        err << name << ": " << what << " '" << arg << "' (see " << name << " --help)\n";
        return ExitUsage;
    };
    // The clamp comes before the cast because a negative argc would turn into a huge size. With
    // argc 0 the span is empty and the loop, which starts at 1 to pass over the program's name,
    // does not run.
    const std::span<const char* const> args(argv, static_cast<std::size_t>(std::max(argc, 0)));
    // A text that could not be written (a full disk, a closed pipe) is not a success.
    const auto written = [&] {
        // A buffered stream may report a failed write only when its bytes leave the buffer, so the
        // state is tested after the flush.
        out.flush();
        if (out)
            return ExitOk;
        err << name << ": could not write to standard output\n";
        return ExitNotWritten;
    };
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
        // The size test comes first so that arg[0] is not read from an empty argument. A lone "-"
        // is refused here too, as it names no option.
        if (arg.size() < 2 || arg[0] != '-')
            return refuse("unexpected argument", arg);
        // Qt reads its options with one dash or two.
        const std::string_view option = arg.substr(arg.starts_with("--") ? 2 : 1);
        // "-style=fusion" gives equals 5 and the name "style". Without '=' the position is npos,
        // and substr(0, npos) takes the whole text as the name.
        const std::size_t equals = option.find('=');
        const bool inlineValue = equals != std::string_view::npos;
        const QtOption* qt = findQtOption(option.substr(0, equals));
        // The form has to match the table as well as the name: "-style fusion" and "-style=fusion"
        // both pass, but "-platform=NAME", "-reverse=1" and a bare "-qmljsdebugger" are refused as
        // unknown.
        const bool wellFormed =
            qt && (inlineValue ? qt->value == QtValue::NextOrEquals || qt->value == QtValue::Equals
                               : qt->value != QtValue::Equals);
        if (!wellFormed)
            return refuse("unknown option", arg);
        // The value is stepped over without being looked at. In "-title --help" the second word is
        // the title, so no help is printed and the reading goes on after it.
        if (!inlineValue && qt->value != QtValue::None) {
            if (i + 1 == args.size())
                return refuse("a value is missing after", arg);
            ++i;
        }
    }
    return std::nullopt;
}

} // namespace orvane
