#include <algorithm>
#include <chrono>
#include <string>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include "graphs/graph_printing.h"
#include "pdf_page.h"
#include "qt_graph_fixture.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane {
namespace {

constexpr const char* PdfBackend = "/usr/lib/cups/backend/cups-pdf";
constexpr const char* PdfPrinterDriver = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";
constexpr const char* PdfPrinterSettings = "/etc/cups/cups-pdf.conf";

// A CUPS scheduler of this test's own: its configuration, spool and logs in a temporary
// directory, reached only through a socket there, with one PDF printer ("PDF", the cups-pdf
// backend) as its default. This process reaches it through CUPS_SERVER. Stopped by its
// process id when the object goes.
class PrivatePrintService
{
public:
    ~PrivatePrintService() { stop(); }

    // Empty when the service runs, else why it cannot.
    QString start()
    {
        if (!m_root.isValid())
            return "no temporary directory";
        const QString root = m_root.path();
        if (geteuid() != 0)
            return "it must run as root, as the PDF printer's backend only runs for root";
        const QString cupsd = QStandardPaths::findExecutable("cupsd", {"/usr/sbin", "/sbin"});
        m_lpadmin = QStandardPaths::findExecutable("lpadmin", {"/usr/sbin", "/usr/bin"});
        if (cupsd.isEmpty() || m_lpadmin.isEmpty())
            return "cupsd or lpadmin is not installed (Debian package cups)";
        if (!QFile::exists(PdfBackend) || !QFile::exists(PdfPrinterDriver))
            return "the PDF printer is not installed (Debian package printer-driver-cups-pdf)";

        QDir dir(root);
        for (const char* sub : {"spool", "tmp", "cache", "state", "log"})
            dir.mkpath(sub);
        // The filters run as the scheduler's user: they need a way in and a place to write.
        QFile::setPermissions(root, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                        QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                        QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                        QFileDevice::ExeOther);
        if (::chmod(dir.filePath("tmp").toLocal8Bit().constData(), 01777) != 0)
            return "cannot open its temporary directory to the filters";
        m_socket = dir.filePath("cups.sock");
        write(dir.filePath("cupsd.conf"), "Listen " + m_socket +
                                              "\nLogLevel warn\nBrowsing No\nWebInterface No\n"
                                              "DefaultAuthType None\n"
                                              "<Location />\n  Order allow,deny\n  Allow all\n"
                                              "</Location>\n");
        write(dir.filePath("cups-files.conf"),
              "ServerRoot " + root + "\nRequestRoot " + dir.filePath("spool") + "\nTempDir " +
                  dir.filePath("tmp") + "\nCacheDir " + dir.filePath("cache") + "\nStateDir " +
                  dir.filePath("state") + "\nErrorLog " + dir.filePath("log/error_log") +
                  "\nAccessLog " + dir.filePath("log/access_log") + "\nPageLog " +
                  dir.filePath("log/page_log") + "\n");

        // cups-pdf names its files after the job number and writes them all into one folder
        // of the user's; the numbers start far from 1 so that runs side by side (each with a
        // scheduler of its own) do not write the same file.
        m_firstJob = static_cast<int>(QRandomGenerator::global()->bounded(100000, 1000000));
        write(dir.filePath("cache/job.cache"), "NextJobId " + QString::number(m_firstJob) + "\n");

        m_cupsd.setProcessChannelMode(QProcess::MergedChannels);
        m_cupsd.start(
            cupsd, {"-f", "-c", dir.filePath("cupsd.conf"), "-s", dir.filePath("cups-files.conf")});
        if (!m_cupsd.waitForStarted(5000))
            return "cupsd does not start: " + m_cupsd.errorString();
        const bool listening = QTest::qWaitFor(
            [&] { return QFile::exists(m_socket) || m_cupsd.state() != QProcess::Running; }, 5000);
        if (!listening || m_cupsd.state() != QProcess::Running)
            return "cupsd stopped: " + QString::fromLocal8Bit(m_cupsd.readAll());

        QString failure = admin({"-p", "PDF", "-v", "cups-pdf:/", "-E", "-P", PdfPrinterDriver});
        if (failure.isEmpty())
            failure = admin({"-d", "PDF"});
        if (!failure.isEmpty())
            return failure;
        qputenv("CUPS_SERVER", m_socket.toLocal8Bit());
        qunsetenv("PRINTER");
        qunsetenv("LPDEST");
        return {};
    }

    void stop()
    {
        if (m_cupsd.state() == QProcess::NotRunning)
            return;
        m_cupsd.terminate();
        if (!m_cupsd.waitForFinished(5000)) {
            m_cupsd.kill();
            m_cupsd.waitForFinished(5000);
        }
    }

    // The number the service gives its first job.
    int firstJob() const { return m_firstJob; }

private:
    static void write(const QString& file, const QString& text)
    {
        QFile out(file);
        if (out.open(QIODevice::WriteOnly))
            out.write(text.toUtf8());
    }

    QString admin(const QStringList& arguments)
    {
        QProcess lpadmin;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("CUPS_SERVER", m_socket);
        lpadmin.setProcessEnvironment(environment);
        lpadmin.setProcessChannelMode(QProcess::MergedChannels);
        lpadmin.start(m_lpadmin, arguments);
        if (!lpadmin.waitForFinished(10000) || lpadmin.exitCode() != 0)
            return "lpadmin " + arguments.join(' ') +
                   " failed: " + QString::fromLocal8Bit(lpadmin.readAll());
        return {};
    }

    QTemporaryDir m_root;
    QProcess m_cupsd;
    QString m_lpadmin;
    QString m_socket;
    int m_firstJob = 1;
};

// Where cups-pdf puts the files of the user running this test: its "Out" setting, ${HOME}
// being the user's home directory.
QString pdfPrinterOutput()
{
    const passwd* user = getpwuid(geteuid());
    const QString home = user ? QString::fromLocal8Bit(user->pw_dir) : QDir::homePath();
    const QString name = user ? QString::fromLocal8Bit(user->pw_name) : QString();
    QString out = QStringLiteral("${HOME}/PDF");
    QFile settings(PdfPrinterSettings);
    if (settings.open(QIODevice::ReadOnly)) {
        QTextStream lines(&settings);
        while (!lines.atEnd()) {
            const QString line = lines.readLine().trimmed();
            if (line.startsWith(QStringLiteral("Out ")))
                out = line.mid(4).trimmed();
        }
    }
    out.replace(QStringLiteral("${HOME}"), home).replace(QStringLiteral("${USER}"), name);
    return out;
}

// The printer writes its file in pieces: it is whole once its last line is the end marker.
bool isCompletePdf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 16)
        return false;
    file.seek(std::max<qint64>(0, file.size() - 64));
    return file.readAll().trimmed().endsWith("%%EOF");
}

using PrintServiceTest = test::QtGraphFixture;

TEST_F(PrintServiceTest, BeginPrintPrintsTheGraphOnTheDefaultPrinterAtItsOwnResolution)
{
    PrivatePrintService service;
    const QString problem = service.start();
    if (!problem.isEmpty())
        GTEST_SKIP() << "No print service for this test: " << problem.toStdString();
    ASSERT_EQ(qt->defaultPrinter(), "PDF,cups,CUPS");

    const QDir output(pdfPrinterOutput());
    const bool outputExisted = output.exists();
    print.xScale = 2.0f;
    print.yScale = 1.0f;
    print.xOffset = 150.0f;
    print.yOffset = 150.0f;
    QtWindow* graphWindow = openSizeGraph();
    ASSERT_NE(graphWindow, nullptr);
    {
        // No message: any box that comes up fails the test at the deadline.
        test::ModalScript none(std::chrono::seconds(5));
        menuAction(*graphWindow, "&Print", "&Begin print")->trigger();
    }

    // The printer writes its PDF a moment after the job has gone to the service.
    const QString jobFiles = "*job_" + QString::number(service.firstJob()) + ".pdf";
    QString printed;
    const bool landed = QTest::qWaitFor(
        [&] {
            const QFileInfoList files = output.entryInfoList({jobFiles}, QDir::Files);
            if (files.size() == 1 && isCompletePdf(files.front().absoluteFilePath()))
                printed = files.front().absoluteFilePath();
            return !printed.isEmpty();
        },
        20000);
    service.stop();
    ASSERT_TRUE(landed) << "no whole PDF " << jobFiles.toStdString() << " in "
                        << output.path().toStdString();
    EXPECT_TRUE(QFileInfo(printed).fileName().startsWith("HardCopy"))
        << "the job's name: " << printed.toStdString();

    // The PDF printer prints at 300 dots per inch: rendered at that resolution, one pixel is
    // one printer dot.
    const QImage page = test::renderPdfPage(printed, 300, QDir(directory.path()));
    test::expectFrameAt(page, 2.0, 1.0, 150, 150);
    QFile::remove(printed);
    if (!outputExisted)
        QDir().rmdir(output.path());
}

} // namespace
} // namespace orvane
