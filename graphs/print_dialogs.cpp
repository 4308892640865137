/*
 * Runs the modal dialogs for the print scale factors and offsets, which write straight into the
 * shared PrintSettings. A run function builds the procedure, init fills the fields from the stored
 * texts, and command handles OK in a fixed order: read and store, offer to save if a value
 * changed, check, close. The kind of graph window the dialog was opened from selects the text
 * forms and the wording of the offset question.
 */
#include "print_dialogs.h"

#include "graph_printing.h"
#include "input/field_reading.h"
#include "input/settings_file.h"
#include "numtext/number_text.h"
#include "resources/print_dialogs.h"

namespace orvane {

namespace {

// Reads field id into value and rebuilds text; true when the value changed.
bool readSetting(DialogHandle& dialog, int id, float& value, std::string& text,
                 SettingTextForm form)
{
    const float old = value;
    // A typed -0 is 0: its text "-0.000E+00" would be too long for the settings file to take
    // back, and a save would lose every setting at the next start.
    value = readFieldValue(dialog, id) + 0.0f;
    text = settingText(value, form);
    // Numbers are compared, not texts, so typing 1.5 over " 1.500E+00" counts as no change.
    return value != old;
}

// The size the graph's image has, or will have at the window's next paint.
void imageSizeOf(GraphWindow& window, int& width, int& height)
{
    // The size stays 0 x 0 when there is neither an image nor a window; PrintScaleDialog then
    // skips its printed size check.
    width = 0;
    height = 0;
    if (const Image* image = window.canvas().bitmap.get()) {
        width = image->width();
        height = image->height();
    } else if (const WindowHandle* handle = window.handle()) {
        width = handle->clientWidth();
        height = handle->clientHeight();
    }
}

} // namespace

std::string settingText(float value, SettingTextForm form)
{
    return shortenExponent(formatReal(value, form == SettingTextForm::FourDigit ? 12 : 2, -1));
}

SettingTextForms scaleTextForms(GraphKind openedFrom)
{
    // Only the y factor set from the size graph gets the short form: 1.25 becomes " 1.3E+00"
    // there, but " 1.250E+00" when set from the phase graph.
    if (openedFrom == GraphKind::Efficiency)
        return {SettingTextForm::FourDigit, SettingTextForm::TwoDigit};
    return {SettingTextForm::FourDigit, SettingTextForm::FourDigit};
}

SettingTextForms offsetTextForms(GraphKind openedFrom)
{
    // Here x and y share one form: an offset of 150 becomes " 1.500E+02" from the size graph and "
    // 1.5E+02" from the phase graph.
    if (openedFrom == GraphKind::Efficiency)
        return {SettingTextForm::FourDigit, SettingTextForm::FourDigit};
    return {SettingTextForm::TwoDigit, SettingTextForm::TwoDigit};
}

std::string_view offsetSaveQuestion(GraphKind openedFrom)
{
    return openedFrom == GraphKind::Efficiency ? SavePrintOffsetsQuestion
                                               : SaveOffsetValuesQuestion;
}

void PrintScaleDialog::init(DialogHandle& dialog)
{
    dialog.setItemText(PrintField::X, m_context.print.xScaleText);
    dialog.setItemText(PrintField::Y, m_context.print.yScaleText);
}

void PrintScaleDialog::command(DialogHandle& dialog, int id)
{
    if (id == IdCancel) {
        dialog.endDialog(IdCancel);
        return;
    }
    if (id != IdOk)
        return;
    PrintSettings& print = m_context.print;
    bool changed = readSetting(dialog, PrintField::X, print.xScale, print.xScaleText, m_forms.x);
    // The |= makes sure y is read even when x has changed; a short-circuiting || would leave the y
    // field unread.
    changed |= readSetting(dialog, PrintField::Y, print.yScale, print.yScaleText, m_forms.y);
    if (changed) {
        confirmSaveSettings(dialog, SaveScaleFactorsQuestion, m_context.settingsFile, print,
                            m_context.entries);
    }
    if (!checkScaleFactors(dialog, print))
        return;
    // Reached only with factors that passed the check above. An image size of 0 ends the condition
    // early, so the dialog can still close.
    if (m_imageWidth > 0 && m_imageHeight > 0 &&
        !checkPrintedSize(dialog, print, m_imageWidth, m_imageHeight))
        return;
    dialog.endDialog(IdOk);
}

void PrintOffsetDialog::init(DialogHandle& dialog)
{
    dialog.setItemText(PrintField::X, m_context.print.xOffsetText);
    dialog.setItemText(PrintField::Y, m_context.print.yOffsetText);
}

void PrintOffsetDialog::command(DialogHandle& dialog, int id)
{
    if (id == IdCancel) {
        dialog.endDialog(IdCancel);
        return;
    }
    if (id != IdOk)
        return;
    PrintSettings& print = m_context.print;
    bool changed = readSetting(dialog, PrintField::X, print.xOffset, print.xOffsetText, m_forms.x);
    changed |= readSetting(dialog, PrintField::Y, print.yOffset, print.yOffsetText, m_forms.y);
    if (changed)
        confirmSaveSettings(dialog, m_question, m_context.settingsFile, print, m_context.entries);
    // The || stops at the first check that fails, so the second one runs only on offsets the first
    // accepted.
    if (!checkOffsets(dialog, print) || !checkOffsetRange(dialog, print))
        return;
    dialog.endDialog(IdOk);
}

void runPrintScaleDialog(GraphWindow& window, PrintContext& context)
{
    WindowHandle* handle = window.handle();
    if (!handle)
        return;
    int width = 0;
    int height = 0;
    imageSizeOf(window, width, height);
    PrintScaleDialog procedure(window.kind(), context, width, height);
    // No result is needed from the dialog: whatever OK stored is already in context when the modal
    // call returns.
    handle->runDialog(PScaleDialog, procedure);
    handle->invalidate(true);
}

void runPrintOffsetDialog(GraphWindow& window, PrintContext& context)
{
    WindowHandle* handle = window.handle();
    if (!handle)
        return;
    PrintOffsetDialog procedure(window.kind(), context);
    // No image size is passed, unlike for the scale factors, because the offset checks take only
    // the settings.
    handle->runDialog(PrtPosDialog, procedure);
    handle->invalidate(true);
}

} // namespace orvane
