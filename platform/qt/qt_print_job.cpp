#include "qt_print_job.h"

#include <cassert>

#include <QPrinter>

#include "qt_canvas.h"
#include "qt_text.h"

namespace orvane {

QtPrintJob::QtPrintJob(std::unique_ptr<QPrinter> printer) : m_printer(std::move(printer))
{
    assert(m_printer);
}

QtPrintJob::~QtPrintJob()
{
    if (m_painter.isActive()) {
        m_printer->abort();
        m_painter.end();
    }
}

bool QtPrintJob::startDocument(std::string_view documentName)
{
    if (m_painter.isActive())
        return false;
    m_printer->setDocName(toQString(documentName));
    // Fails when no print service takes the job or the file cannot be written.
    if (!m_painter.begin(m_printer.get()))
        return false;
    m_painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    m_painter.setRenderHint(QPainter::LosslessImageRendering, true);
    m_pageEnded = false;
    return true;
}

bool QtPrintJob::stretchImage(int x, int y, int width, int height, const Image& image,
                              int sourceWidth, int sourceHeight)
{
    if (!m_painter.isActive())
        return false;
    if (m_pageEnded) {
        if (!m_printer->newPage())
            return false;
        m_pageEnded = false;
    }
    if (width <= 0 || height <= 0 || sourceWidth <= 0 || sourceHeight <= 0)
        return true;
    const auto* source = dynamic_cast<const QtImage*>(&image);
    assert(source && "an image of another backend");
    m_painter.drawImage(QRect(x, y, width, height), source->pixels(),
                        QRect(0, 0, sourceWidth, sourceHeight));
    return true;
}

bool QtPrintJob::newFrame()
{
    if (!m_painter.isActive())
        return false;
    // The page is ended when the next drawing starts another or the document ends.
    m_pageEnded = true;
    return true;
}

bool QtPrintJob::endDocument()
{
    if (!m_painter.isActive())
        return false;
    return m_painter.end();
}

} // namespace orvane
