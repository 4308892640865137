/*
 * Moves the phase-function options between the dialog, the run parameters and the entry texts.
 * init fills the controls, and command handles the buttons: OK stores, judges and then applies the
 * count, and only an accepted count or Cancel closes the dialog.
 */
#include "options_dialog.h"

#include "input/field_reading.h"
#include "input/settings_file.h"
#include "numtext/number_text.h"
#include "resources/data_entry_dialogs.h"
#include "run/run_parameters.h"

namespace orvane {

void OptionsDialog::init(DialogHandle& dialog)
{
    // The text comes from the entries, not from angleCount, so a count refused earlier is shown
    // again.
    dialog.setItemText(OptionsControl::AngleCount, m_entries.angleCountText);
    dialog.setChecked(OptionsControl::CrossSections, m_run.crossSections);
    dialog.setChecked(OptionsControl::LongFormPfn, m_run.longFormPfn);
}

void OptionsDialog::command(DialogHandle& dialog, int id)
{
    if (id == IdCancel) {
        dialog.endDialog(IdCancel);
        return;
    }
    if (id != IdOk)
        return;

    // Both boxes are stored before the count is judged, so they stay stored when it is refused,
    // even if Cancel follows.
    m_run.crossSections = dialog.isChecked(OptionsControl::CrossSections);
    m_run.longFormPfn = dialog.isChecked(OptionsControl::LongFormPfn);
    const std::int32_t count = readFieldCount(dialog, OptionsControl::AngleCount);
    m_entries.angleCountText = formatCount(count, 3);
    // Must be compared before angleCount is overwritten below.
    const bool changed = count != m_run.angleCount;

    if (count < 0) {
        dialog.messageBox("Number of angles must be > 0 !", "Error in number of pfn angles !",
                          MessageStyle::Ok);
        return;
    }
    if (count > MaxAngles) {
        dialog.messageBox("Number of angles must be < 182 !", "Error in number of pfn angles!",
                          MessageStyle::Ok);
        return;
    }
    // The count is now 0 to MaxAngles, so narrowing loses nothing.
    m_run.angleCount = static_cast<std::int16_t>(count);
    if (count > 0)
        rebuildAngleGrid(m_run);
    // The save call receives the entries rather than the run, so the new count reaches it through
    // angleCountText, set above.
    if (changed) {
        confirmSaveSettings(dialog, "Save number of pfn angles in ORVANE.INI?", m_settingsFile,
                            m_print, m_entries);
    }
    dialog.endDialog(IdOk);
}

void runOptionsDialog(WindowHandle& owner, RunParameters& run, DialogEntries& entries,
                      const PrintSettings& print, const std::filesystem::path& settingsFile)
{
    OptionsDialog procedure(run, entries, print, settingsFile);
    owner.runDialog(Options1Dialog, procedure);
    owner.invalidate(true);
}

} // namespace orvane
