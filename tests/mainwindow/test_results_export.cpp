// File, Export CSV... on the scripted backend: the rows and columns it writes, which runs it
// holds, its questions and refusals, and reals that read back exactly.

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "mainwindow/main_window.h"
#include "mainwindow/results_export.h"
#include "platform/file_replace.h"
#include "resources/menus.h"
#include "tests/support/comma_locale.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scripted_program.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace orvane {
namespace {

namespace fs = std::filesystem;
using test::ScriptedProgram;

// The fields of each line of a CSV text (an empty last field kept).
std::vector<std::vector<std::string>> csvRows(const std::string& text)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::size_t start = 0;
        for (std::size_t comma; (comma = line.find(',', start)) != std::string::npos;
             start = comma + 1)
            fields.push_back(line.substr(start, comma - start));
        fields.push_back(line.substr(start));
        rows.push_back(fields);
    }
    return rows;
}

float single(const std::string& text)
{
    char* end = nullptr;
    const float value = std::strtof(text.c_str(), &end);
    EXPECT_EQ(*end, '\0') << text;
    return value;
}

TEST(ResultsExport, RealsReadBackExactly)
{
    // clang-format off
    const struct { float value; const char* text; } rows[] = {
        {2.0f,   "2"},
        {0.1f,   "0.100000001"},
        {1e-30f, "1e-30"},
        {-0.5f,  "-0.5"},
        {std::numeric_limits<float>::max(),        "3.40282347e+38"},
        {std::numeric_limits<float>::denorm_min(), "1.40129846e-45"},
    };
    // clang-format on
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(csvReal(row.value), row.text);
    }
    // Any finite single, whatever its bits.
    std::mt19937 random(17);
    for (int i = 0; i < 100000; ++i) {
        const auto bits = static_cast<std::uint32_t>(random());
        float value = 0;
        std::memcpy(&value, &bits, sizeof value);
        if (!std::isfinite(value))
            continue;
        ASSERT_EQ(std::strtof(csvReal(value).c_str(), nullptr), value) << csvReal(value);
    }
}

TEST(ResultsExport, PhaseFileStandsBesideTheExport)
{
    EXPECT_EQ(phaseTablePath("/home/a/drops.csv"), fs::path("/home/a/drops-phase.csv"));
    EXPECT_EQ(phaseTablePath("/home/a/drops"), fs::path("/home/a/drops-phase.csv"));
    EXPECT_EQ(phaseTablePath("/home/a/v1.2.csv"), fs::path("/home/a/v1.2-phase.csv"));
    EXPECT_EQ(phaseTablePath("drops.CSV"), fs::path("drops-phase.csv"));
}

// Sizes given by their radius fill radius and wavelength; both kinds of value get a column group
// of their own when runs of both kinds are kept.
TEST(ResultsExport, SizeParametersRadiiAndCrossSectionsInOneTable)
{
    RunParameters run;
    run.angleCount = 0;
    run.runMode = ModeSizeRange;
    run.sizeParam = 1.5f;
    run.refIndexReal = 1.33f;
    run.refIndexImag = 0;
    run.qExt = 0.5f;
    run.qSca = 0.5f;
    run.qAbs = 0;
    run.qBak = 0.25f;
    ResultsExport table;
    table.add(run, 1);
    EXPECT_EQ(table.resultsTable(), "run,mode,x,radius,wavelength,m,k,qext,qsca,qabs,qbak\n"
                                    "1,3,1.5,,,1.33000004,0,0.5,0.5,0,0.25\n");

    run.runMode = ModeRadiusRange;
    run.radius = 2;
    run.wavelength = 0.5f;
    run.crossSections = true;
    table.add(run, 2);
    EXPECT_EQ(table.resultsTable(),
              "run,mode,x,radius,wavelength,m,k,qext,qsca,qabs,qbak,cext,csca,cabs,cbak\n"
              "1,3,1.5,,,1.33000004,0,0.5,0.5,0,0.25,,,,\n"
              "2,4,1.5,2,0.5,1.33000004,0,,,,,0.5,0.5,0,0.25\n");
    EXPECT_FALSE(table.hasPhaseFunction());
    EXPECT_EQ(table.phaseTable(), "run,x,angle,phase\n");
}

// A program with a range run of three sizes on five angles, then a range of two radii as
// cross-sections without angles, then a save (which empties the results file, not the export).
struct ProgramWithTwoRuns
{
    explicit ProgramWithTwoRuns(Build build = Build::Current8a) : p(build)
    {
        p.chooseOptions("5");
        p.chooseSizeRange("1", "3", "1");
        p.run();
        firstRun = p.state().run.sizeResults;
        p.chooseOptions("0", true);
        p.chooseRadiusRange("0.5", "1", "0.5", "0.6328");
        p.run();
        p.saveTo(work("saved.txt"), MainCommand::SaveAs);
        p.platform.forgetRecords();
    }
    fs::path work(const std::string& name) const { return p.workDirectory() / name; }

    ScriptedProgram p;
    OneBasedArray<SizeResult, MaxSizes> firstRun;
};

TEST(ExportCommand, HoldsEveryRunSinceResetWithReadableRealsAndLfLineEnds)
{
    ProgramWithTwoRuns r;
    r.p.saveTo(r.work("drops.csv"), MainCommand::ExportCsv);
    EXPECT_TRUE(r.p.messages().empty());
    ASSERT_EQ(r.p.platform.saveDialogs().size(), 1u);
    EXPECT_EQ(r.p.platform.saveDialogs().back().initialText, "results.csv");

    const std::string text = test::readFileBytes(r.work("drops.csv"));
    EXPECT_EQ(text.find('\r'), std::string::npos);
    const auto rows = csvRows(text);
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"run", "mode", "x", "radius", "wavelength", "m",
                                                 "k", "qext", "qsca", "qabs", "qbak", "cext",
                                                 "csca", "cabs", "cbak"}));
    const RunParameters& run = r.p.state().run;
    for (std::size_t i = 1; i <= 5; ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        const std::vector<std::string>& row = rows[i];
        ASSERT_EQ(row.size(), 15u);
        const bool first = i <= 3;
        const std::size_t size = first ? i : i - 3;
        const SizeResult& kept = first ? r.firstRun[size] : run.sizeResults[size];
        EXPECT_EQ(row[0], first ? "1" : "2");
        EXPECT_EQ(row[1], first ? "3" : "4");
        EXPECT_EQ(single(row[5]), run.refIndexReal);
        EXPECT_EQ(single(row[6]), run.refIndexImag);
        if (first) {
            EXPECT_EQ(single(row[2]), kept.size);
            EXPECT_EQ(row[3] + row[4], "");
        } else {
            EXPECT_EQ(single(row[3]), kept.size);
            EXPECT_EQ(single(row[4]), run.wavelength);
        }
        // Exactly the singles of the run, in the column group of their kind.
        const std::size_t group = first ? 7 : 11;
        const std::size_t empty = first ? 11 : 7;
        EXPECT_EQ(single(row[group]), kept.ext);
        EXPECT_EQ(single(row[group + 1]), kept.sca);
        EXPECT_EQ(single(row[group + 2]), kept.abs);
        EXPECT_EQ(single(row[group + 3]), kept.bak);
        EXPECT_EQ(row[empty] + row[empty + 1] + row[empty + 2] + row[empty + 3], "");
    }

    // The phase function of the three sizes that had one, on their five angles.
    const std::string phase = test::readFileBytes(r.work("drops-phase.csv"));
    EXPECT_EQ(phase.find('\r'), std::string::npos);
    const auto phaseRows = csvRows(phase);
    ASSERT_EQ(phaseRows.size(), 16u);
    EXPECT_EQ(phaseRows[0], (std::vector<std::string>{"run", "x", "angle", "phase"}));
    const char* angles[] = {"0", "45", "90", "135", "180"};
    for (std::size_t i = 1; i < phaseRows.size(); ++i) {
        SCOPED_TRACE(phase.substr(0, 200));
        EXPECT_EQ(phaseRows[i][0], "1");
        EXPECT_EQ(single(phaseRows[i][1]), r.firstRun[(i - 1) / 5 + 1].size);
        EXPECT_EQ(phaseRows[i][2], angles[(i - 1) % 5]);
        EXPECT_GT(single(phaseRows[i][3]), 0.0f);
    }
    // The export is no save: what the results file holds is not touched.
    EXPECT_EQ(r.p.resultsBytes(), "");
}

// Qt's application object sets the C library's locale from the environment; under one with a
// decimal comma the export and the saved results hold exactly what they hold under the C locale.
TEST(ExportCommand, WritesTheSameBytesUnderACommaLocale)
{
    const auto files = [] {
        ProgramWithTwoRuns r;
        r.p.saveTo(r.work("drops.csv"), MainCommand::ExportCsv);
        return std::vector<std::string>{test::readFileBytes(r.work("saved.txt")),
                                        test::readFileBytes(r.work("drops.csv")),
                                        test::readFileBytes(r.work("drops-phase.csv"))};
    };
    const std::vector<std::string> plain = files();
    ASSERT_NE(plain[1].find(",0.5,"), std::string::npos) << plain[1];
    std::vector<std::string> comma;
    {
        const test::CommaLocale locale;
        ASSERT_TRUE(locale.ok()) << locale.why();
        comma = files();
    }
    const char* names[] = {"saved.txt", "drops.csv", "drops-phase.csv"};
    for (std::size_t i = 0; i < plain.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_TRUE(comma[i] == plain[i]) << comma[i].substr(0, 400);
    }
}

TEST(ExportCommand, ResetAndNewLeaveNothingToExport)
{
    for (int command : {MainCommand::Reset, MainCommand::New}) {
        SCOPED_TRACE(command);
        ProgramWithTwoRuns r;
        r.p.command(command);
        r.p.command(MainCommand::ExportCsv);
        EXPECT_EQ(r.p.messages(),
                  std::vector<std::string>{
                      "Export CSV: There are no results to export: make a run first."});
        EXPECT_TRUE(r.p.platform.saveDialogs().empty());

        // The next run starts again from run 1.
        r.p.run();
        r.p.saveTo(r.work("after.csv"), MainCommand::ExportCsv);
        const auto rows = csvRows(test::readFileBytes(r.work("after.csv")));
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[1][0], "1");
        EXPECT_FALSE(fs::exists(r.work("after-phase.csv")));
    }
}

// Each existing file that the export would replace is asked about, the phase file beside the
// chosen one too; No asks for another name, Cancel writes nothing.
TEST(ExportCommand, ExistingFilesAreReplacedOnlyAfterYes)
{
    struct Row
    {
        const char* name;
        Build build;
        bool existing; // the chosen file exists, besides its phase file
        std::vector<MessageAnswer> answers;
        bool written;
        std::size_t fileDialogs; // the test cancels a second one
    };
    const Build current = Build::Current8a;
    const Row rows[] = {
        {"phase file Yes", current, false, {MessageAnswer::Yes}, true, 1},
        {"both Yes", current, true, {MessageAnswer::Yes, MessageAnswer::Yes}, true, 1},
        {"phase file No", current, false, {MessageAnswer::No}, false, 2},
        {"Yes then Cancel", current, true, {MessageAnswer::Yes, MessageAnswer::Cancel}, false, 1},
        {"7p phase file Yes", Build::Earlier7p, false, {MessageAnswer::Yes}, true, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ProgramWithTwoRuns r(row.build);
        if (row.existing)
            test::writeFileBytes(r.work("drops.csv"), "older");
        test::writeFileBytes(r.work("drops-phase.csv"), "older phase");
        for (MessageAnswer answer : row.answers)
            r.p.platform.answerNext(answer);
        r.p.platform.answerSaveDialog(r.work("drops.csv").string());
        r.p.platform.cancelSaveDialog();
        r.p.command(MainCommand::ExportCsv);

        const std::vector<std::string> messages = r.p.messages();
        ASSERT_EQ(messages.size(), row.answers.size());
        EXPECT_EQ(messages.back(), std::string("* File Already Exists! *: ") +
                                       (row.build == current ? "Overwrite" : "Destroy") +
                                       " file: " + r.work("drops-phase.csv").string() + " ?");
        EXPECT_EQ(r.p.platform.saveDialogs().size(), row.fileDialogs);
        EXPECT_EQ(test::readFileBytes(r.work("drops-phase.csv")) == "older phase", !row.written);
        if (row.existing) {
            EXPECT_EQ(test::readFileBytes(r.work("drops.csv")) == "older", !row.written);
        }
    }
}

// The results and their phase function are exported both or neither. Files larger than the
// results may not be written (a limit on file sizes, which binds root too, so that only the
// phase file cannot be written): the export fails naming the phase file and the reason, the
// older files are as they were, no new file is left (a temporary one neither), and the next
// export without the limit writes both.
TEST(ExportCommand, WritesTheResultsAndTheirPhaseFunctionBothOrNeither)
{
    ScriptedProgram p(Build::Current8a);
    p.chooseOptions("181");
    p.chooseSizeRange("1", "3", "1");
    p.run();
    const auto work = [&](const char* name) { return p.workDirectory() / name; };
    const auto names = [&] {
        std::vector<std::string> found;
        for (const fs::directory_entry& entry : fs::directory_iterator(p.workDirectory()))
            found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    };
    p.saveTo(work("sizes.csv"), MainCommand::ExportCsv);
    const std::string results = test::readFileBytes(work("sizes.csv"));
    const std::string phase = test::readFileBytes(work("sizes-phase.csv"));
    ASSERT_GT(results.size(), 0u);
    ASSERT_GT(phase.size(), results.size() + 2);

    struct Row
    {
        const char* name;
        bool older; // older files stand under both names
    };
    const Row rows[] = {{"older files are kept", true}, {"no new file is left", false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (const char* name : {"e.csv", "e-phase.csv"}) {
            fs::remove(work(name));
            if (row.older)
                test::writeFileBytes(work(name), std::string("older ") + name);
        }
        const std::vector<std::string> before = names();
        p.platform.forgetRecords();
        for (int question = 0; row.older && question < 2; ++question)
            p.platform.answerNext(MessageAnswer::Yes);
        p.platform.answerSaveDialog(work("e.csv").string());
        // Only this process is limited, and only while it exports.
        struct rlimit unlimited
        {};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &unlimited), 0);
        struct rlimit limited = unlimited;
        limited.rlim_cur = static_cast<rlim_t>((results.size() + phase.size()) / 2);
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
        p.command(MainCommand::ExportCsv);
        ::setrlimit(RLIMIT_FSIZE, &unlimited);
        std::signal(SIGXFSZ, previous);

        const std::vector<std::string> messages = p.messages();
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.size(), row.older ? 3u : 1u);
        EXPECT_EQ(messages.back(), "Export Failed!: Results not exported. Cannot write " +
                                       work("e-phase.csv").string() + ": " +
                                       systemErrorText(EFBIG) + ".\n" + work("e.csv").string() +
                                       " and " + work("e-phase.csv").string() +
                                       " are left as they were.");
        EXPECT_EQ(names(), before);
        for (const char* name : {"e.csv", "e-phase.csv"})
            EXPECT_EQ(test::readFileBytes(work(name)),
                      row.older ? std::string("older ") + name : "");
        EXPECT_EQ(fs::exists(work("e.csv")), row.older);
    }

    // Without the limit the same export writes both (no file stands there to ask about).
    p.platform.forgetRecords();
    p.saveTo(work("e.csv"), MainCommand::ExportCsv);
    EXPECT_TRUE(p.messages().empty());
    EXPECT_EQ(test::readFileBytes(work("e.csv")), results);
    EXPECT_EQ(test::readFileBytes(work("e-phase.csv")), phase);
}

// A target refused before anything is written is reported under the export's caption, not
// the save's, in both builds.
TEST(ExportCommand, RefusedTargetsAskAgainAndFailedWritesAreReported)
{
    for (const Build build : {Build::Current8a, Build::Earlier7p}) {
        SCOPED_TRACE(build == Build::Current8a ? "8a" : "7p");
        ProgramWithTwoRuns r(build);
        ASSERT_EQ(::mkfifo(r.work("pipe.csv").c_str(), 0600), 0);
        fs::create_directory(r.work("folder.csv"));
        r.p.platform.answerSaveDialog(r.work("pipe.csv").string());
        r.p.platform.answerSaveDialog(r.work("folder.csv").string());
        r.p.platform.answerSaveDialog(r.p.mainWindow().resultsFile().path().string());
        r.p.platform.answerSaveDialog(r.work("missing/drops.csv").string());
        r.p.command(MainCommand::ExportCsv);

        const std::vector<std::string> messages = r.p.messages();
        ASSERT_EQ(messages.size(), 4u);
        EXPECT_EQ(messages[0].rfind("Export Failed!: Results not exported. " +
                                        r.work("pipe.csv").string() + " is a FIFO",
                                    0),
                  0u)
            << messages[0];
        EXPECT_EQ(messages[1].rfind("Export Failed!: Results not exported. ", 0), 0u)
            << messages[1];
        EXPECT_EQ(messages[2].rfind("Export Failed!: ", 0), 0u) << messages[2];
        EXPECT_NE(messages[2].find("is the results file itself"), std::string::npos) << messages[2];
        // A folder that is not there fails the write; the user is told, and nothing is left
        // behind.
        EXPECT_EQ(messages[3].rfind("Export Failed!: Results not exported. ", 0), 0u)
            << messages[3];
        EXPECT_NE(messages[3].find(r.work("missing/drops.csv").string()), std::string::npos);
        EXPECT_EQ(r.p.platform.saveDialogs().size(), 4u);
        EXPECT_FALSE(fs::exists(r.work("missing")));
    }
}

// A phase file that is a link to the chosen file must not replace the results with the phase
// function: a link that leads there is refused before anything is written; one that led nowhere
// is replaced by the phase file itself, as a dangling link is, and the results stay.
TEST(ExportCommand, APhaseFileLinkedToTheChosenFileDoesNotReplaceTheResults)
{
    for (const bool resultsExist : {true, false}) {
        SCOPED_TRACE(resultsExist ? "the link leads to the chosen file" : "the link dangles");
        ProgramWithTwoRuns r;
        if (resultsExist)
            test::writeFileBytes(r.work("drops.csv"), "older");
        fs::create_symlink("drops.csv", r.work("drops-phase.csv"));
        // Each existing name is asked about: the link, and the chosen file when it is there.
        for (int question = 0; question < (resultsExist ? 2 : 1); ++question)
            r.p.platform.answerNext(MessageAnswer::Yes);
        r.p.platform.answerSaveDialog(r.work("drops.csv").string());
        r.p.platform.cancelSaveDialog();
        r.p.command(MainCommand::ExportCsv);

        const std::vector<std::string> messages = r.p.messages();
        const std::string results = test::readFileBytes(r.work("drops.csv"));
        if (resultsExist) {
            ASSERT_FALSE(messages.empty());
            const std::string same = r.work("drops-phase.csv").string() + " leads to " +
                                     r.work("drops.csv").string() +
                                     ": the phase function would replace the results";
            EXPECT_NE(messages.back().find(same), std::string::npos) << messages.back();
            EXPECT_EQ(messages.back().rfind("Export Failed!: ", 0), 0u) << messages.back();
            EXPECT_EQ(results, "older") << "nothing is written";
            EXPECT_EQ(r.p.platform.saveDialogs().size(), 2u) << "another name is asked for";
        } else {
            for (const std::string& message : messages)
                EXPECT_EQ(message.find("Failed"), std::string::npos) << message;
            EXPECT_EQ(results.rfind("run,mode,x,", 0), 0u) << results.substr(0, 40);
            EXPECT_FALSE(fs::is_symlink(r.work("drops-phase.csv")));
            EXPECT_EQ(test::readFileBytes(r.work("drops-phase.csv")).rfind("run,x,angle,phase", 0),
                      0u);
        }
    }
}

} // namespace
} // namespace orvane
