// "orvane-batch session": scripts run through the program's own dialogs, run driver and file
// commands on the scripted backend.
//
// Golden files: the run-driver scenarios written as session scripts (tests/data/session/) must
// save exactly the results files of tests/golden/run/; the other scripts have their own golden
// folders tests/golden/session/<script>.<build>/ holding "status.txt" (the exit status and
// standard error) and one file per file the session wrote ("stdout.txt" for save -).

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "batch/session_runner.h"
#include "input/settings_file.h"
#include "mainwindow/main_window.h"
#include "mainwindow/program.h"
#include "mainwindow/results_file.h"
#include "platform/scripted/scripted_platform.h"
#include "resources/data_entry_dialogs.h"
#include "resources/menus.h"
#include "tests/support/comma_locale.h"
#include "tests/support/file_bytes.h"
#include "tests/support/golden_file.h"
#include "tests/support/program_place.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orvane {
namespace {

namespace fs = std::filesystem;
using batch::SessionStepFailed;
using batch::SessionSucceeded;
using batch::SessionUsageError;

// Gives the spelling that --build takes, which is also the middle part of the golden file names,
// as in "mode1_no_angles.8a.results.txt". Any value other than Current8a comes out as "7p", so a
// further Build value would need its own case here or it would run and be compared as the 7p one.
const char* buildName(Build build) { return build == Build::Current8a ? "8a" : "7p"; }

// The tests call this after a Sandbox is made, and relative names are then looked up in its work
// folder. ORVANE_SESSION_SCRIPTS therefore has to be a path that still holds from there. The macro
// must expand to something a std::string can be made from.
std::string scriptPath(const std::string& name)
{
    return std::string(ORVANE_SESSION_SCRIPTS) + "/" + name + ".session";
}

// A program place that also lists what a session left in work/.
class Sandbox : public test::ProgramPlace
{
public:
    // The files in work/, by name.
    std::set<std::string> workFiles() const
    {
        // A set, so that the order in which the folder lists its entries doesn't matter and a test
        // can compare with a braced list of names.
        std::set<std::string> names;
        // The listing doesn't descend: a subfolder counts as one name and what is inside it isn't
        // seen. A folder that can't be read throws, which fails the test instead of passing for an
        // empty folder.
        for (const auto& entry : fs::directory_iterator(work()))
            names.insert(entry.path().filename().string());
        return names;
    }
};

// What one in-process session gave back. Standard output and standard error are kept apart because
// "save -" and "graph ... -" put file bytes on the first, and these are compared byte for byte.
struct Outcome
{
    // Minus one is none of the statuses a session ends with (0, 1 or 2), so an outcome that was
    // not filled in can't pass for a success.
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the session command inside the test process, with string streams in place of the standard
// ones. The process's own environment, current folder and limits apply to it, which the tests
// below use by changing TMPDIR or the file size limit around a call. The tests that need real
// descriptors or signals start the program instead.
Outcome session(const std::vector<std::string>& arguments, const std::string& input = {})
{
    // The views point into the caller's strings, which outlive the call to sessionCommand; nothing
    // is copied here.
    const std::vector<std::string_view> views(arguments.begin(), arguments.end());
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    Outcome outcome;
    outcome.status = batch::sessionCommand(views, in, out, err);
    outcome.out = out.str();
    outcome.err = err.str();
    return outcome;
}

// With no script name among the arguments the session reads its script from standard input, so the
// arguments given here should be options and their values. A script name among them would leave
// the text unread.
Outcome sessionFromText(const std::string& script, std::vector<std::string> arguments = {})
{
    return session(arguments, script);
}

// The lines of a text, without their line feeds.
std::vector<std::string> linesOf(const std::string& text)
{
    // Blank lines are kept, but a final line feed adds no empty line: "a\nb\n" gives two lines,
    // and an empty text gives none. That is why a row that expects silence can list {} for its
    // messages.
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// ---- the run-driver scenarios ------------------------------------------------------------

struct Scenario
{
    // One name serves three uses: the script, the golden file and the suffix of the test's name.
    // It must therefore be unique in the table and hold only letters, digits and underscores, as
    // GoogleTest asks of parameter names.
    const char* name;
    // Set for a script in which a step is expected to fail while later steps still have to run and
    // save.
    bool keepGoing = false;
    // The expected exit status, checked as well as the bytes: "three_runs" must save the run
    // driver's exact file and still report that a step failed.
    int status = SessionSucceeded;
};

// Every run-driver scenario the dialogs can enter. Not here: the engine failure (no sphere
// the dialogs accept makes the engine fail), the two-line window (a session cannot shrink the
// window; the page length changes only the display, never the results file) and the range of
// size parameters from 0.005 (below the dialog's least X-min).
const Scenario Scenarios[] = {
    {"mode1_no_angles"},
    {"mode1_37_short"},
    {"mode1_181_long"},
    {"mode3_no_angles"},
    {"mode3_37_short"},
    {"mode4_no_angles"},
    {"mode4_37_long_cross"},
    {"mode4_181_short"},
    {"single_radius_37"},
    {"long_wavelength_cross"},
    {"three_runs", true, SessionStepFailed},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Scenario. Without it a failure would show the raw bytes of the struct, the pointer among them.
void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.name; }

// Empty on purpose: each pass of the test's loop makes its own Sandbox, which a fixture member
// shared by both builds could not give.
class GoldenSessionScenarios : public ::testing::TestWithParam<Scenario>
{};

// Each scenario runs once per build. The scripts save to standard output, so the captured text is
// the whole results file and can be held against the file that the run driver's tests keep.
TEST_P(GoldenSessionScenarios, SaveWhatTheRunDriverWrites)
{
    const Scenario& scenario = GetParam();
    for (const Build build : {Build::Current8a, Build::Earlier7p}) {
        SCOPED_TRACE(buildName(build));
        // Made inside the loop, so a file left by the first build can't show up in the check of
        // the second.
        Sandbox sandbox;
        std::vector<std::string> arguments{"--build", buildName(build)};
        if (scenario.keepGoing)
            arguments.emplace_back("--keep-going");
        arguments.push_back(scriptPath(scenario.name));
        const Outcome outcome = session(arguments);
        EXPECT_EQ(outcome.status, scenario.status) << outcome.err;
        // The golden file belongs to the run driver's own tests: it is compared, never written.
        const std::string expected = test::readFileBytes(test::goldenPath(
            std::string("run/") + scenario.name + "." + buildName(build) + ".results.txt"));
        // Stops here on an empty expectation, because a session that wrote nothing would otherwise
        // match it.
        ASSERT_FALSE(expected.empty());
        // Compared as a bool, since EXPECT_EQ would print both results files in full when they
        // differ.
        EXPECT_TRUE(outcome.out == expected) << "the saved results differ from the run driver's";
        // Nothing but the saved bytes on standard output, and no results file left behind.
        EXPECT_TRUE(sandbox.workFiles().empty());
    }
}

// The lambda names each case after its scenario, for example "mode1_37_short", so one can be
// picked with a test filter and keeps its name when the table is reordered.
INSTANTIATE_TEST_SUITE_P(Scripts, GoldenSessionScenarios, ::testing::ValuesIn(Scenarios),
                         [](const ::testing::TestParamInfo<Scenario>& paramInfo) {
                             return std::string(paramInfo.param.name);
                         });

// ---- sessions with golden files of their own -------------------------------------------------

class GoldenSessions : public ::testing::TestWithParam<const char*>
{};

// Records everything a session shows and leaves: its status with the messages, its standard output
// and each file in the work folder. Each of these is compared with a file of the same name in the
// golden folder of that script and build.
TEST_P(GoldenSessions, StatusMessagesAndFilesOfBothBuilds)
{
    const std::string name = GetParam();
    for (const Build build : {Build::Current8a, Build::Earlier7p}) {
        SCOPED_TRACE(buildName(build));
        Sandbox sandbox;
        // Without --keep-going, so the golden files also record where a script with a failing step
        // stops.
        const Outcome outcome = session({"--build", buildName(build), scriptPath(name)});
        const fs::path golden = test::goldenPath("session/" + name + "." + buildName(build));

        // Full paths in the messages depend on the sandbox.
        std::string err = outcome.err;
        const std::string work = sandbox.work().string();
        // Turns "/some/where/a.txt" into "WORK/a.txt" when the work folder is /some/where. The
        // search goes on from the place just replaced, and it ends because "WORK" holds no slash
        // and so can't contain the folder's path again.
        for (std::size_t at = err.find(work); at != std::string::npos; at = err.find(work, at))
            err.replace(at, work.size(), "WORK");
        // The status and the messages share one file, so a session that succeeds in silence still
        // has a golden file with a line in it.
        EXPECT_TRUE(test::matchesGoldenFile(
            golden / "status.txt", "exit status " + std::to_string(outcome.status) + "\n" + err));
        EXPECT_TRUE(test::matchesGoldenFile(golden / "stdout.txt", outcome.out));
        // These two come from the test and not from the work folder, so they are put in by hand;
        // the loop below adds what the session itself wrote.
        std::set<std::string> files{"status.txt", "stdout.txt"};
        for (const std::string& file : sandbox.workFiles()) {
            files.insert(file);
            EXPECT_TRUE(
                test::matchesGoldenFile(golden / file, test::readFileBytes(sandbox.work() / file)))
                << file;
        }
        // Every golden file was written by the session.
        if (std::getenv("ORVANE_REGEN_GOLDEN") == nullptr) {
            // The loop above looks at files that exist, so it would miss one that the session no
            // longer writes. Comparing the two sets of names catches that. It is left out while
            // golden files are being regenerated, when the folder may still hold names from
            // before.
            std::set<std::string> expected;
            std::error_code ec;
            // The error code keeps a missing golden folder from throwing: the set then stays empty
            // and the comparison below reports the difference.
            for (auto it = fs::directory_iterator(golden, ec);
                 !ec && it != fs::directory_iterator(); it.increment(ec))
                expected.insert(it->path().filename().string());
            EXPECT_EQ(files, expected);
        }
    }
}

// No name function is given, so these cases are numbered: /0 is "refused_ok", /1 "reset_then_save"
// and /2 "two_saves". A script put in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Scripts, GoldenSessions,
                         ::testing::Values("refused_ok", "reset_then_save", "two_saves"));

// ---- the command line ----------------------------------------------------------------------

TEST(SessionCommand, UsageErrorsRunNothing)
{
    struct Row
    {
        std::vector<std::string> arguments;
        // The start of what standard error must say; text after it is left free.
        std::string message;
    };
    // The rows also fix which mistake is told first. Neither one.session nor two.session exists,
    // yet the message is about their number, so the count of scripts has to be checked before one
    // of them is opened. The last row gives a folder as the script.
    const std::vector<Row> rows{
        {{"--build"}, "orvane-batch session: --build needs 8a or 7p"},
        {{"--build", "9x"}, "orvane-batch session: --build takes 8a or 7p, not \"9x\""},
        {{"--build=8"}, "orvane-batch session: --build takes 8a or 7p, not \"8\""},
        {{"--frobnicate"}, "orvane-batch session: unknown option --frobnicate"},
        {{"one.session", "two.session"}, "orvane-batch session: one script at most"},
        {{"missing.session"}, "orvane-batch session: the script missing.session cannot be read"},
        {{"."}, "orvane-batch session: the script . cannot be read"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message);
        Sandbox sandbox;
        // Standard input holds a good script: none of it may run.
        const Outcome outcome = session(row.arguments, "single-size\nrun\nsave out.txt\n");
        EXPECT_EQ(outcome.status, SessionUsageError);
        EXPECT_EQ(outcome.out, "");
        // rfind with position 0 can match only at the very start, so this is a "starts with" test.
        // A plain find would also accept the message further down, after some other output.
        EXPECT_EQ(outcome.err.rfind(row.message, 0), 0u) << outcome.err;
        // The script on standard input would have left out.txt, so an empty folder shows that it
        // did not run.
        EXPECT_TRUE(sandbox.workFiles().empty());
    }
}

TEST(SessionCommand, MistakesInTheScriptNameTheirLinesAndNothingRuns)
{
    Sandbox sandbox;
    test::writeFileBytes(sandbox.work() / "bad.session",
                         "single-size\nrun\nsave out.txt\nrunn\nsize-range y=1\nsave\n");
    // The same text reaches the session both ways: "-" reads it from standard input, while
    // "bad.session" reads the file. The messages have to name the source that was used.
    for (const std::string& source : {std::string("-"), std::string("bad.session")}) {
        SCOPED_TRACE(source);
        const std::string shown = source == "-" ? "standard input" : source;
        const Outcome outcome =
            session({source}, test::readFileBytes(sandbox.work() / "bad.session"));
        EXPECT_EQ(outcome.status, SessionUsageError);
        const std::vector<std::string> lines = linesOf(outcome.err);
        // Three mistakes and the closing line. A fatal check, because the lines are indexed below.
        ASSERT_EQ(lines.size(), 4u) << outcome.err;
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(lines[i].rfind("orvane-batch session: " + shown + ": line " +
                                         std::to_string(i + 4) + ": ",
                                     0),
                      0u)
                << lines[i];
        EXPECT_EQ(lines[3], "orvane-batch session: nothing was run");
        EXPECT_EQ(sandbox.workFiles(), std::set<std::string>{"bad.session"});
    }
}

// The comparison with SessionHelp shows that the text arrives whole and unchanged, but would hold
// for any text. The list of words ties it to the steps, options and statuses, so a new step needs
// its word added here by hand.
TEST(SessionCommand, HelpDocumentsEveryStepOptionAndStatus)
{
    const Outcome outcome = session({"--help"});
    EXPECT_EQ(outcome.status, SessionSucceeded);
    EXPECT_EQ(outcome.out, batch::SessionHelp);
    for (const char* word : {"single-size    [x=T] [m=T] [k=T]",
                             "single-radius  [radius=T] [wavelength=T] [m=T] [k=T]",
                             "size-range     [xmin=T] [xmax=T] [dx=T] [m=T] [k=T]",
                             "radius-range   [rmin=T] [rmax=T] [dr=T] [wavelength=T] [m=T] [k=T]",
                             "options        [angles=T] [long-form=on|off] [cross-sections=on|off]",
                             "retry [FIELD=T",
                             "cancel",
                             "run",
                             "reset",
                             "new",
                             "save FILE",
                             "export FILE",
                             "NAME-phase.csv",
                             "graph extinction|scattering|absorption|backscatter|phase FILE",
                             "PNG",
                             "--build 8a|7p",
                             "--keep-going",
                             "--save-settings",
                             "standard input",
                             "caption: text",
                             "ORVANE.INI",
                             "Exit status: 0",
                             "1 when a step failed",
                             "2 for"})
        EXPECT_NE(outcome.out.find(word), std::string::npos) << word;
}

// ---- what a session does ---------------------------------------------------------------------

TEST(SessionRun, StepsAndWhatTheyReport)
{
    // One script with everything it must report and leave. The rows run independently, each in a
    // fresh folder, so they can be reordered or removed without effect on the others.
    struct Row
    {
        const char* name;
        std::vector<std::string> arguments;
        // Given on standard input. The line numbers in the expected messages count its line feeds,
        // so adding a line at the front shifts them.
        std::string script;
        int status;
        // Message boxes appear here as "caption: text", in the order in which they were shown,
        // mixed with the session's own "orvane-batch:" lines.
        std::vector<std::string> err; // every line, WORK standing for the work folder
        std::set<std::string> files;  // left in the work folder
    };
    // The leading space belongs to the caption of the box and is part of the comparison.
    const std::string refusal = " Sorry !: Cannot handle X < 0.01 or X > 400.";
    const std::string stopped =
        "orvane-batch: line 4: the CASE_1 dialog refused its OK, and the next step is neither "
        "retry nor cancel: the dialog is cancelled";
    // A notice and not a failure: the row with a second, unsaved run still expects success. A
    // reset after the run drops the results, and the notice with them.
    const std::string unsaved =
        "orvane-batch: the results of the last runs were not saved (no save step after them)";
    // Shown both when there was no run and when the run had a single size; a phase graph can be
    // drawn from a single size, so the two kinds of graph are refused separately.
    const std::string sizeGraphRefusal =
        "Cannot Draw Graph of Q or C vs sizes: Not enough sizes available for drawing graphs";
    const std::string refusedRun = "single-size x=5\nrun\nsave a.txt\nsingle-size x=500\nrun\n"
                                   "save b.txt\n";
    // clang-format off
    const std::vector<Row> rows{
        {"a refused OK stops the session", {}, refusedRun, SessionStepFailed,
         {refusal, stopped}, {"a.txt"}},
        {"--keep-going cancels the dialog and goes on", {"--keep-going"}, refusedRun,
         SessionStepFailed, {refusal, stopped}, {"a.txt", "b.txt"}},
        {"the end of the script after a refused OK", {}, "single-size x=0.001\n",
         SessionStepFailed,
         {refusal, "orvane-batch: line 1: the CASE_1 dialog refused its OK at the end of the "
                   "script: the dialog is cancelled"}, {}},
        {"a retry refused again names its own line", {}, "single-size x=500\nretry x=600\nrun\n",
         SessionStepFailed,
         {refusal, refusal, "orvane-batch: line 2: the CASE_1 dialog refused its OK, and the next "
                            "step is neither retry nor cancel: the dialog is cancelled"}, {}},
        {"retry after an accepted OK", {}, "single-size\nretry x=2\n", SessionStepFailed,
         {"orvane-batch: line 2: retry: the CASE_1 dialog accepted its OK and is closed"}, {}},
        {"a run without a mode", {"--keep-going"}, "run\nreset\nnew\n", SessionStepFailed,
         {"Mode ID Error: You Must select a MODE before running!",
          "orvane-batch: line 1: the run did not complete"}, {}},
        {"a save that fails keeps the results", {"--keep-going"},
         "single-size\nrun\nsave missing/a.txt\nsave a.txt\n", SessionStepFailed,
         {"Save Failed!: Results not saved. Cannot create a file in the folder of "
          "WORK/missing/a.txt: No such file or directory.",
          "They are kept for the next save.",
          "orvane-batch: line 3: the results were not saved to WORK/missing/a.txt"}, {"a.txt"}},
        {"save replaces a file after the question", {}, "single-size\nrun\nsave a.txt\nsave a.txt\n",
         SessionSucceeded, {"* File Already Exists! *: Overwrite file: WORK/a.txt ?"}, {"a.txt"}},
        {"the earlier build's question", {"--build", "7p"},
         "single-size\nrun\nsave a.txt\nsave a.txt\n", SessionSucceeded,
         {"* File Already Exists! *: Destroy file: WORK/a.txt ?"}, {"a.txt"}},
        {"unsaved results are told", {}, "single-size\nrun\nsave a.txt\nrun\n", SessionSucceeded,
         {unsaved}, {"a.txt"}},
        {"after Reset nothing is told", {}, "single-size\nrun\nreset\n", SessionSucceeded, {}, {}},
        {"export writes the results and their phase function", {},
         "single-size\nrun\nexport e.csv\nexport e.csv\nsave a.txt\n", SessionSucceeded,
         {"* File Already Exists! *: Overwrite file: WORK/e.csv ?",
          "* File Already Exists! *: Overwrite file: WORK/e-phase.csv ?"},
         {"a.txt", "e.csv", "e-phase.csv"}},
        {"export with nothing to export", {"--keep-going"}, "export e.csv\nsingle-size\nrun\nreset\n"
         "export e.csv\n", SessionStepFailed,
         {"Export CSV: There are no results to export: make a run first.",
          "orvane-batch: line 1: File, Export CSV... showed no file dialog: nothing was saved",
          "Export CSV: There are no results to export: make a run first.",
          "orvane-batch: line 5: File, Export CSV... showed no file dialog: nothing was saved"}, {}},
        {"an export that fails", {}, "single-size\nrun\nexport missing/e.csv\nsave a.txt\n",
         SessionStepFailed,
         {"Export Failed!: Results not exported. Cannot create a file in the folder of "
          "WORK/missing/e.csv: No such file or directory.",
          "WORK/missing/e.csv and WORK/missing/e-phase.csv are left as they were.",
          "orvane-batch: line 3: the export to WORK/missing/e.csv did not complete (the message "
          "above says why)",
          unsaved}, {}},
        {"an empty script", {}, "# nothing\n\n", SessionSucceeded, {}, {}},
        {"a size graph before any run", {}, "graph extinction a.png\nrun\n", SessionStepFailed,
         {sizeGraphRefusal, "orvane-batch: line 1: the extinction graph was not drawn"}, {}},
        {"a phase graph before any run", {}, "graph phase a.png\n", SessionStepFailed,
         {"Cannot Draw Phase Function Graph: No phase function available for drawing graphs",
          "orvane-batch: line 1: the phase graph was not drawn"}, {}},
        {"one size has a phase graph but no size graph", {"--keep-going"},
         "single-size\nrun\ngraph scattering a.png\ngraph phase b.png\nreset\n",
         SessionStepFailed,
         {sizeGraphRefusal, "orvane-batch: line 3: the scattering graph was not drawn"},
         {"b.png"}},
        {"a picture that cannot be written", {"--keep-going"},
         "size-range\nrun\ngraph backscatter missing/a.png\ngraph absorption b.png\nreset\n",
         SessionStepFailed,
         {"orvane-batch: line 3: the backscatter graph could not be written: cannot create a "
          "file in the folder of WORK/missing/a.png: No such file or directory"}, {"b.png"}},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Sandbox sandbox;
        const Outcome outcome = sessionFromText(row.script, row.arguments);
        EXPECT_EQ(outcome.status, row.status);
        std::vector<std::string> err = linesOf(outcome.err);
        const std::string work = sandbox.work().string();
        // Each search starts from the front of the line again, which ends because the replacement
        // can't contain the path. A line may name the folder twice, as the message about a failed
        // export does.
        for (std::string& line : err)
            for (std::size_t at = line.find(work); at != std::string::npos; at = line.find(work))
                line.replace(at, work.size(), "WORK");
        // Compares whole lists, so a message that is missing, extra or out of order fails the row.
        EXPECT_EQ(err, row.err);
        EXPECT_EQ(sandbox.workFiles(), row.files);
    }
}

TEST(SessionRun, KeepGoingGoesOnWithTheModeAcceptedBefore)
{
    Sandbox sandbox;
    const Outcome outcome = sessionFromText("single-size x=5\nrun\nsave a.txt\nsingle-size "
                                            "x=500\nrun\nsave b.txt\n",
                                            {"--keep-going"});
    EXPECT_EQ(outcome.status, SessionStepFailed);
    const std::string a = test::readFileBytes(sandbox.work() / "a.txt");
    // Makes sure that the reference itself holds x = 5 before b.txt is measured against it.
    EXPECT_NE(a.find(" 5.000E+00 "), std::string::npos);
    // The second run repeats x = 5, after the separator between runs.
    const std::string b = test::readFileBytes(sandbox.work() / "b.txt");
    EXPECT_GT(b.size(), a.size());
    // Compares the ends of the two files and leaves out the first 80 bytes of a.txt. If a.txt had
    // 1000 bytes and b.txt 1100, the left side would start at 1100 - 1000 + 80 = 180 and the right
    // side at 80, so both would be the last 920 bytes.
    EXPECT_EQ(b.substr(b.size() - a.size() + 80), a.substr(80)) << "the same tables after";
}

// The blocks each have their own sandbox and so their own settings file. They share threeAngles,
// which the first block fills and two later ones compare with, so that block has to stay first.
TEST(SessionRun, SettingsFileIsReadAndWrittenAsByThePrograms)
{
    // Sets no angles itself, so the count in its output can come only from a step before it or
    // from the settings.
    const std::string anglesRun = "single-size\nrun\nsave -\n";
    std::string threeAngles;
    {
        Sandbox sandbox;
        threeAngles = sessionFromText("options angles=3\n" + anglesRun).out;
        // A fatal check that the reference really holds a table of angles. Without one, the
        // comparisons below could pass with the count ignored on both sides.
        ASSERT_NE(threeAngles.find("  90.00 "), std::string::npos);
    }
    {
        // A count from the settings file rules the first run, as in the programs.
        Sandbox sandbox;
        // The number is padded on the left to three places, as in "nangval=  3" here and "nangval=
        // 19" in the file checked further down, and the lines end in CR LF.
        test::writeFileBytes(sandbox.settingsFile(),
                             "[orvane]\r\nxscale= 1.000E+00\r\nxoffset= 0.000E+00\r\n"
                             "yscale= 1.000E+00\r\nyoffset= 0.000E+00\r\nnangval=  "
                             "3\r\n");
        const Outcome outcome = sessionFromText(anglesRun);
        EXPECT_EQ(outcome.status, SessionSucceeded);
        // Silence matters here: a count that was read from the file and not changed by a step must
        // not bring up the question about saving it.
        EXPECT_EQ(outcome.err, "");
        EXPECT_TRUE(outcome.out == threeAngles);
    }
    // The question is echoed whichever way it is answered, so both of the next blocks expect the
    // same text and differ in what is left on disk.
    const std::string question = "SAVE CHANGES ?: Save number of pfn angles in ORVANE.INI?\n";
    {
        // The question is answered No...
        Sandbox sandbox;
        // There is no run in this script: changing the count is enough to bring up the question.
        const Outcome outcome = sessionFromText("options angles=19\n");
        EXPECT_EQ(outcome.err, question);
        // The file must not exist at all, since the sandbox starts without one and the answer No
        // writes nothing.
        EXPECT_FALSE(fs::exists(sandbox.settingsFile()));
    }
    {
        // ...or Yes.
        Sandbox sandbox;
        const Outcome outcome = sessionFromText("options angles=19\n", {"--save-settings"});
        EXPECT_EQ(outcome.status, SessionSucceeded);
        EXPECT_EQ(outcome.err, question);
        EXPECT_NE(test::readFileBytes(sandbox.settingsFile()).find("nangval= 19"),
                  std::string::npos);
    }
    {
        // A settings file that cannot be written fails the step; the count holds all the same.
        Sandbox sandbox;
        // A folder under the file's own name makes the write fail even for a user whom file
        // permissions don't hold back.
        fs::create_directories(sandbox.settingsFile()); // a folder where the file should be
        const Outcome outcome =
            sessionFromText("options angles=3\n" + anglesRun, {"--save-settings", "--keep-going"});
        EXPECT_EQ(outcome.status, SessionStepFailed);
        // The order is fixed: the question, then the program's own message box, then the session's
        // line that turns it into a failed step.
        EXPECT_EQ(outcome.err, question +
                                   "* OOPS ! SORRY!*: Save Failed.\norvane-batch: line 1: "
                                   "the settings file " +
                                   sandbox.settingsFile().string() + " could not be written\n");
        EXPECT_TRUE(outcome.out == threeAngles);
    }
}

// The session needs a private folder for its results file before the first step. When none can be
// made it has to stop with one message, and none of the script's steps may take effect.
TEST(SessionRun, NoPrivateFolderForTheResultsFileRunsNothing)
{
    Sandbox sandbox;
    // A folder can't be created under a regular file, so pointing TMPDIR at this one makes the
    // attempt fail for any user.
    test::writeFileBytes(sandbox.work() / "not-a-folder", "");
    // Copied into a string before setenv, because the pointer from getenv may no longer be valid
    // once the environment changes. An empty value is treated like an absent one when it is put
    // back.
    const std::string old = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    ::setenv("TMPDIR", (sandbox.work() / "not-a-folder").c_str(), 1);
    // The session runs in this process and sees the changed TMPDIR. The old value is restored
    // before the first check, so the tests that follow don't inherit it.
    const Outcome outcome = sessionFromText("single-size\nrun\nsave a.txt\n");
    if (old.empty())
        ::unsetenv("TMPDIR");
    else
        ::setenv("TMPDIR", old.c_str(), 1);
    // The script and the options are good, so this counts as a failed step and not as a usage
    // error.
    EXPECT_EQ(outcome.status, SessionStepFailed);
    EXPECT_EQ(outcome.err,
              "orvane-batch: no private temporary directory can be made for the results file\n");
    EXPECT_EQ(sandbox.workFiles(), std::set<std::string>{"not-a-folder"});
}

// The steps of a script, done by hand through the program object with the scripted backend.
std::string savedThroughTheProgram(Build build, const fs::path& folder)
{
    // Makes the outer folder as well, which the save at the end writes into.
    fs::create_directories(folder / "results");
    // Declared before the Program that holds on to it, so it is destroyed after it.
    ScriptedPlatform platform;
    platform.setSettingsDirectory((folder / "settings").string());
    // No is also what a session answers to the settings question without --save-settings. The
    // steps below change the number of angles, so the answer has to match for both ways to do the
    // same.
    platform.setMessageAnswerer([](const MessageRecord& box) {
        return box.style == MessageStyle::YesNoQuestion ? MessageAnswer::No : MessageAnswer::Ok;
    });
    Program program(platform, build, folder / "results");
    program.start();
    ScriptedWindow& window = *platform.windowOf(program.window());
    // The actions are queued before the command is sent, because the dialog opens and is worked
    // while the command is being handled. In the other order the dialog would find no script.
    const auto dialog = [&](int command, std::vector<DialogAction> actions) {
        platform.driveNextDialog(std::move(actions));
        window.sendCommand(command);
    };
    using A = DialogAction;
    // Control numbers belong to one dialog each: 105 takes the number of angles here, but the real
    // part 1.33 in the radius range dialog below.
    dialog(MainCommand::Options,
           {A::type(105, "19"), A::tick(102, true), A::tick(101, true), A::press(IdOk)});
    // Controls 101 to 106 take the values in the order of the script's fields: rmin=1, rmax=3,
    // dr=0.5, wavelength=0.633, m=1.33, k=0.
    dialog(MainCommand::RadiusRange,
           {A::type(101, "1"), A::type(102, "3"), A::type(103, "0.5"), A::type(104, "0.633"),
            A::type(105, "1.33"), A::type(106, "0"), A::press(IdOk)});
    window.sendCommand(MainCommand::Run);
    // One visit to one dialog. The OK with 450 is refused because it is above 400 and the dialog
    // stays open, so 45 is typed into the same control and accepted. The script writes this as
    // "single-size x=450" and then "retry x=45".
    dialog(MainCommand::SingleSize,
           {A::type(101, "450"), A::press(IdOk), A::type(101, "45"), A::press(IdOk)});
    window.sendCommand(MainCommand::Run);
    window.sendCommand(MainCommand::Reset);
    // Only the upper limit is typed, as in "size-range xmax=4"; the other fields keep what the
    // dialog shows after the Reset.
    dialog(MainCommand::SizeRange, {A::type(102, "4"), A::press(IdOk)});
    window.sendCommand(MainCommand::Run);
    // The answer has to be waiting before SaveAs asks for a name.
    platform.answerSaveDialog((folder / "saved.txt").string());
    window.sendCommand(MainCommand::SaveAs);
    // A dialog that did not open would leave its actions in the queue. The saved bytes might then
    // come from other steps than those listed, so leftovers fail the test.
    EXPECT_TRUE(platform.unusedScripts().empty());
    return test::readFileBytes(folder / "saved.txt");
}

// The two ways share the program underneath, so equal bytes show that the session adds, drops and
// reorders nothing between the script and the dialogs.
TEST(SessionRun, SavesWhatTheSameStepsThroughTheProgramSave)
{
    // Must match savedThroughTheProgram step by step; a change to one needs the same change in the
    // other.
    const std::string script = "options angles=19 long-form=on cross-sections=on\n"
                               "radius-range rmin=1 rmax=3 dr=0.5 wavelength=0.633 m=1.33 k=0\n"
                               "run\n"
                               "single-size x=450\n"
                               "retry x=45\n"
                               "run\n"
                               "reset\n"
                               "size-range xmax=4\n"
                               "run\n"
                               "save -\n";
    for (const Build build : {Build::Current8a, Build::Earlier7p}) {
        SCOPED_TRACE(buildName(build));
        Sandbox sandbox;
        const std::string expected = savedThroughTheProgram(build, sandbox.work() / "program");
        // Guards against two empty results comparing as equal.
        ASSERT_GT(expected.size(), 1000u);
        const Outcome outcome = sessionFromText(script, {"--build", buildName(build)});
        EXPECT_EQ(outcome.status, SessionSucceeded) << outcome.err;
        EXPECT_TRUE(outcome.out == expected) << "the session saved other bytes";
    }
}

// ---- graphs ------------------------------------------------------------------------------

// Pictures of graphs do not differ between the builds: one golden file per graph serves both.
// Without a picture maker of its own the session draws on the scripted backend's raster, text
// as solid boxes: pictures that are the same pixels with any fonts, so they can be golden files.
TEST(SessionGraphs, ARangeRunWritesEveryGraphAsItsGoldenPicture)
{
    const std::vector<std::string> graphs{"extinction", "scattering", "absorption", "backscatter",
                                          "phase"};
    for (const Build build : {Build::Current8a, Build::Earlier7p}) {
        SCOPED_TRACE(buildName(build));
        Sandbox sandbox;
        // The older file must be replaced without a question. Saving results over an existing file
        // puts one on standard error, while this test expects standard error to stay empty.
        test::writeFileBytes(sandbox.work() / "extinction.png", "an older file");
        const Outcome outcome = session({"--build", buildName(build), scriptPath("all_graphs")});
        EXPECT_EQ(outcome.status, SessionSucceeded);
        EXPECT_EQ(outcome.err, "");
        // The script saves its results too, so no notice about unsaved results is given and this
        // file belongs to the expected set.
        std::set<std::string> files{"results.txt"};
        for (const std::string& graph : graphs) {
            SCOPED_TRACE(graph);
            files.insert(graph + ".png");
            const std::string png = test::readFileBytes(sandbox.work() / (graph + ".png"));
            // The eight bytes that open every PNG file. This also shows that the older text in
            // extinction.png is gone, even when golden files are being regenerated.
            EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
            EXPECT_TRUE(
                test::matchesGoldenFile(test::goldenPath("session/graphs/" + graph + ".png"), png));
        }
        // Five pictures and the results, with no temporary file left beside them.
        EXPECT_EQ(sandbox.workFiles(), files);
    }
}

// One run is drawn twice, to "-" and to a file. Standard output must carry the picture's bytes and
// nothing else, since one extra line would break the comparison. The reset at the end drops the
// results, which the script doesn't save.
TEST(SessionGraphs, APictureToStandardOutputIsTheSameFile)
{
    Sandbox sandbox;
    const Outcome outcome =
        sessionFromText("size-range\nrun\ngraph phase -\ngraph phase p.png\nreset\n");
    EXPECT_EQ(outcome.status, SessionSucceeded) << outcome.err;
    // Without a lower bound, two empty pictures would pass the comparison.
    EXPECT_GT(outcome.out.size(), 1000u);
    EXPECT_TRUE(outcome.out == test::readFileBytes(sandbox.work() / "p.png"));
}

// A picture goes through the file service: a FIFO is refused at once (never waited on), and a
// disk that fills keeps the older picture whole.
TEST(SessionGraphs, APictureThatCannotBeWrittenLeavesWhatWasThere)
{
    Sandbox sandbox;
    // The plain name works because the sandbox makes its work folder the current one; the check of
    // workFiles at the end finds the pipe there.
    ASSERT_EQ(::mkfifo("pipe.png", 0666), 0);
    test::writeFileBytes(sandbox.work() / "old.png", "an older picture");
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    // By default this signal ends the process when a write passes the limit. Ignored, the write
    // fails with "File too large" instead, and that is the failure the session has to report.
    const sighandler_t oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered. The hard limit stays, so the old value can be set again
    // without privileges.
    rlimit small = old;
    small.rlim_cur = 100000; // room for the results, not for a picture
    ::setrlimit(RLIMIT_FSIZE, &small);
    // --keep-going lets the second graph be tried after the first has failed, so one session
    // covers both kinds of failure.
    const Outcome outcome = sessionFromText(
        "size-range\nrun\ngraph phase pipe.png\ngraph phase old.png\nreset\n", {"--keep-going"});
    ::setrlimit(RLIMIT_FSIZE, &old);
    // Put back after the limit, so at no time does the small limit apply while the signal could
    // end the test program.
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(outcome.status, SessionStepFailed);
    const std::string work = sandbox.work().string();
    EXPECT_EQ(linesOf(outcome.err),
              (std::vector<std::string>{
                  "orvane-batch: line 3: the phase graph could not be written: " + work +
                      "/pipe.png is a FIFO (named pipe), not a regular file",
                  "orvane-batch: line 4: the phase graph could not be written: cannot write " +
                      work + "/old.png: File too large"}));
    // The pipe must still be a pipe: replacing it with a regular file would also have avoided the
    // wait, but would have destroyed it.
    EXPECT_EQ(fs::status("pipe.png").type(), fs::file_type::fifo);
    EXPECT_EQ(test::readFileBytes("old.png"), "an older picture");
    // The failed write leaves no partly written file under another name.
    EXPECT_EQ(sandbox.workFiles(), (std::set<std::string>{"old.png", "pipe.png"}));
}

// ---- the program itself ----------------------------------------------------------------------

int runProgram(const std::string& command)
{
    // The command goes through the shell, which gives the redirections their meaning. It starts in
    // the sandbox's work folder, so bare names such as out.txt land there.
    const int status = std::system(command.c_str());
    // A shell that was ended by a signal, or could not be started, gives -1, which matches none of
    // the expected statuses.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The earlier tests call the session as a function. This one checks what only the built program
// can show: the choice of the command, the real standard streams and the exit status handed to the
// shell.
TEST(OrvaneBatchProgram, RunsSessionsFromAFileOrStandardInput)
{
    Sandbox sandbox;
    const std::string program = ORVANE_BATCH_PROGRAM;
    EXPECT_EQ(runProgram(program + " --help > help.txt"), 0);
    EXPECT_NE(test::readFileBytes("help.txt").find("  session "), std::string::npos);
    EXPECT_EQ(runProgram(program + " session --help > session-help.txt"), 0);
    EXPECT_EQ(test::readFileBytes("session-help.txt"), batch::SessionHelp);

    EXPECT_EQ(runProgram(program + " session --build 7p " + scriptPath("mode3_37_short") +
                         " > out.txt 2> err.txt"),
              SessionSucceeded);
    // Compared with the run driver's golden file, so the bytes have to survive the real standard
    // output as well as the string stream used above.
    EXPECT_TRUE(test::readFileBytes("out.txt") ==
                test::readFileBytes(test::goldenPath("run/mode3_37_short.7p.results.txt")));

    test::writeFileBytes("failing.session", "single-size x=500\n");
    EXPECT_EQ(runProgram(program + " session < failing.session > out.txt 2> err.txt"),
              SessionStepFailed);
    EXPECT_EQ(test::readFileBytes("err.txt").rfind(" Sorry !: Cannot handle X", 0), 0u);
    // The script on standard input would fail with status 1; status 2 shows that the bad option
    // was noticed first.
    EXPECT_EQ(runProgram(program + " session --bad < failing.session 2> err.txt"),
              SessionUsageError);
    // Saved results that cannot reach standard output are not reported as saved.
    test::writeFileBytes("to-output.session", "single-size\nrun\nsave -\n");
    // Writes to /dev/full fail with "no space left". With buffered output this may show up only
    // when the buffer is flushed, so the session has to flush and check before it calls the step
    // done.
    EXPECT_EQ(runProgram(program + " session to-output.session > /dev/full 2> err.txt"),
              SessionStepFailed);
    EXPECT_NE(test::readFileBytes("err.txt").find(
                  "line 3: the saved results could not be written to standard output"),
              std::string::npos);
    // The same check for a picture, whose failure has a message of its own.
    test::writeFileBytes("graph-to-output.session", "size-range\nrun\ngraph phase -\n");
    EXPECT_EQ(runProgram(program + " session graph-to-output.session > /dev/full 2> err.txt"),
              SessionStepFailed);
    EXPECT_NE(test::readFileBytes("err.txt").find(
                  "line 3: the phase graph could not be written to standard output"),
              std::string::npos);
}

// A running program's results file, reached by a second name or a link, is no target for any
// step of a session: not a save, not an export, not a graph's picture. Each step fails, and the
// results stay as they were.
TEST(OrvaneBatchProgram, AnotherProgramsResultsFileIsRefusedByEveryStep)
{
    Sandbox sandbox;
    const std::string program = ORVANE_BATCH_PROGRAM;
    fs::create_directory("running");
    // Held open by the test process while the sessions run as separate processes, so it stands for
    // the file of another program that is still at work.
    ResultsFile running;
    ASSERT_TRUE(running.open(fs::absolute("running"))) << running.error();
    running.writeLine("results of a program that runs");
    // The line has to be on disk before the file is read back, or the bytes to compare with would
    // lack it.
    ASSERT_TRUE(running.flush());
    const std::string results = test::readFileBytes(running.path());
    // A hard link is the same file under another name. Comparing paths can't tell that, even after
    // links are resolved, so the session has to recognise the file itself.
    fs::create_hard_link(running.path(), "copy.txt");
    fs::create_symlink(running.path(), "link.txt");
    for (const char* step : {"save copy.txt", "save link.txt", "export copy.txt",
                             "graph extinction copy.txt", "graph extinction link.txt"}) {
        SCOPED_TRACE(step);
        test::writeFileBytes("step.session",
                             std::string("size-range xmin=1 xmax=3 dx=1\nrun\n") + step + "\n");
        EXPECT_EQ(runProgram(program + " session step.session > /dev/null 2> err.txt"), 1);
        EXPECT_NE(test::readFileBytes("err.txt").find("line 3:"), std::string::npos)
            << test::readFileBytes("err.txt");
        // Compared with the bytes taken before the first step, so damage done by one step can't
        // become the reference for the next.
        EXPECT_EQ(test::readFileBytes(running.path()), results);
    }
}

// Standard output closed at start: no file of the session takes its place, so a picture for
// standard output never lands in the results; and writing it there fails the step, as on a
// full disk, instead of passing for done.
TEST(OrvaneBatchProgram, AClosedStandardOutputIsNoPlaceForTheSessionsFiles)
{
    Sandbox sandbox;
    const std::string program = ORVANE_BATCH_PROGRAM;
    // The picture comes before the save, so a picture that went astray into the results file would
    // be in what closed.txt receives.
    test::writeFileBytes("pictures.session", "size-range\nrun\ngraph phase -\nsave closed.txt\n");
    test::writeFileBytes("plain.session", "size-range\nrun\nsave plain.txt\n");
    // ">&-" starts the program with descriptor 1 closed. The system gives a newly opened file the
    // lowest free number, so without care the results file would become standard output.
    // --keep-going lets the save follow the failed graph.
    EXPECT_EQ(runProgram(program + " session --keep-going pictures.session >&- 2> err.txt"), 1);
    EXPECT_NE(test::readFileBytes("err.txt").find(
                  "line 3: the phase graph could not be written to standard output"),
              std::string::npos)
        << test::readFileBytes("err.txt");
    // The same run with an ordinary standard output and no picture, as the reference for
    // closed.txt.
    EXPECT_EQ(runProgram(program + " session plain.session > /dev/null 2> err.txt"), 0);
    const std::string saved = test::readFileBytes("closed.txt");
    EXPECT_EQ(saved.find("PNG"), std::string::npos);
    EXPECT_TRUE(saved == test::readFileBytes("plain.txt"));
}

// orvane-batch under a locale with a decimal comma writes what it writes under the C locale:
// a session whose graph step starts Qt (which sets the C library's locale from the
// environment) and then exports and saves, and the engine and mie commands' tables.
TEST(OrvaneBatchProgram, WritesTheSameBytesUnderACommaLocale)
{
    // Fails, and says why, when no such locale can be had; skipping would leave the comma case
    // untested without a sign of it.
    ASSERT_TRUE(test::commaLocaleAvailable()) << test::CommaLocale().why();
    Sandbox sandbox;
    const std::string program = ORVANE_BATCH_PROGRAM;
    // The order matters: the graph comes first, so the locale has already been changed when the
    // export and the save write their numbers.
    test::writeFileBytes("graphs.session", "options angles=37\nsize-range\nrun\n"
                                           "graph phase phase.png\nexport drops.csv\n"
                                           "save saved.txt\n");
    test::writeFileBytes("engine.txt", "1.42 0.002 10\n1.33 0 0.5\n");
    test::writeFileBytes("spheres.csv", "m,k,x\n1.33,0,10\n1.5,0.01,2.5\n");
    const char* outputs[] = {"drops.csv", "drops-phase.csv", "saved.txt", "engine.out", "mie.out"};
    std::vector<std::string> plain;
    // C comes first because its files become the reference for the second pass.
    for (const char* locale : {"C", test::CommaLocaleName}) {
        SCOPED_TRACE(locale);
        // LC_ALL overrides the other locale variables, and written before the command it applies
        // to that command alone.
        const std::string env = std::string("LC_ALL=") + locale + " ";
        ASSERT_EQ(runProgram(env + program + " session graphs.session > /dev/null"), 0);
        ASSERT_EQ(runProgram(env + program + " engine --angles 5 < engine.txt > engine.out"), 0);
        ASSERT_EQ(runProgram(env + program +
                             " mie --angles 0:180:22.5 --mueller < spheres.csv > mie.out"),
                  0);
        std::vector<std::string> files;
        for (const char* name : outputs)
            files.push_back(test::readFileBytes(name));
        // Still empty means the first pass, which stores its files and goes on to the next locale.
        if (plain.empty()) {
            plain = files;
            // 1.42 held in single precision prints as 1.41999996. Finding it between commas shows
            // that the reference has a decimal point in a place where a comma would split the
            // field in two.
            EXPECT_NE(plain[0].find(",1.41999996,"), std::string::npos) << plain[0];
            continue;
        }
        // The file's name and its first 400 characters are enough to spot a comma in a number
        // without printing it whole.
        for (std::size_t i = 0; i < files.size(); ++i)
            EXPECT_TRUE(files[i] == plain[i]) << outputs[i] << ":\n" << files[i].substr(0, 400);
    }
}

// A session stopped by a signal removes its private folder and ends as by that signal.
TEST(OrvaneBatchProgram, ASignalStopsASessionAndRemovesItsPrivateFolder)
{
    Sandbox sandbox;
    const fs::path temporary = sandbox.work() / "tmp";
    // A folder of its own for temporary files, so whatever appears in it comes from the session
    // under test.
    fs::create_directory(temporary);
    // Three thousand runs at 181 angles keep the session busy well past the moment it is
    // signalled. If it finished first, the test would see an ordinary exit.
    std::string script = "options angles=181\nsize-range\n";
    for (int i = 0; i < 3000; ++i)
        script += "run\n";
    test::writeFileBytes("long.session", script);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // TMPDIR is changed in the child alone, so the test process keeps its own and needs no
        // restoring.
        if (child == 0) {
            ::setenv("TMPDIR", temporary.c_str(), 1);
            // Output goes to /dev/null to keep it out of the test's own. If execl fails, _exit
            // ends the child at once, without running the exit handlers or flushing the buffers
            // copied from the test process.
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::execl(ORVANE_BATCH_PROGRAM, "orvane-batch", "session", "long.session", nullptr);
            ::_exit(127);
        }
        // Signalled once the session has its folder and a results file in it.
        bool running = false;
        // At most 1000 waits of 10 milliseconds, about ten seconds, for the session to get going.
        for (int wait = 0; wait < 1000 && !running; ++wait) {
            // The name of the private folder isn't known here, so each entry is searched for the
            // results file. Signalling before that file exists would leave the removal untested.
            for (const auto& entry : fs::directory_iterator(temporary))
                running = running || fs::exists(entry.path() / "orvane.tmp");
            if (!running)
                ::usleep(10 * 1000);
        }
        ASSERT_TRUE(running);
        ::usleep(50 * 1000);
        ::kill(child, signal);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // True only when the process really died of that signal. A session that cleaned up and
        // then exited with a status such as 143 would fail, so it has to let the signal end it
        // after the clean-up.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        // The text after << is evaluated only when the check fails. The folder then has an entry
        // to name; with an empty folder the iterator would have nothing to point to.
        EXPECT_TRUE(fs::is_empty(temporary)) << fs::directory_iterator(temporary)->path();
    }
}

// "orvane-batch mie" stopped by Ctrl-C in a long distribution: within a second, with the rows
// computed before it written, and ended as by the signal.
TEST(OrvaneBatchProgram, ASignalStopsADistributionAndKeepsTheRowsBefore)
{
    Sandbox sandbox;
    // A quick row (small spheres), then droplets at 1e-9 with 181 angles: seconds of work on
    // every core.
    test::writeFileBytes("rows.csv", "rg\n0.02\n20\n");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Created by the child, so the parent may look for out.csv before it exists; the loop
        // below simply tries again.
        const int output = ::open("out.csv", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(output, 1);
        ::dup2(null, 2);
        ::execl(ORVANE_BATCH_PROGRAM, "orvane-batch", "mie", "--distribution", "lognormal",
                "sigma=1.5", "wavelength=0.55", "m=1.333", "--angles", "n=181", "--tolerance",
                "1e-9", "--quantities", "qext", "rows.csv", nullptr);
        ::_exit(127);
    }
    // Signalled once the first row is out, however slow the machine (a sanitizer build on two
    // busy cores takes seconds).
    bool first = false;
    // Up to 12000 waits of 5 milliseconds, a minute or more with the time for reading.
    for (int wait = 0; wait < 12000 && !first; ++wait) {
        // The line feed in front ties the match to the start of a line, and the comma shows that
        // the radius was followed by at least one more field.
        first = test::readFileBytes("out.csv").find("\n0.02,") != std::string::npos;
        if (!first)
            ::usleep(5 * 1000);
    }
    ASSERT_TRUE(first);
    ::usleep(100 * 1000);
    // Taken before the signal is sent, so the measured time covers the whole way from the signal
    // to the end of the process.
    const auto signalled = std::chrono::steady_clock::now();
    ::kill(child, SIGINT);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Read after waitpid has returned, that is, once the child is gone.
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - signalled).count();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    EXPECT_LT(seconds, 1.0);
    const std::string out = test::readFileBytes("out.csv");
    // The row for radius 20 was being computed when the signal came, so neither a finished nor a
    // partly written line for it may follow.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2) << out; // the header and row 1
    EXPECT_EQ(out.find("interrupted"), std::string::npos) << out;
}

// "orvane-batch engine": a line too long to be a case is refused unread and the lines after it
// are computed; a bad field is echoed short and escaped; a failed write stops the run at once.
TEST(OrvaneBatchEngine, RefusesHugeLinesShowsBadFieldsSafelyAndStopsAtAFailedWrite)
{
    Sandbox sandbox;
    const std::string program = ORVANE_BATCH_PROGRAM;
    // 700,000 digits with no line feed, far beyond the 65,536 bytes that a line may have.
    std::string input(700 * 1000, '1');
    input += "\n1.5 0 2\n1\r 0 2\n\xff\x01 0 2\n" + std::string(40, '7') + "x 0 2\n";
    test::writeFileBytes("cases.txt", input);
    EXPECT_EQ(runProgram(program + " engine < cases.txt > out.txt 2> err.txt"), 1);
    // Refused lines leave no row, not even an empty one. Status 1 and a computed row go together:
    // one bad line fails the command but doesn't stop it.
    EXPECT_EQ(linesOf(test::readFileBytes("out.txt")),
              (std::vector<std::string>{"m,k,x,qext,qsca,qabs,qbak,error",
                                        "1.5,0,2,1.79841793,1.79841793,1.55356901e-08,"
                                        "0.294749886,0"}));
    // Each refusal keeps the number of its input line. Control bytes are written as escapes, so
    // they can't disturb a terminal, and the field of 41 characters is cut to its first 32 with
    // "..." after them.
    EXPECT_EQ(linesOf(test::readFileBytes("err.txt")),
              (std::vector<std::string>{
                  "orvane-batch: line 1: longer than 65536 bytes: not read",
                  "orvane-batch: line 3: '1\\r' is not a number a single can hold",
                  "orvane-batch: line 4: '\\xff\\x01' is not a number a single can hold",
                  "orvane-batch: line 5: '" + std::string(32, '7') +
                      "...' is not a number a single can hold"}));

    // Endless input: the old way computed on for ever after the disk was full.
    EXPECT_EQ(runProgram("timeout 120 sh -c \"yes '1.5 0 2' | " + program +
                         " engine > /dev/full 2> err.txt\""),
              1);
    // One message and no more, although the input has no end. The status of the pipeline is that
    // of its last command, so 1 comes from the program itself; running on until the time limit
    // would give 124.
    EXPECT_EQ(test::readFileBytes("err.txt"),
              "orvane-batch: could not write the results to standard output: No space left on "
              "device\n");
}

} // namespace
} // namespace orvane
