#pragma once

#include <string_view>

#include <QIcon>

namespace orvane {

// The window icon a window's attributes name: "orvane_1" (matched without regard to case) is
// the program's icon, a lit sphere scattering rays on a light square, drawn at the usual
// icon sizes. Any other name gives a null icon (the system's default is shown).
QIcon windowIconNamed(std::string_view name);

} // namespace orvane
