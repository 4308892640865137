// The whole program on the scripted backend with its files on a disk that fills up: runs go
// on, the user is told once, and no save passes off a partial or failed copy as complete.

#include <algorithm>
#include <string>
#include <vector>

#include "failing_places.h"
#include "mainwindow/main_window.h"
#include "resources/menus.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scripted_program.h"
#include "tests/support/temporary_folder.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

namespace fs = std::filesystem;
using test::ScriptedProgram;

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The messages shown after the first skipped ones (the options dialog's save question).
std::vector<std::string> messagesAfter(ScriptedProgram& p, std::size_t skipped)
{
    const std::vector<std::string> all = p.messages();
    return {all.begin() + static_cast<long>(std::min(skipped, all.size())), all.end()};
}

TEST(ProgramFaults, ASaveOntoADiskThatFillsHalfWayKeepsTheOldFileAndTheResults)
{
    test::TemporaryFolder temp;
    test::LimitedSpace space(temp.path(), 64 * 1024, 32 * 1024);
    ScriptedProgram p(Build::Current8a);
    p.chooseOptions("181");
    p.chooseSizeRange("1", "20", "1");
    p.run();
    const std::string results = p.resultsBytes();
    ASSERT_GT(results.size(), 80u * 1024) << "the results must not fit the disk";

    const fs::path target = space.folder() / "saved.txt";
    test::writeFileBytes(target, "old results\r\n");
    p.platform.answerNext(MessageAnswer::Yes); // overwrite it
    space.engage();
    p.saveTo(target, MainCommand::SaveAs);
    space.release();

    const std::vector<std::string> messages = messagesAfter(p, 1);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_TRUE(contains(messages[0], "Overwrite file: ")) << messages[0];
    EXPECT_TRUE(messages[1].starts_with("Save Failed!: Results not saved.")) << messages[1];
    EXPECT_TRUE(contains(messages[1], target.string())) << messages[1];
    EXPECT_TRUE(contains(messages[1], space.failureReason())) << messages[1];
    EXPECT_EQ(test::readFileBytes(target), "old results\r\n");
    EXPECT_EQ(test::entryNames(space.folder()), std::vector<std::string>{"saved.txt"});
    EXPECT_EQ(p.resultsBytes(), results);
    EXPECT_TRUE(p.mainWindow().dataChanged());

    // The next save, with room, holds every result.
    p.saveTo(temp.path() / "saved.txt", MainCommand::Save);
    EXPECT_EQ(test::readFileBytes(temp.path() / "saved.txt"), results);
    EXPECT_EQ(p.resultsBytes(), "");
    EXPECT_FALSE(p.mainWindow().dataChanged());
}

// An export whose phase function does not fit the disk replaces neither file: new results
// beside an old phase function (both hold run 1) would be joined as one. Written through
// temporary files or in place (each file has a second link), the space is had before either
// old file is touched.
TEST(ProgramFaults, AnExportOnANearlyFullDiskReplacesBothFilesOrNeither)
{
    for (const bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "written in place" : "through temporary files");
        test::TemporaryFolder temp;
        test::LimitedSpace space(temp.path(), 64 * 1024, 32 * 1024);
        ScriptedProgram p(Build::Current8a);
        p.chooseOptions("181");
        p.chooseSizeRange("1", "20", "1");
        p.run();
        const fs::path results = space.folder() / "e.csv";
        const fs::path phase = space.folder() / "e-phase.csv";
        test::writeFileBytes(results, "old results\n");
        test::writeFileBytes(phase, "old phase\n");
        std::vector<std::string> names{"e-phase.csv", "e.csv"};
        if (inPlace) {
            fs::create_hard_link(results, space.folder() / "results-link");
            fs::create_hard_link(phase, space.folder() / "phase-link");
            names = {"e-phase.csv", "e.csv", "phase-link", "results-link"};
        }
        const std::size_t before = p.messages().size();
        p.platform.answerNext(MessageAnswer::Yes);
        p.platform.answerNext(MessageAnswer::Yes);
        p.platform.answerSaveDialog(results.string());
        space.engage();
        p.command(MainCommand::ExportCsv);
        space.release();

        const std::vector<std::string> messages = messagesAfter(p, before);
        ASSERT_EQ(messages.size(), 3u);
        EXPECT_TRUE(messages[2].starts_with("Export Failed!: Results not exported."))
            << messages[2];
        EXPECT_TRUE(contains(messages[2], phase.string())) << messages[2];
        EXPECT_TRUE(contains(messages[2], space.failureReason())) << messages[2];
        EXPECT_FALSE(contains(messages[2], "damaged")) << messages[2];
        EXPECT_EQ(test::readFileBytes(results), "old results\n");
        EXPECT_EQ(test::readFileBytes(phase), "old phase\n");
        EXPECT_EQ(test::entryNames(space.folder()), names);
    }
}

TEST(ProgramFaults, AResultsFileOnADiskThatFillsDuringARunIsReportedOnceAndStartsAfresh)
{
    test::TemporaryFolder temp;
    test::LimitedSpace space(temp.path(), 32 * 1024);
    // The program's current directory is on the small disk.
    ScriptedProgram p(Build::Current8a, [&](const fs::path& work) {
        fs::remove(work);
        fs::create_directory_symlink(space.folder(), work);
    });
    p.chooseOptions("181");
    p.chooseSizeRange("1", "20", "1");
    space.engage();
    p.run();
    p.run();
    space.release();

    // Both runs were shown whole; the loss was told once, with the file and the reason.
    EXPECT_EQ(p.mainWindow().lineStore().lines().back().visibleText(), " " + std::string(79, '='));
    std::vector<std::string> messages = messagesAfter(p, 1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].starts_with("Results File Error: ")) << messages[0];
    EXPECT_TRUE(contains(messages[0], p.mainWindow().resultsFile().path().string())) << messages[0];
    EXPECT_TRUE(contains(messages[0], space.failureReason())) << messages[0];

    // A save keeps the whole lines the file holds, and says where they stop.
    const std::string kept = p.resultsBytes();
    ASSERT_FALSE(kept.empty());
    ASSERT_TRUE(kept.ends_with("\r\n")) << "a line cut short is dropped";
    const auto keptLines = std::count(kept.begin(), kept.end(), '\n');
    {
        ScriptedProgram roomy(Build::Current8a);
        roomy.chooseOptions("181");
        roomy.chooseSizeRange("1", "20", "1");
        roomy.run();
        roomy.run();
        EXPECT_TRUE(roomy.resultsBytes().starts_with(kept)) << "the kept lines are the first ones";
    }
    p.saveTo(temp.path() / "partial.txt", MainCommand::Save);
    EXPECT_EQ(test::readFileBytes(temp.path() / "partial.txt"), kept);
    messages = messagesAfter(p, 1);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_TRUE(messages[1].starts_with("Results File Error: Results saved in ")) << messages[1];
    EXPECT_TRUE(contains(messages[1], space.failureReason())) << messages[1];
    EXPECT_TRUE(contains(messages[1], "holds the first " + std::to_string(keptLines) +
                                          " lines and lacks every line from line " +
                                          std::to_string(keptLines + 1) + " on"))
        << messages[1];
    EXPECT_EQ(p.resultsBytes(), "");
    EXPECT_FALSE(p.mainWindow().dataChanged());

    // The emptied file has room again: later runs are saved whole.
    p.chooseOptions("0");
    space.engage();
    p.run();
    space.release();
    const std::string next = p.resultsBytes();
    EXPECT_FALSE(next.empty());
    p.saveTo(temp.path() / "next.txt", MainCommand::Save);
    EXPECT_EQ(test::readFileBytes(temp.path() / "next.txt"), next);
    EXPECT_EQ(messagesAfter(p, 1).size(), 3u) << "the options question only";
}

} // namespace
} // namespace orvane
