#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "message_box.h"

namespace orvane {

// Push-button ids every dialog shares.
inline constexpr int IdOk = 1;
inline constexpr int IdCancel = 2;

enum class ControlKind
{
    Edit,     // single-line edit field with border
    CheckBox, // check box with its text on the left of the box
    PushButton,
    DefaultPushButton, // pressed by Enter
    Static,            // left-aligned static text; '&' marks an underlined letter
};

// One control of a dialog template. Positions and sizes are dialog units: a horizontal unit
// is a quarter of the dialog font's average character width, a vertical unit an eighth of
// its height. Controls without an id have id -1.
struct ControlTemplate
{
    ControlKind kind = ControlKind::Static;
    int id = -1;
    std::string_view text;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// A modal dialog with caption, system menu and modal frame. name is the resource name it is
// opened by (matched without regard to case). The first edit control in the list takes the
// focus when the dialog opens.
struct DialogTemplate
{
    std::string_view name;
    std::string_view caption;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    std::span<const ControlTemplate> controls;
};

// What a dialog procedure may do with its open dialog. The dialog owns the message boxes
// shown through it.
class DialogHandle : public MessageOwner
{
public:
    // The text of control id, cut to bufferSize - 1 characters.
    virtual std::string itemText(int id, std::size_t bufferSize) = 0;
    virtual void setItemText(int id, std::string_view text) = 0;
    virtual bool isChecked(int id) = 0;
    virtual void setChecked(int id, bool checked) = 0;
    // Closes the dialog once the current call of the procedure returns; result is what the
    // dialog run returns.
    virtual void endDialog(int result) = 0;
};

// The logic of one dialog: init when it opens, command for every button pressed (IdOk,
// IdCancel or another push button's id). Closing the dialog with the system menu or Escape
// arrives as IdCancel.
class DialogProcedure
{
public:
    virtual ~DialogProcedure() = default;
    virtual void init(DialogHandle& dialog) = 0;
    virtual void command(DialogHandle& dialog, int id) = 0;
};

// A dialog that only shows its texts and closes on OK or Cancel.
class InformationDialog final : public DialogProcedure
{
public:
    void init(DialogHandle&) override {}
    void command(DialogHandle& dialog, int id) override
    {
        if (id == IdOk || id == IdCancel)
            dialog.endDialog(id);
    }
};

} // namespace orvane
