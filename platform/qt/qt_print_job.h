#pragma once

#include <memory>

#include <QPainter>

#include "platform/canvas.h"

class QPrinter;

namespace orvane {

// One page on a QPrinter, addressed in printer dots from the paper's upper-left corner.
// Images are stretched pixel for pixel (no smoothing) and stored without lossy compression.
// A job dropped before endDocument is abandoned, never printed.
class QtPrintJob final : public PrintJob
{
public:
    explicit QtPrintJob(std::unique_ptr<QPrinter> printer);
    ~QtPrintJob() override;

    bool startDocument(std::string_view documentName) override;
    bool stretchImage(int x, int y, int width, int height, const Image& image, int sourceWidth,
                      int sourceHeight) override;
    bool newFrame() override;
    bool endDocument() override;

    QPrinter& printer() { return *m_printer; }

private:
    std::unique_ptr<QPrinter> m_printer;
    QPainter m_painter;
    bool m_pageEnded = false;
};

} // namespace orvane
