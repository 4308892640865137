/*
 * Runs a dialog on control states held in a map. Driver calls such as type and press become
 * DialogActions and go through apply, which checks, records and performs them. A press or the
 * close box calls the dialog procedure, which can read and change controls, show message boxes and
 * ask for the end with endDialog. That request takes effect when the procedure returns; further
 * actions then throw ScriptError.
 */
#include "platform/scripted/scripted_dialog.h"

#include "platform/scripted/scripted_platform.h"

namespace orvane {

ScriptedDialog::ScriptedDialog(ScriptedPlatform& platform, const DialogTemplate& dialogTemplate,
                               DialogProcedure& procedure, std::string_view owner, bool scripted)
    : m_platform(platform), m_template(dialogTemplate), m_procedure(procedure)
{
    m_record.sequence = platform.nextSequence();
    m_record.name = dialogTemplate.name;
    m_record.caption = dialogTemplate.caption;
    m_record.owner = owner;
    m_record.scripted = scripted;
    for (const ControlTemplate& control : dialogTemplate.controls) {
        // The map holds one state per id, so controls with id -1 are left out and cannot be looked
        // up.
        if (control.id == -1)
            continue;
        // A check box's template text is dropped: text() gives an empty string for it until
        // setItemText writes one.
        const bool hasText = control.kind != ControlKind::CheckBox;
        m_controls[control.id] = {control.kind, hasText ? std::string(control.text) : std::string(),
                                  false};
    }
}

ControlState& ScriptedDialog::control(int id, std::string_view use)
{
    const auto found = m_controls.find(id);
    if (found == m_controls.end())
        throw ScriptError(std::string(use) + ": dialog " + std::string(m_template.name) +
                          " has no control " + std::to_string(id));
    return found->second;
}

const ControlState& ScriptedDialog::control(int id, std::string_view use) const
{
    return const_cast<ScriptedDialog*>(this)->control(id, use);
}

void ScriptedDialog::requireOpen(std::string_view action) const
{
    if (m_ended)
        throw ScriptError(std::string(action) + ": dialog " + std::string(m_template.name) +
                          " is already closed");
}

// isOpen stays true during the very command that asks for the end, and turns false once it has
// returned.
void ScriptedDialog::callProcedure(int id)
{
    m_procedure.command(*this, id);
    if (m_endRequested)
        m_ended = true;
}

void ScriptedDialog::apply(const DialogAction& action)
{
    const std::string text = describe(action);
    requireOpen(text);
    switch (action.kind) {
    case DialogAction::Kind::Type: {
        ControlState& state = control(action.id, text);
        if (state.kind != ControlKind::Edit)
            throw ScriptError(text + ": control is not an edit field");
        // Here and in the cases below, the action is recorded after its checks, so a refused one
        // leaves no entry.
        m_record.actions.push_back(text);
        state.text = action.text;
        break;
    }
    case DialogAction::Kind::Tick: {
        ControlState& state = control(action.id, text);
        if (state.kind != ControlKind::CheckBox)
            throw ScriptError(text + ": control is not a check box");
        m_record.actions.push_back(text);
        state.checked = action.checked;
        break;
    }
    case DialogAction::Kind::Press: {
        const ControlState& state = control(action.id, text);
        if (state.kind != ControlKind::PushButton && state.kind != ControlKind::DefaultPushButton)
            throw ScriptError(text + ": control is not a push button");
        m_record.actions.push_back(text);
        callProcedure(action.id);
        break;
    }
    case DialogAction::Kind::CloseBox:
        m_record.actions.push_back(text);
        // Acts like pressing IdCancel, but the dialog need not have a control with that id.
        callProcedure(IdCancel);
        break;
    }
}

void ScriptedDialog::type(int id, std::string_view text)
{
    apply(DialogAction::type(id, std::string(text)));
}

void ScriptedDialog::tick(int id, bool checked) { apply(DialogAction::tick(id, checked)); }

void ScriptedDialog::press(int id) { apply(DialogAction::press(id)); }

void ScriptedDialog::closeBox() { apply(DialogAction::closeBox()); }

std::string ScriptedDialog::text(int id) const { return control(id, "text").text; }

std::string ScriptedDialog::itemText(int id, std::size_t bufferSize)
{
    const std::string& text = control(id, "itemText").text;
    if (bufferSize == 0)
        return {};
    // One place is kept back, as for a terminating null: with bufferSize 4, "hello" gives "hel".
    return text.substr(0, bufferSize - 1);
}

void ScriptedDialog::setItemText(int id, std::string_view text)
{
    // Unlike a typed action, this takes any kind of control and is not recorded.
    control(id, "setItemText").text = text;
}

bool ScriptedDialog::isChecked(int id) { return control(id, "isChecked").checked; }

void ScriptedDialog::setChecked(int id, bool checked)
{
    control(id, "setChecked").checked = checked;
}

void ScriptedDialog::endDialog(int result)
{
    // Just notes the request; callProcedure, or the platform after init, then closes the dialog. A
    // second call replaces the result.
    m_endRequested = true;
    m_result = result;
}

MessageAnswer ScriptedDialog::messageBox(std::string_view text, std::string_view caption,
                                         MessageStyle style)
{
    return m_platform.showMessage(m_template.name, true, text, caption, style);
}

} // namespace orvane
