#pragma once

#include <cstdint>
#include <string_view>

#include "graph_frame.h"
#include "input/dialog_entries.h"
#include "platform/canvas.h"
#include "run/run_parameters.h"

namespace orvane {

// graphQuantity: the field of SizeResult a size graph shows, counting size as 1.
enum GraphQuantity : std::int16_t
{
    QuantityExt = 2,
    QuantitySca = 3,
    QuantityAbs = 4,
    QuantityBak = 5,
};

// The field of result that quantity selects (ext for anything out of 2..5).
float quantityValue(const SizeResult& result, int quantity);
// The graph's title: "Q(ext)" .. "Q(bak)" on the linear axis, "C(ext)" .. on a decade axis.
std::string_view quantityTitle(int quantity, bool crossSections);

// Whether the size graph of quantity can be drawn from run as it stands: at least two
// sizes, a first and a last size that differ, finite values, and with crossSections
// values that fit a decade axis. sizesAvailable is the opening command's business.
GraphProblem efficiencyGraphProblem(const RunParameters& run, int quantity);

// Draws the size graph of quantity into dc: efficiencies on the linear axis from 0 to 5,
// cross-sections (run.crossSections) on a decade axis. penWidth is the window's pen. When
// the data cannot be drawn, only the frame and a short note.
void drawEfficiencyGraph(Canvas& dc, GraphScale& scale, const RunParameters& run,
                         const DialogEntries& entries, int quantity, int lineHeight, int penWidth);

} // namespace orvane
