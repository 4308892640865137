#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include "platform/window.h"

class QAction;
class QFileDialog;
class QMainWindow;

namespace orvane::test {

// Steps that act on modal widgets as they come up: each step waits until the active modal
// widget is of its type (and, when a name is given, has that object name), then acts on it.
// Steps run in order; a step's action may open the next modal widget, which the next step
// handles while the action still waits. Past the deadline every modal widget still open is
// closed and the test fails, so a broken test ends instead of hanging. The deadline is generous,
// since only a broken test reaches it and a loaded machine under the sanitizers is slow.
class ModalScript
{
public:
    explicit ModalScript(std::chrono::milliseconds deadline = std::chrono::seconds(60));
    ~ModalScript();
    ModalScript(const ModalScript&) = delete;
    ModalScript& operator=(const ModalScript&) = delete;

    template <typename T> ModalScript& then(std::function<void(T&)> action, QString name = {})
    {
        m_steps.push_back(Step{[name](QWidget* widget) -> bool {
                                   return qobject_cast<T*>(widget) &&
                                          (name.isEmpty() || widget->objectName() == name);
                               },
                               [action](QWidget& widget) { action(static_cast<T&>(widget)); }});
        return *this;
    }

    // Every step has run.
    bool finished() const { return m_next == m_steps.size(); }

private:
    struct Step
    {
        std::function<bool(QWidget*)> matches;
        std::function<void(QWidget&)> act;
    };
    void tick();

    std::chrono::milliseconds m_deadline;
    QElapsedTimer m_clock;
    QTimer m_timer;
    std::vector<Step> m_steps;
    std::size_t m_next = 0;
    bool m_expired = false;
};

// Makes window the active window and waits (up to two seconds) until it is; under the
// offscreen platform modal dialogs are not activated by themselves.
bool activate(QWidget* window);

// Activates the file dialog, types path into its name field in place of what it shows and
// presses Return.
void chooseFileName(QFileDialog& dialog, const QString& path);
// The item of a window's menu bar: ("&Print", "&Begin print"); null when there is none.
QAction* menuItem(QMainWindow& window, const QString& popup, const QString& item);

// Whether a pixel is (nearly) black or white.
bool isDark(QRgb pixel);
bool isWhite(QRgb pixel);

// A row of pixels as text, '#' dark, '.' white, '+' anything else: for messages.
std::string pixelRow(const QImage& image, int y, int fromX, int toX);

// A window object that records what the window tells it and paints with a given function.
class RecordingObject : public WindowObject
{
public:
    std::function<void(Canvas&)> painter;
    bool allowClose = true;

    WindowHandle* handle = nullptr;
    std::vector<std::string> events; // "created", "size 560x300", "canClose", "closing", ...
    std::vector<int> commands;
    std::vector<Key> keys;
    int paints = 0;
    std::vector<std::string>* sharedLog = nullptr; // also logs "<name> destroyed" there
    std::string name;

    void created(WindowHandle& window) override;
    void paint(Canvas& canvas) override;
    void command(int id) override { commands.push_back(id); }
    void key(Key key) override { keys.push_back(key); }
    void sizeChanged(int clientWidth, int clientHeight) override;
    bool canClose() override;
    void closing() override { events.push_back("closing"); }
    void destroyed() override;
};

// Runs posted deferred deletions now (a destroyed window goes away in the event loop).
void processDeferredDeletes();

} // namespace orvane::test
