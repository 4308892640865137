/*
 * Drives the four data entry dialogs through scripted typing and button presses, then compares the
 * message boxes, the committed run parameters and the field texts with what is expected. A script
 * is queued first, then the dialog runs to its end, and only afterwards are the results read from
 * the platform and the records. Both records, m_run and m_entries, outlive a single dialog, so
 * within a test one dialog's entries reach the next unless they are reset. The final test opens no
 * dialog and examines the templates' layout and texts directly.
 */
#include <algorithm>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "dialog_fixture.h"
#include "input/data_entry_dialogs.h"
#include "resources/data_entry_dialogs.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using test::Shown;

// Selects both a template name and a run function, so a new value needs a case in templateName and
// in open.
enum class Which
{
    SingleSize,
    SingleRadius,
    SizeRange,
    RadiusRange,
};

// The name serves twice: it goes with the queued script, and it is the owner that dialogMessages
// expects of each box.
const char* templateName(Which which)
{
    switch (which) {
    case Which::SingleSize:
        return "CASE_1";
    case Which::SingleRadius:
        return "CASE_2";
    case Which::SizeRange:
        return "CASE_3";
    case Which::RadiusRange:
        return "CASE_4";
    }
    // Reached only by a value outside the enumerators; it keeps every path returning a string.
    return "";
}

// The refusals, as the user reads them.
const Shown SizeParam{"Cannot handle X < 0.01 or X > 400.", " Sorry !"};
const Shown Radius{"Radius value is out of usable range!", "Radius Value Check"};
const Shown XMin{"X-min must be at least 0.01!", "X-min Check"};
const Shown XMaxLimit{"This version limited to X-max <= 400.0", "X-max Check"};
const Shown XMaxOrder{"X-max must be larger than X-min!", "X-max < Xmin Check"};
const Shown XStep{"X increment must be > 0", "X Incrment Check"};
// Texts and captions are compared character for character, so the blanks around a caption count as
// much as its words.
const Shown Wavelength{"Wavelength must not be zero or negative!", " Wavelength Check "};
const Shown RefReal{"Real part of refractive index must be > 0!", "Refractive Index Check"};
const Shown RefImag{"Imag. part of refractive index must be > 0!", "Refractive Index Check"};
const Shown SizeCount{"Cannot handle fewer than 1 or more than 101 sizes", " Sorry !"};

class EntryDialogTest : public test::DialogFixture
{
protected:
    // The callers queue a script beforehand, because the dialog has already closed when this
    // returns. It works directly on m_run and m_entries, so whatever it leaves there is the
    // starting point of the next call.
    void open(Which which, Build build)
    {
        switch (which) {
        case Which::SingleSize:
            runSingleSizeDialog(*m_mainWindow, build, m_run, m_entries);
            break;
        case Which::SingleRadius:
            runSingleRadiusDialog(*m_mainWindow, build, m_run, m_entries);
            break;
        case Which::SizeRange:
            runSizeRangeDialog(*m_mainWindow, build, m_run, m_entries);
            break;
        case Which::RadiusRange:
            runRadiusRangeDialog(*m_mainWindow, build, m_run, m_entries);
            break;
        }
    }

    // Types the texts into their fields and presses OK once; the dialog is left by Cancel
    // when it stays open. Returns whether OK closed it.
    bool enter(Which which, Build build, const std::map<int, std::string>& typed)
    {
        // The map yields the fields in ascending id, whatever order a row lists them in. OK comes
        // after all the typing, so the checks see the complete set of entries.
        std::vector<DialogAction> actions;
        for (const auto& [id, text] : typed)
            actions.push_back(DialogAction::type(id, text));
        actions.push_back(DialogAction::press(IdOk));
        // The actions are captured by value, so the script does not depend on the life of the
        // local vector.
        m_platform.driveNextDialog(
            [actions](ScriptedDialog& dialog) {
                for (const DialogAction& action : actions)
                    dialog.apply(action);
                // A refused OK leaves the dialog open. Cancel then ends it, which also makes its
                // result differ from IdOk.
                if (dialog.isOpen())
                    dialog.press(IdCancel);
            },
            templateName(which));
        open(which, build);
        // Cancel is pressed only after a refusal, so IdOk here means that the single OK was
        // accepted.
        return m_platform.dialogs().back().result == IdOk;
    }

    // The texts the dialog's fields show when it opens.
    std::map<int, std::string> shownTexts(Which which)
    {
        std::map<int, std::string> texts;
        // Capturing texts by reference works because open runs the script before this function
        // returns.
        m_platform.driveNextDialog([&texts](ScriptedDialog& dialog) {
            for (const ControlTemplate& control : dialog.dialogTemplate().controls) {
                // The ids come from the template itself, so an edit field added to a dialog shows
                // up in the comparison without a change here.
                if (control.kind == ControlKind::Edit)
                    texts[control.id] = dialog.text(control.id);
            }
            // Leaving by Cancel keeps the look at the fields from committing anything; an OK would
            // rewrite the stored texts that the tests are comparing.
            dialog.press(IdCancel);
        });
        open(which, Build::Current8a);
        return texts;
    }
};

// Each row types into freshly reset records, so a field it does not mention keeps its initial
// text, and an empty map presses OK on the defaults. Limits are tested on both sides: X 0.01 and
// 400 pass, 0.00999 and 400.001 do not. Text that is no number counts as 0, which is refused for m
// but accepted for k.
TEST_F(EntryDialogTest, ChecksPassAndFailAtTheirEdges)
{
    // The radius rows turn on x = 2 pi r / lambda, held to the same 0.01 to 400. At wavelength
    // 0.55, radius 15 gives about 171 and passes, 35.1 gives about 401 and 0.0008 about 0.009,
    // both refused. A wavelength of -0.55 makes x about -171, hence the radius message; a
    // wavelength of 0 brings the wavelength message alone.
    struct Row
    {
        const char* name;
        Which which;
        Build build;
        // Texts by control id. The range rows depend on the count Trunc((max - min) / step) + 1,
        // which must lie in 1 to 101: 1 to 101 by 1 gives 101 and passes, 1 to 102 gives 102 and
        // is refused. Equal ends give one size. A step of 1E-30 would give about 4E32 sizes, more
        // than an integer holds, and must still end in the count message.
        std::map<int, std::string> typed;
        std::vector<Shown> messages; // none: OK accepted
    };
    // This build stops at the first failing check, so X 0, m 0 and k -1 together show only the X
    // message. The X-max limit and order are the exception: 500 below 600 reports both.
    const Build A = Build::Current8a;
    // This build goes on after a failure and reports the rest too, largely from the last field
    // back to the first. The same X 0, m 0 and k -1 give the k, m and X messages in that order.
    // The wavelength and radius messages change places between the single-radius and the
    // radius-range dialog, so their order is written out per row.
    const Build P = Build::Earlier7p;
    using W = Which;
    // clang-format off
    const Row rows[] = {
        {"x defaults",            W::SingleSize,   A, {},                              {}},
        {"x 0.01",                W::SingleSize,   A, {{101, "0.01"}},                 {}},
        {"x 400",                 W::SingleSize,   A, {{101, "400"}},                  {}},
        {"x below 0.01",          W::SingleSize,   A, {{101, "0.00999"}},              {SizeParam}},
        {"x above 400",           W::SingleSize,   A, {{101, "400.001"}},              {SizeParam}},
        {"x blanks inside",       W::SingleSize,   A, {{101, " 1 . 5 "}},              {}},
        {"m abc",                 W::SingleSize,   A, {{102, "abc"}},                  {RefReal}},
        {"m 0",                   W::SingleSize,   A, {{102, "0"}},                    {RefReal}},
        {"k abc is 0",            W::SingleSize,   A, {{103, "abc"}},                  {}},
        {"k 0",                   W::SingleSize,   A, {{103, "0"}},                    {}},
        {"k negative",            W::SingleSize,   A, {{103, "-0.001"}},               {RefImag}},
        {"first failure only",    W::SingleSize,   A, {{101, "0"}, {102, "0"}, {103, "-1"}},
                                                                                       {SizeParam}},
        {"earlier: all, reversed", W::SingleSize,  P, {{101, "0"}, {102, "0"}, {103, "-1"}},
                                                                                       {RefImag, RefReal, SizeParam}},
        {"earlier: defaults",     W::SingleSize,   P, {},                              {}},

        {"r 15 at 0.55",          W::SingleRadius, A, {},                              {}},
        {"r 35.1 at 0.55",        W::SingleRadius, A, {{101, "35.1"}},                 {Radius}},
        {"r tiny",                W::SingleRadius, A, {{101, "0.0008"}},               {Radius}},
        {"wavelength 0",          W::SingleRadius, A, {{102, "0"}},                    {Wavelength}},
        {"wavelength negative",   W::SingleRadius, A, {{102, "-0.55"}},                {Radius}},
        // 2 pi r / lambda lies just outside the limits and is judged once rounded to a single.
        {"x rounds up to 0.01",   W::SingleRadius, A, {{101, "0.00159154937"}, {102, "1"}},  {}},
        {"x rounds down to 400",  W::SingleRadius, A, {{101, "6366.19775"}, {102, "100"}},   {}},
        {"radius before m",       W::SingleRadius, A, {{101, "100"}, {103, "0"}},      {Radius}},
        {"earlier: wavelength 0", W::SingleRadius, P, {{102, "0"}},                    {Wavelength}},
        {"earlier: wavelength negative", W::SingleRadius, P, {{102, "-0.55"}},         {Wavelength, Radius}},
        {"earlier: reversed",     W::SingleRadius, P, {{101, "100"}, {103, "0"}, {104, "-1"}},
                                                                                       {RefImag, RefReal, Radius}},

        {"1 to 2 by 0.1",         W::SizeRange,    A, {{101, "1"}, {102, "2"}, {103, "0.1"}},   {}},
        {"1 to 101 by 1",         W::SizeRange,    A, {{101, "1"}, {102, "101"}, {103, "1"}},   {}},
        {"1 to 102 by 1",         W::SizeRange,    A, {{101, "1"}, {102, "102"}, {103, "1"}},   {SizeCount}},
        {"Xmax equal to Xmin",    W::SizeRange,    A, {{101, "5"}, {102, "5"}},                 {}},
        {"Xmin 0.01",             W::SizeRange,    A, {{101, "0.01"}},                          {}},
        {"Xmin below 0.01",       W::SizeRange,    A, {{101, "0.005"}},                         {XMin}},
        {"Xmax 400",              W::SizeRange,    A, {{102, "400"}, {103, "4"}},               {}},
        {"Xmax above 400",        W::SizeRange,    A, {{102, "401"}, {103, "4"}},               {XMaxLimit}},
        {"Xmax 500 below 600",    W::SizeRange,    A, {{101, "600"}, {102, "500"}},             {XMaxLimit, XMaxOrder}},
        {"DX 0",                  W::SizeRange,    A, {{103, "0"}},                             {XStep}},
        {"DX negative",           W::SizeRange,    A, {{103, "-1"}},                            {XStep}},
        {"too many to count",     W::SizeRange,    A, {{101, "0.01"}, {102, "400"}, {103, "1E-30"}},
                                                                                       {SizeCount}},
        {"m and k",               W::SizeRange,    A, {{104, "abc"}, {105, "-1"}},              {RefReal}},
        {"earlier: all, reversed", W::SizeRange,   P, {{101, "0"}, {102, "500"}, {103, "0"}, {104, "0"}, {105, "-1"}},
                                                  {SizeCount, RefImag, RefReal, XStep, XMaxLimit, XMin}},
        {"earlier: DX negative",  W::SizeRange,    P, {{103, "-1"}},                            {SizeCount, XStep}},
        // Trunc((1 - 2) / -1) + 1 = 2 sizes: the count passes, the step and the order do not.
        {"falling by -1",         W::SizeRange,    A, {{101, "2"}, {102, "1"}, {103, "-1"}},    {XMaxOrder}},
        {"earlier: falling by -1", W::SizeRange,   P, {{101, "2"}, {102, "1"}, {103, "-1"}},    {XStep, XMaxOrder}},
        {"earlier: 1 to 102",     W::SizeRange,    P, {{101, "1"}, {102, "102"}, {103, "1"}},   {SizeCount}},

        {"radii defaults",        W::RadiusRange,  A, {},                                       {}},
        {"DR 0",                  W::RadiusRange,  A, {{103, "0"}},                             {SizeCount}},
        {"DR negative",           W::RadiusRange,  A, {{103, "-0.5"}},                          {SizeCount}},
        {"radii falling by -1",   W::RadiusRange,  A, {{101, "2"}, {102, "1"}, {103, "-1"}},    {}},
        {"earlier: radii falling by -1", W::RadiusRange, P, {{101, "2"}, {102, "1"}, {103, "-1"}}, {}},
        {"102 radii",             W::RadiusRange,  A, {{102, "51.5"}},                          {SizeCount}},
        {"101 radii",             W::RadiusRange,  A, {{102, "35.01"}, {103, "0.34"}},          {}},
        {"last radius too large", W::RadiusRange,  A, {{102, "40"}},                            {Radius}},
        {"first radius too small", W::RadiusRange, A, {{101, "0.0001"}, {102, "0.5"}, {103, "0.1"}},
                                                                                       {Radius}},
        {"radii wavelength 0",    W::RadiusRange,  A, {{104, "0"}},                             {Wavelength}},
        {"radii m abc",           W::RadiusRange,  A, {{105, "abc"}},                           {RefReal}},
        {"radii k negative",      W::RadiusRange,  A, {{106, "-1"}},                            {RefImag}},
        {"earlier: radii reversed", W::RadiusRange, P, {{103, "0"}, {104, "0"}, {105, "0"}, {106, "-1"}},
                                                  {SizeCount, Wavelength, RefImag, RefReal}},
        {"earlier: radii too large", W::RadiusRange, P, {{102, "40"}, {105, "0"}},              {Radius, RefReal}},
        {"earlier: radii wavelength 0", W::RadiusRange, P, {{104, "0"}},                        {Wavelength}},
        {"earlier: radii wavelength negative", W::RadiusRange, P, {{104, "-0.55"}},             {Radius, Wavelength}},
    };
    // clang-format on
    for (const Row& row : rows) {
        // Adds the row's name to any failure below, including those raised inside dialogMessages.
        SCOPED_TRACE(row.name);
        // Without the reset, the texts of the previous row would fill the untyped fields, and a
        // mode committed earlier would break the ModeNone check of a refused row.
        m_run = RunParameters{};
        m_entries = DialogEntries{};
        const bool accepted = enter(row.which, row.build, row.typed);
        // Takes up the boxes shown since the previous row. It has to run once for every row, or
        // leftover boxes would be charged to the next one.
        EXPECT_EQ(dialogMessages(templateName(row.which)), row.messages);
        EXPECT_EQ(accepted, row.messages.empty());
        // A refusal must leave the mode unset, not merely keep the dialog open.
        EXPECT_EQ(m_run.runMode != ModeNone, row.messages.empty());
    }
}

// The records are deliberately not reset between the steps: later expectations rely on values
// entered in earlier dialogs, so the order of the blocks matters.
TEST_F(EntryDialogTest, OkCopiesTheEntriesOfEachMode)
{
    ASSERT_TRUE(enter(Which::SingleSize, Build::Current8a, {}));
    EXPECT_EQ(m_run.runMode, ModeSingleSize);
    EXPECT_EQ(m_run.sizeCount, 1);
    EXPECT_EQ(m_run.sizeParam, 10.0f);
    // The f suffix is needed: the entry is held to single precision, and the double 1.42 does not
    // equal its nearest single.
    EXPECT_EQ(m_run.refIndexReal, 1.42f);
    EXPECT_EQ(m_run.refIndexImag, 0.002f);
    // Only the first 14 characters of a field are read: "4", 12 blanks and "0", not the "1".
    ASSERT_TRUE(
        enter(Which::SingleSize, Build::Current8a, {{101, "4" + std::string(12, ' ') + "01"}}));
    // Blanks inside the text are dropped, so the 14 characters read as 40. Had the final 1 been
    // read too, the value would be 401, above the limit, and OK would have been refused.
    EXPECT_EQ(m_run.sizeParam, 40.0f);

    // A marker that no entry here produces. It shows below that the single-radius dialog leaves
    // rMax untouched.
    m_run.rMax = 77;
    ASSERT_TRUE(enter(Which::SingleRadius, Build::Current8a, {{101, "2"}, {102, "0.5"}}));
    // A single radius is committed as a range of one: the range mode, a count of 1, rMin equal to
    // the radius and a step of 0.
    EXPECT_EQ(m_run.runMode, ModeRadiusRange);
    EXPECT_EQ(m_run.sizeCount, 1);
    EXPECT_EQ(m_run.radius, 2.0f);
    EXPECT_EQ(m_run.rMin, 2.0f);
    EXPECT_EQ(m_run.rStep, 0.0f);
    EXPECT_EQ(m_run.rMax, 77.0f);
    EXPECT_EQ(m_run.wavelength, 0.5f);

    ASSERT_TRUE(enter(Which::SizeRange, Build::Current8a,
                      {{101, "1"}, {102, "2"}, {103, "0.1"}, {104, "1.33"}, {105, "0"}}));
    EXPECT_EQ(m_run.runMode, ModeSizeRange);
    // The single nearest to 0.1 is slightly above it, so (2 - 1) / 0.1 comes to about 9.9999999,
    // truncates to 9 and gives 10 sizes, not 11. Rounding the quotient to a single before
    // truncation would make it 10 and the count 11.
    EXPECT_EQ(m_run.sizeCount, 10);
    EXPECT_EQ(m_run.xMin, 1.0f);
    EXPECT_EQ(m_run.xMax, 2.0f);
    EXPECT_EQ(m_run.xStep, 0.1f);
    EXPECT_EQ(m_run.refIndexReal, 1.33f);
    EXPECT_EQ(m_run.refIndexImag, 0.0f);

    // The wavelength (field 104) is shared: the single-radius dialog entered 0.5.
    ASSERT_TRUE(enter(Which::RadiusRange, Build::Current8a, {{101, "0.2"}, {102, "3"}}));
    EXPECT_EQ(m_run.runMode, ModeRadiusRange);
    // (3 - 0.2) / 0.5 is 5.6, which truncates to 5 and gives 6 radii; the last one therefore falls
    // short of rMax.
    EXPECT_EQ(m_run.sizeCount, 6);
    EXPECT_EQ(m_run.rMin, 0.2f);
    EXPECT_EQ(m_run.rMax, 3.0f);
    EXPECT_EQ(m_run.rStep, 0.5f);
    EXPECT_EQ(m_run.wavelength, 0.5f);
    // Not typed in this dialog: 1.33 was entered in the size-range dialog and carried over through
    // m_entries.
    EXPECT_EQ(m_run.refIndexReal, 1.33f);

    // A falling range of radii: 2, then 1.
    ASSERT_TRUE(enter(Which::RadiusRange, Build::Current8a, {{101, "2"}, {102, "1"}, {103, "-1"}}));
    EXPECT_EQ(m_run.sizeCount, 2);
    EXPECT_EQ(m_run.rStep, -1.0f);
}

// Follows the stored texts through three forms: the initial ones padded to ten characters, a
// two-digit exponent after an accepted OK, and a four-digit exponent after a refused one. A
// leading blank stands where a minus sign would go. The steps build on each other, so the initial
// forms must be read before the first OK.
TEST_F(EntryDialogTest, FieldsShowInitialThenShortThenLongForms)
{
    EXPECT_EQ(shownTexts(Which::SingleSize),
              (std::map<int, std::string>{
                  {101, "10.0      "}, {102, "1.42      "}, {103, "2.0E-03   "}}));

    ASSERT_TRUE(enter(Which::SingleSize, Build::Current8a, {}));
    EXPECT_EQ(shownTexts(Which::SingleSize),
              (std::map<int, std::string>{
                  {101, " 1.000E+01"}, {102, " 1.420E+00"}, {103, " 2.000E-03"}}));
    // m and k, shared, show as last entered in any dialog; the radius field keeps its text.
    EXPECT_EQ(
        shownTexts(Which::SingleRadius),
        (std::map<int, std::string>{
            {101, "15.0      "}, {102, "0.55      "}, {103, " 1.420E+00"}, {104, " 2.000E-03"}}));

    // A refused OK stores the long forms; Cancel keeps them, and the committed mode stays.
    const RunParameters committed = m_run;
    // X 500 alone causes the refusal. The "-0" is there to show that the sign of a negative zero
    // survives into the stored text.
    ASSERT_FALSE(enter(Which::SingleSize, Build::Current8a, {{101, "500"}, {102, "-0"}}));
    // Field 103 was not typed, yet its text changes form as well: a refused OK rewrites the stored
    // texts of all three fields.
    EXPECT_EQ(shownTexts(Which::SingleSize),
              (std::map<int, std::string>{
                  {101, " 5.000E+0002"}, {102, "-0.000E+0000"}, {103, " 2.000E-0003"}}));
    // The refused value stays in the entry record, while the run parameters below keep what the
    // last accepted OK gave them.
    EXPECT_EQ(m_entries.entryX, 500.0f);
    EXPECT_EQ(m_run.runMode, ModeSingleSize);
    EXPECT_EQ(m_run.sizeParam, committed.sizeParam);
    EXPECT_EQ(m_run.refIndexReal, committed.refIndexReal);
}

// Uses a script of its own because enter cancels after a refusal, whereas here the same open
// dialog must accept a corrected second OK.
TEST_F(EntryDialogTest, RefusedOkKeepsTheTypingAndTheDialogOpen)
{
    std::string afterRefusal;
    bool openAfterRefusal = false;
    m_platform.driveNextDialog([&](ScriptedDialog& dialog) {
        // With the initial wavelength of 0.55, radius 35.1 gives x of about 401 and is refused; 35
        // gives about 399.8 and passes.
        dialog.type(101, "35.1");
        dialog.press(IdOk);
        // Must be read between the two presses, since the second OK closes the dialog.
        openAfterRefusal = dialog.isOpen();
        afterRefusal = dialog.text(101);
        dialog.type(101, "35");
        dialog.press(IdOk);
    });
    // Delivers paints still waiting from the window's creation, so that they are not counted as
    // the repaint caused by the dialog.
    m_platform.processPending();
    const std::size_t paintsBefore = m_mainWindow->paints().size();
    runSingleRadiusDialog(*m_mainWindow, Build::Current8a, m_run, m_entries);
    // Lets the repaint requested around the dialog's closing reach the window before the paints
    // are counted.
    m_platform.processPending();

    EXPECT_TRUE(openAfterRefusal);
    // The open field keeps the characters as typed; the rewritten form of a refused entry appears
    // only at the next opening.
    EXPECT_EQ(afterRefusal, "35.1");
    // Exactly one box: the first OK is refused once and the second adds nothing.
    EXPECT_EQ(dialogMessages("CASE_2"), std::vector<Shown>{Radius});
    EXPECT_EQ(m_platform.dialogs().back().result, IdOk);
    EXPECT_EQ(m_run.radius, 35.0f);
    EXPECT_EQ(m_entries.entryRadiusText, " 3.500E+01");
    // The main window is repainted, erased, once the dialog has closed.
    ASSERT_EQ(m_mainWindow->paints().size(), paintsBefore + 1);
    EXPECT_TRUE(m_mainWindow->lastPaint().erased);
}

// What a user reads in a dialog: every edit field by the label on its row, every check box by
// its own text, and the remaining texts (notes) in template order.
struct Reading
{
    // Control ids with their texts, in template order rather than id order; the options dialog,
    // for instance, reads 105, 102, 101.
    std::vector<std::pair<int, std::string>> labelled;
    std::vector<std::string> notes;

    bool operator==(const Reading&) const = default;
};

// Lets a failed comparison print the readings as text; the test library finds it through the
// namespace of Reading.
std::ostream& operator<<(std::ostream& out, const Reading& reading)
{
    for (const auto& [id, text] : reading.labelled)
        out << id << " '" << text << "'; ";
    for (const std::string& note : reading.notes)
        out << "note '" << note << "'; ";
    return out;
}

// True when the vertical extents share some height; edges that only touch do not count. A control
// at y 10 with height 8 ends at 18, so one starting at 18 is on another row.
bool sameRow(const ControlTemplate& a, const ControlTemplate& b)
{
    return a.y < b.y + b.height && b.y < a.y + a.height;
}

bool overlap(const ControlTemplate& a, const ControlTemplate& b)
{
    return sameRow(a, b) && a.x < b.x + b.width && b.x < a.x + a.width;
}

// Works in two passes. The first pairs each field with its label and remembers the statics used
// that way; the second takes the statics left over as notes, which is possible only once all the
// fields have been seen.
Reading readingOf(const DialogTemplate& dialog)
{
    Reading reading;
    // Points into dialog.controls, so both passes must walk the controls by reference: a copy
    // would have another address and never match.
    std::vector<const ControlTemplate*> labels;
    for (const ControlTemplate& control : dialog.controls) {
        if (control.kind == ControlKind::CheckBox)
            reading.labelled.emplace_back(control.id, control.text);
        if (control.kind != ControlKind::Edit)
            continue;
        // Stays in the reading when no label fits, so a field without one shows up as a mismatch.
        std::string label = "<none>";
        for (const ControlTemplate& other : dialog.controls) {
            // A label has to end at or before the left edge of the field; text to the right of a
            // field is not taken for its label.
            if (other.kind == ControlKind::Static && sameRow(other, control) &&
                other.x + other.width <= control.x) {
                // When several statics fit, the last one in template order wins, but each is
                // recorded as a label and so none of them reappears as a note.
                label = other.text;
                labels.push_back(&other);
            }
        }
        reading.labelled.emplace_back(control.id, label);
    }
    for (const ControlTemplate& control : dialog.controls) {
        // Compares addresses, not texts, so a note that happens to repeat a label's wording is
        // still listed.
        if (control.kind == ControlKind::Static &&
            std::find(labels.begin(), labels.end(), &control) == labels.end())
            reading.notes.emplace_back(control.text);
    }
    return reading;
}

TEST(DialogTemplates, ShowTheirTextsByTheirFieldsWithFieldOneFirstAndOkAsDefault)
{
    struct Row
    {
        const DialogTemplate* dialog;
        const char* name;
        const char* caption;
        // The id of the first edit field in template order, not the lowest id: the options dialog
        // has check boxes 101 and 102, but its edit field is 105.
        int firstEdit;
        Reading reading;
    };
    const std::string m = "Real refractive index (m)";
    const std::string k = "Imaginary refractive index (k)";
    // clang-format off
    const Row rows[] = {
        {&Case1Dialog, "CASE_1", "Data Entry for Single Mie-Size Case", 101,
         {{{101, "Size Parameter"}, {102, m}, {103, k}}, {}}},
        {&Case2Dialog, "CASE_2", "Data Entry for Single Radius Case", 101,
         {{{101, "Radius (any units)"}, {102, "Wavelength (same units)"}, {103, m}, {104, k}}, {}}},
        {&Case3Dialog, "CASE_3", "Data for Looping over Size Parameters", 101,
         {{{101, "Minimum Mie-Size (Xmin)"}, {102, "Maximum Mie-Size (Xmax)"},
           {103, "Mie-Size Increment (DX))"}, {104, m}, {105, k}}, {}}},
        {&Case4Dialog, "CASE_4", "Data for Looping over Radii", 101,
         {{{101, "Minimum Radius (Rmin)"}, {102, "Maximum Radius (Rmax)"},
           {103, "Radius Increment (DR))"}, {104, "Wavelength"}, {105, m}, {106, k}},
          {"NOTE: radii and wavelength must have the same units."}}},
        {&Options1Dialog, "OPTIONS_1", "Options", 105,
         {{{105, "No. of phase function angles (Enter zero to omit , 181 max)"},
           {102, " Use long form pfn data in output file"},
           {101, "          Compute Cross-Sections"}},
          {"(one (angle,pfn) pair per line in saved file)",
           "(Default is to compute efficiencies [Q's])"}}},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const DialogTemplate& dialog = *row.dialog;
        EXPECT_EQ(dialog.name, row.name);
        EXPECT_EQ(dialog.caption, row.caption);
        // Compares addresses: the lookup must return this very template, not an equal copy.
        EXPECT_EQ(findDataEntryDialog(dialog.name), &dialog);
        Reading reading = readingOf(dialog);
        // Check boxes and fields in the order they stand from the top.
        EXPECT_EQ(reading, row.reading);

        const ControlTemplate* firstEdit = nullptr;
        std::vector<std::pair<ControlKind, std::string_view>> buttons;
        for (std::size_t i = 0; i < dialog.controls.size(); ++i) {
            const ControlTemplate& control = dialog.controls[i];
            if (control.kind == ControlKind::Edit && firstEdit == nullptr)
                firstEdit = &control;
            // Gathers the two buttons in template order, so the comparison below fixes their
            // order, their captions and OK's role as the default button.
            if (control.id == IdOk || control.id == IdCancel)
                buttons.emplace_back(control.kind, control.text);
            EXPECT_LE(control.x + control.width, dialog.width) << control.text;
            EXPECT_LE(control.y + control.height, dialog.height) << control.text;
            // Starting at i + 1 tests each pair once and never a control against itself.
            for (std::size_t j = i + 1; j < dialog.controls.size(); ++j)
                EXPECT_FALSE(overlap(control, dialog.controls[j]))
                    << control.text << " / " << dialog.controls[j].text;
        }
        // Guards the dereference on the next line; a failure here ends the whole test, including
        // the rows still to come.
        ASSERT_NE(firstEdit, nullptr);
        EXPECT_EQ(firstEdit->id, row.firstEdit);
        EXPECT_EQ(buttons, (std::vector<std::pair<ControlKind, std::string_view>>{
                               {ControlKind::DefaultPushButton, "&OK"},
                               {ControlKind::PushButton, "&Cancel"}}));
    }
    // The lookup ignores letter case, and a name without a template gives null.
    EXPECT_EQ(findDataEntryDialog("Case_2"), &Case2Dialog);
    EXPECT_EQ(findDataEntryDialog("options_1"), &Options1Dialog);
    EXPECT_EQ(findDataEntryDialog("CASE_5"), nullptr);
}

} // namespace
} // namespace orvane
