/*
 * Gives graph tests a main window and a graph window on the real Qt backend, with access to
 * printers under the test's control. The graph state is built over a forwarding platform, whose
 * calls go to a Qt platform that does not exist until set-up makes it. Set-up also fills a small
 * range run, connects the print commands and opens the main window; a test can then open the size
 * graph and look up menu actions in its window. Tear-down ends the Qt platform while the objects
 * behind the windows still live.
 */
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include <QAction>
#include <QMenuBar>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include "graphs/graph_state.h"
#include "graphs/print_commands.h"
#include "platform/qt/qt_platform.h"
#include "platform/qt/qt_window.h"
#include "resources/menus.h"
#include "tests/support/qt_test_support.h"

#include <gtest/gtest.h>

namespace orvane::test {

// The Qt platform, optionally as it is on a machine with no printer set up, whatever this one
// has.
class ForwardingPlatform final : public Platform
{
public:
    // Borrowed from the fixture and null until SetUp sets it, so no call may be forwarded before
    // that.
    QtPlatform* qt = nullptr;
    bool printers = true;

    void createWindow(WindowObject& object, const WindowAttributes& attributes) override
    {
        qt->createWindow(object, attributes);
    }
    int runMessageLoop() override { return qt->runMessageLoop(); }
    int fixedFontLineHeight() override { return qt->fixedFontLineHeight(); }
    std::unique_ptr<Image> createImage(int width, int height) override
    {
        return qt->createImage(width, height);
    }
    std::string programFilePath() override { return qt->programFilePath(); }
    std::string settingsDirectory() override { return qt->settingsDirectory(); }
    std::string defaultPrinter() override { return printers ? qt->defaultPrinter() : ""; }
    std::unique_ptr<PrintJob> openPrinter(std::string_view driver, std::string_view device,
                                          std::string_view port) override
    {
        // A test that sets printers to false must get by without one, so a request to open a
        // printer fails the test instead of reaching a real device.
        if (!printers) {
            ADD_FAILURE() << "no printer may be opened";
            return nullptr;
        }
        return qt->openPrinter(driver, device, port);
    }
    std::unique_ptr<PrintJob> openPdfPrinter(std::string_view path, int dotsPerInch) override
    {
        return qt->openPdfPrinter(path, dotsPerInch);
    }
    PictureMaker* pictureMaker() override { return qt->pictureMaker(); }
};

// A main window on the Qt backend and a size graph of a range run, whose Print menu is
// connected. The Qt platform is made last, so that it destroys the windows before the objects
// they report to.
class QtGraphFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(directory.isValid());
        run.runMode = ModeSizeRange;
        run.sizeCount = 3;
        run.sizesAvailable = true;
        for (int i = 1; i <= 3; ++i)
            run.sizeResults[i] = {static_cast<float>(i), 2.0f, 1.5f, 0.5f, 0.25f};
        connectPrintCommands(graphs, context);
        qt = std::make_unique<QtPlatform>();
        platform.qt = qt.get();
        // graphs was constructed with 14 because there was no Qt platform to ask yet; the real
        // font height replaces it before a graph window is opened.
        graphs.lineHeight = qt->fixedFontLineHeight();
        WindowAttributes attributes;
        attributes.title = "Orvane 0.021";
        attributes.width = 560;
        attributes.height = 400;
        qt->createWindow(mainObject, attributes);
        mainWindow = qt->windowOf(mainObject);
        ASSERT_NE(mainWindow, nullptr);
    }
    void TearDown() override { qt.reset(); }

    // Opens the size graph and waits until it has painted its image.
    QtWindow* openSizeGraph()
    {
        EXPECT_TRUE(graphCommand(MainCommand::GraphExtinction, mainWindow->handle(), graphs));
        if (graphs.openWindows().size() != 1)
            return nullptr;
        QtWindow* window = qt->windowOf(*graphs.openWindows().front());
        // The image is made by painting, which needs the event loop; qWaitFor runs it until the
        // bitmap is there. If its default time runs out, the caller gets null.
        if (!QTest::qWaitFor([&] { return graphs.efficiencyCanvas.bitmap != nullptr; }))
            return nullptr;
        return window;
    }

    // The GRAPH menu's action, e.g. "&Print", "Scale &factors".
    static QAction* menuAction(QtWindow& window, const QString& popup, const QString& item)
    {
        // Both texts must match exactly, ampersands included. A top action without a popup is
        // passed over, since it has no items to search.
        for (QAction* top : window.menuBar()->actions())
            if (top->text() == popup && top->menu())
                for (QAction* action : top->menu()->actions())
                    if (action->text() == item)
                        return action;
        ADD_FAILURE() << "no menu item " << item.toStdString();
        return nullptr;
    }

    QString path(const char* name) const { return directory.filePath(QString::fromUtf8(name)); }

    test::RecordingObject mainObject;
    ForwardingPlatform platform;
    RunParameters run;
    DialogEntries entries;
    PrintSettings print;
    QTemporaryDir directory;
    // The initialiser reads the path of directory, so this must stay declared after it.
    PrintContext context{print, entries,
                         std::filesystem::path(directory.path().toStdString()) / "ORVANE.INI"};
    GraphState graphs{platform, run, entries, 14, &GraphMenu};
    std::unique_ptr<QtPlatform> qt;
    QtWindow* mainWindow = nullptr;
};

} // namespace orvane::test
