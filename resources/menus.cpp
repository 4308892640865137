/*
 * Describes the menu bars of the main window and the graph windows as nested compile-time tables.
 * Leaf entries carry a command number, and popups carry a span of child entries. The tables are
 * built from the innermost menu outwards, because a popup needs its children already defined. A
 * lookup by name returns one of the two finished bars.
 */
#include "menus.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "platform/names.h"

namespace orvane {

namespace {

using Kind = MenuEntry::Kind;

// The greyed flag matters for "&Print...", which carries Exit's number: were it selectable,
// choosing it would send Exit.
constexpr MenuEntry item(std::string_view text, int command, bool greyed = false)
{
    return MenuEntry{Kind::Item, text, command, greyed, {}};
}

// Command 0 is none of the numbers in the header, so a separator cannot be mistaken for a command;
// popups use it too.
constexpr MenuEntry separator() { return MenuEntry{Kind::Separator, {}, 0, false, {}}; }

// The span only refers to the children, so they must outlive the menu; the namespace-scope arrays
// below do.
constexpr MenuEntry popup(std::string_view text, std::span<const MenuEntry> children)
{
    return MenuEntry{Kind::Popup, text, 0, false, children};
}

// clang-format off
constexpr std::array FileEntries{
    item("&New",           MainCommand::New),
    item("&Save",          MainCommand::Save),
    item("Save &as...",    MainCommand::SaveAs),
    item("&Export CSV...", MainCommand::ExportCsv),
    separator(),
    item("&Print...",      MainCommand::Exit, true),
    separator(),
    item("E&xit",          MainCommand::Exit),
};

// The order shown is not the numeric order (110, 130, 120, 140), so a mode has to be recognised by
// its command, not by its position.
constexpr std::array ModeEntries{
    item("Single Mie Si&ze-Parameter",               MainCommand::SingleSize),
    item("A Ran&ge of Mie Size-Parameters",          MainCommand::SizeRange),
    item("&Single Radius and Wavelength",            MainCommand::SingleRadius),
    item("A &Range of Radii at a Single Wavelength", MainCommand::RadiusRange),
};

constexpr std::array QuantityEntries{
    item("&Extinction Q or C vs size",  MainCommand::GraphExtinction),
    item("&Scattering Q or C vs size",  MainCommand::GraphScattering),
    item("&Absorption Q or C vs size",  MainCommand::GraphAbsorption),
    item("&Backscatter Q or C vs size", MainCommand::GraphBackscatter),
};

// Nests a second level: the four quantities are reached through Graph and then "Q's or C's".
constexpr std::array GraphEntries{
    popup("Q's or C's", QuantityEntries),
    item("Phase Function", MainCommand::GraphPhaseFunction),
};

constexpr std::array HelpEntries{
    item("Index",          MainCommand::HelpIndex),
    item("&Startup info",  MainCommand::StartupInfo),
    item("He&lp on Help",  MainCommand::HelpOnHelp),
    item("&About Orvane",  MainCommand::About),
};

// Options, Reset and Run are plain items on the bar and send their command directly. Reset is
// marked on its "e" because Run uses the "R".
constexpr std::array MainBar{
    popup("&File",    FileEntries),
    popup("&Mode",    ModeEntries),
    item("&Options",  MainCommand::Options),
    popup("&Graph",   GraphEntries),
    item("R&eset",    MainCommand::Reset),
    item("&Run",      MainCommand::Run),
    popup("&Help",    HelpEntries),
};

constexpr std::array PrintEntries{
    item("Scale &factors",      GraphCommand::ScaleFactors),
    item("Set &Offsets",        GraphCommand::Offsets),
    separator(),
    item("&Begin print",        GraphCommand::BeginPrint),
    item("Save &picture as...", GraphCommand::SavePicture),
};

constexpr std::array GraphHelpEntries{
    item("&Scaling info",         GraphCommand::ScalingInfo),
    item("Printing &offset info", GraphCommand::OffsetInfo),
};

// The graph commands, 601 to 606, do not overlap any main-window number.
constexpr std::array GraphBar{
    popup("&Print", PrintEntries),
    popup("&Help",  GraphHelpEntries),
};
// clang-format on

} // namespace

const MenuTable MainMenu{"ORVANE_1", MainBar};
const MenuTable GraphMenu{"GRAPH", GraphBar};

const MenuTable* findMenu(std::string_view name)
{
    // Only the bars listed here can be found by name.
    for (const MenuTable* table : {&MainMenu, &GraphMenu}) {
        if (sameNameIgnoringCase(table->name, name))
            return table;
    }
    return nullptr;
}

} // namespace orvane
