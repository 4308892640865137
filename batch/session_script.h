#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::batch {

// A session script for "orvane-batch session": one step per line, read as a whole before
// anything runs.
//
//   single-size    [x=T] [m=T] [k=T]
//   single-radius  [radius=T] [wavelength=T] [m=T] [k=T]
//   size-range     [xmin=T] [xmax=T] [dx=T] [m=T] [k=T]
//   radius-range   [rmin=T] [rmax=T] [dr=T] [wavelength=T] [m=T] [k=T]
//   options        [angles=T] [long-form=on|off] [cross-sections=on|off]
//   retry          [FIELD=T ...]     types into the dialog its OK refused, presses OK again
//   cancel                           cancels the dialog its OK refused
//   run | reset | new
//   save FILE                        FILE "-" is standard output
//   graph GRAPH FILE                 GRAPH: extinction, scattering, absorption, backscatter
//                                    or phase; FILE "-" is standard output
//   export FILE                      FILE and FILE's name without extension + "-phase.csv"
//
// Words are separated by blanks or tabs. A double quote starts a quoted part that runs to the
// next double quote and may hold blanks, '#' and '='; inside it \" stands for a double quote
// and \\ for a backslash. Outside quotes '#' starts a comment that runs to the end of the
// line. Line ends may be LF or CR LF. A text T is what is typed into the field, blanks
// included, at most MaxFieldText characters; it may be empty.
//
// retry and cancel must follow a dialog step or a retry: they act on that step's dialog, and
// retry accepts that dialog's fields only. A field may be given once per step.

enum class StepKind
{
    SingleSize,
    SingleRadius,
    SizeRange,
    RadiusRange,
    Options,
    Retry,
    Cancel,
    Run,
    Reset,
    New,
    Save,
    Graph,
    Export,
};

// The graphs a graph step can open: the four efficiencies against size and the phase function.
enum class SessionGraph
{
    Extinction,
    Scattering,
    Absorption,
    Backscatter,
    Phase,
};

inline constexpr std::size_t MaxFieldText = 255;
inline constexpr std::size_t MaxFileName = 4095;

// A field of a dialog step: its script name, the control it types into, and whether it is a
// check box (text "on" or "off").
struct FieldSpec
{
    std::string_view name;
    int id;
    bool checkBox;
};

// The fields of a dialog step kind (SingleSize .. Options), in the order the help lists them;
// empty for other kinds.
std::span<const FieldSpec> dialogFields(StepKind dialog);
// The script word of a step kind ("single-size", ..., "save", "graph").
std::string_view stepWord(StepKind kind);
// The script word of a graph ("extinction", ..., "phase").
std::string_view graphWord(SessionGraph graph);

struct FieldEntry
{
    const FieldSpec* field = nullptr;
    std::string text; // check boxes: "on" or "off"
};

struct SessionStep
{
    StepKind kind = StepKind::Run;
    std::size_t line = 0; // 1-based
    // Dialog steps: itself. Retry and cancel: the dialog step they act on.
    StepKind dialog = StepKind::Run;
    std::vector<FieldEntry> fields; // in the order given
    std::string file; // save, graph and export: the file it writes, "-" standard output
    SessionGraph graph = SessionGraph::Extinction; // graph
};

struct ScriptProblem
{
    std::size_t line = 0;
    std::string message; // without the line: "unknown step \"runn\""
};

struct SessionScript
{
    std::vector<SessionStep> steps;
    // Every line with a mistake, in order (one problem per line). The script runs only when
    // there is none.
    std::vector<ScriptProblem> problems;
};

// Reads a whole script. Pure: no input or output. Time and memory grow linearly with the
// text, whatever it holds.
SessionScript parseSessionScript(std::string_view text);

bool isDialogStep(StepKind kind);

} // namespace orvane::batch
