#pragma once

#include <string_view>

#include "platform/menu.h"

namespace orvane {

// Command numbers of the main window's menu bar.
namespace MainCommand {
inline constexpr int New = 101;
inline constexpr int Save = 103;
inline constexpr int SaveAs = 104;
// Export of the kept results as comma-separated values.
inline constexpr int ExportCsv = 106;
// Exit and the permanently greyed "&Print..." share this number, so 105 always means Exit.
inline constexpr int Exit = 105;
inline constexpr int SingleSize = 110;
inline constexpr int SingleRadius = 120;
inline constexpr int SizeRange = 130;
inline constexpr int RadiusRange = 140;
inline constexpr int Options = 200;
inline constexpr int Run = 401;
inline constexpr int StartupInfo = 501;
inline constexpr int About = 504;
inline constexpr int HelpOnHelp = 506;
inline constexpr int HelpIndex = 510;
inline constexpr int GraphExtinction = 611;
inline constexpr int GraphScattering = 612;
inline constexpr int GraphAbsorption = 613;
inline constexpr int GraphBackscatter = 614;
inline constexpr int GraphPhaseFunction = 620;
inline constexpr int Reset = 701;
} // namespace MainCommand

// Command numbers of the graph windows' menu bar.
namespace GraphCommand {
inline constexpr int ScaleFactors = 601;
inline constexpr int Offsets = 602;
inline constexpr int BeginPrint = 603;
// The graph as a PNG, SVG or PDF file.
inline constexpr int SavePicture = 604;
inline constexpr int ScalingInfo = 605;
inline constexpr int OffsetInfo = 606;
} // namespace GraphCommand

// The main window's menu bar "ORVANE_1" (loaded by the name "orvane_1").
extern const MenuTable MainMenu;
// The graph windows' menu bar "GRAPH" (loaded by the name "graph").
extern const MenuTable GraphMenu;

// The menu table whose name matches name without regard to case; null when there is none.
const MenuTable* findMenu(std::string_view name);

} // namespace orvane
