/*
 * Runs the program on Qt: it opens top-level windows, turns the event loop, and supplies images,
 * printers and the help viewer. createWindow lists each window in m_topLevels, and runMessageLoop
 * blocks until the list is empty, because a window's destructor reports to topLevelGone, which
 * ends the loop after the last one. A first window must therefore exist before the loop is
 * started. Termination signals are delivered inside that same loop through a socket notifier.
 */
#include "qt_platform.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLocale>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSocketNotifier>
#include <QStandardPaths>

#include "display_font.h"
#include "help_viewer.h"
#include "platform/places.h"
#include "platform/process_start.h"
#include "print_service.h"
#include "qt_canvas.h"
#include "qt_print_job.h"
#include "qt_text.h"
#include "qt_window.h"

namespace orvane {

namespace {

// The driver and port texts of the printer identification "device,driver,port": printers are
// reached through the system's print service, which the port names.
#if defined(Q_OS_WIN)
constexpr const char* PrinterDriver = "winspool";
constexpr const char* PrinterPort = "WINSPOOL";
#else
constexpr const char* PrinterDriver = "cups";
constexpr const char* PrinterPort = "CUPS";
#endif

// QApplication keeps references to argc and argv for its whole life, so these have static storage.
int applicationArgc = 1;
char applicationName[] = "orvane";
char* applicationArgv[] = {applicationName, nullptr};

std::unique_ptr<QApplication> makeApplication(int& argc, char** argv)
{
    // With an application already in the process, m_application stays null, so this object neither
    // makes a second one nor deletes the caller's.
    if (QApplication::instance())
        return nullptr;
    auto application = std::make_unique<QApplication>(argc, argv);
    QApplication::setApplicationName(QStringLiteral("orvane"));
    return application;
}

} // namespace

QtPlatform::QtPlatform() : QtPlatform(applicationArgc, applicationArgv) {}

QtPlatform::QtPlatform(int& argc, char** argv) : m_application(makeApplication(argc, argv))
{
    // The program ends when its windows are gone, not when Qt thinks the last one closed.
    QApplication::setQuitOnLastWindowClosed(false);
}

QtPlatform::~QtPlatform()
{
    // Iterates over a copy, because each deleted window calls topLevelGone, which erases from
    // m_topLevels. An entry whose window goes meanwhile turns null, and deleting null does
    // nothing.
    const std::vector<QPointer<QtWindow>> windows = m_topLevels;
    for (const QPointer<QtWindow>& window : windows)
        delete window.data();
    m_helpViewer.reset();
}

void QtPlatform::createWindow(WindowObject& object, const WindowAttributes& attributes)
{
    auto* window = new QtWindow(*this, nullptr, object, attributes);
    // Listed before open(), so that windowOf finds the window while the object's created() runs.
    m_topLevels.emplace_back(window);
    window->open();
}

int QtPlatform::runMessageLoop()
{
    // With no window there would be no topLevelGone call to end the loop.
    if (m_topLevels.empty())
        return 0;
    ++m_loopDepth;
    const int result = QApplication::exec();
    --m_loopDepth;
    return result;
}

void QtPlatform::topLevelGone(QtWindow& window)
{
    // Called from the window's destructor, where the QPointer to it is not yet null, so the entry
    // is matched by address; entries already null go too.
    std::erase_if(m_topLevels, [&](const QPointer<QtWindow>& entry) {
        return entry.isNull() || entry.data() == &window;
    });
    if (m_topLevels.empty() && m_loopDepth > 0)
        QApplication::exit(0);
}

int QtPlatform::fixedFontLineHeight()
{
    const QFontMetrics metrics(displayFont());
    // A font may have negative leading, which must not pull lines into each other: height 15 with
    // leading -1 gives 15, with leading 2 gives 17.
    return metrics.height() + std::max(0, metrics.leading());
}

void QtPlatform::onTerminationSignal(std::function<void(int signal)> handler)
{
    // A later call only swaps the handler, as the notifier is made once and reads the member when
    // a signal arrives. Without a descriptor the handler is kept but not called.
    m_terminationHandler = std::move(handler);
    const int descriptor = terminationDescriptor();
    if (descriptor < 0 || m_terminationNotifier)
        return;
    // The loop wakes when the handler writes to its pipe; modal dialogs' loops included.
    m_terminationNotifier = std::make_unique<QSocketNotifier>(descriptor, QSocketNotifier::Read);
    QObject::connect(m_terminationNotifier.get(), &QSocketNotifier::activated, [this] {
        // Drained before the handler runs, since the notifier fires again as long as there is
        // something to read.
        drainTerminationDescriptor();
        if (m_terminationHandler)
            m_terminationHandler(caughtTerminationSignal());
    });
}

std::unique_ptr<Image> QtPlatform::createImage(int width, int height)
{
    return std::make_unique<QtImage>(width, height);
}

std::string QtPlatform::programFilePath()
{
    return pathFromQString(QCoreApplication::applicationFilePath());
}

std::string QtPlatform::settingsDirectory()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // The desktop rule, with the home folder found as every program finds it.
    return environmentSettingsDirectory();
#else
    return pathFromQString(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
#endif
}

std::string QtPlatform::defaultPrinter()
{
    const QPrinterInfo printer = QPrinterInfo::defaultPrinter();
    if (printer.isNull() || printer.printerName().isEmpty())
        return {};
    // A printer called "Office" gives "Office,cups,CUPS" where the driver is cups. An empty text
    // means there is no default printer.
    return fromQString(printer.printerName()) + ',' + PrinterDriver + ',' + PrinterPort;
}

std::unique_ptr<PrintJob> QtPlatform::openPrinter(std::string_view, std::string_view device,
                                                  std::string_view)
{
    // Only the device name selects the printer; driver and port are ignored. An unknown name gives
    // null.
    const QPrinterInfo info = QPrinterInfo::printerInfo(toQString(device));
    if (info.isNull())
        return nullptr;
    // The printer's own resolution, so that a dot of the job is a dot of the printer: Qt's
    // high resolution is the device's on some systems and a fixed one on others.
    auto printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    if (const int dotsPerInch = printServiceResolution(fromQString(info.printerName()));
        dotsPerInch > 0)
        printer->setResolution(dotsPerInch);
    // Puts (0, 0) at the corner of the paper, not of the printable area, as QtPrintJob's
    // coordinates expect.
    printer->setFullPage(true);
    return std::make_unique<QtPrintJob>(std::move(printer));
}

std::unique_ptr<PrintJob> QtPlatform::openPdfPrinter(std::string_view path, int dotsPerInch)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    // QtPrintJob reads this name as its target and directs the printer to a temporary file until
    // the page is complete.
    printer->setOutputFileName(pathToQString(path));
    printer->setPageSize(QPageSize(
        QLocale::system().measurementSystem() == QLocale::ImperialUSSystem ? QPageSize::Letter
                                                                           : QPageSize::A4));
    printer->setResolution(std::max(1, dotsPerInch));
    printer->setFullPage(true);
    return std::make_unique<QtPrintJob>(std::move(printer));
}

QtWindow* QtPlatform::windowOf(const WindowObject& object) const
{
    for (const QPointer<QtWindow>& top : m_topLevels) {
        if (top.isNull())
            continue;
        if (&top->object() == &object)
            return top.data();
        // findChildren goes down through all levels, so windows owned by owned windows are found
        // too.
        for (QtWindow* child : top->findChildren<QtWindow*>()) {
            if (&child->object() == &object)
                return child;
        }
    }
    return nullptr;
}

QString QtPlatform::saveDialogDirectory() const
{
    if (!m_lastSaveDirectory.isEmpty() && QDir(m_lastSaveDirectory).exists())
        return m_lastSaveDirectory;
    return QDir::currentPath();
}

void QtPlatform::rememberSavedFile(const QString& path)
{
    m_lastSaveDirectory = QFileInfo(path).absolutePath();
}

HelpViewer& QtPlatform::helpViewer()
{
    if (!m_helpViewer)
        m_helpViewer = std::make_unique<HelpViewer>();
    return *m_helpViewer;
}

} // namespace orvane
