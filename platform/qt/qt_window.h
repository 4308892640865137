#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <QMainWindow>

#include "platform/window.h"

class QMenu;
class QPlainTextEdit;

namespace orvane {

class QtPlatform;
class QtWindow;

// The client area of a window: the object paints here through a canvas, shifted by the
// scroller's position; the scroll bars (when the style has them) are the scroller's.
class ClientArea final : public QAbstractScrollArea
{
    Q_OBJECT
public:
    explicit ClientArea(QtWindow& window);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    QtWindow& m_window;
    QImage m_buffer;
};

// A window hosting a WindowObject: title, frame, menu bar from the menu table, client area,
// scroller and edit control as its attributes say. It deletes itself (deferred) when
// destroyed, after destroying the windows it owns; the object learns it through destroyed().
class QtWindow final : public QMainWindow
{
    Q_OBJECT
public:
    QtWindow(QtPlatform& platform, QWidget* owner, WindowObject& object,
             const WindowAttributes& attributes);
    ~QtWindow() override;

    // Calls created(), shows the window and reports its first client size.
    void open();

    WindowObject& object() const { return m_object; }
    WindowHandle& handle() { return m_handle; }
    ClientArea* clientArea() const { return m_client; }
    QPlainTextEdit* editControl() const { return m_edit; }
    bool isDestroying() const { return m_destroying; }

protected:
    void closeEvent(QCloseEvent* event) override;
    // A window manager frames the window after it is shown: the first move or resize that
    // comes with a known frame takes the frame off the outer size.
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class ClientArea;

    class Handle final : public WindowHandle
    {
    public:
        explicit Handle(QtWindow& window) : m_window(window) {}

        MessageAnswer messageBox(std::string_view text, std::string_view caption,
                                 MessageStyle style) override;
        void invalidate(bool erase) override;
        void update() override;
        int clientWidth() const override;
        int clientHeight() const override;
        void scrollTo(int x, int y) override;
        void scrollBy(int dx, int dy) override;
        int scrollX() const override;
        int scrollY() const override;
        void setScrollUnits(int unitX, int unitY) override;
        void setScrollRange(int rangeX, int rangeY) override;
        int pageWidth() const override;
        int pageHeight() const override;
        int editLineCount() override;
        int editLineStart(int line) override;
        void editSetSelection(int start, int end) override;
        void editReplaceSelection(std::string_view text) override;
        std::string editText() override;
        void editClear() override;
        void editScroll(int columns, int lines) override;
        int runDialog(const DialogTemplate& dialogTemplate, DialogProcedure& procedure) override;
        std::optional<std::string> saveFileDialog(std::string_view initialName) override;
        void showHelp(std::string_view helpFile, HelpRequest request) override;
        void copyToClipboard(std::string_view text) override;
        void createChild(WindowObject& object, const WindowAttributes& attributes) override;
        void destroy() override;
        void requestClose() override;

    private:
        QtWindow& m_window;
    };

    void addMenuEntries(QWidget* menu, std::span<const MenuEntry> entries);
    void command(int id);
    void paintClient(QImage& buffer);
    void clientResized();
    void updateScrollBars();
    void applyOuterGeometry();
    bool closeRequested();
    void destroyWindow();

    QtPlatform& m_platform;
    WindowObject& m_object;
    WindowAttributes m_attributes;
    ScrollerAttributes m_scroller;
    Handle m_handle{*this};
    ClientArea* m_client = nullptr;
    QPlainTextEdit* m_edit = nullptr;
    QSize m_reportedSize;
    bool m_opened = false;
    bool m_invalid = false;
    bool m_destroying = false;
    bool m_geometryApplied = false;
    bool m_painting = false;
    bool m_topLevel = false;
};

} // namespace orvane
