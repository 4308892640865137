#pragma once

#include <string_view>

#include "platform/dialog.h"

namespace orvane {

// Control ids of the two print settings dialogs: the x value's field, then the y value's.
namespace PrintField {
inline constexpr int X = 101;
inline constexpr int Y = 102;
} // namespace PrintField

// "PSCALE", "Print Scaling Data": 101 x scale factor, 102 y scale factor, OK and Cancel.
extern const DialogTemplate PScaleDialog;
// "PRTPOS", "Print Origin Data": 101 x offset, 102 y offset, OK and Cancel.
extern const DialogTemplate PrtPosDialog;
// "SCALHLP", "PRINT SCALING HELP": six lines on the printed graph's size, and OK.
extern const DialogTemplate ScalHlpDialog;
// "POSHLP", "PRINTING OFFSET INFORMATION": eight lines on the print offsets, and OK.
extern const DialogTemplate PosHlpDialog;

// The print template whose name matches name without regard to case; null when there is none.
const DialogTemplate* findPrintDialog(std::string_view name);

} // namespace orvane
