/*
 * Tests how five settings travel between the INI file and the program: reading, saving, the save
 * question, the checks of scales and offsets, and the startup defaults. Each setting exists as a
 * number and as a text; reading fills both, saving writes the texts. The fixture owns a temporary
 * folder and the three structures that hold the settings, and current() gathers them into one
 * Settings value for comparison. A read takes the whole file or ends with the defaults.
 * RecordingOwner gives queued answers and keeps the message boxes shown through it.
 */
#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "input/settings_file.h"
#include "input/startup_defaults.h"
#include "recording_owner.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temporary_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace orvane {
namespace {

using test::readFileBytes;
using test::RecordingOwner;
using test::ShownMessage;
using test::TemporaryFolder;
using test::writeFileBytes;

// The box for a file that is there but cannot be used. A file that is missing altogether leads to
// the defaults without it.
const ShownMessage ProblemMessage{"Bad or missing data in ORVANE.INI - all data ignored!",
                                  "* ORVANE.INI PROBLEM ENCOUNTERED ! *",
                                  MessageStyle::OkExclamation};

// The five settings as readSettings leaves them.
struct Settings
{
    // Number and text of a setting are compared together, so a read that updated only one of them
    // would show.
    float xScale, xOffset, yScale, yOffset;
    std::string xScaleText, xOffsetText, yScaleText, yOffsetText;
    int angleCount;
    std::string angleCountText;

    bool operator==(const Settings&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Settings& s)
{
    return out << "x " << s.xScale << " '" << s.xScaleText << "' xo " << s.xOffset << " '"
               << s.xOffsetText << "' y " << s.yScale << " '" << s.yScaleText << "' yo "
               << s.yOffset << " '" << s.yOffsetText << "' n " << s.angleCount << " '"
               << s.angleCountText << "'";
}

const Settings Defaults{1.0f, 0.0f, 1.0f, 0.0f, "1.0", "0", "1.0", "0", 37, " 37"};

class SettingsFileTest : public ::testing::Test
{
protected:
    TemporaryFolder m_dir;
    std::filesystem::path m_file = settingsFilePath(m_dir.path());
    RecordingOwner m_mainWindow;
    PrintSettings m_print;
    RunParameters m_run;
    DialogEntries m_entries;

    bool read() { return readSettings(m_file, m_mainWindow, m_print, m_run, m_entries); }

    Settings current() const
    {
        // The order follows the members of Settings: four numbers, their four texts, then the
        // angle count and its text. Members of equal type stand side by side, so a swap would
        // still compile.
        return {m_print.xScale,          m_print.xOffset,     m_print.yScale,
                m_print.yOffset,         m_print.xScaleText,  m_print.xOffsetText,
                m_print.yScaleText,      m_print.yOffsetText, m_run.angleCount,
                m_entries.angleCountText};
    }
};

// A file with the five keys, the one named replaced by line (or left out when line is empty).
std::string fileWith(std::string_view key, std::string_view line)
{
    // A key that matches none of these, such as the empty one, gives the complete file. The order
    // is that in which writeSettings writes the keys.
    const std::pair<std::string_view, std::string_view> good[] = {{"xscale", "xscale= 1.500E+00"},
                                                                  {"xoffset", "xoffset= 2.000E+01"},
                                                                  {"yscale", "yscale= 2.500E+00"},
                                                                  {"yoffset", "yoffset= 0.000E+00"},
                                                                  {"nangval", "nangval= 19"}};
    std::string content = "[orvane]\n";
    for (const auto& [name, goodLine] : good) {
        const std::string_view chosen = name == key ? line : goodLine;
        if (!chosen.empty())
            content += std::string(chosen) + "\n";
    }
    return content;
}

// What the complete file of fileWith reads as. The texts are rebuilt from the numbers rather than
// copied: a file with xscale=1.5 leads to the same text, a blank and 1.500E+00.
const Settings FromGoodFile{1.5f,         20.0f,        2.5f,         0.0f, " 1.500E+00",
                            " 2.000E+01", " 2.500E+00", " 0.000E+00", 19,   " 19"};

TEST_F(SettingsFileTest, ReadsGoodFilesAndRefusesBadDataWhole)
{
    struct Row
    {
        const char* name;
        std::optional<std::string> content; // no file when empty
        // False comes without a box when the file, the section or the xscale key is missing, or
        // when the xscale value starts with a question mark. Once xscale has a value, a missing or
        // empty later key is reported as bad data.
        bool taken;
        bool problem;
        Settings expected;
    };
    // Text that is no number is read as 0 and accepted. So is 1E39, which lies above the largest
    // float of about 3.4E38.
    Settings abcScale = FromGoodFile;
    abcScale.xScale = 0;
    abcScale.xScaleText = " 0.000E+00";
    // At most nine characters may remain after the blanks at both ends are removed: 1.500E+01 has
    // nine and is taken, 1.5000E+01 has ten and makes the whole file bad.
    Settings fifteen = FromGoodFile;
    fifteen.xScale = 15;
    fifteen.xScaleText = " 1.500E+01";
    Settings oneAngle = FromGoodFile;
    oneAngle.angleCount = 1;
    oneAngle.angleCountText = "  1";
    // -0 and 0 compare equal as floats, so only the text can show that the sign is gone.
    Settings zeroOffset = FromGoodFile;
    zeroOffset.xOffset = 0;
    zeroOffset.xOffsetText = " 0.000E+00";
    // Counts from 0 to 181 are accepted, and abc counts as 0. Larger numbers must be judged before
    // they are narrowed: 65573 is 65536 + 37 and would pass as 37 in 16 bits.
    Settings noAngles = FromGoodFile;
    noAngles.angleCount = 0;
    noAngles.angleCountText = "  0";

    // clang-format off
    const Row rows[] = {
        {"no file",                      std::nullopt,                               false, false, Defaults},
        {"no section",                   "[other]\nxscale=2\n",                      false, false, Defaults},
        {"no xscale key",                fileWith("xscale", ""),                     false, false, Defaults},
        {"xscale a question mark",       fileWith("xscale", "xscale=?1"),            false, false, Defaults},
        {"only xscale=2",                "[orvane]\nxscale=2\n",                     false, true,  Defaults},
        {"good file",                    fileWith("", ""),                           true,  false, FromGoodFile},
        {"names without case",           "[Orvane]\nXSCALE=1.5\nXOffset=20\nYScale=2.5\n"
                                         "YOFFSET=0\nNANGVAL=19\n",                  true,  false, FromGoodFile},
        {"one blank after =",            fileWith("xscale", "xscale= 1.500E+01"),    true,  false, fifteen},
        {"9 characters and blanks",      fileWith("xscale", "xscale=  1.500E+01  "), true,  false, fifteen},
        {"10 characters",                fileWith("xscale", "xscale=1.5000E+01"),    false, true,  Defaults},
        {"negative short form",          fileWith("yoffset", "yoffset=-1.000E+00"),  false, true,  Defaults},
        {"empty xoffset",                fileWith("xoffset", "xoffset="),            false, true,  Defaults},
        {"missing yscale",               fileWith("yscale", ""),                     false, true,  Defaults},
        {"question mark yoffset",        fileWith("yoffset", "yoffset=?"),           false, true,  Defaults},
        {"missing nangval",              fileWith("nangval", ""),                    false, true,  Defaults},
        {"empty nangval",                fileWith("nangval", "nangval=  "),          false, true,  Defaults},
        {"xscale abc is 0",              fileWith("xscale", "xscale=abc"),           true,  false, abcScale},
        {"xscale too large is 0",        fileWith("xscale", "xscale=1E39"),          true,  false, abcScale},
        {"nangval 181",                  fileWith("nangval", "nangval=181"),         true,  false,
                                         [] { Settings s = FromGoodFile; s.angleCount = 181;
                                              s.angleCountText = "181"; return s; }()},
        {"nangval 1, one angle",         fileWith("nangval", "nangval=1"),           true,  false, oneAngle},
        {"nangval not a number is 0",    fileWith("nangval", "nangval=abc"),         true,  false, noAngles},
        {"nangval 182",                  fileWith("nangval", "nangval=182"),         false, true,  Defaults},
        {"nangval negative",             fileWith("nangval", "nangval=-5"),          false, true,  Defaults},
        {"nangval beyond 16 bits",       fileWith("nangval", "nangval=65573"),       false, true,  Defaults},
        {"nangval beyond 32 bits",       fileWith("nangval", "nangval=99999999999"), false, true,  Defaults},
        {"nangval hex beyond 32 bits",   fileWith("nangval", "nangval=$1FFFFFFFF"),  false, true,  Defaults},
        {"yscale 2.5 on its own",        fileWith("yscale", "yscale=2.5"),           true,  false, FromGoodFile},
        // Its text is no longer "-0.000E+00", which a save would write and the next start refuse.
        {"xoffset -0 is 0",              fileWith("xoffset", "xoffset=-0"),          true,  false, zeroOffset},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Removes the file of the row before, so that the row without content finds none. A
        // missing file is no error for remove.
        std::filesystem::remove(m_file);
        if (row.content)
            writeFileBytes(m_file, *row.content);
        m_print = PrintSettings{};
        m_run = RunParameters{};
        m_entries = DialogEntries{};
        m_mainWindow.shown.clear();

        EXPECT_EQ(read(), row.taken);
        EXPECT_EQ(current(), row.expected);
        EXPECT_EQ(m_mainWindow.shown, row.problem ? std::vector<ShownMessage>{ProblemMessage}
                                                  : std::vector<ShownMessage>{});
        if (row.content) {
            EXPECT_EQ(readFileBytes(m_file), *row.content) << "reading changed the file";
        }
    }
}

TEST_F(SettingsFileTest, FirstSaveWritesTheDefaultTextsInKeyOrder)
{
    // Nothing was read or set before, so these are the texts the structures start with. They are
    // written as they are, hence the blank in nangval= 37.
    ASSERT_TRUE(writeSettings(m_file, m_print, m_entries));
    EXPECT_EQ(readFileBytes(m_file),
              "[orvane]\nxscale=1.0\nxoffset=0\nyscale=1.0\nyoffset=0\nnangval= 37\n");
}

// One save is one replace of the file: all five keys or, when any cannot be written, none.
TEST_F(SettingsFileTest, ASaveWritesAllKeysOrNone)
{
    const std::string before = "[orvane]\nxscale=2\n";
    writeFileBytes(m_file, before);
    // A text that would not stay on its line cannot be written.
    m_print.yScaleText = "1\n[other]";
    // yscale is the third key. Writing key by key would have changed xscale and added xoffset
    // before the failure, and the byte comparison would show it.
    EXPECT_FALSE(writeSettings(m_file, m_print, m_entries));
    EXPECT_EQ(readFileBytes(m_file), before);
}

// A file the user may not write is left alone, and the save says it failed.
TEST_F(SettingsFileTest, AWriteProtectedFileIsNotReplaced)
{
    namespace fs = std::filesystem;
    const std::string before = fileWith("", "");
    writeFileBytes(m_file, before);
    // The folder itself stays writable, so a rename could still replace the file. The file's own
    // write permission has to be respected for the save to fail here.
    fs::permissions(m_file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    m_print.xScaleText = " 3.000E+00";
    RecordingOwner dialog;
    dialog.answers = {MessageAnswer::Yes};
    confirmSaveSettings(dialog, "Save new scale factors in ORVANE.INI?", m_file, m_print,
                        m_entries);
    ASSERT_EQ(dialog.shown.size(), 2u);
    EXPECT_EQ(dialog.shown[1].text, "Save Failed.");
    EXPECT_EQ(readFileBytes(m_file), before);
    EXPECT_EQ(fs::status(m_file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

// Line ends of every kind are understood, and a save keeps the file's own.
TEST_F(SettingsFileTest, CarriageReturnsAloneEndLines)
{
    std::string cr = fileWith("", "");
    std::replace(cr.begin(), cr.end(), '\n', '\r');
    writeFileBytes(m_file, cr);
    ASSERT_TRUE(read());
    EXPECT_EQ(current(), FromGoodFile);
    EXPECT_TRUE(m_mainWindow.shown.empty());
    m_entries.angleCountText = " 91";
    // The other four texts were set by read() and equal those in the file, so only the nangval
    // line changes.
    ASSERT_TRUE(writeSettings(m_file, m_print, m_entries));
    std::string expected = cr;
    expected.replace(expected.find("nangval= 19"), 11, "nangval= 91");
    EXPECT_EQ(readFileBytes(m_file), expected);
}

// What is no settings file is never waited for nor swallowed whole: a FIFO or device gives the
// defaults without a word, a huge file is bad data.
TEST_F(SettingsFileTest, FifosDevicesAndHugeFilesAreNotRead)
{
    namespace fs = std::filesystem;
    // Opening a FIFO for reading normally waits until something opens it for writing, and nothing
    // does here. A read that did not look at the file type first would hang the test.
    ASSERT_EQ(::mkfifo(m_file.c_str(), 0666), 0);
    EXPECT_FALSE(read());
    EXPECT_TRUE(m_mainWindow.shown.empty());
    EXPECT_EQ(current(), Defaults);
    EXPECT_FALSE(writeSettings(m_file, m_print, m_entries));
    EXPECT_EQ(fs::status(m_file).type(), fs::file_type::fifo);

    // /dev/zero never comes to an end, so reading up to the end would not finish.
    EXPECT_FALSE(readSettings("/dev/zero", m_mainWindow, m_print, m_run, m_entries));
    EXPECT_TRUE(m_mainWindow.shown.empty());

    // A sparse 1 GB file that starts as a good one.
    fs::remove(m_file);
    writeFileBytes(m_file, fileWith("", ""));
    // Extends the file with zero bytes to 2^30 bytes. The good settings at its start must not be
    // taken, and unlike the FIFO this regular file brings up the box.
    fs::resize_file(m_file, std::uintmax_t{1} << 30);
    EXPECT_FALSE(read());
    EXPECT_EQ(m_mainWindow.shown, std::vector<ShownMessage>{ProblemMessage});
    EXPECT_EQ(current(), Defaults);
    EXPECT_FALSE(writeSettings(m_file, m_print, m_entries));
    EXPECT_EQ(fs::file_size(m_file), std::uintmax_t{1} << 30);
}

TEST_F(SettingsFileTest, SettingsSurviveAWriteAndARead)
{
    // Only xscale is there, so it is replaced in its place, while the four missing keys are added
    // in key order after extra=kept and before the blank line. The other sections and the CR LF
    // endings stay.
    writeFileBytes(m_file, "; Orvane\r\n[display]\r\nfont = Mono\r\n\r\n[orvane]\r\nxscale=2\r\n"
                           "extra=kept\r\n\r\n[printer]\r\nport=LPT1:\r\n");
    m_print.xScale = 1.5f;
    m_print.xScaleText = " 1.500E+00";
    m_print.xOffset = 120;
    m_print.xOffsetText = " 1.200E+02";
    // Only the text is set here, the number stays at its default. That 2.0 comes back below shows
    // that the save takes the texts.
    m_print.yScaleText = " 2.000E+00";
    m_print.yOffsetText = " 3.000E+01";
    m_entries.angleCountText = "181";
    ASSERT_TRUE(writeSettings(m_file, m_print, m_entries));
    EXPECT_EQ(readFileBytes(m_file),
              "; Orvane\r\n[display]\r\nfont = Mono\r\n\r\n[orvane]\r\nxscale= 1.500E+00\r\n"
              "extra=kept\r\nxoffset= 1.200E+02\r\nyscale= 2.000E+00\r\nyoffset= 3.000E+01\r\n"
              "nangval=181\r\n\r\n[printer]\r\nport=LPT1:\r\n");

    PrintSettings print;
    RunParameters run;
    DialogEntries entries;
    ASSERT_TRUE(readSettings(m_file, m_mainWindow, print, run, entries));
    EXPECT_EQ(print.xScale, 1.5f);
    EXPECT_EQ(print.xOffset, 120.0f);
    EXPECT_EQ(print.yScale, 2.0f);
    EXPECT_EQ(print.yOffset, 30.0f);
    EXPECT_EQ(print.yOffsetText, " 3.000E+01");
    EXPECT_EQ(run.angleCount, 181);
    EXPECT_EQ(entries.angleCountText, "181");
    EXPECT_TRUE(m_mainWindow.shown.empty());
}

TEST_F(SettingsFileTest, ConfirmSaveAsksAndReportsAFailedSave)
{
    const ShownMessage question{"Save new scale factors in ORVANE.INI?", "SAVE CHANGES ?",
                                MessageStyle::YesNoQuestion};
    const ShownMessage failed{"Save Failed.", "* OOPS ! SORRY!*", MessageStyle::Ok};

    RecordingOwner dialog;
    dialog.answers = {MessageAnswer::No};
    confirmSaveSettings(dialog, question.text, m_file, m_print, m_entries);
    EXPECT_EQ(dialog.shown, std::vector<ShownMessage>{question});
    EXPECT_FALSE(std::filesystem::exists(m_file));

    dialog.shown.clear();
    // The queued No is used up by now. That the file appears shows that a RecordingOwner with no
    // answers left answers Yes.
    confirmSaveSettings(dialog, question.text, m_file, m_print, m_entries);
    EXPECT_EQ(dialog.shown, std::vector<ShownMessage>{question});
    EXPECT_TRUE(std::filesystem::exists(m_file));

    // The settings directory is a file, so nothing can be written there.
    const std::filesystem::path blocked = settingsFilePath(m_file);
    dialog.shown.clear();
    confirmSaveSettings(dialog, question.text, blocked, m_print, m_entries);
    EXPECT_EQ(dialog.shown, (std::vector<ShownMessage>{question, failed}));

    // No settings directory known.
    dialog.shown.clear();
    confirmSaveSettings(dialog, question.text, settingsFilePath(""), m_print, m_entries);
    EXPECT_EQ(dialog.shown, (std::vector<ShownMessage>{question, failed}));
}

TEST(PrintSettingsChecks, RefuseZeroOrNegativeScalesAndNegativeOffsets)
{
    struct Row
    {
        const char* name;
        // Zero separates the two rules: a scale must be above 0, so 1e-6 passes and 0 does not,
        // while an offset of 0 is allowed.
        float xScale, yScale, xOffset, yOffset;
        bool scalesPass, offsetsPass;
    };
    // clang-format off
    const Row rows[] = {
        {"defaults",          1,    1,    0,    0,    true,  true},
        {"small positive",    1e-6f, 3,   5,    700,  true,  true},
        {"x scale zero",      0,    1,    0,    0,    false, true},
        {"y scale negative",  1,   -1,    0,    0,    false, true},
        {"x offset negative", 1,    1,   -1,    0,    true,  false},
        {"y offset negative", 1,    1,    0,   -0.5f, true,  false},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PrintSettings print;
        print.xScale = row.xScale;
        print.yScale = row.yScale;
        print.xOffset = row.xOffset;
        print.yOffset = row.yOffset;
        RecordingOwner dialog;
        // Both checks run on each row and share one owner, so a check that fails must add one box
        // and a check that passes none.
        EXPECT_EQ(checkScaleFactors(dialog, print), row.scalesPass);
        EXPECT_EQ(checkOffsets(dialog, print), row.offsetsPass);
        std::vector<ShownMessage> expected;
        if (!row.scalesPass)
            expected.push_back(
                {"Negative or zero scaling factors not allowed!", " error !", MessageStyle::Ok});
        if (!row.offsetsPass)
            expected.push_back({"Negative offsets not allowed!", " error !", MessageStyle::Ok});
        EXPECT_EQ(dialog.shown, expected);
    }
}

TEST_F(SettingsFileTest, StartupDefaultsTakeTheStoredAngleCountForTheGrid)
{
    writeFileBytes(m_file, fileWith("", ""));
    // Values left from earlier use: the call has to overwrite them with 1.42 and its text, and
    // clear the flag.
    m_entries.entryM = 9;
    m_entries.entryMText = "9";
    m_run.sizesAvailable = true;
    applyStartupDefaults(m_mainWindow, m_file, m_run, m_entries, m_print);

    EXPECT_EQ(current(), FromGoodFile);
    EXPECT_EQ(m_entries.entryM, 1.42f);
    EXPECT_EQ(m_entries.entryMText, "1.42      ");
    EXPECT_EQ(m_entries.entryKText, "2.0E-03   ");
    EXPECT_FALSE(m_run.sizesAvailable);
    EXPECT_EQ(m_run.degToRad, static_cast<float>(0.017453292519943295));
    // The grid is built from the count in the file: 19 angles give 180 / 18 = 10 degrees, index 10
    // holds (10 - 1) * 10 = 90 and index 19 holds 180.
    EXPECT_EQ(m_run.angleStep, 10.0f);
    EXPECT_EQ(m_run.angleDegrees[10], 90.0f);
    EXPECT_EQ(m_run.angleDegrees[19], 180.0f);
    EXPECT_EQ(m_run.angleCosine[19], -1.0f);
}

TEST_F(SettingsFileTest, StartupDefaultsAfterBadDataKeepEverythingAtItsDefault)
{
    writeFileBytes(m_file, "[orvane]\nxscale=2\n");
    // A refused file must also undo values set before, not merely leave them: xScale goes from 5
    // back to 1.
    m_print.xScale = 5;
    m_print.xScaleText = " 5.000E+00";
    applyStartupDefaults(m_mainWindow, m_file, m_run, m_entries, m_print);

    EXPECT_EQ(current(), Defaults);
    EXPECT_EQ(m_mainWindow.shown, std::vector<ShownMessage>{ProblemMessage});
    EXPECT_EQ(m_run.angleStep, 5.0f);
    EXPECT_EQ(m_run.angleDegrees[37], 180.0f);
}

} // namespace
} // namespace orvane
