#pragma once

#include <string_view>

#include "platform/dialog.h"

namespace orvane {

// Control ids of the data-entry dialogs: edit fields from 101 (focused first) on, in the order
// of their labels; OK (IdOk) is the default button, Cancel is IdCancel.
namespace EntryField {
inline constexpr int First = 101;
inline constexpr int Second = 102;
inline constexpr int Third = 103;
inline constexpr int Fourth = 104;
inline constexpr int Fifth = 105;
inline constexpr int Sixth = 106;
} // namespace EntryField

// Control ids of the options dialog.
namespace OptionsControl {
inline constexpr int CrossSections = 101; // check box
inline constexpr int LongFormPfn = 102;   // check box
inline constexpr int AngleCount = 105;    // edit field
} // namespace OptionsControl

// "CASE_1", "Data Entry for Single Mie-Size Case": 101 x, 102 m, 103 k.
extern const DialogTemplate Case1Dialog;
// "CASE_2", "Data Entry for Single Radius Case": 101 radius, 102 wavelength, 103 m, 104 k.
extern const DialogTemplate Case2Dialog;
// "CASE_3", "Data for Looping over Size Parameters": 101 Xmin, 102 Xmax, 103 DX, 104 m, 105 k.
extern const DialogTemplate Case3Dialog;
// "CASE_4", "Data for Looping over Radii": 101 Rmin, 102 Rmax, 103 DR, 104 wavelength, 105 m,
// 106 k, and a note on units.
extern const DialogTemplate Case4Dialog;
// "OPTIONS_1", "Options": 105 angle count, check boxes 102 long-form phase function and 101
// cross-sections, each with a note below it.
extern const DialogTemplate Options1Dialog;

// The data-entry or options template whose name matches name without regard to case; null
// when there is none.
const DialogTemplate* findDataEntryDialog(std::string_view name);

} // namespace orvane
