#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

#include "platform/dialog.h"
#include "platform/message_box.h"
#include "platform/scripted/scripted_records.h"

namespace orvane {

class ScriptedPlatform;

// The state of one control of an open dialog.
struct ControlState
{
    ControlKind kind = ControlKind::Static;
    std::string text;
    bool checked = false;
};

// An open dialog, as its procedure and its driver see it.
class ScriptedDialog final : public DialogHandle
{
public:
    const DialogTemplate& dialogTemplate() const { return m_template; }
    std::string_view name() const { return m_template.name; }
    bool isOpen() const { return !m_ended; }

    // Driver side: what a user does. Each is recorded and needs an open dialog and a control
    // of the right kind.
    void type(int id, std::string_view text);
    void tick(int id, bool checked);
    void press(int id);
    void closeBox();
    void apply(const DialogAction& action);
    // The whole text of control id.
    std::string text(int id) const;

    // Procedure side.
    std::string itemText(int id, std::size_t bufferSize) override;
    void setItemText(int id, std::string_view text) override;
    bool isChecked(int id) override;
    void setChecked(int id, bool checked) override;
    void endDialog(int result) override;
    MessageAnswer messageBox(std::string_view text, std::string_view caption,
                             MessageStyle style) override;

private:
    friend class ScriptedPlatform;
    ScriptedDialog(ScriptedPlatform& platform, const DialogTemplate& dialogTemplate,
                   DialogProcedure& procedure, std::string_view owner, bool scripted);
    ControlState& control(int id, std::string_view use);
    const ControlState& control(int id, std::string_view use) const;
    void requireOpen(std::string_view action) const;
    void callProcedure(int id);

    ScriptedPlatform& m_platform;
    const DialogTemplate& m_template;
    DialogProcedure& m_procedure;
    DialogRecord m_record;
    std::map<int, ControlState> m_controls;
    bool m_endRequested = false;
    bool m_ended = false;
    int m_result = 0;
};

} // namespace orvane
