#pragma once

#include <QFont>

namespace orvane {

// The font of the text display, the earlier build's edit control and the line height the
// tables are laid out by. Its columns need every character to advance by the same width.
// DejaVu Sans Mono (the package depends on fonts-dejavu-core) is asked for by name, at the size
// of the system's fixed font; without it, the system's fixed font if its advances are equal
// (fontconfig records no spacing for some monospaced fonts, Noto Sans Mono among them, so the
// fixed-pitch flag is not asked), else the first installed family whose advances are equal.
// Chosen once per process, the first time it is asked for.
QFont displayFont();

// Whether the digits, letters, blanks and signs the tables use all advance by the same width
// in font (at the screen's resolution).
bool hasEqualAdvances(const QFont& font);

} // namespace orvane
