#pragma once

#include <QString>
#include <QTextBrowser>
#include <QWidget>

#include "platform/window.h"

class QPushButton;

namespace orvane {

// A browser for help pages in HTML that reads only local files. A page that cannot be read,
// and a link that leaves the machine, show a page saying so instead.
class HelpBrowser final : public QTextBrowser
{
    Q_OBJECT
public:
    using QTextBrowser::QTextBrowser;
    QVariant loadResource(int type, const QUrl& name) override;
};

// The help window: shows a help file from its start, with Contents, Back and Forward, and
// a page of its own about using it.
class HelpViewer final : public QWidget
{
    Q_OBJECT
public:
    HelpViewer();

    void showHelp(const QString& helpFile, HelpRequest request);

    HelpBrowser* browser() const { return m_browser; }

private:
    HelpBrowser* m_browser = nullptr;
    QPushButton* m_contents = nullptr;
    QString m_helpFile;
};

} // namespace orvane
