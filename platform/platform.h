#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "canvas.h"
#include "picture.h"
#include "window.h"

namespace orvane {

// The process-wide services of a backend. One instance lives for the program's run.
class Platform
{
public:
    virtual ~Platform() = default;

    // Creates a top-level window; the object's created() is called before this returns.
    virtual void createWindow(WindowObject& object, const WindowAttributes& attributes) = 0;
    // Runs the message loop until no top-level window is left.
    virtual int runMessageLoop() = 0;
    // From now on, a termination signal caught by catchTerminationSignals() that arrives (or
    // has arrived) calls handler with it from the message loop, at a point where no command is
    // half done. Without catching, or on a backend that has no loop, nothing happens.
    // The handler is taken by value: a backend that keeps it moves it into place.
    // NOLINTNEXTLINE(performance-unnecessary-value-param)
    virtual void onTerminationSignal(std::function<void(int signal)> /*handler*/) {}

    // Height plus external leading of the system fixed-pitch font on the screen, in pixels.
    virtual int fixedFontLineHeight() = 0;
    // A white off-screen image of the given size.
    virtual std::unique_ptr<Image> createImage(int width, int height) = 0;

    // The program file's full path.
    virtual std::string programFilePath() = 0;
    // The directory that holds settings files ($XDG_CONFIG_HOME, default ~/.config).
    virtual std::string settingsDirectory() = 0;

    // The default printer as "device,driver,port", or empty when none is configured.
    virtual std::string defaultPrinter() = 0;
    // A job on the printer named by device; null when the printer cannot be opened.
    virtual std::unique_ptr<PrintJob> openPrinter(std::string_view driver, std::string_view device,
                                                  std::string_view port) = 0;
    // A job that prints into a PDF file at path instead of a printer, on a page of the usual
    // paper size with dotsPerInch dots to the inch; null when this backend makes no PDF files.
    // A file that cannot be written fails the job's startDocument.
    virtual std::unique_ptr<PrintJob> openPdfPrinter(std::string_view /*path*/, int /*dotsPerInch*/)
    {
        return nullptr;
    }

    // What draws and encodes picture files; null when this backend makes none.
    virtual PictureMaker* pictureMaker() { return nullptr; }
};

} // namespace orvane
