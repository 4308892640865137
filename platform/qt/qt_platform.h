#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QPointer>
#include <QString>

#include "platform/platform.h"
#include "qt_picture.h"

class QApplication;
class QSocketNotifier;

namespace orvane {

class HelpViewer;
class QtWindow;

// The platform on Qt 6 Widgets and PrintSupport. All of it runs on the thread that made it.
class QtPlatform final : public Platform
{
public:
    // Uses the process's QApplication, or makes one (named "orvane") for its own lifetime.
    QtPlatform();
    QtPlatform(int& argc, char** argv);
    // Windows still open are destroyed first (their objects' destroyed() is called).
    ~QtPlatform() override;
    QtPlatform(const QtPlatform&) = delete;
    QtPlatform& operator=(const QtPlatform&) = delete;

    void createWindow(WindowObject& object, const WindowAttributes& attributes) override;
    int runMessageLoop() override;
    void onTerminationSignal(std::function<void(int signal)> handler) override;
    int fixedFontLineHeight() override;
    std::unique_ptr<Image> createImage(int width, int height) override;
    std::string programFilePath() override;
    std::string settingsDirectory() override;
    std::string defaultPrinter() override;
    std::unique_ptr<PrintJob> openPrinter(std::string_view driver, std::string_view device,
                                          std::string_view port) override;
    std::unique_ptr<PrintJob> openPdfPrinter(std::string_view path, int dotsPerInch) override;
    PictureMaker* pictureMaker() override { return &m_pictures; }

    // The window hosting object, or null (for tests and the programs' own checks).
    QtWindow* windowOf(const WindowObject& object) const;
    // The one help viewer, made when first asked for.
    HelpViewer& helpViewer();
    // The directory the file-save dialog opens in: that of the file last chosen in it, while
    // it exists, else the current directory.
    QString saveDialogDirectory() const;
    void rememberSavedFile(const QString& path);

private:
    friend class QtWindow;
    void topLevelGone(QtWindow& window);

    std::unique_ptr<QApplication> m_application;
    std::vector<QPointer<QtWindow>> m_topLevels;
    std::unique_ptr<HelpViewer> m_helpViewer;
    QtPictureMaker m_pictures;
    std::unique_ptr<QSocketNotifier> m_terminationNotifier;
    std::function<void(int)> m_terminationHandler;
    QString m_lastSaveDirectory;
    int m_loopDepth = 0;
};

} // namespace orvane
