/*
 * Defines four printing dialogs: two that take an x and a y value, for scale factors and for the
 * origin offset, and two help texts that explain those values. Unlike layouts computed from rows,
 * every control here has literal coordinates, so moving one means checking its neighbours and the
 * dialog size by hand. Each dialog is reached through its exported template or by a lookup on its
 * name.
 */
#include "print_dialogs.h"

#include <algorithm>
#include <array>

#include "platform/names.h"

namespace orvane {

namespace {

using Kind = ControlKind;

// All number fields share one size; placed at x = 80 they end at 125, inside the 139-unit dialogs.
constexpr ControlTemplate edit(int id, int x, int y)
{
    return ControlTemplate{Kind::Edit, id, {}, x, y, 45, 12};
}

// Static texts carry the id -1, so they cannot be addressed individually.
constexpr ControlTemplate text(std::string_view shown, int x, int y, int width, int height)
{
    return ControlTemplate{Kind::Static, -1, shown, x, y, width, height};
}

// clang-format off
constexpr std::array PScaleControls{
    edit(PrintField::X, 80, 10),
    edit(PrintField::Y, 80, 28),
    ControlTemplate{Kind::DefaultPushButton, IdOk,     "&OK",     33, 50, 24, 14},
    ControlTemplate{Kind::PushButton,        IdCancel, "&Cancel", 79, 50, 25, 14},
    text("X-axis scale factor", 8, 11, 64, 8),
    text("Y-axis scale-factor", 8, 29, 64, 8),
};

// The field ids are the same two as in PScaleControls, so the values read mean scale factors or
// offsets depending on which dialog was open.
constexpr std::array PrtPosControls{
    edit(PrintField::X, 80, 10),
    edit(PrintField::Y, 80, 28),
    ControlTemplate{Kind::DefaultPushButton, IdOk,     "&OK",     32, 50, 24, 14},
    ControlTemplate{Kind::PushButton,        IdCancel, "&Cancel", 87, 50, 25, 14},
    text("X-axis origin offset", 8, 11, 64, 8),
    text("Y-axis origin offset", 8, 29, 64, 8),
};

// Each text box is 18 units high, enough for two 8-unit lines, so a long sentence can wrap inside
// it. The OK button still carries IdOk although it is not a default button here.
constexpr std::array ScalHlpControls{
    text("The display graphs are 400 dots wide and 400 dots high.",                         3,  8, 133, 18),
    text("The size of the printed graph is controlled by the number of dots ",              3, 30, 133, 18),
    text("per inch drawn by your printer. If the resolution is 75 dots/inch then the",      3, 46, 133, 18),
    text("graph will be (200/75) inches wide, etc., if the x-axis scale factor is  1.0.",   3, 61, 133, 18),
    text("If that scale factor is 2.0, then the printed graph will be 2(200/75) inches wide", 3, 76, 133, 18),
    text("Note:Printer resolution may differ for the vertical (y) and horizontal(x) directions.",
         3, 96, 132, 18),
    ControlTemplate{Kind::PushButton, IdOk, "&OK", 55, 123, 29, 14},
};

// Here each control holds one line, 8 units high, with the line breaks made by hand. A reworded
// sentence has to be split again so that each piece fits its width.
constexpr std::array PosHlpControls{
    text("The printing coordinate origin is at the",   2,  6, 131, 8),
    text("upper left of a page. The actual offset  ",  2, 16, 136, 8),
    text("you get depends on the printer resolution.", 3, 27, 137, 8),
    text("If the resolution is 75 dots/inch and you",  3, 36, 138, 8),
    text("enter an x-offset value of 150, then the",   3, 46, 135, 8),
    text("printed matter will be moved (150/75)",      3, 56, 135, 8),
    text("inches to the right, with similar  y-axis",  3, 66, 135, 8),
    text("behavior.",                                  3, 76, 135, 8),
    ControlTemplate{Kind::DefaultPushButton, IdOk, "&OK", 52, 89, 24, 14},
};
// clang-format on

} // namespace

// The height of 74 is the button top 50, plus 14 for the button and 10 below; the offset dialog
// uses the same sizes.
const DialogTemplate PScaleDialog{"PSCALE", "Print Scaling Data", 18, 18, 139, 74, PScaleControls};
const DialogTemplate PrtPosDialog{"PRTPOS", "Print Origin Data", 18, 18, 139, 74, PrtPosControls};
// The button ends at 123 + 14 = 137, leaving 4 units below it.
const DialogTemplate ScalHlpDialog{"SCALHLP", "PRINT SCALING HELP", 18, 15, 141,
                                   141,       ScalHlpControls};
const DialogTemplate PosHlpDialog{"POSHLP",      "PRINTING OFFSET INFORMATION", 18, 18, 142, 111,
                                  PosHlpControls};

const DialogTemplate* findPrintDialog(std::string_view name)
{
    // A new print dialog must be listed here as well as declared in the header; any other name
    // ends in null, which callers have to handle.
    for (const DialogTemplate* dialog :
         {&PScaleDialog, &PrtPosDialog, &ScalHlpDialog, &PosHlpDialog})
        if (sameNameIgnoringCase(dialog->name, name))
            return dialog;
    return nullptr;
}

} // namespace orvane
