#pragma once

#include "graph_frame.h"
#include "input/dialog_entries.h"
#include "platform/canvas.h"
#include "run/run_parameters.h"

namespace orvane {

// Whether the phase function in run can be drawn: at least two angles within the grid, an
// angle range of non-zero width, and values that fit a decade axis (all positive: before
// the first run and after the angle count changed they are zeros).
GraphProblem phaseGraphProblem(const RunParameters& run);

// Draws phaseFunction[1..angleCount] against scattering angle into dc on a decade axis,
// with the legend of the size it belongs to. penWidth is the window's pen. When the data
// cannot be drawn, only the frame and a short note.
void drawPhaseGraph(Canvas& dc, GraphScale& scale, const RunParameters& run,
                    const DialogEntries& entries, int lineHeight, int penWidth);

} // namespace orvane
