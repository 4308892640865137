#include "qt_print_job.h"

#include <cassert>
#include <filesystem>
#include <system_error>

#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryFile>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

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
    namespace fs = std::filesystem;
    QFile part(m_partFile);
    if (!part.open(QIODevice::ReadWrite))
        return false;
    // The PDF writer does not report failed writes: a whole file ends with its end marker, and
    // what the system has not yet put on the disk must get there.
    const qint64 size = part.size();
    if (size < 16 || !part.seek(size - 16) || !part.read(16).contains("%%EOF"))
        return false;
#ifndef _WIN32
    if (::fsync(part.handle()) != 0)
        return false;
#endif
    part.close();
    std::error_code error;
    const fs::path target = fs::path(m_targetFile.toStdU16String());
    const fs::path temporary = fs::path(m_partFile.toStdU16String());
    // Keep the permissions of a file that is replaced; a new one gets those of any file the
    // user creates (the temporary file was made private).
    fs::perms permissions = fs::status(target, error).permissions();
    if (error || permissions == fs::perms::unknown) {
#ifndef _WIN32
        const mode_t mask = ::umask(0);
        ::umask(mask);
        permissions = static_cast<fs::perms>(0666 & ~mask);
#else
        permissions = fs::perms::owner_read | fs::perms::owner_write;
#endif
    }
    fs::permissions(temporary, permissions, error);
    fs::rename(temporary, target, error);
    if (error)
        return false;
    m_partFile.clear();
    return true;
}

bool QtPrintJob::startDocument(std::string_view documentName)
{
    if (m_painter.isActive())
        return false;
    m_printer->setDocName(toQString(documentName));
    if (m_targetFile.isEmpty())
        m_targetFile = m_printer->outputFileName();
    if (!m_targetFile.isEmpty()) {
        // Made (exclusively) beside the target, so that it can be renamed over it.
        QTemporaryFile part(m_targetFile + QStringLiteral(".XXXXXX"));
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
