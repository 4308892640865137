// Settings-file faults: a file that cannot be written, that is cut short or full of garbage,
// or that is a folder. The settings in memory are never lost, and a failed save says so.

#include <string>
#include <vector>

#include "failing_places.h"
#include "input/settings_file.h"
#include "tests/input/recording_owner.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

namespace fs = std::filesystem;
using test::readFileBytes;
using test::RecordingOwner;
using test::ShownMessage;
using test::writeFileBytes;

const ShownMessage Question{"Save new scale factors in ORVANE.INI?", "SAVE CHANGES ?",
                            MessageStyle::YesNoQuestion};
const ShownMessage SaveFailed{"Save Failed.", "* OOPS ! SORRY!*", MessageStyle::Ok};
const ShownMessage Problem{"Bad or missing data in ORVANE.INI - all data ignored!",
                           "* ORVANE.INI PROBLEM ENCOUNTERED ! *", MessageStyle::OkExclamation};

const std::string GoodFile = "; kept\r\n[orvane]\r\nxscale= 1.500E+00\r\nxoffset= 2.000E+01\r\n"
                             "yscale= 2.500E+00\r\nyoffset= 0.000E+00\r\nnangval= 19\r\n";

// Settings as a dialog has just changed them, not yet saved.
PrintSettings changedSettings()
{
    PrintSettings print;
    print.xScale = 3.0f;
    print.xScaleText = " 3.000E+00";
    print.yScale = 0.5f;
    print.yScaleText = " 5.000E-01";
    return print;
}

class SettingsFaults : public ::testing::Test
{
protected:
    // Answers Yes to the save question, and checks what the user was shown and that the
    // settings in memory are untouched.
    void saveAndExpectFailure(const fs::path& file)
    {
        const PrintSettings print = changedSettings();
        DialogEntries entries;
        entries.angleCountText = " 19";
        RecordingOwner dialog;
        confirmSaveSettings(dialog, Question.text, file, print, entries);
        EXPECT_EQ(dialog.shown, (std::vector<ShownMessage>{Question, SaveFailed}));
        EXPECT_EQ(print.xScale, 3.0f);
        EXPECT_EQ(print.xScaleText, " 3.000E+00");
        EXPECT_EQ(entries.angleCountText, " 19");
    }

    test::TemporaryFolder m_temp;
};

TEST_F(SettingsFaults, SaveIntoAReadOnlyFolderFailsAloudAndKeepsTheOldFile)
{
    const auto readOnly = test::ReadOnlyFolder::make(m_temp.path(), "ORVANE.INI", GoodFile);
    if (!readOnly)
        GTEST_SKIP() << "no read-only folder can be had here";
    saveAndExpectFailure(readOnly->folder() / "ORVANE.INI");
    EXPECT_EQ(readFileBytes(readOnly->folder() / "ORVANE.INI"), GoodFile);
}

TEST_F(SettingsFaults, SaveOnAFullDiskFailsAloudAndKeepsTheOldFileWhole)
{
    // Two pages of room, which the old file fills: no room for the new copy beside it.
    test::LimitedSpace space(m_temp.path(), 8192, 1024);
    const fs::path file = space.folder() / "ORVANE.INI";
    std::string content = GoodFile;
    content.resize(5000, ';');
    writeFileBytes(file, content);
    space.engage();
    saveAndExpectFailure(file);
    space.release();
    EXPECT_EQ(readFileBytes(file), content);
    EXPECT_EQ(test::entryNames(space.folder()), std::vector<std::string>{"ORVANE.INI"});
}

TEST_F(SettingsFaults, AFolderInPlaceOfTheFileGivesTheDefaultsAndCannotBeSavedOver)
{
    const fs::path file = m_temp.path() / "ORVANE.INI";
    fs::create_directories(file / "inside");
    RecordingOwner mainWindow;
    PrintSettings print;
    RunParameters run;
    DialogEntries entries;
    EXPECT_FALSE(readSettings(file, mainWindow, print, run, entries));
    EXPECT_TRUE(mainWindow.shown.empty());
    EXPECT_EQ(print.xScaleText, "1.0");
    EXPECT_EQ(run.angleCount, 37);

    saveAndExpectFailure(file);
    EXPECT_TRUE(fs::is_directory(file / "inside"));
}

struct ReadOutcome
{
    bool taken;
    std::vector<ShownMessage> shown;
    std::string xOffsetText;
    int angleCount;
};

ReadOutcome readFile(const fs::path& file, std::string_view content)
{
    writeFileBytes(file, content);
    RecordingOwner mainWindow;
    PrintSettings print;
    RunParameters run;
    DialogEntries entries;
    const bool taken = readSettings(file, mainWindow, print, run, entries);
    if (!taken) {
        // Nothing of a refused file is used.
        EXPECT_EQ(print.xScaleText, "1.0");
        EXPECT_EQ(print.yScaleText, "1.0");
        EXPECT_EQ(print.yOffsetText, "0");
        EXPECT_EQ(entries.angleCountText, " 37");
    }
    return {taken, mainWindow.shown, print.xOffsetText, run.angleCount};
}

// A file cut short at any byte gives all five settings it still holds, or none: the defaults,
// with the problem message unless it no longer names xscale at all.
TEST_F(SettingsFaults, AFileCutShortAnywhereGivesAllItsSettingsOrNone)
{
    const fs::path file = m_temp.path() / "ORVANE.INI";
    for (std::size_t length = 0; length < GoodFile.size(); ++length) {
        const std::string content = GoodFile.substr(0, length);
        SCOPED_TRACE(testing::PrintToString(content));
        const ReadOutcome outcome = readFile(file, content);
        if (content.find("nangval= 1") != std::string::npos) {
            EXPECT_TRUE(outcome.taken);
            EXPECT_TRUE(outcome.shown.empty());
            EXPECT_EQ(outcome.xOffsetText, " 2.000E+01");
            // Cut inside its last digit, 19 reads as 1.
            EXPECT_EQ(outcome.angleCount, length == GoodFile.size() - 3 ? 1 : 19);
            continue;
        }
        EXPECT_FALSE(outcome.taken);
        EXPECT_EQ(outcome.xOffsetText, "0");
        EXPECT_EQ(outcome.angleCount, 37);
        if (content.find("xscale=") != std::string::npos)
            EXPECT_EQ(outcome.shown, std::vector<ShownMessage>{Problem});
        else
            EXPECT_TRUE(outcome.shown.empty());
    }
}

TEST_F(SettingsFaults, GarbageInTheFileSpoilsNoMoreThanWhatItHits)
{
    const fs::path file = m_temp.path() / "ORVANE.INI";
    std::string nulInValue = GoodFile;
    nulInValue[nulInValue.find("xoffset") + 9] = '\0';
    struct Row
    {
        const char* name;
        std::string content;
        bool taken;
        const char* xOffsetText;
        bool problem;
    };
    const Row rows[] = {
        {"a zero byte in a value: that value is no number, so 0", nulInValue, true, " 0.000E+00",
         false},
        {"binary garbage before the section",
         std::string("\x00\xff\xfe[orvane]\x1b\x00", 12) + GoodFile, true, " 2.000E+01", false},
        {"garbage splitting a key",
         GoodFile.substr(0, 40) + std::string(300, '\xAA') + GoodFile.substr(40), false, "0", true},
        {"nothing but garbage", std::string(4096, '\xFF'), false, "0", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ReadOutcome outcome = readFile(file, row.content);
        EXPECT_EQ(outcome.taken, row.taken);
        EXPECT_EQ(outcome.xOffsetText, row.xOffsetText);
        EXPECT_EQ(outcome.shown,
                  row.problem ? std::vector<ShownMessage>{Problem} : std::vector<ShownMessage>{});
    }
}

} // namespace
} // namespace orvane
