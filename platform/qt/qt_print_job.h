#pragma once

#include <memory>
#include <string>

#include <QPainter>
#include <QString>

#include "platform/canvas.h"

class QPrinter;

namespace orvane {

// One page on a QPrinter, addressed in printer dots from the paper's upper-left corner.
// Images are stretched pixel for pixel (no smoothing) and stored without lossy compression.
// A job dropped before endDocument is abandoned, never printed.
//
// A printer that writes a file (its output file name set) writes the page to a private
// temporary file, which replaces the file through the file service only once the page is
// complete: a full disk or a failed write fails endDocument and leaves an earlier file of that
// name as it was, and a target that may not be saved onto (a FIFO, a device, a write-protected
// file) fails startDocument.
class QtPrintJob final : public PrintJob
{
public:
    explicit QtPrintJob(std::unique_ptr<QPrinter> printer);
    ~QtPrintJob() override;

    bool startDocument(std::string_view documentName) override;
    bool stretchImage(int x, int y, int width, int height, const Image& image, int sourceWidth,
                      int sourceHeight) override;
    bool newFrame() override;
    // On a print service: the job goes to the service now, which is then asked whether it took
    // it; a job it refused or stopped fails (problem() says why).
    bool endDocument() override;
    std::string problem() const override { return m_problem; }

    QPrinter& printer() { return *m_printer; }

private:
    // Puts the finished page in place of the target; false when it is not whole.
    bool completeFile();
    void dropPartFile();

    std::unique_ptr<QPrinter> m_printer;
    QPainter m_painter;
    bool m_pageEnded = false;
    QString m_targetFile; // the file the printer writes, when it writes one
    QString m_partFile;   // the temporary file it writes meanwhile
    std::string m_problem;
};

} // namespace orvane
