// The help file missing, unreadable or gone while its window is open: the help window says
// so, naming the file, and the program goes on.

#include <QApplication>
#include <QString>

#include "failing_places.h"
#include "platform/qt/help_viewer.h"
#include "platform/qt/qt_platform.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temporary_folder.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

namespace fs = std::filesystem;

QString shown(HelpViewer& viewer) { return viewer.browser()->toPlainText(); }

TEST(HelpFaults, AMissingUnreadableOrVanishedHelpFileIsReportedInTheHelpWindow)
{
    QtPlatform platform;
    test::TemporaryFolder temp;
    HelpViewer viewer;

    const fs::path missing = temp.path() / "orvane.hlp";
    viewer.showHelp(QString::fromStdString(missing.string()), HelpRequest::Index);
    EXPECT_TRUE(viewer.isVisible());
    EXPECT_TRUE(shown(viewer).contains("Help is not available")) << shown(viewer).toStdString();
    EXPECT_TRUE(shown(viewer).contains(QString::fromStdString(missing.string())));

    // A folder of that name cannot be read as a help file either.
    fs::create_directories(missing);
    viewer.showHelp(QString::fromStdString(missing.string()), HelpRequest::Index);
    EXPECT_TRUE(shown(viewer).contains("Help is not available")) << shown(viewer).toStdString();
    fs::remove(missing);

    // Present, shown, then deleted: asking again reads it anew and reports it gone.
    test::writeFileBytes(missing, "<html><body><h1>Orvane help</h1></body></html>");
    viewer.showHelp(QString::fromStdString(missing.string()), HelpRequest::Index);
    EXPECT_TRUE(shown(viewer).contains("Orvane help")) << shown(viewer).toStdString();
    fs::remove(missing);
    viewer.showHelp(QString::fromStdString(missing.string()), HelpRequest::Index);
    EXPECT_TRUE(shown(viewer).contains("Help is not available")) << shown(viewer).toStdString();

    // Help on help needs no file at all.
    viewer.showHelp("WINHELP.HLP", HelpRequest::HelpOnHelp);
    EXPECT_TRUE(shown(viewer).contains("Using Help")) << shown(viewer).toStdString();
}

} // namespace
} // namespace orvane
