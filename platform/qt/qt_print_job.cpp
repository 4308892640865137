#include "qt_print_job.h"

#include <cassert>
#include <string>
#include <string_view>

#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QTemporaryFile>

#include "platform/file_replace.h"
#include "print_service.h"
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
    dropPartFile();
}

void QtPrintJob::dropPartFile()
{
    if (!m_partFile.isEmpty())
        QFile::remove(m_partFile);
    m_partFile.clear();
}

bool QtPrintJob::completeFile()
{
    QFile part(m_partFile);
    if (!part.open(QIODevice::ReadOnly))
        return false;
    // The PDF writer does not report failed writes: a whole file ends with its end marker.
    const QByteArray page = part.readAll();
    part.close();
    if (page.size() < 16 || !page.right(16).contains("%%EOF"))
        return false;
    std::string error;
    return replaceFileContent(
        pathFromQString(m_targetFile),
        std::string_view(page.constData(), static_cast<std::size_t>(page.size())), error);
}

bool QtPrintJob::startDocument(std::string_view documentName)
{
    if (m_painter.isActive())
        return false;
    m_printer->setDocName(toQString(documentName));
    if (m_targetFile.isEmpty())
        m_targetFile = m_printer->outputFileName();
    if (!m_targetFile.isEmpty()) {
        // What may not be saved onto (a FIFO, a device, a write-protected file) fails at once.
        if (!saveRefusal(pathFromQString(m_targetFile)).empty())
            return false;
        // The page is made in a private file and then replaces the target through the file
        // service, whole or not at all.
        QTemporaryFile part(QDir::tempPath() + QStringLiteral("/orvane-page-XXXXXX.pdf"));
        part.setAutoRemove(false);
        if (!part.open())
            return false;
        m_partFile = part.fileName();
        part.close();
        m_printer->setOutputFileName(m_partFile);
    }
    // Fails when no print service takes the job or the file cannot be written.
    if (!m_painter.begin(m_printer.get())) {
        dropPartFile();
        return false;
    }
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
    if (m_partFile.isEmpty() && m_printer->outputFormat() == QPrinter::NativeFormat) {
        const std::string queue = fromQString(m_printer->printerName());
        const int before = newestPrintJob(queue);
        if (!m_painter.end())
            return false;
        m_problem = printJobProblem(queue, before);
        return m_problem.empty();
    }
    const bool ended = m_painter.end();
    if (m_partFile.isEmpty())
        return ended;
    const bool complete = ended && completeFile();
    dropPartFile();
    return complete;
}

} // namespace orvane
