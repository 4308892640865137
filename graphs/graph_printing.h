#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "input/print_settings.h"
#include "platform/canvas.h"
#include "platform/message_box.h"
#include "platform/platform.h"
#include "platform/window.h"

namespace orvane {

class GraphWindow;

// The name every print job of a graph is given.
inline constexpr std::string_view PrintDocumentName = "HardCopy";

// Printer dots are addressed with signed 16-bit coordinates: the place and the size of the
// printed graph must each stay within this bound.
inline constexpr int MaxDeviceCoordinate = 32767;

// The resolution of a page saved as a PDF file in place of a printer, a common printer's.
inline constexpr int PdfDotsPerInch = 300;

// The default printer named as "device,driver,port": the port is the text after the last
// comma, the driver the text between the last two, the device all before them, so that a
// device name may hold commas (a print service's queue "Lab,PDF" may).
struct PrinterDevice
{
    std::string driver;
    std::string device;
    std::string port;
};

// Splits a printer entry. Null when it has fewer than two commas or names no device (an empty
// one, or one of commas only), which is also how an empty entry (no printer set up) and ",,,"
// read.
//   "PDF,cups,CUPS" -> {"cups", "PDF", "CUPS"}   "Lab,PDF,cups,CUPS" -> device "Lab,PDF"
std::optional<PrinterDevice> getPrinterDevice(std::string_view entry);

// Where a w x h image lands on the page, in printer dots: (Trunc(xOffset), Trunc(yOffset)),
// Trunc(w * xScale) x Trunc(h * yScale). Computed in long double, so that values far beyond
// any device are kept as they are for the checks below.
struct PrintPlacement
{
    long double x = 0;
    long double y = 0;
    long double width = 0;
    long double height = 0;
};
PrintPlacement printPlacement(const PrintSettings& print, int imageWidth, int imageHeight);

// Both printed sizes of a w x h image from 1 to 32767 dots, else "Scaled graph size outside 1
// to 32767 printer dots!" (caption " error !"). The scale factors are taken as positive.
bool checkPrintedSize(MessageOwner& owner, const PrintSettings& print, int imageWidth,
                      int imageHeight);
// Both offsets at most 32767 dots, else "Offsets above 32767 printer dots not allowed!"
// (caption " error !"). The offsets are taken as not negative.
bool checkOffsetRange(MessageOwner& owner, const PrintSettings& print);

// Texts of the print command's messages, owned by the graph window.
inline constexpr std::string_view NoBitmapText = "BitMap Not Found";
inline constexpr std::string_view NoBitmapCaption = "Error";
inline constexpr std::string_view PrintProblemCaption = "Cannot Print Graph";
inline constexpr std::string_view OfferPdfText = "Save the page as a PDF file instead?";

// Prints bitmap as one page named "HardCopy" on the default printer, placed and stretched by
// the print settings. Settings the print dialogs would refuse (scale factors of 0 or less,
// negative offsets, sizes or offsets beyond the device range) are refused here too, with the
// dialogs' messages. When there is no printer, its entry cannot be split, it cannot be
// opened or it fails the job, the user is told and offered to save the same page as a PDF
// file. Every message is owned by window.
void printGraphBitmap(WindowHandle& window, Platform& platform, const Image& bitmap,
                      const PrintSettings& print);

// Command 603: "BitMap Not Found" while no window of this kind has painted, else the graph's
// image, drawn again from the current data, goes to printGraphBitmap.
void printGraphCommand(GraphWindow& window, Platform& platform, const PrintSettings& print);

} // namespace orvane
