#pragma once

#include "graph_state.h"
#include "graph_window.h"
#include "print_dialogs.h"

namespace orvane {

// The GRAPH menu's commands of a graph window: 601 the scale factors, 602 the offsets, 603
// print, 604 the picture, 605 and 606 the two help boxes. Returns false for any other id.
bool printMenuCommand(GraphWindow& window, int id, Platform& platform, PrintContext& context);

// Has every graph window of graphs pass its GRAPH menu's commands to printMenuCommand.
// context must outlive graphs' windows.
void connectPrintCommands(GraphState& graphs, PrintContext& context);

} // namespace orvane
