/*
 * Turns the menu ids of a graph window into dialogs, printing or a saved picture.
 * connectPrintCommands installs the callback that GraphWindow::command calls, and the callback
 * hands the id to printMenuCommand together with the platform and print context it captured.
 */
#include "print_commands.h"

#include "graph_pictures.h"
#include "graph_printing.h"
#include "resources/menus.h"
#include "resources/print_dialogs.h"

namespace orvane {

namespace {

void showHelpDialog(GraphWindow& window, const DialogTemplate& dialogTemplate)
{
    // A window without a handle cannot own a dialog, so nothing is shown.
    if (WindowHandle* handle = window.handle()) {
        InformationDialog procedure;
        handle->runDialog(dialogTemplate, procedure);
    }
}

} // namespace

bool printMenuCommand(GraphWindow& window, int id, Platform& platform, PrintContext& context)
{
    switch (id) {
    case GraphCommand::ScaleFactors:
        runPrintScaleDialog(window, context);
        return true;
    case GraphCommand::Offsets:
        runPrintOffsetDialog(window, context);
        return true;
    case GraphCommand::BeginPrint:
        printGraphCommand(window, platform, context.print);
        return true;
    case GraphCommand::SavePicture:
        savePictureCommand(window, platform);
        return true;
    case GraphCommand::ScalingInfo:
        showHelpDialog(window, ScalHlpDialog);
        return true;
    case GraphCommand::OffsetInfo:
        showHelpDialog(window, PosHlpDialog);
        return true;
    default:
        return false;
    }
}

void connectPrintCommands(GraphState& graphs, PrintContext& context)
{
    Platform& platform = graphs.platform;
    // Both captures are references, so the platform too must live as long as the callback can be
    // called. The result is dropped: an unknown id has no effect.
    graphs.windowCommand = [&platform, &context](GraphWindow& window, int id) {
        printMenuCommand(window, id, platform, context);
    };
}

} // namespace orvane
