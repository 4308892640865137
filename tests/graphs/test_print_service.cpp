#include <algorithm>
#include <chrono>
#include <string>

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTimer>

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
// directory, reached only through a socket there, with one PDF printer (named printer, the
// cups-pdf backend) as its default. This process reaches it through CUPS_SERVER. Stopped by
// its process id when the object goes.
class PrivatePrintService
{
public:
    ~PrivatePrintService() { stop(); }

    // Empty when the service runs, else why it cannot.
    QString start(const QString& printer = QStringLiteral("PDF"))
    {
        m_printer = printer;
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

        QString failure =
            admin(m_lpadmin, {"-p", printer, "-v", "cups-pdf:/", "-E", "-P", PdfPrinterDriver});
        if (failure.isEmpty())
            failure = admin(m_lpadmin, {"-d", printer});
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

    // The printer refuses every job from now on (its queue rejects them); empty when it does.
    QString rejectJobs()
    {
        const QString reject =
            QStandardPaths::findExecutable("cupsreject", {"/usr/sbin", "/usr/bin"});
        if (reject.isEmpty())
            return "cupsreject is not installed (Debian package cups-client)";
        return admin(reject, {m_printer});
    }

private:
    static void write(const QString& file, const QString& text)
    {
        QFile out(file);
        if (out.open(QIODevice::WriteOnly))
            out.write(text.toUtf8());
    }

    // Runs an administration command on this service; empty when it succeeds.
    QString admin(const QString& command, const QStringList& arguments)
    {
        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("CUPS_SERVER", m_socket);
        tool.setProcessEnvironment(environment);
        tool.setProcessChannelMode(QProcess::MergedChannels);
        tool.start(command, arguments);
        if (!tool.waitForFinished(10000) || tool.exitCode() != 0)
            return command + " " + arguments.join(' ') +
                   " failed: " + QString::fromLocal8Bit(tool.readAll());
        return {};
    }

    QTemporaryDir m_root;
    QProcess m_cupsd;
    QString m_lpadmin;
    QString m_printer;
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

// A size graph on the Qt backend beside a private print service, which each test starts.
class PrintServiceTest : public test::QtGraphFixture
{
protected:
    void beginPrint(QtWindow& graphWindow)
    {
        menuAction(graphWindow, "&Print", "&Begin print")->trigger();
    }

    // The PDF the printer made of the service's first job, once it is whole; empty when none
    // came within 20 seconds.
    QString printedPdf()
    {
        const QDir output(pdfPrinterOutput());
        const QString jobFiles = "*job_" + QString::number(service.firstJob()) + ".pdf";
        QString printed;
        (void)QTest::qWaitFor(
            [&] {
                const QFileInfoList files = output.entryInfoList({jobFiles}, QDir::Files);
                if (files.size() == 1 && isCompletePdf(files.front().absoluteFilePath()))
                    printed = files.front().absoluteFilePath();
                return !printed.isEmpty();
            },
            20000);
        return printed;
    }

    PrivatePrintService service;
};

// The default printer by its name: a name may hold a comma, which the printer entry
// "name,driver,port" must keep whole.
class PrintOnDefaultPrinter : public PrintServiceTest,
                              public ::testing::WithParamInterface<const char*>
{};

TEST_P(PrintOnDefaultPrinter, BeginPrintPrintsTheGraphAtThePrintersOwnResolution)
{
    const QString name = QString::fromUtf8(GetParam());
    const QString problem = service.start(name);
    if (!problem.isEmpty())
        GTEST_SKIP() << "No print service for this test: " << problem.toStdString();
    ASSERT_EQ(qt->defaultPrinter(), (name + ",cups,CUPS").toStdString());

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
        beginPrint(*graphWindow);
    }

    // The printer writes its PDF a moment after the job has gone to the service.
    const QString printed = printedPdf();
    service.stop();
    ASSERT_FALSE(printed.isEmpty())
        << "no whole PDF of job " << service.firstJob() << " in " << output.path().toStdString();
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

INSTANTIATE_TEST_SUITE_P(Names, PrintOnDefaultPrinter, ::testing::Values("PDF", "Lab,PDF"),
                         [](const ::testing::TestParamInfo<const char*>& paramInfo) {
                             return paramInfo.index == 0 ? "Plain" : "WithAComma";
                         });

TEST_F(PrintServiceTest, AJobTheServiceRejectsIsReportedWithTheOfferOfAPdfFile)
{
    const QString problem = service.start();
    if (!problem.isEmpty())
        GTEST_SKIP() << "No print service for this test: " << problem.toStdString();
    const QString rejecting = service.rejectJobs();
    ASSERT_TRUE(rejecting.isEmpty()) << rejecting.toStdString();
    QtWindow* graphWindow = openSizeGraph();
    ASSERT_NE(graphWindow, nullptr);
    QString shown;
    {
        test::ModalScript script;
        script.then<QMessageBox>([&](QMessageBox& box) {
            shown = box.windowTitle() + ": " + box.text();
            QAbstractButton* no = box.button(QMessageBox::No);
            ASSERT_NE(no, nullptr);
            QTimer::singleShot(0, no, [no] { QTest::mouseClick(no, Qt::LeftButton); });
        });
        beginPrint(*graphWindow);
        EXPECT_TRUE(script.finished());
    }
    EXPECT_TRUE(shown.startsWith("Cannot Print Graph: Printing on PDF failed: "))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains("not accepting jobs")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("Save the page as a PDF file instead?")) << shown.toStdString();
}

} // namespace
} // namespace orvane
