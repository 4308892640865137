/*
 * Checks how the options dialog turns a typed angle count into run parameters, display text, an
 * angle grid and, if the user agrees, a settings file. The fixture's enter() registers a script
 * for the next dialog and then runs the dialog on state the fixture owns; shown() returns the
 * message boxes that came up. The script has to be registered first, because runOptionsDialog
 * returns only after the dialog has closed. That state persists between calls, so tests that loop
 * over rows reset what they compare.
 */
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "dialog_fixture.h"
#include "input/options_dialog.h"
#include "input/settings_file.h"
#include "resources/data_entry_dialogs.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temporary_folder.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using test::Shown;

// The wording is compared exactly: the caption here has a blank before the exclamation mark, that
// of TooMany has none.
const Shown TooFew{"Number of angles must be > 0 !", "Error in number of pfn angles !"};
const Shown TooMany{"Number of angles must be < 182 !", "Error in number of pfn angles!"};
const Shown SaveQuestion{"Save number of pfn angles in ORVANE.INI?", "SAVE CHANGES ?"};
const Shown SaveFailed{"Save Failed.", "* OOPS ! SORRY!*"};

class OptionsDialogTest : public test::DialogFixture
{
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        m_run.degToRad = static_cast<float>(0.017453292519943295L);
        // These values match 37 angles, 180 / 36 = 5 degrees. The 0.25 plays the result of an
        // earlier run, so a test can see whether the dialog cleared it or left it.
        m_run.angleStep = 5;
        m_run.angleDegrees[2] = 5;
        m_run.phaseFunction[1] = 0.25f;
    }

    // Opens the dialog, types count (unless empty), ticks the boxes given, presses OK and, when
    // the dialog stays open, Cancel.
    bool enter(std::optional<std::string> count, std::optional<bool> crossSections = {},
               std::optional<bool> longForm = {})
    {
        m_platform.driveNextDialog(
            [=](ScriptedDialog& dialog) {
                // An absent count leaves the field alone, while an empty string is typed and
                // clears it.
                if (count)
                    dialog.type(OptionsControl::AngleCount, *count);
                if (crossSections)
                    dialog.tick(OptionsControl::CrossSections, *crossSections);
                if (longForm)
                    dialog.tick(OptionsControl::LongFormPfn, *longForm);
                dialog.press(IdOk);
                // Still open after OK means that the count was refused. Cancel then closes the
                // dialog, and enter() reports false.
                if (dialog.isOpen())
                    dialog.press(IdCancel);
            },
            "OPTIONS_1");
        runOptionsDialog(*m_mainWindow, m_run, m_entries, m_print, m_file);
        return m_platform.dialogs().back().result == IdOk;
    }

    // Text and caption of the boxes shown since the last call, all owned by the dialog.
    std::vector<Shown> shown()
    {
        std::vector<Shown> result;
        for (const MessageRecord& record : newMessages()) {
            EXPECT_EQ(record.owner, "OPTIONS_1");
            result.emplace_back(record.text, record.caption);
        }
        return result;
    }

    test::TemporaryFolder m_dir;
    // Initialized from m_dir, so it has to be declared after it. The file itself does not exist
    // until a save creates it.
    std::filesystem::path m_file = settingsFilePath(m_dir.path());
};

TEST_F(OptionsDialogTest, AcceptedCountsBuildTheGrid)
{
    struct Row
    {
        const char* name;
        const char* typed;
        int count;
        // The count right-aligned in three characters, so 2 becomes two blanks and a 2.
        const char* text;
        // 180 / (count - 1), for example 180 / 18 = 10 for 19 angles. A single angle has no step:
        // 0 is stored and the grid holds only the forward angle.
        float step;
        float lastAngle;
    };
    // clang-format off
    const Row rows[] = {
        {"181: 1 degree",   "181",  181, "181", 1,   180},
        {"19: 10 degrees",  "19",   19,  " 19", 10,  180},
        {"2: both ends",    "2",    2,   "  2", 180, 180},
        {"1: forward only", "1",    1,   "  1", 0,   0},
        {"unchanged 37",    "37",   37,  " 37", 5,   180},
        {"blank after",     "37 ",  37,  " 37", 5,   180},
        {"blanks inside",   " 3 7", 37,  " 37", 5,   180},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_run.angleCount = 37;
        m_run.phaseFunction[1] = 0.25f;
        const bool changed = row.count != 37;
        // The answer is queued only for rows in which the question will come up. No keeps the file
        // from being created, as checked after the loop.
        if (changed)
            m_platform.answerNext(MessageAnswer::No);
        ASSERT_TRUE(enter(row.typed));
        EXPECT_EQ(m_run.angleCount, row.count);
        EXPECT_EQ(m_entries.angleCountText, row.text);
        EXPECT_EQ(m_run.angleStep, row.step);
        EXPECT_EQ(m_run.angleDegrees[1], 0.0f);
        EXPECT_EQ(m_run.angleCosine[1], 1.0f);
        // The arrays are used from index 1, so the last angle sits at index count. For a count of
        // 1 that is the same element as the first.
        EXPECT_EQ(m_run.angleDegrees[row.count], row.lastAngle);
        EXPECT_EQ(m_run.phaseFunction[1], 0.0f) << "values cleared, also for an unchanged count";
        // Only a changed count asks to save it.
        EXPECT_EQ(shown(), changed ? std::vector<Shown>{SaveQuestion} : std::vector<Shown>{});
    }
    EXPECT_FALSE(std::filesystem::exists(m_file));
}

TEST_F(OptionsDialogTest, ZeroOrNoNumberTurnsThePhaseFunctionOffSilently)
{
    // Text that is no whole number counts as 0, so 1.5 gives 0 and not 1, and 0 is an accepted
    // count.
    for (const char* typed : {"0", "", "o", "abc", "1.5"}) {
        SCOPED_TRACE(typed);
        m_run.angleCount = 37;
        m_platform.answerNext(MessageAnswer::No);
        ASSERT_TRUE(enter(typed));
        EXPECT_EQ(m_run.angleCount, 0);
        EXPECT_EQ(m_entries.angleCountText, "  0");
        // The grid stays as it was.
        EXPECT_EQ(m_run.angleStep, 5.0f);
        EXPECT_EQ(m_run.angleDegrees[2], 5.0f);
        EXPECT_EQ(m_run.phaseFunction[1], 0.25f);
        EXPECT_EQ(shown(), std::vector<Shown>{SaveQuestion});
    }
}

TEST_F(OptionsDialogTest, RefusedCountsKeepTheDialogOpenAndTheCount)
{
    struct Row
    {
        const char* typed;
        Shown message;
        const char* text;
    };
    // 182 and -1 are the nearest refused values, as 0 to 181 are accepted. $FFFF is read as
    // hexadecimal, 65535. The three-character width is a minimum: longer texts such as -40000 are
    // kept in full.
    const Row rows[] = {
        {"182", TooMany, "182"},     {"-5", TooFew, " -5"},        {"-1", TooFew, " -1"},
        {"40000", TooMany, "40000"}, {"-40000", TooFew, "-40000"}, {"$FFFF", TooMany, "65535"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        // Back to 37 angles and default flags, so that a box ticked by the row before cannot pass
        // as this row's.
        m_run = RunParameters{};
        m_run.angleStep = 5;
        bool openAfterOk = false;
        m_platform.driveNextDialog([&](ScriptedDialog& dialog) {
            dialog.type(OptionsControl::AngleCount, row.typed);
            dialog.tick(OptionsControl::CrossSections, true);
            dialog.press(IdOk);
            openAfterOk = dialog.isOpen();
            dialog.press(IdCancel);
        });
        runOptionsDialog(*m_mainWindow, m_run, m_entries, m_print, m_file);

        EXPECT_TRUE(openAfterOk);
        EXPECT_EQ(shown(), std::vector<Shown>{row.message});
        EXPECT_EQ(newMessages().size(), 0u);
        EXPECT_EQ(m_run.angleCount, 37);
        EXPECT_EQ(m_run.angleStep, 5.0f);
        // The boxes were stored before the count was judged, and the refused text stays.
        EXPECT_TRUE(m_run.crossSections);
        EXPECT_EQ(m_entries.angleCountText, row.text);

        std::string reopened;
        m_platform.driveNextDialog([&](ScriptedDialog& dialog) {
            reopened = dialog.text(OptionsControl::AngleCount);
            dialog.press(IdCancel);
        });
        runOptionsDialog(*m_mainWindow, m_run, m_entries, m_print, m_file);
        // The dialog fills its field from m_entries, which still holds the refused text, while the
        // count in force is 37.
        EXPECT_EQ(reopened, row.text);
    }
}

TEST_F(OptionsDialogTest, CheckBoxesAloneNeverAskAndCancelChangesNothing)
{
    ASSERT_TRUE(enter(std::nullopt, true, true));
    EXPECT_TRUE(m_run.crossSections);
    EXPECT_TRUE(m_run.longFormPfn);
    EXPECT_EQ(shown(), std::vector<Shown>{});

    bool crossShown = false;
    bool longShown = false;
    m_platform.driveNextDialog([&](ScriptedDialog& dialog) {
        crossShown = dialog.isChecked(OptionsControl::CrossSections);
        longShown = dialog.isChecked(OptionsControl::LongFormPfn);
        dialog.tick(OptionsControl::CrossSections, false);
        dialog.type(OptionsControl::AngleCount, "19");
        dialog.press(IdCancel);
    });
    // Paints still pending from the first dialog are delivered here, so that the number taken next
    // grows by the second dialog's repaint alone.
    m_platform.processPending();
    const std::size_t paintsBefore = m_mainWindow->paints().size();
    runOptionsDialog(*m_mainWindow, m_run, m_entries, m_print, m_file);
    m_platform.processPending();
    // The main window is repainted, erased, also after Cancel.
    ASSERT_EQ(m_mainWindow->paints().size(), paintsBefore + 1);
    EXPECT_TRUE(m_mainWindow->lastPaint().erased);
    EXPECT_TRUE(crossShown);
    EXPECT_TRUE(longShown);
    EXPECT_TRUE(m_run.crossSections);
    EXPECT_EQ(m_run.angleCount, 37);
    EXPECT_EQ(m_entries.angleCountText, " 37");
    EXPECT_EQ(shown(), std::vector<Shown>{});
}

TEST_F(OptionsDialogTest, YesSavesTheCountAndAFailedSaveIsReported)
{
    m_platform.answerNext(MessageAnswer::Yes);
    ASSERT_TRUE(enter("19"));
    EXPECT_EQ(shown(), std::vector<Shown>{SaveQuestion});
    EXPECT_EQ(test::readFileBytes(m_file),
              "[orvane]\nxscale=1.0\nxoffset=0\nyscale=1.0\nyoffset=0\nnangval= 19\n");

    // A settings directory that is a file: the save fails, the dialog still closes and the
    // new count is in force.
    m_file = settingsFilePath(m_file);
    m_platform.answerNext(MessageAnswer::Yes);
    ASSERT_TRUE(enter("181"));
    EXPECT_EQ(shown(), (std::vector<Shown>{SaveQuestion, SaveFailed}));
    const std::vector<MessageRecord>& messages = m_platform.messages();
    // shown() has compared text and caption only. The styles are checked on the stored records,
    // where the question is the last but one and the failure report the last.
    EXPECT_EQ(messages[messages.size() - 2].style, MessageStyle::YesNoQuestion);
    EXPECT_EQ(messages.back().style, MessageStyle::Ok);
    EXPECT_EQ(m_run.angleCount, 181);
    EXPECT_EQ(m_run.angleStep, 1.0f);
}

} // namespace
} // namespace orvane
