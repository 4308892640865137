// The File menu, Reset and the can-close query on the scripted backend: what is saved, what is
// asked, and that no failure and no answer loses results.

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "mainwindow/main_window.h"
#include "platform/process_start.h"
#include "resources/menus.h"
#include "tests/support/file_bytes.h"
#include "tests/support/file_permissions.h"
#include "tests/support/golden_file.h"
#include "tests/support/scripted_program.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orvane {
namespace {

namespace fs = std::filesystem;
using test::ScriptedProgram;

// Used for trace labels only. Any value other than Current8a is named 7p, so a further Build would
// need its own case.
const char* buildName(Build build) { return build == Build::Current8a ? "8a" : "7p"; }

// A program with one finished range run (three sizes, 37 angles) whose results are unsaved.
struct ProgramWithResults
{
    // Choosing the mode must come before run(), which repeats the mode chosen last. The bounds 1
    // to 3 in steps of 1 give sizes 1, 2 and 3.
    explicit ProgramWithResults(Build build) : p(build)
    {
        p.chooseSizeRange("1", "3", "1");
        p.run();
        // A copy is needed because a successful save empties the results file. Later checks
        // compare the saved file, or the untouched results, with these bytes.
        results = p.resultsBytes();
    }
    // The results file lies in the same directory, so name must not be orvane.tmp unless a test
    // means that very file.
    fs::path work(const std::string& name) const { return p.workDirectory() / name; }

    ScriptedProgram p;
    std::string results;
};

// Covers both builds with both commands, as Save and Save As are expected to behave alike: each
// asks for a name and takes the collected bytes out of the results file.
TEST(FileCommands, SaveAndSaveAsWriteWhatCameSinceTheLastSave)
{
    // The mask is fixed so that the permission check below does not depend on the caller's
    // environment: 0666 without 022 is 0644, read and write for the owner, read for the others. It
    // belongs to the whole process, so it is put back at the end.
    const mode_t oldMask = ::umask(022);
    for (Build build : {Build::Current8a, Build::Earlier7p}) {
        for (int id : {MainCommand::Save, MainCommand::SaveAs}) {
            SCOPED_TRACE(std::string(buildName(build)) + " command " + std::to_string(id));
            ProgramWithResults r(build);
            // With empty results the comparison after the save would hold even if nothing had been
            // written.
            ASSERT_FALSE(r.results.empty());
            ASSERT_TRUE(r.p.mainWindow().dataChanged());
            r.p.saveTo(r.work("first.txt"), id);
            EXPECT_EQ(test::readFileBytes(r.work("first.txt")), r.results);
            // A new file gets the permissions of any file the user makes (umask 022 here).
            EXPECT_EQ(fs::status(r.work("first.txt")).permissions(),
                      fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                          fs::perms::others_read);
            // The saved bytes leave the results file, which is why the next save holds only what
            // came after this one.
            EXPECT_EQ(r.p.resultsBytes(), "");
            EXPECT_FALSE(r.p.mainWindow().dataChanged());
            EXPECT_EQ(r.p.mainWindow().fileName(), r.work("first.txt").string());
            // The display is not affected.
            EXPECT_EQ(r.p.mainWindow().lineStore().empty(), build == Build::Earlier7p);

            // A second save with no run in between asks for a name again and is empty.
            r.p.saveTo(r.work("second.txt"), id);
            // Existence is checked apart from the content, so that an empty file is told from a
            // save that wrote no file.
            EXPECT_TRUE(fs::exists(r.work("second.txt")));
            EXPECT_EQ(test::readFileBytes(r.work("second.txt")), "");
            // Two saves must give two dialogs, so Save does not silently reuse the name stored by
            // the first. The loop then checks that the earlier name is not offered as initial text
            // either.
            ASSERT_EQ(r.p.platform.saveDialogs().size(), 2u);
            for (const SaveDialogRecord& dialog : r.p.platform.saveDialogs())
                EXPECT_EQ(dialog.initialText, "");
            EXPECT_TRUE(r.p.messages().empty());
        }
    }
    ::umask(oldMask);
}

TEST(FileCommands, ACancelledFileDialogChangesNothing)
{
    ProgramWithResults r(Build::Current8a);
    // Answers are queued before the command, since the command runs its dialogs to the end before
    // it returns.
    r.p.platform.cancelSaveDialog();
    r.p.command(MainCommand::SaveAs);
    EXPECT_EQ(r.p.resultsBytes(), r.results);
    EXPECT_TRUE(r.p.mainWindow().dataChanged());
    // Exactly one dialog: a cancel ends the command and, unlike a refused name, does not bring the
    // dialog up again.
    EXPECT_EQ(r.p.platform.saveDialogs().size(), 1u);
    EXPECT_TRUE(r.p.messages().empty());
}

TEST(FileCommands, AnExistingFileIsReplacedOnlyAfterYes)
{
    // One answer to the overwrite question and its outcome. replaced decides three checks
    // together: the content of the target, whether the results file is emptied and whether the
    // data still count as changed.
    struct Row
    {
        const char* name;
        Build build;
        MessageAnswer answer;
        bool replaced;
        int fileDialogs; // No shows the file dialog again, where the test cancels
    };
    // In the row "8a No", existing.txt is chosen, the question is answered No, a second dialog
    // appears and is cancelled. That makes two dialogs, one message box and an unchanged file.
    // Cancel ends the save at once, so it stays at one dialog.
    const Row rows[] = {
        {"8a Yes", Build::Current8a, MessageAnswer::Yes, true, 1},
        {"8a No", Build::Current8a, MessageAnswer::No, false, 2},
        {"8a Cancel", Build::Current8a, MessageAnswer::Cancel, false, 1},
        {"7p Yes", Build::Earlier7p, MessageAnswer::Yes, true, 1},
        {"7p No", Build::Earlier7p, MessageAnswer::No, false, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ProgramWithResults r(row.build);
        const fs::path existing = r.work("existing.txt");
        test::writeFileBytes(existing, "older results\r\n");
        r.p.platform.answerSaveDialog(existing.string());
        r.p.platform.answerNext(row.answer);
        r.p.platform.cancelSaveDialog(); // used only after No
        r.p.command(MainCommand::SaveAs);

        // Stops here if the count is wrong, because the next line takes a reference to element 0.
        ASSERT_EQ(r.p.platform.messages().size(), 1u);
        const MessageRecord& question = r.p.platform.messages()[0];
        // The caption is the same in both builds; only the wording of the text depends on the
        // build.
        EXPECT_EQ(question.caption, "* File Already Exists! *");
        EXPECT_EQ(question.text, std::string(row.build == Build::Current8a ? "Overwrite file: "
                                                                           : "Destroy file: ") +
                                     existing.string() + " ?");
        EXPECT_EQ(question.style, MessageStyle::YesNoCancelQuestion);
        EXPECT_EQ(static_cast<int>(r.p.platform.saveDialogs().size()), row.fileDialogs);
        // After No the second dialog must start empty too, not with the name just turned down. For
        // the other answers this is the first and only dialog.
        EXPECT_EQ(r.p.platform.saveDialogs().back().initialText, "");
        EXPECT_EQ(test::readFileBytes(existing), row.replaced ? r.results : "older results\r\n");
        EXPECT_EQ(r.p.resultsBytes(), row.replaced ? "" : r.results);
        EXPECT_EQ(r.p.mainWindow().dataChanged(), !row.replaced);
    }
}

TEST(FileCommands, OnlyTheFileThatWouldBeReplacedIsAskedAbout)
{
    // A file of the chosen name in a directory of PATH is not the one a save writes.
    ProgramWithResults r(Build::Current8a);
    // Lies outside the work directory, so the two files named results.txt are different files and
    // only one of them exists before the save.
    const fs::path onPath = r.p.directory.path() / "on-path";
    fs::create_directories(onPath);
    test::writeFileBytes(onPath / "results.txt", "not to be touched");
    const char* oldPath = std::getenv("PATH");
    // A null result of getenv must not reach std::string, hence the empty fallback. The value is
    // copied because setenv may make the returned pointer invalid.
    const std::string savedPath = oldPath != nullptr ? oldPath : "";
    ::setenv("PATH", (onPath.string() + ":" + savedPath).c_str(), 1);
    r.p.saveTo(r.work("results.txt"), MainCommand::Save);
    ::setenv("PATH", savedPath.c_str(), 1);

    // An overwrite question here would mean that the existence check had searched PATH instead of
    // looking at the chosen path.
    EXPECT_TRUE(r.p.messages().empty());
    EXPECT_EQ(test::readFileBytes(r.work("results.txt")), r.results);
    EXPECT_EQ(test::readFileBytes(onPath / "results.txt"), "not to be touched");
}

TEST(FileCommands, TheResultsFileItselfIsRefusedAsTarget)
{
    // Three names are queued for one command: the results file's own path, the same file spelled
    // differently, and a free name. The first two are refused, which leaves two messages and three
    // dialogs.
    for (Build build : {Build::Current8a, Build::Earlier7p}) {
        SCOPED_TRACE(buildName(build));
        ProgramWithResults r(build);
        // The directory must exist, because a path through "sub/.." is resolved by the file system
        // and fails if sub is missing.
        fs::create_directories(r.work("sub"));
        const fs::path results = r.p.mainWindow().resultsFile().path();
        r.p.platform.answerSaveDialog(results.string());
        // Names the results file by a detour. A plain comparison of path strings would take it for
        // another file, so the refusal has to go by which file the path leads to.
        r.p.platform.answerSaveDialog((r.p.workDirectory() / "sub" / ".." / "orvane.tmp").string());
        r.p.platform.answerSaveDialog(r.work("kept.txt").string());
        r.p.command(MainCommand::Save);

        // Each refusal says why and asks for another name; no overwrite question is asked.
        const std::vector<std::string> messages = r.p.messages();
        ASSERT_EQ(messages.size(), 2u);
        for (const std::string& message : messages) {
            // rfind with position 0 can match only at the start, so this tests for a prefix
            // without searching the rest.
            EXPECT_EQ(message.rfind("Save Failed!: ", 0), 0u) << message;
            EXPECT_NE(message.find("is the results file itself"), std::string::npos) << message;
        }
        // Checked for the first message only, as only the first answer used exactly this spelling
        // of the path.
        EXPECT_NE(messages[0].find(results.string()), std::string::npos);
        EXPECT_EQ(test::readFileBytes(r.work("kept.txt")), r.results);
        EXPECT_EQ(r.p.platform.saveDialogs().size(), 3u);
    }
}

// What is not a regular file, and a file the user may not write, is refused with its name before
// any question, and the file dialog asks again; the results stay.
TEST(FileCommands, TargetsThatMustNotBeReplacedAreRefusedByName)
{
    // make creates the target at the given path, and reason is the text that must follow that path
    // in the message. Rows with needsRoot run only for an effective user id of 0.
    struct Row
    {
        const char* name;
        std::function<void(const fs::path&)> make;
        const char* reason;
        bool needsRoot;
    };
    const std::vector<Row> rows = {
        {"FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0666), 0); },
         " is a FIFO (named pipe), not a regular file", false},
        {"write-protected file",
         [](const fs::path& p) {
             // The content has to be written first; once the write permission is gone an ordinary
             // user could not write it any more.
             test::writeFileBytes(p, "older results\r\n");
             fs::permissions(p, fs::perms::owner_read | fs::perms::group_read |
                                    fs::perms::others_read);
         },
         " is write-protected", false},
        {"full-disk device",
         [](const fs::path& p) {
             // Creating a character device needs privileges that an ordinary user lacks, which is
             // why this row has needsRoot set.
             ASSERT_EQ(::mknod(p.c_str(), S_IFCHR | 0666, ::makedev(1, 7)), 0);
         },
         " is a device, not a regular file", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Passes over this row alone. GTEST_SKIP would return from the test and drop the rows that
        // follow.
        if (row.needsRoot && ::geteuid() != 0) {
            std::cout << "skipped as not root: " << row.name << '\n';
            continue;
        }
        ProgramWithResults r(Build::Current8a);
        const fs::path target = r.work("target");
        row.make(target);
        // symlink_status looks at the name without opening it; opening a FIFO could block until
        // another process opened the other end. The type is compared again after the command to
        // show that no regular file took the target's place.
        const auto type = fs::symlink_status(target).type();
        r.p.platform.answerSaveDialog(target.string());
        r.p.platform.cancelSaveDialog();
        r.p.command(MainCommand::SaveAs);

        ASSERT_EQ(r.p.messages().size(), 1u);
        // messages() gives a box as caption, colon and text. For the write-protected row the
        // expected text is therefore "Save Failed!: Results not saved. ", the target path, " is
        // write-protected", then a full stop, a line break and the request for another name.
        EXPECT_EQ(r.p.messages()[0], "Save Failed!: Results not saved. " + target.string() +
                                         row.reason + ".\nChoose another name.");
        // The second dialog follows the refusal and takes the queued cancel, which ends the
        // command with nothing saved.
        EXPECT_EQ(r.p.platform.saveDialogs().size(), 2u);
        EXPECT_EQ(fs::symlink_status(target).type(), type);
        EXPECT_EQ(r.p.resultsBytes(), r.results);
        EXPECT_TRUE(r.p.mainWindow().dataChanged());
    }
}

// A link that leads nowhere is a name that exists: replacing it is asked first, and Yes puts
// the saved file in the link's place, not where it pointed.
TEST(FileCommands, ADanglingLinkIsAskedAboutLikeAFile)
{
    ProgramWithResults r(Build::Current8a);
    const fs::path link = r.work("saved.txt");
    // elsewhere.txt is never created, so the link dangles. A check that follows links would report
    // that saved.txt does not exist, and the question would be left out.
    fs::create_symlink(r.work("elsewhere.txt"), link);
    r.p.platform.answerSaveDialog(link.string());
    r.p.platform.answerNext(MessageAnswer::Yes);
    r.p.command(MainCommand::Save);
    ASSERT_EQ(r.p.messages().size(), 1u);
    EXPECT_EQ(r.p.messages()[0],
              "* File Already Exists! *: Overwrite file: " + link.string() + " ?");
    // symlink_status does not follow links, so a regular file here means that the link itself was
    // replaced. Plain status would also accept a link to a regular file.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(link)));
    EXPECT_EQ(test::readFileBytes(link), r.results);
    // Had the save written through the link, this file would now exist.
    EXPECT_FALSE(fs::exists(r.work("elsewhere.txt")));
}

// Results left by a session that was killed are kept aside and the user is told where, once.
TEST(FileCommands, ResultsOfASessionThatDidNotEndAreKeptAndTold)
{
    // The callback prepares the work directory before the program starts. The leftover carries the
    // results file's usual name, so startup has to move it aside before it can use that name.
    ScriptedProgram p(Build::Current8a, [](const fs::path& work) {
        test::writeFileBytes(work / "orvane.tmp", "results of the killed session\r\n");
    });
    const fs::path kept = p.mainWindow().resultsFile().recoveredFile();
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(kept.parent_path(), p.workDirectory());
    EXPECT_TRUE(kept.filename().string().starts_with("orvane-recovered-"));
    EXPECT_EQ(test::readFileBytes(kept), "results of the killed session\r\n");
    // The recovered bytes must not flow into the new session's results, or the next save would mix
    // two sessions.
    EXPECT_EQ(p.resultsBytes(), "");
    // Comparing the whole list also proves that there was no other message at startup.
    EXPECT_EQ(p.messages(),
              std::vector<std::string>{"Results Recovered: An earlier session did not end and "
                                       "left unsaved results in its results file.\nThey are "
                                       "kept in " +
                                       kept.string() + "."});
    // Recovered results are already in a file of their own, so they do not count as unsaved data
    // of this session.
    EXPECT_FALSE(p.mainWindow().dataChanged());
}

// A termination signal ends the program from its message loop: what the results file collected
// is written, the file stays for the next start to recover, and the exit status is the
// signal's.
TEST(FileCommands, ASignalEndsTheProgramWithItsResultsWrittenAndKept)
{
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        ProgramWithResults r(Build::Current8a);
        const fs::path results = r.p.mainWindow().resultsFile().path();
        // The signal must really kill a process, so a child takes it while the test lives on to
        // look at the exit status and the file.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Collected, not yet written.
            r.p.mainWindow().writeFileLine(" the last line");
            // Must come before raise: with the default action the child would die at once and lose
            // the line just collected. The signal is raised before the callback is set and the
            // loop runs, so it has to be remembered until then.
            catchTerminationSignals();
            ::raise(signal);
            // endBySignal is expected to end the process by the same signal. If the loop returned
            // instead, the _exit(0) after it would give a normal exit status and the check in the
            // parent would fail, without running the child's destructors on files the parent still
            // uses.
            r.p.platform.onTerminationSignal(
                [&](int caught) { r.p.program().endBySignal(caught); });
            r.p.platform.runMessageLoop();
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // WIFSIGNALED is true only for a process killed by a signal. An ordinary exit with a code
        // that merely encodes the signal number would not pass.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        // The line was written without an ending, so the CR LF is added by the program. Finding it
        // here shows that the pending output reached the file before the child died.
        EXPECT_EQ(test::readFileBytes(results), r.results + " the last line\r\n");
    }
}

TEST(FileCommands, AFailedSaveKeepsTheResultsForTheNextSave)
{
    ProgramWithResults r(Build::Current8a);
    const fs::path locked = r.work("read-only");
    fs::create_directories(locked);
    // Creating a file needs write permission on its directory, so this makes the save fail while
    // the work directory and the results file stay usable.
    test::makeReadOnly(locked);
    {
        // Lives only in this inner block, around the save that must fail. The retry further down
        // runs after it is gone.
        test::FilePermissionsObeyed permissions;
        if (!permissions.active())
            GTEST_SKIP() << "read-only directories cannot be made to refuse files here";
        r.p.saveTo(locked / "saved.txt", MainCommand::Save);
    }
    const std::vector<std::string> messages = r.p.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind("Save Failed!: Results not saved. ", 0), 0u) << messages[0];
    EXPECT_NE(messages[0].find((locked / "saved.txt").string()), std::string::npos);
    EXPECT_NE(messages[0].find("Permission denied"), std::string::npos) << messages[0];
    // A failed save must leave nothing behind in the target directory, neither a partial file nor
    // a temporary one.
    EXPECT_TRUE(fs::is_empty(locked));
    EXPECT_EQ(r.p.resultsBytes(), r.results);
    EXPECT_TRUE(r.p.mainWindow().dataChanged());

    // The same results are saved again under another name, which shows that the failure used up
    // nothing.
    r.p.saveTo(r.work("saved.txt"), MainCommand::Save);
    EXPECT_EQ(test::readFileBytes(r.work("saved.txt")), r.results);
    EXPECT_EQ(r.p.resultsBytes(), "");
}

// Another program wrote into the results file through a second name made for it: a save
// cannot give the results any more, and its message does not claim they are kept.
TEST(FileCommands, ResultsOverwrittenByAnotherProgramAreNotClaimedToBeKept)
{
    ProgramWithResults r(Build::Current8a);
    const fs::path results = r.p.mainWindow().resultsFile().path();
    // A hard link is a second name for the same file, so what is written through copy.txt changes
    // the results file's content as well, without passing through the program.
    fs::create_hard_link(results, r.work("copy.txt"));
    test::writeFileBytes(r.work("copy.txt"), "240 bytes of someone else's save\r\n");
    r.p.saveTo(r.work("saved.txt"), MainCommand::SaveAs);
    const std::vector<std::string> messages = r.p.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind("Save Failed!: Results not saved. ", 0), 0u) << messages[0];
    EXPECT_NE(messages[0].find(results.string() + " was changed by another program"),
              std::string::npos)
        << messages[0];
    // This promise fits other failures, where a retry can work. Here the bytes are gone, so the
    // message has to say that they are lost.
    EXPECT_EQ(messages[0].find("kept for the next save"), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find("are lost"), std::string::npos) << messages[0];
    // The save must notice the change before it leaves a target file, or foreign content would be
    // passed off as results.
    EXPECT_FALSE(fs::exists(r.work("saved.txt")));
    // The other name keeps what was written there; the next run goes to a file of its own and
    // is saved whole, with nothing of the other content in it.
    EXPECT_EQ(test::readFileBytes(r.work("copy.txt")), "240 bytes of someone else's save\r\n");
    r.p.platform.forgetRecords();
    r.p.run();
    const std::string again = r.p.resultsBytes();
    // The results file must not go on in the shared file. If it did, the new run would stand
    // beside the foreign text and would also show up in copy.txt, which is checked last.
    EXPECT_EQ(again.find("someone else"), std::string::npos);
    r.p.saveTo(r.work("saved.txt"), MainCommand::SaveAs);
    EXPECT_EQ(test::readFileBytes(r.work("saved.txt")), again);
    EXPECT_EQ(test::readFileBytes(r.work("copy.txt")), "240 bytes of someone else's save\r\n");
}

// Reset and New clear the display and the changed flag but leave the collected bytes alone. The
// display and the results file therefore have separate lifetimes.
TEST(FileCommands, ResetAndNewKeepTheResultsFileForTheNextSave)
{
    for (int id : {MainCommand::Reset, MainCommand::New}) {
        SCOPED_TRACE(id);
        ProgramWithResults r(Build::Current8a);
        r.p.command(id);
        EXPECT_FALSE(r.p.mainWindow().dataChanged());
        EXPECT_TRUE(r.p.mainWindow().lineStore().empty());
        EXPECT_EQ(r.p.state().run.runMode, ModeSizeRange);
        // Run after Reset repeats the last mode, and starts without a separator in the
        // display; the file keeps both runs.
        r.p.run();
        EXPECT_EQ(r.p.mainWindow().lineStore()[0].number, 0);
        const std::string both = r.p.resultsBytes();
        // The first run has to be an unchanged prefix; with the size check after it this shows
        // that the second run was appended and did not replace the first.
        EXPECT_EQ(both.substr(0, r.results.size()), r.results);
        EXPECT_GT(both.size(), r.results.size());
        // A second Reset just before the save shows that clearing the display does not shorten
        // what is saved.
        r.p.command(MainCommand::Reset);
        r.p.saveTo(r.work("saved.txt"), MainCommand::Save);
        EXPECT_EQ(test::readFileBytes(r.work("saved.txt")), both);
    }
}

// Reset and New set dataChanged to false, yet Exit must still ask. The question therefore has to
// depend on what the results file holds, not on that flag alone.
TEST(FileCommands, ExitAsksWhileTheResultsFileHoldsUnsavedResults)
{
    struct Row
    {
        const char* name;
        std::vector<int> commands; // after one finished run
    };
    const Row rows[] = {
        {"Reset keeps the results for the next save", {MainCommand::Reset}},
        {"New keeps them as well", {MainCommand::New}},
        {"Reset after a second run", {MainCommand::Run, MainCommand::Reset}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ProgramWithResults r(Build::Current8a);
        for (int id : row.commands)
            r.p.command(id);
        // Read after the commands, because the row with a second Run adds to the file and both
        // runs must end up in kept.txt.
        const std::string unsaved = r.p.resultsBytes();
        // Two scripts are consumed in turn: Yes to the save question, then the name for the file
        // dialog.
        r.p.platform.answerNext(MessageAnswer::Yes);
        r.p.platform.answerSaveDialog(r.work("kept.txt").string());
        r.p.command(MainCommand::Exit);
        EXPECT_EQ(r.p.messages().back(), "Data have changed!: Do you want to save?");
        EXPECT_FALSE(r.p.window().isOpen());
        EXPECT_EQ(test::readFileBytes(r.work("kept.txt")), unsaved);
    }
    // Once saved, or with nothing run at all, there is nothing to ask about.
    ProgramWithResults saved(Build::Current8a);
    saved.p.saveTo(saved.work("saved.txt"), MainCommand::Save);
    saved.p.command(MainCommand::Reset);
    saved.p.command(MainCommand::Exit);
    EXPECT_TRUE(saved.p.messages().empty());
    EXPECT_FALSE(saved.p.window().isOpen());
    ScriptedProgram fresh(Build::Earlier7p);
    fresh.command(MainCommand::Exit);
    EXPECT_TRUE(fresh.messages().empty());
    EXPECT_FALSE(fresh.window().isOpen());
}

// On closing, Cancel at the overwrite question brings the file dialog back, whereas in Save As it
// ends the command. Only a cancelled file dialog keeps the program running here.
TEST(FileCommands, ClosingWithUnsavedResultsOffersToSave)
{
    struct Row
    {
        const char* name;
        bool closeBox; // the window's close box instead of Exit
        std::vector<MessageAnswer> answers;
        std::vector<std::string> files; // "" cancels the file dialog; a name in work/
        bool closed;
        const char* savedAs; // the file that then holds the results, or ""
    };
    // In the row with Cancel, Yes accepts saving, existing.txt is chosen, Cancel turns down the
    // overwrite, the dialog comes again and new.txt is taken. That uses two answers and two files,
    // and the window closes.
    const Row rows[] = {
        {"No closes without saving", false, {MessageAnswer::No}, {}, true, ""},
        {"Yes, file dialog cancelled: keeps running", false, {MessageAnswer::Yes}, {""}, false, ""},
        {"Yes, a new file", false, {MessageAnswer::Yes}, {"new.txt"}, true, "new.txt"},
        {"close box, Yes, a new file", true, {MessageAnswer::Yes}, {"new.txt"}, true, "new.txt"},
        {"Yes, existing file, Cancel: the file dialog again",
         false,
         {MessageAnswer::Yes, MessageAnswer::Cancel},
         {"existing.txt", "new.txt"},
         true,
         "new.txt"},
        {"Yes, existing file, No, then cancelled",
         true,
         {MessageAnswer::Yes, MessageAnswer::No},
         {"existing.txt", ""},
         false,
         ""},
        {"Yes, existing file, Yes",
         false,
         {MessageAnswer::Yes, MessageAnswer::Yes},
         {"existing.txt"},
         true,
         "existing.txt"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ProgramWithResults r(Build::Current8a);
        const fs::path results = r.p.mainWindow().resultsFile().path();
        // Made for each row, also for those that never choose it, so that the last check can show
        // that it was left alone.
        test::writeFileBytes(r.work("existing.txt"), "older");
        for (MessageAnswer answer : row.answers)
            r.p.platform.answerNext(answer);
        for (const std::string& file : row.files) {
            if (file.empty())
                r.p.platform.cancelSaveDialog();
            else
                r.p.platform.answerSaveDialog(r.work(file).string());
        }
        if (row.closeBox)
            r.p.window().userClose();
        else
            r.p.command(MainCommand::Exit);

        ASSERT_FALSE(r.p.platform.messages().empty());
        EXPECT_EQ(r.p.messages()[0], "Data have changed!: Do you want to save?");
        EXPECT_EQ(r.p.platform.messages()[0].style, MessageStyle::YesNoQuestion);
        // One box is the save question, and each further answer belongs to one overwrite question,
        // so the counts must agree.
        EXPECT_EQ(r.p.platform.messages().size(), row.answers.size());
        // Catches the opposite case, a queued answer or file name that was never asked for because
        // a dialog was left out.
        EXPECT_TRUE(r.p.platform.unusedScripts().empty());
        EXPECT_EQ(r.p.window().isOpen(), !row.closed);
        // The results file is removed when the program closes and must stay while it keeps
        // running. Its content is therefore compared only for rows that stay open.
        EXPECT_EQ(fs::exists(results), !row.closed);
        if (!row.closed) {
            EXPECT_EQ(r.p.resultsBytes(), r.results);
        }
        if (*row.savedAs != '\0') {
            EXPECT_EQ(test::readFileBytes(r.work(row.savedAs)), r.results);
        }
        // Only the row that agreed to overwrite may change this file; in the others it must still
        // hold its old content.
        if (std::string(row.savedAs) != "existing.txt") {
            EXPECT_EQ(test::readFileBytes(r.work("existing.txt")), "older");
        }
    }
}

TEST(FileCommands, AResultsFileThatCannotBeMadeIsReportedAndNothingPretendsToBeSaved)
{
    // Held for the whole test, and created before the program, because the results file is already
    // needed at startup.
    test::FilePermissionsObeyed permissions;
    if (!permissions.active())
        GTEST_SKIP() << "read-only directories cannot be made to refuse files here";
    ScriptedProgram p(Build::Current8a, [](const fs::path& work) { test::makeReadOnly(work); });
    ScriptedPlatform& platform = p.platform;
    Program& program = p.program();
    ScriptedWindow& window = p.window();
    const fs::path results = p.workDirectory() / "orvane.tmp";

    // The failure is reported at startup, before any run, so the user learns of it before
    // producing results.
    ASSERT_EQ(platform.messages().size(), 1u);
    const MessageRecord& report = platform.messages()[0];
    EXPECT_EQ(report.caption, "Results File Error");
    EXPECT_EQ(report.style, MessageStyle::OkExclamation);
    EXPECT_NE(report.text.find(results.string()), std::string::npos) << report.text;
    EXPECT_NE(report.text.find("Permission denied"), std::string::npos) << report.text;

    // Runs still show; a save says the results are not available and writes nothing.
    platform.driveNextDialog({DialogAction::press(IdOk)}, "CASE_3");
    window.sendCommand(MainCommand::SizeRange);
    window.sendCommand(MainCommand::Run);
    EXPECT_EQ(program.window().lineStore().size(), 13u); // 2 + 10 sizes + 1
    EXPECT_EQ(platform.messages().size(), 1u);           // reported once only
    // Lies outside the read-only work directory, so the save cannot fail because of the target.
    const fs::path target = p.directory.path() / "saved.txt";
    platform.answerSaveDialog(target.string());
    window.sendCommand(MainCommand::Save);
    ASSERT_EQ(platform.messages().size(), 2u);
    EXPECT_EQ(platform.messages()[1].caption, "Save Failed!");
    EXPECT_EQ(platform.messages()[1].text.rfind("The results cannot be saved.", 0), 0u)
        << platform.messages()[1].text;
    EXPECT_FALSE(fs::exists(target));
    // The refusal comes before the file dialog, since there is nothing to save under any name. The
    // queued answer stays unused.
    EXPECT_TRUE(platform.saveDialogs().empty());
    EXPECT_TRUE(window.isOpen());
}

// Makes writes of this process fail beyond limit bytes per file (as a full disk does) while it
// lives.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t limit)
    {
        // By default SIGXFSZ ends the process. Once it is ignored, a write past the limit fails
        // with an error instead, so this has to happen before the limit is lowered.
        m_oldHandler = ::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        // Starts from the old values so that the hard limit stays as it is. Lowering only the soft
        // limit lets the destructor raise it again without privileges.
        rlimit lower = m_old;
        lower.rlim_cur = limit;
        ::setrlimit(RLIMIT_FSIZE, &lower);
    }
    // Undoes the steps in reverse order: the limit is lifted first, while the signal is still
    // ignored, and only then the old handler returns.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        ::signal(SIGXFSZ, m_oldHandler);
    }
    // Limit and handler belong to the whole process, so a copy would restore them a second time,
    // possibly in the middle of another object's life.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_old{};
    sighandler_t m_oldHandler;
};

TEST(FileCommands, AResultsFileThatLostLinesSavesTheLinesItKeptAndSaysWhereTheyStop)
{
    ScriptedProgram p(Build::Current8a);
    // Three sizes give 2 + 3 + 1 = 6 display lines, by the same count that gives 13 for ten sizes
    // in the test before.
    p.chooseSizeRange("1", "3", "1");
    {
        // The inner block limits only the run. Reading and saving afterwards work without the
        // limit, so the later checks see the loss of the run and no new failure.
        FileSizeLimit full(2000);
        p.run();
    }
    // The run went on in the display; the loss was reported once, with the file and reason.
    EXPECT_EQ(p.mainWindow().lineStore().size(), 6u);
    ASSERT_EQ(p.platform.messages().size(), 1u);
    EXPECT_EQ(p.platform.messages()[0].caption, "Results File Error");
    EXPECT_NE(p.platform.messages()[0].text.find(p.mainWindow().resultsFile().path().string()),
              std::string::npos);
    // This is the system's text for EFBIG, the error of a write beyond the file size limit.
    EXPECT_NE(p.platform.messages()[0].text.find("File too large"), std::string::npos)
        << p.platform.messages()[0].text;

    // The file keeps whole lines only; the save writes them and tells where they stop.
    const std::string kept = p.resultsBytes();
    ASSERT_FALSE(kept.empty());
    EXPECT_LE(kept.size(), 2000u);
    // The limit can fall in the middle of a line. A line that did not fit whole must be taken
    // back, so the file ends with a complete line ending.
    EXPECT_TRUE(kept.ends_with("\r\n"));
    const auto lines = std::count(kept.begin(), kept.end(), '\n');
    p.saveTo(p.workDirectory() / "partial.txt", MainCommand::Save);
    EXPECT_EQ(test::readFileBytes(p.workDirectory() / "partial.txt"), kept);
    // The save succeeds and still adds a box, so that a shortened file is not taken for a complete
    // one.
    ASSERT_EQ(p.platform.messages().size(), 2u);
    EXPECT_EQ(p.platform.messages()[1].caption, "Results File Error");
    EXPECT_NE(p.platform.messages()[1].text.find("holds the first " + std::to_string(lines) +
                                                 " lines and lacks every line from line " +
                                                 std::to_string(lines + 1) + " on"),
              std::string::npos)
        << p.platform.messages()[1].text;
    // Incomplete results count as saved once the user has been told, so they are neither offered
    // nor written again.
    EXPECT_EQ(p.resultsBytes(), "");
    EXPECT_FALSE(p.mainWindow().dataChanged());

    // The file starts afresh: the next run is saved whole, with nothing more said.
    p.run();
    const std::string next = p.resultsBytes();
    p.saveTo(p.workDirectory() / "next.txt", MainCommand::Save);
    EXPECT_EQ(test::readFileBytes(p.workDirectory() / "next.txt"), next);
    EXPECT_EQ(p.platform.messages().size(), 2u);
}

TEST(FileCommands, TwoProgramsInOneDirectoryKeepTheirOwnResults)
{
    ProgramWithResults first(Build::Current8a);
    // Declared outside the inner block so that it outlives the second program, which uses it until
    // its destructor has run.
    ScriptedPlatform platform;
    platform.setSettingsDirectory((first.p.directory.path() / "settings").string());
    {
        Program second(platform, Build::Earlier7p, first.p.workDirectory());
        second.start();
        // The first program holds orvane.tmp, so the second takes a numbered name instead of
        // sharing the file or treating it as a leftover to recover.
        EXPECT_EQ(second.window().resultsFile().path(), first.work("orvane-2.tmp"));
        platform.driveNextDialog({DialogAction::press(IdOk)}, "CASE_1");
        ScriptedWindow& window = *platform.windowOf(second.window());
        window.sendCommand(MainCommand::SingleSize);
        window.sendCommand(MainCommand::Run);
        EXPECT_FALSE(test::readFileBytes(first.work("orvane-2.tmp")).empty());

        // The first program's results file is refused as a target of the second; a plain file of
        // a results file's name that nobody holds is not.
        platform.answerSaveDialog(first.work("orvane.tmp").string());
        platform.answerSaveDialog(first.work("orvane-old.tmp").string());
        window.sendCommand(MainCommand::SaveAs);
        ASSERT_FALSE(platform.messages().empty());
        EXPECT_EQ(platform.messages().back().caption, "Save Failed!");
        EXPECT_NE(platform.messages().back().text.find("another running Orvane"),
                  std::string::npos);
        // Checked right after the refused attempt, to show that the second program did not touch
        // the first one's results.
        EXPECT_EQ(first.p.resultsBytes(), first.results);
        EXPECT_FALSE(test::readFileBytes(first.work("orvane-old.tmp")).empty());

        platform.answerNext(MessageAnswer::No);
        window.sendCommand(MainCommand::Exit);
        EXPECT_FALSE(window.isOpen());
    }
    // Checked after the block, when the second program has exited and been destroyed. Only its own
    // results file goes; the first program still has all its results and can save them.
    EXPECT_FALSE(fs::exists(first.work("orvane-2.tmp")));
    EXPECT_EQ(first.p.resultsBytes(), first.results);
    first.p.saveTo(first.work("saved.txt"), MainCommand::Save);
    EXPECT_EQ(test::readFileBytes(first.work("saved.txt")), first.results);
}

} // namespace
} // namespace orvane
