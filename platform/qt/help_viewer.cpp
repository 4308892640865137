/*
 * Shows HTML help in a window built around a text browser whose loadResource decides what a page
 * request yields. Clicked links, the Contents button and showHelp end in setSource or reload,
 * which ask loadResource for the bytes; an HTML page that cannot be had is answered with a
 * generated one explaining why. The file last requested as Index stays in m_helpFile, and Contents
 * goes back to it.
 */
#include "help_viewer.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace orvane {

namespace {

// The address of the viewer's own page about using it.
const QUrl ViewerPage(QStringLiteral("help-viewer:using-help"));

const char* const ViewerHelp = R"(<html><head><title>Using Help</title></head><body>
<h2>Using Help</h2>
<p>The help window shows the help of the program you are working with.</p>
<ul>
<li>Scroll with the scroll bar, the mouse wheel, or the Page Up, Page Down, Home, End and
arrow keys.</li>
<li>Click an underlined link to go to the topic it names.</li>
<li><b>Back</b> and <b>Forward</b> retrace the topics you have seen (also Alt+Left and
Alt+Right).</li>
<li><b>Contents</b> returns to the start of the program's help.</li>
<li>Close the window when you are done; the program keeps running.</li>
</ul>
<p>Help files are HTML pages. A program shows the help file kept beside its program file;
when that file is missing or cannot be read, this window says so.</p>
</body></html>)";

QByteArray problemPage(const QString& heading, const QString& detail)
{
    // Both texts are escaped because they may hold file names or addresses with '<' or '&'. One
    // arg call fills both marks, so a "%2" inside the heading is not taken for a mark.
    return QStringLiteral("<html><head><title>Help</title></head><body><h2>%1</h2><p>%2</p>"
                          "</body></html>")
        .arg(heading.toHtmlEscaped(), detail.toHtmlEscaped())
        .toUtf8();
}

} // namespace

QVariant HelpBrowser::loadResource(int type, const QUrl& name)
{
    if (type != QTextDocument::HtmlResource)
        return QTextBrowser::loadResource(type, name);
    // Tested before isLocalFile, which this address would fail.
    if (name == ViewerPage)
        return QByteArray(ViewerHelp);
    if (!name.isLocalFile())
        return problemPage(
            QStringLiteral("This link is not followed"),
            QStringLiteral("%1 lies outside the help files.").arg(name.toDisplayString()));
    // A "#topic" part is not in the path: a link to "/h/a.html#keys" opens "/h/a.html".
    const QString path = name.toLocalFile();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return problemPage(
            QStringLiteral("Help is not available"),
            QStringLiteral("The help file %1 cannot be opened: %2.").arg(path, file.errorString()));
    // readAll returns whatever it got before a failure, so error() is checked afterwards;
    // otherwise a page cut short would pass for a whole one.
    const QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return problemPage(
            QStringLiteral("Help is not available"),
            QStringLiteral("The help file %1 cannot be read: %2.").arg(path, file.errorString()));
    return content;
}

HelpViewer::HelpViewer() : QWidget(nullptr, Qt::Window)
{
    setObjectName(QStringLiteral("helpViewer"));
    // A help window left open does not keep the application from quitting once its other windows
    // are closed.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QStringLiteral("Help"));
    resize(620, 520);

    m_browser = new HelpBrowser(this);
    m_browser->setOpenLinks(true);
    // A web link thus goes to loadResource, which answers with its refusal page, and not to the
    // desktop's browser.
    m_browser->setOpenExternalLinks(false);

    m_contents = new QPushButton(QStringLiteral("&Contents"), this);
    auto* back = new QPushButton(QStringLiteral("&Back"), this);
    auto* forward = new QPushButton(QStringLiteral("&Forward"), this);
    // There is no history yet; the availability signals connected below switch these on.
    back->setEnabled(false);
    forward->setEnabled(false);
    connect(m_contents, &QPushButton::clicked, this, [this] {
        if (!m_helpFile.isEmpty())
            m_browser->setSource(QUrl::fromLocalFile(m_helpFile), QTextDocument::HtmlResource);
    });
    connect(back, &QPushButton::clicked, m_browser, &QTextBrowser::backward);
    connect(forward, &QPushButton::clicked, m_browser, &QTextBrowser::forward);
    connect(m_browser, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, forward, &QPushButton::setEnabled);
    connect(m_browser, &QTextBrowser::sourceChanged, this, [this] {
        const QString title = m_browser->documentTitle();
        setWindowTitle(title.isEmpty() ? QStringLiteral("Help") : title);
    });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_contents);
    buttons->addWidget(back);
    buttons->addWidget(forward);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(m_browser);
}

void HelpViewer::showHelp(const QString& helpFile, HelpRequest request)
{
    QUrl page = ViewerPage;
    if (request == HelpRequest::Index) {
        // Kept absolute so that Contents still finds the file after a change of the working
        // directory. Other requests leave it alone, so Contents can lead back from the viewer's
        // own page.
        m_helpFile = QFileInfo(helpFile).absoluteFilePath();
        page = QUrl::fromLocalFile(m_helpFile);
    }
    // Asked again for the page shown, the viewer reads it anew: the file may have changed.
    if (m_browser->source() == page)
        m_browser->reload();
    else
        m_browser->setSource(page, QTextDocument::HtmlResource);
    m_browser->moveCursor(QTextCursor::Start);
    m_contents->setEnabled(!m_helpFile.isEmpty());
    // show() brings back a closed window; the two calls after it bring forward one that is already
    // open behind others.
    show();
    raise();
    activateWindow();
}

} // namespace orvane
