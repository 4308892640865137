/*
 * Defines two information dialogs, one shown as startup advice and one as an About box, each made
 * of static text and a single OK button. Text is placed by row number, and the button position and
 * dialog height follow from the space the text takes. The About box names a platform chosen by the
 * preprocessor, and the same string is exported for use elsewhere. A lookup by name returns one of
 * the two templates.
 */
#include "help_dialogs.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "platform/names.h"

namespace orvane {

namespace {

using Kind = ControlKind;

// Lines of static text 10 units apart, wide enough for the longest startup line (48
// characters of 4 units).
constexpr int TextX = 12;
// The longest startup line needs 48 * 4 = 192 units, which leaves 8 to spare.
constexpr int TextWidth = 200;
constexpr int LineHeight = 8;
constexpr int LineStep = 10;
constexpr int TextTop = 10;
// The right margin of 12 matches TextX, giving 12 + 200 + 12 = 224.
constexpr int DialogWidth = TextX + TextWidth + 12;
constexpr int ButtonWidth = 40;
constexpr int ButtonHeight = 14;

// Row 3, for example, starts at 10 + 3 * 10 = 40. Skipping a row number leaves a blank line, which
// is how the startup text separates its paragraphs.
constexpr ControlTemplate line(int row, std::string_view text)
{
    return ControlTemplate{Kind::Static, -1,        text, TextX, TextTop + row * LineStep,
                           TextWidth,    LineHeight};
}

// The button is centred from the dialog's own width: (224 - 40) / 2 = 92, so it stays centred if
// the text column is widened.
constexpr ControlTemplate okButton(int y)
{
    return ControlTemplate{Kind::DefaultPushButton,
                           IdOk,
                           "&OK",
                           (DialogWidth - ButtonWidth) / 2,
                           y,
                           ButtonWidth,
                           ButtonHeight};
}

// Row 6 is the gap between the two paragraphs.
constexpr int StartupButtonTop = TextTop + 12 * LineStep + 4;

// clang-format off
constexpr std::array StartupControls{
    line(0,  "Before &Running Orvane, you must choose"),
    line(1,  "a mode via the &Mode menu item.  Default"),
    line(2,  "parameters are available for all  four modes"),
    line(3,  "so you can choose any one of them and"),
    line(4,  "simply select OK, and then select &Run"),
    line(5,  "to initiate a sample run."),
    line(7,  "However, before you start a run you must be sure"),
    line(8,  "sure that files TALVEXW.DLL and ORVANE.HLP"),
    line(9,  "are in the same diretory as ORVANE.EXE, or in"),
    line(10, "your main WINDOWS directory."),
    okButton(StartupButtonTop),
};
// clang-format on

#if defined(__linux__)
constexpr std::string_view PlatformLine = "for Linux desktops (Qt 6)";
#elif defined(_WIN32)
constexpr std::string_view PlatformLine = "for Windows desktops (Qt 6)";
#elif defined(__APPLE__)
constexpr std::string_view PlatformLine = "for macOS desktops (Qt 6)";
#else
constexpr std::string_view PlatformLine = "for desktops with Qt 6";
#endif

// Two single lines come first and the second ends at 28, so a start at 10 + 30 + 2 = 42 leaves a
// 14-unit gap.
constexpr int ParagraphTop = TextTop + 3 * LineStep + 2;
// Room for four wrapped lines; a longer paragraph needs a larger factor, and the button and dialog
// height then follow.
constexpr int ParagraphHeight = 4 * LineStep;
// This gives 42 + 40 + 8 = 90, and with the button and bottom margin a dialog height of 114.
constexpr int AboutButtonTop = ParagraphTop + ParagraphHeight + 8;

// clang-format off
constexpr std::array AboutControls{
    line(0, "Orvane, a tabulation program for Mie scattering properties"),
    line(1, PlatformLine),
    ControlTemplate{Kind::Static, -1,
                    "Its scattering calculations are based on a Mie series code published "
                    "earlier in the scientific literature, carried over into this program and "
                    "checked against values derived independently.",
                    TextX, ParagraphTop, TextWidth, ParagraphHeight},
    okButton(AboutButtonTop),
};
// clang-format on

} // namespace

// The header's extern declaration gives this const object external linkage; without it the
// definition would be private to this source file. Its height is 134 + 14 + 10 = 158.
const DialogTemplate StartupDialog{"STARTUP",
                                   "Orvane Startup Information",
                                   40,
                                   30,
                                   DialogWidth,
                                   StartupButtonTop + ButtonHeight + 10,
                                   StartupControls};

const DialogTemplate AboutMieDialog{
    "ABOUT_MIE",  "About Orvane", 40, 30, DialogWidth, AboutButtonTop + ButtonHeight + 10,
    AboutControls};

const std::string_view AboutPlatformLine = PlatformLine;

const DialogTemplate* findHelpDialog(std::string_view name)
{
    // A further help dialog has to be added to this list to be found by name.
    for (const DialogTemplate* dialog : {&StartupDialog, &AboutMieDialog})
        if (sameNameIgnoringCase(dialog->name, name))
            return dialog;
    return nullptr;
}

} // namespace orvane
