// A whole dialog procedure, one of the four data-entry dialogs or the options dialog in either
// build, or a print dialog of either graph window, fed any field texts over several presses of
// OK. After each press either the dialog is still open, a refusal has been shown and the run
// parameters are as they were; or it closed and what it committed passes the checks, so every
// size the next run computes is one the engine is made for, and print settings that were
// saved are taken from the settings file at the next start.
//
// Input, line by line: a selector line (the dialog, the build, how the save question is
// answered; see below), then rounds of one line per field (the options dialog: the
// angle count and a line whose first byte ticks the boxes), OK pressed after each round.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "graphs/graph_printing.h"
#include "graphs/print_dialogs.h"
#include "input/data_entry_dialogs.h"
#include "input/dialog_entries.h"
#include "input/options_dialog.h"
#include "input/print_settings.h"
#include "input/settings_file.h"
#include "numtext/number_text.h"
#include "platform/scripted/scripted_platform.h"
#include "resources/data_entry_dialogs.h"
#include "resources/print_dialogs.h"
#include "run/run_parameters.h"

namespace {

using namespace orvane;
using fuzz::number;
using fuzz::printable;

// Held as long double so that the size parameter in checkRunnable is worked out in long double and
// rounded to single once, at the cast.
constexpr long double TwoPi = 6.283185307179586476925286766559005768L;
// The most presses of OK for one input. Any lines left after the sixth round are not read.
constexpr int MaxRounds = 6;

// The order is part of the input format: the selector's digit, modulo 7, is cast straight to this
// type. Reordering the values makes stored inputs open other dialogs, and adding one needs the
// modulus in LLVMFuzzerTestOneInput raised as well.
enum class Which
{
    SingleSize,
    SingleRadius,
    SizeRange,
    RadiusRange,
    Options,
    PrintScale,
    PrintOffset,
};

// The owner window the dialogs run from. It takes no part in the checks, so creating and painting
// it do nothing.
struct MainWindowObject final : WindowObject
{
    void created(WindowHandle&) override {}
    void paint(Canvas&) override {}
};

using E = DialogEntries;
// One edit field of a data-entry dialog: its control id, and pointers to the members of
// DialogEntries that receive its value and its text. These let entryRound type into and check all
// four dialogs with one loop.
struct Field
{
    int id;
    float E::*value;
    std::string E::*text;
};

// The order of the rows is the order in which entryRound takes lines from the input, so moving a
// row changes what stored inputs type. Ids start again at 101 in each dialog: 103 is k for a
// single size but m for a single radius. The options and print dialogs have rounds of their own
// and get no rows.
std::vector<Field> fieldsOf(Which which)
{
    switch (which) {
    case Which::SingleSize:
        return {{101, &E::entryX, &E::entryXText},
                {102, &E::entryM, &E::entryMText},
                {103, &E::entryK, &E::entryKText}};
    case Which::SingleRadius:
        return {{101, &E::entryRadius, &E::entryRadiusText},
                {102, &E::entryWavelength, &E::entryWavelengthText},
                {103, &E::entryM, &E::entryMText},
                {104, &E::entryK, &E::entryKText}};
    case Which::SizeRange:
        return {{101, &E::entryXMin, &E::entryXMinText},
                {102, &E::entryXMax, &E::entryXMaxText},
                {103, &E::entryXStep, &E::entryXStepText},
                {104, &E::entryM, &E::entryMText},
                {105, &E::entryK, &E::entryKText}};
    case Which::RadiusRange:
        return {{101, &E::entryRMin, &E::entryRMinText},
                {102, &E::entryRMax, &E::entryRMaxText},
                {103, &E::entryRStep, &E::entryRStepText},
                {104, &E::entryWavelength, &E::entryWavelengthText},
                {105, &E::entryM, &E::entryMText},
                {106, &E::entryK, &E::entryKText}};
    case Which::Options:
    case Which::PrintScale:
    case Which::PrintOffset:
        return {};
    }
    return {};
}

// The refusals each dialog may show.
std::set<std::string> refusalsOf(Which which)
{
    // These texts are compared whole with what the dialogs show, so a change to a dialog's
    // wording, even to its punctuation, must be repeated here.
    const std::string m = "Real part of refractive index must be > 0!";
    const std::string k = "Imag. part of refractive index must be > 0!";
    const std::string wavelength = "Wavelength must not be zero or negative!";
    const std::string radius = "Radius value is out of usable range!";
    const std::string count = "Cannot handle fewer than 1 or more than 101 sizes";
    switch (which) {
    case Which::SingleSize:
        return {"Cannot handle X < 0.01 or X > 400.", m, k};
    case Which::SingleRadius:
        return {radius, m, wavelength, k};
    case Which::SizeRange:
        return {"X-min must be at least 0.01!",
                "This version limited to X-max <= 400.0",
                "X-max must be larger than X-min!",
                "X increment must be > 0",
                m,
                k,
                count};
    case Which::RadiusRange:
        return {m, k, wavelength, count, radius};
    case Which::Options:
        return {"Number of angles must be > 0 !", "Number of angles must be < 182 !"};
    case Which::PrintScale:
        return {"Negative or zero scaling factors not allowed!",
                "Scaled graph size outside 1 to 32767 printer dots!"};
    case Which::PrintOffset:
        return {"Negative offsets not allowed!", "Offsets above 32767 printer dots not allowed!"};
    }
    return {};
}

// The bounds are singles on purpose. A typed 0.01 becomes the single 0.0099999998, which equals
// 0.01f and passes, whereas a comparison with the double 0.01 would turn it away. A NaN fails both
// comparisons and is not usable.
bool usableSize(float x) { return x >= 0.01f && x <= 400.0f; }
// A k of zero, a sphere that does not absorb, is usable, but an m of zero is not. NaN already
// fails the comparisons; the finite tests are there for infinity, which would pass them.
bool usableIndex(float m, float k)
{
    return m > 0 && k >= 0 && std::isfinite(m) && std::isfinite(k);
}

// The committed parameters of a run, as the run driver reads them.
bool sameCommitted(const RunParameters& a, const RunParameters& b)
{
    // The two tick boxes of the options dialog, crossSections and longFormPfn, are left out
    // because that dialog stores them even when it refuses the angle count. optionsRound checks
    // them separately. The comparison is exact, so a NaN in either copy counts as a difference.
    return a.runMode == b.runMode && a.sizeParam == b.sizeParam && a.xMin == b.xMin &&
           a.xMax == b.xMax && a.xStep == b.xStep && a.radius == b.radius && a.rMin == b.rMin &&
           a.rMax == b.rMax && a.rStep == b.rStep && a.wavelength == b.wavelength &&
           a.refIndexReal == b.refIndexReal && a.refIndexImag == b.refIndexImag &&
           a.sizeCount == b.sizeCount && a.angleCount == b.angleCount &&
           a.angleDegrees == b.angleDegrees && a.angleCosine == b.angleCosine;
}

// Every size the next run computes is one the engine is made for.
void checkRunnable(Which which, const RunParameters& run, const std::string& shown)
{
    ORVANE_FUZZ_CHECK(usableIndex(run.refIndexReal, run.refIndexImag),
                      shown + ": m " + number(run.refIndexReal) + " k " + number(run.refIndexImag));
    ORVANE_FUZZ_CHECK(run.sizeCount >= 1 && run.sizeCount <= MaxSizes,
                      shown + ": sizeCount " + std::to_string(run.sizeCount));
    // Sizes are numbered from 1 and each is computed from the start of the range, not from the
    // size before it, so rounding does not build up. The first size is the minimum itself.
    for (int i = 1; i <= run.sizeCount; ++i) {
        float x = 0;
        if (which == Which::SingleSize) {
            x = run.sizeParam;
        } else if (which == Which::SizeRange) {
            // With xMin 1 and xStep 0.5, size 3 is 2 * 0.5 + 1 = 2. The sum is formed in long
            // double and rounded once, so the last size can be held to the 400 limit without an
            // error carried over from earlier steps.
            x = static_cast<float>(static_cast<long double>(i - 1) * run.xStep + run.xMin);
        } else {
            // Both radius dialogs come through here. A single radius was committed with rMin equal
            // to the radius and a step of 0, so the range formula gives that radius. The
            // wavelength is tested ahead of the division below; radius 1 at wavelength 0.5 gives x
            // = 12.566.
            ORVANE_FUZZ_CHECK(run.wavelength > 0 && std::isfinite(run.wavelength), shown);
            const float radius =
                static_cast<float>(static_cast<long double>(i - 1) * run.rStep + run.rMin);
            x = static_cast<float>(TwoPi * radius / run.wavelength);
        }
        ORVANE_FUZZ_CHECK(usableSize(x),
                          shown + ": size " + std::to_string(i) + " has x " + number(x));
    }
}

// Called once a data-entry dialog has closed. The committed values must equal the entries exactly,
// since they are the same singles carried over and not recomputed. The derived count is then
// worked out again from the committed range, and checkRunnable goes through the sizes it stands
// for.
void checkEntryCommit(Which which, const RunParameters& run, const DialogEntries& entries,
                      const std::string& shown)
{
    switch (which) {
    case Which::SingleSize:
        ORVANE_FUZZ_CHECK(run.runMode == ModeSingleSize && run.sizeCount == 1 &&
                              run.sizeParam == entries.entryX,
                          shown);
        break;
    // A single radius has no run mode of its own: it is committed as a radius range of one size,
    // with the step at 0 so that the radius cannot move.
    case Which::SingleRadius:
        ORVANE_FUZZ_CHECK(run.runMode == ModeRadiusRange && run.sizeCount == 1 &&
                              run.radius == entries.entryRadius && run.rMin == run.radius &&
                              run.rStep == 0 && run.wavelength == entries.entryWavelength,
                          shown);
        break;
    case Which::SizeRange:
        // Equal bounds are allowed and give one size. The step must be positive here, which also
        // keeps the division in the count below away from zero.
        ORVANE_FUZZ_CHECK(run.runMode == ModeSizeRange && run.xMin == entries.entryXMin &&
                              run.xMax == entries.entryXMax && run.xStep == entries.entryXStep &&
                              run.xMin >= 0.01f && run.xMax <= 400.0f && run.xMax >= run.xMin &&
                              run.xStep > 0,
                          shown);
        // The count is the number of whole steps that fit, plus one for the start. From 1 to 2 in
        // steps of 0.25 there are 5 sizes; in steps of 0.3 the quotient 3.33 is cut to 3, giving 4
        // sizes that end at 1.9, short of the maximum.
        ORVANE_FUZZ_CHECK(run.sizeCount ==
                              static_cast<int>(std::trunc(
                                  (static_cast<long double>(run.xMax) - run.xMin) / run.xStep)) +
                                  1,
                          shown);
        break;
    case Which::RadiusRange:
        // The step need only differ from zero, so a falling range passes: from 2 to 1 in steps of
        // -0.5 the quotient is 2 and the count 3. A count below 1, from a step that leads away
        // from rMax, is caught by checkRunnable.
        ORVANE_FUZZ_CHECK(run.runMode == ModeRadiusRange && run.rMin == entries.entryRMin &&
                              run.rMax == entries.entryRMax && run.rStep == entries.entryRStep &&
                              run.wavelength == entries.entryWavelength && run.rStep != 0,
                          shown);
        ORVANE_FUZZ_CHECK(run.sizeCount ==
                              static_cast<int>(std::trunc(
                                  (static_cast<long double>(run.rMax) - run.rMin) / run.rStep)) +
                                  1,
                          shown);
        break;
    case Which::Options:
    case Which::PrintScale:
    case Which::PrintOffset:
        break;
    }
    ORVANE_FUZZ_CHECK(run.refIndexReal == entries.entryM && run.refIndexImag == entries.entryK,
                      shown);
    checkRunnable(which, run, shown);
}

// One dialog, opened once and driven through several rounds. The run parameters, entries and print
// settings live as long as the session, so each round starts from what the one before left,
// including values stored by a refused press.
class Session
{
public:
    Session(Which which, Build build, GraphKind graph, bool saveAnswerYes)
        : m_which(which), m_build(build), m_graph(graph), m_saveYes(saveAnswerYes)
    {
        WindowAttributes attributes;
        attributes.title = "Orvane 0.021";
        attributes.width = 560;
        attributes.height = 400;
        m_platform.createWindow(m_mainObject, attributes);
        // Only the save question has a choice of answer, fixed for the whole session; every other
        // box is acknowledged with OK. The callback keeps a pointer to this session, so the
        // session must stay where it was built.
        m_platform.setMessageAnswerer([this](const MessageRecord& record) {
            return record.style == MessageStyle::YesNoQuestion
                       ? (m_saveYes ? MessageAnswer::Yes : MessageAnswer::No)
                       : MessageAnswer::Ok;
        });
    }

    void run(fuzz::InputReader& input)
    {
        // The driver has to be in place before a dialog is opened below, because it does all the
        // typing and pressing. It refers to the caller's input, which outlives the call.
        m_platform.driveNextDialog([&](ScriptedDialog& dialog) { drive(dialog, input); });
        WindowHandle& owner = m_platform.window("Orvane 0.021");
        switch (m_which) {
        case Which::SingleSize:
            runSingleSizeDialog(owner, m_build, m_run, m_entries);
            break;
        case Which::SingleRadius:
            runSingleRadiusDialog(owner, m_build, m_run, m_entries);
            break;
        case Which::SizeRange:
            runSizeRangeDialog(owner, m_build, m_run, m_entries);
            break;
        case Which::RadiusRange:
            runRadiusRangeDialog(owner, m_build, m_run, m_entries);
            break;
        case Which::Options:
            // No settings file is known: a confirmed save fails, and must say so.
            runOptionsDialog(owner, m_run, m_entries, m_print, {});
            break;
        // Unlike the options dialog, the print dialogs work from m_context, which carries the path
        // of a settings file, so a save answered Yes is expected to succeed.
        case Which::PrintScale: {
            PrintScaleDialog procedure(m_graph, m_context, ImageWidth, ImageHeight);
            owner.runDialog(PScaleDialog, procedure);
            break;
        }
        case Which::PrintOffset: {
            PrintOffsetDialog procedure(m_graph, m_context);
            owner.runDialog(PrtPosDialog, procedure);
            break;
        }
        }
    }

private:
    // The platform keeps every message of the session, and m_seen marks how many were already
    // handed out. With 3 seen and 5 recorded, this returns the last two and moves the mark to 5.
    // Call it once after each press, or one round's messages are charged to the next.
    std::vector<MessageRecord> newMessages()
    {
        const auto& all = m_platform.messages();
        std::vector<MessageRecord> fresh(all.begin() + static_cast<long>(m_seen), all.end());
        m_seen = all.size();
        return fresh;
    }

    void drive(ScriptedDialog& dialog, fuzz::InputReader& input)
    {
        // Rounds go on only while the dialog refuses: an accepted press closes it and leaves the
        // remaining input unread.
        for (int round = 0; round < MaxRounds && input.remaining() > 0 && dialog.isOpen();
             ++round) {
            if (m_which == Which::Options)
                optionsRound(dialog, input);
            else if (m_which == Which::PrintScale || m_which == Which::PrintOffset)
                printRound(dialog, input);
            else
                entryRound(dialog, input);
        }
        // A dialog still open after the last round is cancelled so that the call that opened it
        // can return. Nothing is checked after this.
        if (dialog.isOpen())
            dialog.press(IdCancel);
    }

    void entryRound(ScriptedDialog& dialog, fuzz::InputReader& input)
    {
        const std::vector<Field> fields = fieldsOf(m_which);
        std::vector<std::string> typed;
        std::string shown = "typed";
        for (const Field& field : fields) {
            typed.push_back(input.line());
            dialog.type(field.id, typed.back());
            shown += ' ';
            shown += printable(typed.back());
        }
        // The copy must be taken before OK is pressed; it is what a refusal is measured against.
        const RunParameters before = m_run;
        dialog.press(IdOk);
        const std::vector<MessageRecord> messages = newMessages();

        // Every field was read, whatever the outcome: its first 14 characters without blanks.
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const float value = m_entries.*fields[i].value;
            // Compared by bits, not by value, so that a NaN matches the same NaN and a negative
            // zero is told from zero.
            ORVANE_FUZZ_CHECK(std::bit_cast<std::uint32_t>(value) ==
                                  std::bit_cast<std::uint32_t>(fieldValueFromText(typed[i])),
                              shown + ": field " + std::to_string(fields[i].id) + " read as " +
                                  number(value));
            // The stored text is made from the value read, not from what was typed. A refused
            // press leaves the long form in place; only an accepted one goes on to shorten its
            // exponent.
            const std::string longForm = formatReal(value, 12, -1);
            const std::string& text = m_entries.*fields[i].text;
            ORVANE_FUZZ_CHECK(text == (dialog.isOpen() ? longForm : shortenExponent(longForm)),
                              shown + ": text " + printable(text));
        }
        const std::set<std::string> refusals = refusalsOf(m_which);
        for (const MessageRecord& message : messages)
            ORVANE_FUZZ_CHECK(refusals.count(message.text) == 1 && message.ownerIsDialog &&
                                  message.style == MessageStyle::Ok,
                              shown + ": message " + printable(message.text));
        if (dialog.isOpen()) {
            // Refused: said so, and nothing committed.
            ORVANE_FUZZ_CHECK(!messages.empty(), shown + ": refused without a message");
            // The current build stops at its first refusal, except that the X-max and X-min
            // message may follow one other. The earlier build may show several in a row, so its
            // number is not limited.
            if (m_build == Build::Current8a)
                ORVANE_FUZZ_CHECK(messages.size() == 1 ||
                                      (messages.size() == 2 &&
                                       messages[1].text == "X-max must be larger than X-min!"),
                                  shown + ": more than the first refusal");
            ORVANE_FUZZ_CHECK(sameCommitted(before, m_run), shown + ": a refusal committed");
            return;
        }
        ORVANE_FUZZ_CHECK(messages.empty(), shown + ": accepted after a refusal");
        checkEntryCommit(m_which, m_run, m_entries, shown);
    }

    void optionsRound(ScriptedDialog& dialog, fuzz::InputReader& input)
    {
        const std::string typed = input.line();
        // Bit 0 ticks the cross sections and bit 1 the long form: '1' ticks the first, '2' the
        // second and '3' both. An empty line yields the terminating zero and ticks neither.
        const std::uint8_t boxes = static_cast<std::uint8_t>(input.line().c_str()[0]);
        dialog.type(OptionsControl::AngleCount, typed);
        dialog.tick(OptionsControl::CrossSections, (boxes & 1) != 0);
        dialog.tick(OptionsControl::LongFormPfn, (boxes & 2) != 0);
        const RunParameters before = m_run;
        dialog.press(IdOk);
        const std::vector<MessageRecord> messages = newMessages();
        const std::string shown = "typed " + printable(typed);

        // The count is read again with the parser for count fields and serves as the reference for
        // the stored text, the refusal and the committed number.
        const std::int32_t count = fieldCountFromText(typed);
        ORVANE_FUZZ_CHECK(m_entries.angleCountText == formatCount(count, 3),
                          shown + ": text " + printable(m_entries.angleCountText));
        // Checked before looking at whether the dialog closed, because the boxes take effect even
        // when the angle count is refused.
        ORVANE_FUZZ_CHECK(m_run.crossSections == ((boxes & 1) != 0) &&
                              m_run.longFormPfn == ((boxes & 2) != 0),
                          shown + ": the boxes");
        if (dialog.isOpen()) {
            ORVANE_FUZZ_CHECK(count < 0 || count > MaxAngles, shown + ": refused a usable count");
            ORVANE_FUZZ_CHECK(messages.size() == 1 &&
                                  messages[0].text == (count < 0
                                                           ? "Number of angles must be > 0 !"
                                                           : "Number of angles must be < 182 !"),
                              shown + ": the refusal");
            ORVANE_FUZZ_CHECK(sameCommitted(before, m_run), shown + ": a refusal committed");
            return;
        }
        ORVANE_FUZZ_CHECK(count >= 0 && count <= MaxAngles && m_run.angleCount == count,
                          shown + ": angleCount " + std::to_string(m_run.angleCount));
        // Zero is a valid count, meaning no angles, and must leave the previous grid untouched.
        // With one angle the grid holds 0 degrees alone, so the test for 180 at the far end is
        // skipped.
        if (count == 0) {
            ORVANE_FUZZ_CHECK(before.angleDegrees == m_run.angleDegrees &&
                                  before.angleCosine == m_run.angleCosine,
                              shown + ": the grid changed for no angles");
        } else {
            // The last angle is (count - 1) times the single step, 180 to within its rounding.
            ORVANE_FUZZ_CHECK(
                m_run.angleDegrees[1] == 0 &&
                    (count == 1 ||
                     std::fabs(m_run.angleDegrees[static_cast<std::size_t>(count)] - 180) <= 1e-4),
                shown + ": the grid does not run from 0 to 180 degrees");
            // Grid entries are numbered from 1. The phase function must be zero at each new angle,
            // so that values from the old grid are not taken for results at the new one.
            for (auto j = std::size_t{1}; j <= static_cast<std::size_t>(count); ++j)
                ORVANE_FUZZ_CHECK(m_run.phaseFunction[j] == 0 && m_run.angleCosine[j] <= 1 &&
                                      m_run.angleCosine[j] >= -1,
                                  shown + ": grid entry " + std::to_string(j));
        }
        // A changed count asks to save; saying Yes with no settings file known must fail
        // aloud, and the new count stays in force.
        std::vector<std::string> expected;
        // An unchanged count must show no message at all. A changed one shows just the question
        // when answered No, and the question followed by the failure when answered Yes, in that
        // order.
        if (count != before.angleCount) {
            expected.push_back("Save number of pfn angles in ORVANE.INI?");
            if (m_saveYes)
                expected.push_back("Save Failed.");
        }
        std::vector<std::string> texts;
        for (const MessageRecord& message : messages)
            texts.push_back(message.text);
        ORVANE_FUZZ_CHECK(texts == expected, shown + ": the save question");
    }

    void printRound(ScriptedDialog& dialog, fuzz::InputReader& input)
    {
        const bool scale = m_which == Which::PrintScale;
        // These are references into m_print, so after OK is pressed x and y hold the new values.
        // That is why oldX and oldY are copied first; without them no change could be seen.
        float& x = scale ? m_print.xScale : m_print.xOffset;
        float& y = scale ? m_print.yScale : m_print.yOffset;
        const std::string typedX = input.line();
        const std::string typedY = input.line();
        dialog.type(PrintField::X, typedX);
        dialog.type(PrintField::Y, typedY);
        const float oldX = x;
        const float oldY = y;
        dialog.press(IdOk);
        const std::vector<MessageRecord> messages = newMessages();
        const std::string shown = "typed " + printable(typedX) + " " + printable(typedY);

        // The values read are in effect, whatever follows.
        ORVANE_FUZZ_CHECK(x == fieldValueFromText(typedX) && y == fieldValueFromText(typedY),
                          shown + ": values " + number(x) + " " + number(y));
        const std::set<std::string> refusals = refusalsOf(m_which);
        std::size_t at = 0;
        const bool changed = x != oldX || y != oldY;
        if (changed) {
            // The question comes before any refusal, because the dialog stores and offers to save
            // the values before it judges them. Moving past it leaves only refusals for the loop
            // below.
            ORVANE_FUZZ_CHECK(!messages.empty() && messages[0].style == MessageStyle::YesNoQuestion,
                              shown + ": no save question for a change");
            ++at;
            if (m_saveYes) {
                // Stays set for the rest of the session. The answer never varies, so every later
                // change is saved too and the file keeps up with m_print.
                m_saved = true;
                ORVANE_FUZZ_CHECK(messages.size() == 1 || messages[1].text != "Save Failed.",
                                  shown + ": the settings file could not be saved");
            }
        }
        for (; at < messages.size(); ++at)
            ORVANE_FUZZ_CHECK(refusals.count(messages[at].text) == 1,
                              shown + ": message " + printable(messages[at].text));
        if (dialog.isOpen()) {
            // Exactly one refusal is due, beside the save question if a value changed: two
            // messages for a new bad value, one when the same bad value is entered again.
            ORVANE_FUZZ_CHECK(messages.size() == (changed ? 2u : 1u),
                              shown + ": refused without a message");
            return;
        }
        ORVANE_FUZZ_CHECK(messages.size() == (changed ? 1u : 0u),
                          shown + ": accepted after a refusal");
        if (scale) {
            const PrintPlacement place = printPlacement(m_print, ImageWidth, ImageHeight);
            ORVANE_FUZZ_CHECK(x > 0 && y > 0 && place.width >= 1 && place.width <= 32767 &&
                                  place.height >= 1 && place.height <= 32767,
                              shown + ": accepted a size off the device");
        } else {
            // Only the position matters for offsets, so the image size is passed as zero.
            const PrintPlacement place = printPlacement(m_print, 0, 0);
            ORVANE_FUZZ_CHECK(x >= 0 && y >= 0 && place.x <= 32767 && place.y <= 32767,
                              shown + ": accepted an offset off the device");
        }
        // Settings the dialog accepted and the user saved are there at the next start.
        if (m_saved) {
            // Fresh objects stand for the next start: nothing in them comes from this session, so
            // the values compared below can only have come from the file or from defaults.
            RecordingOwnerOfNothing mainWindow;
            PrintSettings next;
            RunParameters run;
            DialogEntries entries;
            ORVANE_FUZZ_CHECK(readSettings(settingsFile(), mainWindow, next, run, entries),
                              shown + ": the saved settings are refused at the next start");
            // The file holds the texts the dialogs made; the values are read from them.
            const std::pair<float, const std::string*> saved[] = {
                {next.xScale, &m_print.xScaleText},
                {next.xOffset, &m_print.xOffsetText},
                {next.yScale, &m_print.yScaleText},
                {next.yOffset, &m_print.yOffsetText}};
            // All four values are compared although a print dialog edits only two. The reference
            // is the text read back as a number, not the single in m_print, because the text may
            // hold fewer digits.
            for (const auto& [value, text] : saved)
                ORVANE_FUZZ_CHECK(value == static_cast<float>(parseReal(*text).value),
                                  shown + ": " + printable(*text) + " read back as " +
                                      number(value));
        }
    }

    static std::filesystem::path settingsFile() { return fuzz::workDirectory() / "ORVANE.INI"; }

    // Answers OK to whatever readSettings shows and keeps no record; the verdict on the file is
    // its return value.
    struct RecordingOwnerOfNothing final : MessageOwner
    {
        MessageAnswer messageBox(std::string_view, std::string_view, MessageStyle) override
        {
            return MessageAnswer::Ok;
        }
    };

    // Used both for the scale dialog and for the placement check in printRound, which must agree
    // or the check would measure a different printed size.
    static constexpr int ImageWidth = 398;
    static constexpr int ImageHeight = 390;

    Which m_which;
    Build m_build;
    GraphKind m_graph;
    bool m_saveYes;
    bool m_saved = false;
    ScriptedPlatform m_platform;
    MainWindowObject m_mainObject;
    RunParameters m_run;
    DialogEntries m_entries;
    PrintSettings m_print;
    // Must stay below m_print and m_entries: members are initialised in the order they are
    // declared, and this one is built from both.
    PrintContext m_context{m_print, m_entries, settingsFile()};
    std::size_t m_seen = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::InputReader input(data, size);
    // "3p y": the size-range dialog (0 to 4 for the four data-entry dialogs and the options,
    // 5 and 6 for the print scale and offset dialogs), the earlier build ('p'; anything else is
    // the current one; for a print dialog the phase graph's window, else the efficiency
    // graph's), save questions answered Yes.
    const std::string selector = input.line() + "   ";
    // The blanks added to the selector make its first three characters readable even when the line
    // is empty. Any byte selects a dialog: '8' gives 8 % 7 = 1, the single radius, and a blank
    // wraps to 240, which gives 2, the size range.
    const auto which = static_cast<Which>(static_cast<unsigned char>(selector[0] - '0') % 7);
    const Build build = selector[1] == 'p' ? Build::Earlier7p : Build::Current8a;
    const GraphKind graph = selector[1] == 'p' ? GraphKind::Phase : GraphKind::Efficiency;
    const bool saveYes = selector[2] == 'y';
    std::error_code ignored;
    // A settings file left by an earlier input would make this run depend on what ran before it.
    // The error code keeps a failed removal from throwing.
    std::filesystem::remove(fuzz::workDirectory() / "ORVANE.INI", ignored);
    Session session(which, build, graph, saveYes);
    session.run(input);
    return 0;
}
