/*
 * Lets tests drive real Qt widgets while the code under test is blocked in a dialog's own event
 * loop. A repeating timer looks at the active modal widget and, when the next scripted step
 * accepts it, passes it to that step's action through a second, single-shot timer. The timers need
 * the QApplication that the environment object creates before the first test and destroys after
 * the last. The remaining helpers type into dialogs, find menu items, turn pixels into text and
 * log the calls a window makes on its object.
 */
#include "tests/support/qt_test_support.h"

#include <memory>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace orvane::test {

namespace {

// One QApplication for the whole test program.
class ApplicationEnvironment final : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // QApplication keeps references to argc and argv, so they must outlive this call; as
        // locals they would dangle.
        static int argc = 1;
        static char name[] = "orvane_qt_tests";
        static char* argv[] = {name, nullptr};
        m_application = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { m_application.reset(); }

private:
    std::unique_ptr<QApplication> m_application;
};

// Registered during static initialisation, before the tests run. GoogleTest owns the object and
// deletes it.
[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

} // namespace

ModalScript::ModalScript(std::chrono::milliseconds deadline) : m_deadline(deadline)
{
    m_clock.start();
    QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
    m_timer.start(10);
}

ModalScript::~ModalScript() { m_timer.stop(); }

void ModalScript::tick()
{
    QWidget* modal = QApplication::activeModalWidget();
    // The deadline comes before the steps: once it has passed, no step is started. m_expired
    // limits the report to one failure, while later ticks go on closing whatever modal widget is
    // active, so nested ones end one after another.
    if (m_clock.elapsed() > m_deadline.count()) {
        if (!m_expired) {
            m_expired = true;
            ADD_FAILURE() << "modal step " << m_next + 1 << " of " << m_steps.size()
                          << " was not reached before the deadline; the active modal widget is "
                          << (modal ? modal->metaObject()->className() : "none") << " "
                          << (modal ? modal->objectName().toStdString() : "");
        }
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->done(QDialog::Rejected);
        else if (modal)
            modal->close();
        return;
    }
    if (m_next >= m_steps.size() || !modal || !modal->isVisible())
        return;
    const Step& step = m_steps[m_next];
    if (!step.matches(modal))
        return;
    // Advanced before the action runs, so a modal widget opened by that action meets the following
    // step and this step is not started twice.
    ++m_next;
    // Acted on from a timer of its own: a timer does not fire again while its own call runs,
    // and the action may wait in the loop of the next modal widget.
    QPointer<QWidget> target(modal);
    // A copy, because m_steps may reallocate or the script may be gone before the timer fires.
    std::function<void(QWidget&)> act = step.act;
    QTimer::singleShot(0, [target, act] {
        // The pointer is null if the widget was deleted in the meantime; the action is then
        // skipped, though its step counts as run.
        if (target)
            act(*target);
    });
}

bool activate(QWidget* window)
{
    window->activateWindow();
    return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }, 2000);
}

void chooseFileName(QFileDialog& dialog, const QString& path)
{
    // Qt's own file dialog gives its name field this object name. A failed ASSERT leaves only this
    // function, and the caller carries on.
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    ASSERT_TRUE(activate(&dialog));
    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, path);
    QTest::keyClick(name, Qt::Key_Return);
}

QAction* menuItem(QMainWindow& window, const QString& popup, const QString& item)
{
    // Texts are compared whole, including the '&' of the mnemonic, and the first match wins.
    for (QAction* top : window.menuBar()->actions())
        if (top->text() == popup && top->menu())
            for (QAction* action : top->menu()->actions())
                if (action->text() == item)
                    return action;
    return nullptr;
}

// qGray weights the channels, so pure blue (255 * 5 / 32 = 39) is dark but pure red (87) is not.
bool isDark(QRgb pixel) { return qGray(pixel) < 64; }

// The mask drops alpha, so only the colour channels count.
bool isWhite(QRgb pixel) { return (pixel & 0xFFFFFF) == 0xFFFFFF; }

std::string pixelRow(const QImage& image, int y, int fromX, int toX)
{
    std::string row;
    // toX is exclusive: 2 to 5 gives three characters.
    for (int x = fromX; x < toX; ++x) {
        const QRgb pixel = image.pixel(x, y);
        row += isWhite(pixel) ? '.' : isDark(pixel) ? '#' : '+';
    }
    return row;
}

void RecordingObject::created(WindowHandle& window)
{
    handle = &window;
    events.push_back("created");
}

void RecordingObject::paint(Canvas& canvas)
{
    ++paints;
    if (painter)
        painter(canvas);
}

void RecordingObject::sizeChanged(int clientWidth, int clientHeight)
{
    events.push_back("size " + std::to_string(clientWidth) + "x" + std::to_string(clientHeight));
}

bool RecordingObject::canClose()
{
    events.push_back("canClose");
    return allowClose;
}

void RecordingObject::destroyed()
{
    events.push_back("destroyed");
    if (sharedLog)
        sharedLog->push_back(name + " destroyed");
    handle = nullptr;
}

void processDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace orvane::test
