#include <cstdio>
#include <iostream>

#include <QApplication>
#include <QSocketNotifier>

#include "app/command_line.h"
#include "platform/process_start.h"
#include "plot/plot_export.h"
#include "plot/plot_window.h"

namespace {

QtMessageHandler qtHandler = nullptr;

// An export from a script (cron, ssh) often has no runtime folder; Qt's notice that it made one
// of its own is no news there, and would stand beside the one-line reason of a failure.
void withoutRuntimeFolderNotice(QtMsgType type, const QMessageLogContext& context,
                                const QString& message)
{
    if (message.startsWith(QStringLiteral("QStandardPaths: XDG_RUNTIME_DIR not set")))
        return;
    if (qtHandler != nullptr)
        qtHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

} // namespace

int main(int argc, char** argv)
{
    orvane::openClosedStandardDescriptors();
    orvane::PlotStart start;
    if (const auto status = orvane::readPlotCommandLine(argc, argv, std::cout, std::cerr, start))
        return *status;
    if (!start.exportPath.empty()) {
        // A figure from a script: no window, and no display needed.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qtHandler = qInstallMessageHandler(withoutRuntimeFolderNotice);
        QApplication application(argc, argv);
        return orvane::plot::exportPlotFile(start.file, start.exportPath,
                                            {start.width, start.height, start.scale}, std::cerr);
    }
    orvane::catchTerminationSignals();
    QApplication application(argc, argv);
    QApplication::setApplicationName("orvane-plot");
    QApplication::setOrganizationName("Orvane");
    QApplication::setApplicationVersion(QString::fromUtf8(
        orvane::programVersion().data(), static_cast<qsizetype>(orvane::programVersion().size())));
    orvane::plot::PlotWindow window;
    window.restoreSession();
    if (!start.file.empty())
        window.openFile(QString::fromLocal8Bit(start.file.c_str()));
    window.show();
    // A termination signal closes the window as the user would, then ends as the signal does.
    QSocketNotifier terminate(orvane::terminationDescriptor(), QSocketNotifier::Read);
    QObject::connect(&terminate, &QSocketNotifier::activated, &window, [&window] {
        orvane::drainTerminationDescriptor();
        window.close();
        QApplication::quit();
    });
    const int status = QApplication::exec();
    if (const int signal = orvane::caughtTerminationSignal())
        orvane::endAsBySignal(signal);
    return status;
}
