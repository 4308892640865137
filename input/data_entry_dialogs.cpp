/*
 * Runs the four dialogs that set up a calculation, each described by a table of fields, a list of
 * checks and a commit into RunParameters. EntryDialog does the shared work: it reads the fields
 * into DialogEntries, runs the checks on those entries and commits only when they pass. Refused
 * input therefore still overwrites the entries, while the run parameters keep the last accepted
 * set. The run functions pair each procedure with its dialog template.
 */
#include "data_entry_dialogs.h"

#include <array>

#include "input/entry_checks.h"
#include "input/field_reading.h"
#include "numtext/number_text.h"
#include "resources/data_entry_dialogs.h"

namespace orvane {

namespace {

using E = DialogEntries;

// clang-format off
constexpr std::array SingleSizeFields{
    EntryFieldBinding{EntryField::First,  &E::entryX, &E::entryXText},
    EntryFieldBinding{EntryField::Second, &E::entryM, &E::entryMText},
    EntryFieldBinding{EntryField::Third,  &E::entryK, &E::entryKText},
};
// These follow the field order, so the current build reports the first wrong field in reading
// order.
constexpr std::array<EntryCheck, 3> SingleSizeChecks{
    checkSizeParam, checkRefIndexReal, checkRefIndexImag,
};

// The wavelength, m and k entries are bound in other dialogs too, so a value typed here appears
// there when they open.
constexpr std::array SingleRadiusFields{
    EntryFieldBinding{EntryField::First,  &E::entryRadius,     &E::entryRadiusText},
    EntryFieldBinding{EntryField::Second, &E::entryWavelength, &E::entryWavelengthText},
    EntryFieldBinding{EntryField::Third,  &E::entryM,          &E::entryMText},
    EntryFieldBinding{EntryField::Fourth, &E::entryK,          &E::entryKText},
};
// The order differs from the reading order: with both the wavelength and m wrong, the current
// build reports m, although the wavelength is read first.
constexpr std::array<EntryCheck, 4> SingleRadiusChecks{
    checkRadius, checkRefIndexReal, checkWavelength, checkRefIndexImag,
};

constexpr std::array SizeRangeFields{
    EntryFieldBinding{EntryField::First,  &E::entryXMin,  &E::entryXMinText},
    EntryFieldBinding{EntryField::Second, &E::entryXMax,  &E::entryXMaxText},
    EntryFieldBinding{EntryField::Third,  &E::entryXStep, &E::entryXStepText},
    EntryFieldBinding{EntryField::Fourth, &E::entryM,     &E::entryMText},
    EntryFieldBinding{EntryField::Fifth,  &E::entryK,     &E::entryKText},
};
// One check more than there are fields: the last judges the range as a whole, after its three
// values have been checked, and commit relies on it for a count.
constexpr std::array<EntryCheck, 6> SizeRangeChecks{
    checkXMin, checkXMax, checkXStep, checkRefIndexReal, checkRefIndexImag, checkSizeCount,
};

// The wavelength (field 104) is read last.
constexpr std::array RadiusRangeFields{
    EntryFieldBinding{EntryField::First,  &E::entryRMin,       &E::entryRMinText},
    EntryFieldBinding{EntryField::Second, &E::entryRMax,       &E::entryRMaxText},
    EntryFieldBinding{EntryField::Third,  &E::entryRStep,      &E::entryRStepText},
    EntryFieldBinding{EntryField::Fifth,  &E::entryM,          &E::entryMText},
    EntryFieldBinding{EntryField::Sixth,  &E::entryK,          &E::entryKText},
    EntryFieldBinding{EntryField::Fourth, &E::entryWavelength, &E::entryWavelengthText},
};
// The range is judged after the wavelength, and its radii only once it gives a count, so
// nothing is ever divided by a zero increment or wavelength.
constexpr std::array<EntryCheck, 5> RadiusRangeChecks{
    checkRefIndexReal, checkRefIndexImag, checkWavelength, checkRadiusCount, checkRadiusRange,
};
// clang-format on

template <typename Procedure>
void runEntryDialog(WindowHandle& owner, const DialogTemplate& dialogTemplate, Build build,
                    RunParameters& run, DialogEntries& entries)
{
    // The procedure lives only for this modal call and works on run and entries by reference, so
    // nothing has to be copied back afterwards.
    Procedure procedure(build, run, entries);
    owner.runDialog(dialogTemplate, procedure);
    owner.invalidate(true);
}

} // namespace

void EntryDialog::init(DialogHandle& dialog)
{
    // The pointers to members select the entry to show, so a new field needs only a row in its
    // table.
    for (const EntryFieldBinding& field : fields())
        dialog.setItemText(field.id, m_entries.*field.text);
}

void EntryDialog::command(DialogHandle& dialog, int id)
{
    if (id == IdCancel) {
        dialog.endDialog(IdCancel);
        return;
    }
    if (id != IdOk)
        return;
    // All fields are read before the first check, because a check sees only m_entries and may need
    // several of them, as a range does.
    for (const EntryFieldBinding& field : fields()) {
        m_entries.*field.value = readFieldValue(dialog, field.id);
        // The text is rebuilt from the number, so the characters typed are not kept. If a check
        // fails and the user then cancels, this long form is what the next opening shows.
        m_entries.*field.text = formatReal(m_entries.*field.value, 12, -1);
    }
    if (!runChecks(dialog))
        return;
    commit(m_run, m_entries);
    // Only the texts of this dialog's own fields are shortened, and only after the commit; a
    // refused OK returns before this point.
    for (const EntryFieldBinding& field : fields())
        m_entries.*field.text = shortenExponent(m_entries.*field.text);
    dialog.endDialog(IdOk);
}

bool EntryDialog::runChecks(DialogHandle& dialog) const
{
    const std::span<const EntryCheck> list = checks();
    if (m_build == Build::Current8a) {
        for (EntryCheck check : list) {
            if (!check(dialog, m_entries))
                return false;
        }
        return true;
    }
    // A failure is only noted here, so the remaining checks still run. With x and k both wrong in
    // the single size dialog, this branch shows the message for k and then the one for x, where
    // the branch above shows only that for x.
    bool pass = true;
    for (auto check = list.rbegin(); check != list.rend(); ++check) {
        if (!(*check)(dialog, m_entries))
            pass = false;
    }
    return pass;
}

// The tables are constants at namespace scope, so the returned spans stay valid for as long as the
// program runs.
std::span<const EntryFieldBinding> SingleSizeDialog::fields() const { return SingleSizeFields; }

std::span<const EntryCheck> SingleSizeDialog::checks() const { return SingleSizeChecks; }

void SingleSizeDialog::commit(RunParameters& run, const DialogEntries& entries) const
{
    // Only the fields of this mode are written; radius, wavelength and range values stay as an
    // earlier dialog left them. The run mode tells readers which apply, as the phase graph's
    // legend does when it chooses between X and R.
    run.sizeCount = 1;
    run.refIndexReal = entries.entryM;
    run.refIndexImag = entries.entryK;
    run.sizeParam = entries.entryX;
    run.runMode = ModeSingleSize;
}

std::span<const EntryFieldBinding> SingleRadiusDialog::fields() const { return SingleRadiusFields; }

std::span<const EntryCheck> SingleRadiusDialog::checks() const { return SingleRadiusChecks; }

void SingleRadiusDialog::commit(RunParameters& run, const DialogEntries& entries) const
{
    run.sizeCount = 1;
    run.radius = entries.entryRadius;
    run.wavelength = entries.entryWavelength;
    run.refIndexReal = entries.entryM;
    run.refIndexImag = entries.entryK;
    // One radius is expressed as a range: starting at the radius with a step of 0, rMin + i *
    // rStep gives that radius for any i.
    run.rMin = run.radius;
    run.rStep = 0;
    run.runMode = ModeRadiusRange;
}

std::span<const EntryFieldBinding> SizeRangeDialog::fields() const { return SizeRangeFields; }

std::span<const EntryCheck> SizeRangeDialog::checks() const { return SizeRangeChecks; }

void SizeRangeDialog::commit(RunParameters& run, const DialogEntries& entries) const
{
    // sizeParam is not set here, unlike in the single size dialog, since a range has no one size
    // to enter.
    run.xMin = entries.entryXMin;
    run.xMax = entries.entryXMax;
    run.xStep = entries.entryXStep;
    // The checks have passed, so the count exists.
    run.sizeCount =
        rangeSizeCount(entries.entryXMin, entries.entryXMax, entries.entryXStep).value();
    run.refIndexReal = entries.entryM;
    run.refIndexImag = entries.entryK;
    run.runMode = ModeSizeRange;
}

std::span<const EntryFieldBinding> RadiusRangeDialog::fields() const { return RadiusRangeFields; }

std::span<const EntryCheck> RadiusRangeDialog::checks() const { return RadiusRangeChecks; }

void RadiusRangeDialog::commit(RunParameters& run, const DialogEntries& entries) const
{
    run.wavelength = entries.entryWavelength;
    run.rMin = entries.entryRMin;
    run.rMax = entries.entryRMax;
    run.rStep = entries.entryRStep;
    // The count is taken from run, not from entries, so the three range values must be copied
    // before this line. value() needs a count to exist, which checkRadiusCount has settled before
    // commit is called.
    run.sizeCount = rangeSizeCount(run.rMin, run.rMax, run.rStep).value();
    run.refIndexReal = entries.entryM;
    run.refIndexImag = entries.entryK;
    run.runMode = ModeRadiusRange;
}

void runSingleSizeDialog(WindowHandle& owner, Build build, RunParameters& run,
                         DialogEntries& entries)
{
    // Case1Dialog must contain the field ids bound in SingleSizeFields, because init and command
    // address the fields by id.
    runEntryDialog<SingleSizeDialog>(owner, Case1Dialog, build, run, entries);
}

void runSingleRadiusDialog(WindowHandle& owner, Build build, RunParameters& run,
                           DialogEntries& entries)
{
    // Nothing ties the class to its template at compile time: passing another dialog's template
    // would still build, but the fields would no longer match the table.
    runEntryDialog<SingleRadiusDialog>(owner, Case2Dialog, build, run, entries);
}

void runSizeRangeDialog(WindowHandle& owner, Build build, RunParameters& run,
                        DialogEntries& entries)
{
    runEntryDialog<SizeRangeDialog>(owner, Case3Dialog, build, run, entries);
}

void runRadiusRangeDialog(WindowHandle& owner, Build build, RunParameters& run,
                          DialogEntries& entries)
{
    // This template needs all six field ids; their order in it is independent of the reading
    // order, which the table alone decides.
    runEntryDialog<RadiusRangeDialog>(owner, Case4Dialog, build, run, entries);
}

} // namespace orvane
