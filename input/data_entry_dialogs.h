#pragma once

#include <span>
#include <string>

#include "input/dialog_entries.h"
#include "platform/dialog.h"
#include "platform/window.h"
#include "run/build_variant.h"
#include "run/run_parameters.h"

namespace orvane {

// One edit field of a data-entry dialog and the entry value and text it shows.
struct EntryFieldBinding
{
    int id;
    float DialogEntries::*value;
    std::string DialogEntries::*text;
};

// A check of a data-entry dialog: shows its message, owned by the dialog, when it fails.
using EntryCheck = bool (*)(MessageOwner& dialog, const DialogEntries& entries);

// The common procedure of the four mode dialogs.
//
// Opening: every field shows its entry text. OK: every field is read, in the dialog's reading
// order, into its entry value, and the entry text becomes the long exponent form of the new
// value (" 1.420E+0000"). Then the checks run: the current build stops at the first that
// fails; the earlier build runs all of them in the reverse order, each showing its message.
// After a failure the dialog stays open and nothing else changes. When all pass, the entries
// are copied into the run parameters (runMode last), the texts take the short exponent form
// (" 1.420E+00") and the dialog closes. Cancel closes it and changes nothing further.
class EntryDialog : public DialogProcedure
{
public:
    EntryDialog(Build build, RunParameters& run, DialogEntries& entries)
        : m_build(build), m_run(run), m_entries(entries)
    {}

    void init(DialogHandle& dialog) override;
    void command(DialogHandle& dialog, int id) override;

protected:
    // The fields in reading order.
    virtual std::span<const EntryFieldBinding> fields() const = 0;
    // The checks in the current build's order.
    virtual std::span<const EntryCheck> checks() const = 0;
    // Copies the checked entries into the run parameters, runMode last.
    virtual void commit(RunParameters& run, const DialogEntries& entries) const = 0;

private:
    bool runChecks(DialogHandle& dialog) const;

    Build m_build;
    RunParameters& m_run;
    DialogEntries& m_entries;
};

// CASE_1: x, m, k; mode 1 with one size.
class SingleSizeDialog final : public EntryDialog
{
public:
    using EntryDialog::EntryDialog;

protected:
    std::span<const EntryFieldBinding> fields() const override;
    std::span<const EntryCheck> checks() const override;
    void commit(RunParameters& run, const DialogEntries& entries) const override;
};

// CASE_2: radius, wavelength, m, k; a radius range of one size (mode 4, rStep 0).
class SingleRadiusDialog final : public EntryDialog
{
public:
    using EntryDialog::EntryDialog;

protected:
    std::span<const EntryFieldBinding> fields() const override;
    std::span<const EntryCheck> checks() const override;
    void commit(RunParameters& run, const DialogEntries& entries) const override;
};

// CASE_3: Xmin, Xmax, DX, m, k; mode 3 with 1 to 101 sizes.
class SizeRangeDialog final : public EntryDialog
{
public:
    using EntryDialog::EntryDialog;

protected:
    std::span<const EntryFieldBinding> fields() const override;
    std::span<const EntryCheck> checks() const override;
    void commit(RunParameters& run, const DialogEntries& entries) const override;
};

// CASE_4: Rmin, Rmax, DR, wavelength, m, k (read in the order 101, 102, 103, 105, 106, 104);
// mode 4 with 1 to 101 sizes. Beyond m, k and the wavelength it refuses a range that gives no
// count from 1 to 101 (an increment of 0 or below included) and radii whose size parameter
// lies outside 0.01 to 400, as the other dialogs do.
class RadiusRangeDialog final : public EntryDialog
{
public:
    using EntryDialog::EntryDialog;

protected:
    std::span<const EntryFieldBinding> fields() const override;
    std::span<const EntryCheck> checks() const override;
    void commit(RunParameters& run, const DialogEntries& entries) const override;
};

// The Mode menu commands: each runs its dialog modally, owned by owner, then marks owner for
// repainting (with erasing), whatever the outcome.
void runSingleSizeDialog(WindowHandle& owner, Build build, RunParameters& run,
                         DialogEntries& entries);
void runSingleRadiusDialog(WindowHandle& owner, Build build, RunParameters& run,
                           DialogEntries& entries);
void runSizeRangeDialog(WindowHandle& owner, Build build, RunParameters& run,
                        DialogEntries& entries);
void runRadiusRangeDialog(WindowHandle& owner, Build build, RunParameters& run,
                          DialogEntries& entries);

} // namespace orvane
