/*
 * Lays out four data-entry dialogs and one options dialog as compile-time tables of controls, and
 * finds a dialog by name. In the data-entry tables a label and its field are placed by row number,
 * and the button position and dialog height are derived from the number of rows. The options
 * dialog is placed by hand with literal coordinates. The controls carry the ids published in the
 * header, so a table and the code using its ids must change together.
 */
#include "data_entry_dialogs.h"

#include <array>

#include "platform/names.h"

namespace orvane {

namespace {

using Kind = ControlKind;

// Rows of label and field, 18 units apart; the labels' column is wide enough for the longest
// label ("Imaginary refractive index (k)", 30 characters of 4 units).
constexpr int LabelX = 10;
// The longest label needs 30 * 4 = 120 units, which leaves 6 to spare. The column ends at 10 + 126
// = 136, 4 units before the fields start.
constexpr int LabelWidth = 126;
constexpr int FieldX = 140;
constexpr int FieldWidth = 64;
constexpr int RowTop = 10;
constexpr int RowStep = 18;
// The fields end at 140 + 64 = 204, so 12 units remain as the right margin.
constexpr int DialogWidth = 216;
constexpr int ButtonWidth = 50;
constexpr int ButtonHeight = 14;

// clang-format off
constexpr ControlTemplate label(int row, std::string_view text)
{
    // The 8-unit text starts 2 units below the top of its 12-unit field, which centres the two on
    // each other: in row 0 the label covers 12 to 20 and the field 10 to 22. Static texts share
    // the id -1, so they cannot be told apart by id.
    return ControlTemplate{Kind::Static, -1, text, LabelX, RowTop + 2 + row * RowStep, LabelWidth,
                           8};
}

constexpr ControlTemplate field(int row, int id)
{
    return ControlTemplate{Kind::Edit, id, {}, FieldX, RowTop + row * RowStep, FieldWidth, 12};
}

constexpr ControlTemplate okButton(int y)
{
    // OK covers 48 to 98 and Cancel 118 to 168, which centres the pair in the 216-unit dialog.
    // Both positions are literals and have to be recomputed if DialogWidth or ButtonWidth changes.
    return ControlTemplate{Kind::DefaultPushButton, IdOk, "&OK", 48, y, ButtonWidth, ButtonHeight};
}

constexpr ControlTemplate cancelButton(int y)
{
    return ControlTemplate{Kind::PushButton, IdCancel, "&Cancel", 118, y, ButtonWidth,
                           ButtonHeight};
}

// The buttons' top below rows of fields, and the dialog's height below the buttons.
constexpr int buttonsTop(int rows)
{
    // For three rows this is 10 + 3 * 18 + 6 = 70; the last field ends at 58, so the gap is 12
    // units.
    return RowTop + rows * RowStep + 6;
}
constexpr int dialogHeight(int buttonTop)
{
    // Leaves 10 units under the buttons: a button top of 70 gives a height of 70 + 14 + 10 = 94.
    return buttonTop + ButtonHeight + 10;
}

constexpr std::string_view RefIndexRealLabel = "Real refractive index (m)";
constexpr std::string_view RefIndexImagLabel = "Imaginary refractive index (k)";

// Row numbers and field ids advance together, one label and one field per row. The count given to
// buttonsTop must equal the number of rows, here and in the matching dialog below.
constexpr std::array Case1Controls{
    label(0, "Size Parameter"),      field(0, EntryField::First),
    label(1, RefIndexRealLabel),     field(1, EntryField::Second),
    label(2, RefIndexImagLabel),     field(2, EntryField::Third),
    okButton(buttonsTop(3)),         cancelButton(buttonsTop(3)),
};

// The wavelength takes the second id here, so the refractive index moves to Third and Fourth; the
// same id means different quantities in different dialogs.
constexpr std::array Case2Controls{
    label(0, "Radius (any units)"),      field(0, EntryField::First),
    label(1, "Wavelength (same units)"), field(1, EntryField::Second),
    label(2, RefIndexRealLabel),         field(2, EntryField::Third),
    label(3, RefIndexImagLabel),         field(3, EntryField::Fourth),
    okButton(buttonsTop(4)),             cancelButton(buttonsTop(4)),
};

constexpr std::array Case3Controls{
    label(0, "Minimum Mie-Size (Xmin)"),  field(0, EntryField::First),
    label(1, "Maximum Mie-Size (Xmax)"),  field(1, EntryField::Second),
    label(2, "Mie-Size Increment (DX))"), field(2, EntryField::Third),
    label(3, RefIndexRealLabel),          field(3, EntryField::Fourth),
    label(4, RefIndexImagLabel),          field(4, EntryField::Fifth),
    okButton(buttonsTop(5)),              cancelButton(buttonsTop(5)),
};

// The note on units sits under the six rows, the buttons under the note.
constexpr int Case4NoteTop = RowTop + 6 * RowStep + 2;
// The note starts at 10 + 108 + 2 = 120 and is 8 units high, so buttons at 138 leave 10 units
// between them.
constexpr int Case4ButtonsTop = Case4NoteTop + 18;

constexpr std::array Case4Controls{
    label(0, "Minimum Radius (Rmin)"),  field(0, EntryField::First),
    label(1, "Maximum Radius (Rmax)"),  field(1, EntryField::Second),
    label(2, "Radius Increment (DR))"), field(2, EntryField::Third),
    label(3, "Wavelength"),             field(3, EntryField::Fourth),
    label(4, RefIndexRealLabel),        field(4, EntryField::Fifth),
    label(5, RefIndexImagLabel),        field(5, EntryField::Sixth),
    ControlTemplate{Kind::Static, -1, "NOTE: radii and wavelength must have the same units.",
                    LabelX, Case4NoteTop, DialogWidth - 2 * LabelX, 8},
    okButton(Case4ButtonsTop),          cancelButton(Case4ButtonsTop),
};

// Options: the count's label is 59 characters (236 units). The two check boxes are equally
// wide, so their boxes line up on the right of their texts.
constexpr int OptionsWidth = 300;
constexpr int BoxWidth = 176;

// These ids overlap the numbers of the entry fields (101, 102 and 105), so an id has a meaning
// only together with its dialog. The count's label ends at 250, just before its field at 254, and
// the buttons at 80 and 170 leave 80 units on either side.
constexpr std::array Options1Controls{
    ControlTemplate{Kind::Static, -1, "No. of phase function angles (Enter zero to omit , 181 max)",
                    10, 12, 240, 8},
    ControlTemplate{Kind::Edit, OptionsControl::AngleCount, {}, 254, 10, 32, 12},
    ControlTemplate{Kind::CheckBox, OptionsControl::LongFormPfn,
                    " Use long form pfn data in output file", 10, 32, BoxWidth, 12},
    ControlTemplate{Kind::Static, -1, "(one (angle,pfn) pair per line in saved file)",
                    22, 45, 200, 8},
    ControlTemplate{Kind::CheckBox, OptionsControl::CrossSections,
                    "          Compute Cross-Sections", 10, 62, BoxWidth, 12},
    ControlTemplate{Kind::Static, -1, "(Default is to compute efficiencies [Q's])",
                    22, 75, 200, 8},
    ControlTemplate{Kind::DefaultPushButton, IdOk, "&OK", 80, 94, ButtonWidth, ButtonHeight},
    ControlTemplate{Kind::PushButton, IdCancel, "&Cancel", 170, 94, ButtonWidth, ButtonHeight},
};
// clang-format on

} // namespace

// clang-format off
const DialogTemplate Case1Dialog{"CASE_1", "Data Entry for Single Mie-Size Case",
                                 40, 30, DialogWidth, dialogHeight(buttonsTop(3)), Case1Controls};
// The row count must match the one in Case2Controls; a smaller one would make the dialog too short
// for its buttons.
const DialogTemplate Case2Dialog{"CASE_2", "Data Entry for Single Radius Case",
                                 40, 30, DialogWidth, dialogHeight(buttonsTop(4)), Case2Controls};
const DialogTemplate Case3Dialog{"CASE_3", "Data for Looping over Size Parameters",
                                 40, 30, DialogWidth, dialogHeight(buttonsTop(5)), Case3Controls};
const DialogTemplate Case4Dialog{"CASE_4", "Data for Looping over Radii",
                                 40, 30, DialogWidth, dialogHeight(Case4ButtonsTop), Case4Controls};
// The height is worked out by hand: button top 94, plus 14 for the button and 10 below it, makes
// 118. Moving the buttons means changing it too.
const DialogTemplate Options1Dialog{"OPTIONS_1", "Options",
                                    30, 30, OptionsWidth, 118, Options1Controls};
// clang-format on

const DialogTemplate* findDataEntryDialog(std::string_view name)
{
    // A dialog is found by name only if it is listed here. Walking over pointers returns the
    // address of the lasting object instead of a copy.
    for (const DialogTemplate* candidate :
         {&Case1Dialog, &Case2Dialog, &Case3Dialog, &Case4Dialog, &Options1Dialog}) {
        if (sameNameIgnoringCase(candidate->name, name))
            return candidate;
    }
    return nullptr;
}

} // namespace orvane
