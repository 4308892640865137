/*
 * Prints a graph's image as one page on the default printer, and offers the same page as a PDF
 * file when that does not work. printGraphCommand has the window redraw its image and passes it to
 * printGraphBitmap, which checks the settings, computes the placement, opens the printer and gives
 * the job to runJob. When there is no usable printer or the job fails, offerPdf sends the same
 * image and placement through runJob to a PDF job. Placement values stay in long double until the
 * range checks have passed; runJob alone turns them into int.
 */
#include "graph_printing.h"

#include <cmath>
#include <filesystem>
#include <memory>
#include <system_error>

#include "graph_window.h"
#include "input/settings_file.h"

namespace orvane {

namespace {

// A refused start is kept apart from a later failure because printGraphBitmap words them
// differently, and asks the job for its reason only after a later failure.
enum class JobResult
{
    Printed,
    NotStarted, // the device did not take the job
    Failed,     // a later step failed; the job was abandoned
};

// Sends the page in a fixed order: start the document, stretch the image, end the page, end the
// document. The first step that fails ends the run, and the job object is left for the caller to
// release.
JobResult runJob(PrintJob& job, const Image& bitmap, const PrintPlacement& place)
{
    if (!job.startDocument(PrintDocumentName))
        return JobResult::NotStarted;
    const int w = bitmap.width();
    const int h = bitmap.height();
    // The checks keep every number within the device range, so these conversions are exact.
    if (!job.stretchImage(static_cast<int>(place.x), static_cast<int>(place.y),
                          static_cast<int>(place.width), static_cast<int>(place.height), bitmap, w,
                          h))
        return JobResult::Failed;
    if (!job.newFrame())
        return JobResult::Failed;
    if (!job.endDocument())
        return JobResult::Failed;
    return JobResult::Printed;
}

// The error code keeps exists() from throwing. A path that cannot be examined counts as not
// existing, so choosePdfFile returns it without the overwrite question.
bool fileExists(const std::string& path)
{
    std::error_code error;
    return std::filesystem::exists(std::filesystem::path(path), error);
}

// The file-save dialog until the user names a file that may be written: an existing one only
// when the user agrees to overwrite it. Empty when the user gives up.
std::optional<std::string> choosePdfFile(WindowHandle& window)
{
    for (;;) {
        std::optional<std::string> path = window.saveFileDialog("HardCopy.pdf");
        if (!path)
            return std::nullopt;
        if (!fileExists(*path))
            return path;
        const MessageAnswer answer =
            window.messageBox("Overwrite file: " + *path + " ?", "* File Already Exists! *",
                              MessageStyle::YesNoCancelQuestion);
        if (answer == MessageAnswer::Yes)
            return path;
        // The answer No reaches the end of the loop and opens the dialog again, with the same
        // offered name.
        if (answer == MessageAnswer::Cancel)
            return std::nullopt;
    }
}

// Tells why the page was not printed and, when the user wants it, saves it as a PDF file.
void offerPdf(WindowHandle& window, Platform& platform, const Image& bitmap,
              const PrintPlacement& place, const std::string& problem)
{
    if (window.messageBox(problem + "\n" + std::string(OfferPdfText), PrintProblemCaption,
                          MessageStyle::YesNoQuestion) != MessageAnswer::Yes)
        return;
    const std::optional<std::string> path = choosePdfFile(window);
    if (!path)
        return;
    // The placement is used unchanged, in dots, so the size on the PDF page follows from
    // PdfDotsPerInch and not from the printer's resolution: 1500 dots become 5 inches.
    std::unique_ptr<PrintJob> job = platform.openPdfPrinter(*path, PdfDotsPerInch);
    if (!job) {
        window.messageBox("PDF files cannot be made on this system.", PrintProblemCaption,
                          MessageStyle::Ok);
        return;
    }
    // A job that did not start and one that failed later get the same message here.
    if (runJob(*job, bitmap, place) != JobResult::Printed)
        window.messageBox("The PDF file " + *path + " could not be written.", PrintProblemCaption,
                          MessageStyle::Ok);
}

} // namespace

std::optional<PrinterDevice> getPrinterDevice(std::string_view entry)
{
    // Split from the right: driver and port names hold no comma, a device name may.
    const std::size_t last = entry.rfind(',');
    // A comma at position 0 must be refused here: last - 1 would wrap round to the largest index,
    // and the next search would find that same comma again.
    if (last == std::string_view::npos || last == 0)
        return std::nullopt;
    // Starts just left of the last comma, so that it is not found twice.
    const std::size_t second = entry.rfind(',', last - 1);
    if (second == std::string_view::npos)
        return std::nullopt;
    // In "Lab,PDF,cups,CUPS" the commas are at 3, 7 and 12, so last is 12 and second is 7: the
    // device is the first 7 characters, "Lab,PDF", the driver the 4 from position 8, "cups", and
    // the port the rest from 13, "CUPS".
    PrinterDevice printer;
    printer.device = entry.substr(0, second);
    printer.driver = entry.substr(second + 1, last - second - 1);
    printer.port = entry.substr(last + 1);
    // An empty device has no such character either, so ",cups,CUPS" is refused like ",,,". The
    // driver and the port may be empty: "PDF,," is accepted.
    if (printer.device.find_first_not_of(',') == std::string::npos)
        return std::nullopt;
    return printer;
}

PrintPlacement printPlacement(const PrintSettings& print, int imageWidth, int imageHeight)
{
    // Fractions are cut toward zero, not rounded: a width of 333 at a scale of 0.5 is 166.5 and
    // becomes 166 dots, and an offset of 10.9 becomes 10.
    return PrintPlacement{
        std::trunc(static_cast<long double>(print.xOffset)),
        std::trunc(static_cast<long double>(print.yOffset)),
        std::trunc(static_cast<long double>(imageWidth) * print.xScale),
        std::trunc(static_cast<long double>(imageHeight) * print.yScale),
    };
}

bool checkPrintedSize(MessageOwner& owner, const PrintSettings& print, int imageWidth,
                      int imageHeight)
{
    const PrintPlacement place = printPlacement(print, imageWidth, imageHeight);
    // The bounds apply to the truncated size: 0.9 dots counts as 0 and is refused, 32767.9 counts
    // as 32767 and passes. A size that is not a number fails both comparisons and is refused too.
    auto fits = [](long double size) { return size >= 1 && size <= MaxDeviceCoordinate; };
    if (fits(place.width) && fits(place.height))
        return true;
    owner.messageBox("Scaled graph size outside 1 to 32767 printer dots!", " error !",
                     MessageStyle::Ok);
    return false;
}

bool checkOffsetRange(MessageOwner& owner, const PrintSettings& print)
{
    // Only x and y are read, so the image size may be given as 0.
    const PrintPlacement place = printPlacement(print, 0, 0);
    if (place.x <= MaxDeviceCoordinate && place.y <= MaxDeviceCoordinate)
        return true;
    owner.messageBox("Offsets above 32767 printer dots not allowed!", " error !", MessageStyle::Ok);
    return false;
}

void printGraphBitmap(WindowHandle& window, Platform& platform, const Image& bitmap,
                      const PrintSettings& print)
{
    const int w = bitmap.width();
    const int h = bitmap.height();
    // The order matters: the size and offset range checks assume positive scales and offsets that
    // are not negative, so each runs after the check that ensures this. The first refusal stops
    // the chain, so the user sees one message.
    if (!checkScaleFactors(window, print) || !checkPrintedSize(window, print, w, h) ||
        !checkOffsets(window, print) || !checkOffsetRange(window, print))
        return;
    const PrintPlacement place = printPlacement(print, w, h);

    const std::string entry = platform.defaultPrinter();
    const std::optional<PrinterDevice> printer = getPrinterDevice(entry);
    if (!printer) {
        // No entry, or one that names no device, such as ",,,".
        const bool none = entry.empty() || entry.front() == ',';
        offerPdf(window, platform, bitmap, place,
                 none ? std::string("No default printer is set up.")
                      : "The default printer entry \"" + entry +
                            "\" does not name a device, a driver and a port.");
        return;
    }
    // The driver goes before the device here, while the entry text has the device first.
    std::unique_ptr<PrintJob> job =
        platform.openPrinter(printer->driver, printer->device, printer->port);
    if (!job) {
        offerPdf(window, platform, bitmap, place,
                 "The printer " + printer->device + " cannot be opened.");
        return;
    }
    switch (runJob(*job, bitmap, place)) {
    case JobResult::Printed:
        return;
    case JobResult::NotStarted:
        // The job is released before the user is asked, so it is not held open while the dialogs
        // wait for an answer.
        job.reset();
        offerPdf(window, platform, bitmap, place,
                 "The printer " + printer->device + " did not accept the print job.");
        return;
    case JobResult::Failed: {
        // The reason is copied before the reset, because the job cannot be asked once it is gone.
        const std::string reason = job->problem();
        job.reset();
        offerPdf(window, platform, bitmap, place,
                 reason.empty()
                     ? "Printing on " + printer->device + " failed; the job was cancelled."
                     : "Printing on " + printer->device + " failed: " + reason);
        return;
    }
    }
}

void printGraphCommand(GraphWindow& window, Platform& platform, const PrintSettings& print)
{
    WindowHandle* handle = window.handle();
    if (!handle)
        return;
    // The page shows the current data, even when the window has not painted since it changed
    // (minimized, or its repaint still pending).
    if (!window.redrawImage()) {
        handle->messageBox(NoBitmapText, NoBitmapCaption, MessageStyle::Ok);
        return;
    }
    // The bitmap is dereferenced without a test; the success of redrawImage just above is what
    // this relies on.
    printGraphBitmap(*handle, platform, *window.canvas().bitmap, print);
}

} // namespace orvane
