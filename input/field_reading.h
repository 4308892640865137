#pragma once

#include <cstdint>

#include "platform/dialog.h"

namespace orvane {

// The value typed into edit control id: its first 14 characters with the blanks left out, read
// as a real and rounded to single precision. Anything that is not a number, an empty field
// included, reads as 0; nothing is shown.
float readFieldValue(DialogHandle& dialog, int id);

// The same for an integer: anything that is not an integer reads as 0.
std::int32_t readFieldCount(DialogHandle& dialog, int id);

} // namespace orvane
