#pragma once

#include <cstdint>
#include <optional>

#include "input/dialog_entries.h"
#include "platform/message_box.h"

namespace orvane {

// The checks of the data-entry dialogs. Each judges the entry values, shows its fixed message
// in a box owned by the dialog (OK button, no icon) when they fail, and returns whether they
// pass. Limits are compared at single precision with the single-precision entries, so an entry
// of exactly 0.01 passes a 0.01 lower limit.

// 0.01 <= entryX <= 400.
bool checkSizeParam(MessageOwner& dialog, const DialogEntries& entries);
// 0.01 <= 2 pi entryRadius / entryWavelength <= 400. Passes without a message when the
// wavelength is 0: no size parameter can be formed, and checkWavelength names the fault.
bool checkRadius(MessageOwner& dialog, const DialogEntries& entries);
// entryXMin >= 0.01.
bool checkXMin(MessageOwner& dialog, const DialogEntries& entries);
// entryXMax <= 400, and entryXMax >= entryXMin; both are judged, so both messages may show.
bool checkXMax(MessageOwner& dialog, const DialogEntries& entries);
// entryXStep > 0.
bool checkXStep(MessageOwner& dialog, const DialogEntries& entries);
// entryWavelength > 0.
bool checkWavelength(MessageOwner& dialog, const DialogEntries& entries);
// entryM > 0.
bool checkRefIndexReal(MessageOwner& dialog, const DialogEntries& entries);
// entryK >= 0 (a non-absorbing sphere passes).
bool checkRefIndexImag(MessageOwner& dialog, const DialogEntries& entries);
// The size-parameter range gives 1 to 101 sizes (see rangeSizeCount).
bool checkSizeCount(MessageOwner& dialog, const DialogEntries& entries);

// The radius range gives 1 to 101 sizes, with the message of checkSizeCount.
bool checkRadiusCount(MessageOwner& dialog, const DialogEntries& entries);
// Every radius the run would use, rMin + (i - 1) rStep for i = 1 .. count, has a size parameter
// 2 pi r / entryWavelength from 0.01 to 400, with the message of checkRadius. Passes without a
// message when the wavelength is 0 or the range gives no count from 1 to 101: the radii cannot
// be judged then, and checkWavelength or checkRadiusCount names the fault. A negative
// wavelength gives negative size parameters, refused as checkRadius refuses them.
bool checkRadiusRange(MessageOwner& dialog, const DialogEntries& entries);

// Trunc((last - first) / step) + 1, computed in extended precision from the single-precision
// values; empty when that is not 1 to 101. A step of 0 gives no count (nothing is divided by
// it), nor does a quotient too large to count; a negative step counts a range that falls.
//   (1, 2, 0.1) -> 10: 0.1 is held slightly above 0.1     (1, 101, 1) -> 101    (1, 102, 1) -> {}
//   (2, 1, -1) -> 2     (1, 10, -1) -> {}: Trunc(-9) + 1 = -8
std::optional<std::int16_t> rangeSizeCount(float first, float last, float step);

// 2 pi radius / wavelength in extended precision, rounded to single precision.
float radiusSizeParam(float radius, float wavelength);

} // namespace orvane
