/*
 * Starts a Program on a Qt platform and drives it through its menu actions, typed text and mouse
 * clicks. One constructor makes its own ProgramPlace, the other keeps only a pointer to the
 * caller's, which must therefore outlive its use here.
 */
#include "tests/support/qt_program.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "tests/support/file_bytes.h"
#include "tests/support/qt_test_support.h"

#include <gtest/gtest.h>

namespace orvane::test {

// The place is built in the initializer list so that its directory and settings are in force
// before the Program is made and started.
QtProgram::QtProgram(Build build) : m_ownPlace(std::in_place)
{
    m_program = std::make_unique<Program>(platform, build);
    m_program->start();
    window = platform.windowOf(m_program->window());
}

QtProgram::QtProgram(Build build, const ProgramPlace& place) : m_place(&place)
{
    m_program = std::make_unique<Program>(platform, build);
    m_program->start();
    window = platform.windowOf(m_program->window());
}

QtProgram::~QtProgram()
{
    // The window goes first, then the deletions Qt has deferred, and the Program last, while the
    // platform still exists.
    if (WindowHandle* handle = m_program->window().handle())
        handle->destroy();
    processDeferredDeletes();
    m_program.reset();
}

std::string QtProgram::resultsBytes() const
{
    return readFileBytes(m_program->window().resultsFile().path());
}

void QtProgram::choose(std::initializer_list<const char*> path)
{
    ASSERT_NE(window, nullptr);
    QList<QAction*> actions = window->menuBar()->actions();
    QAction* found = nullptr;
    for (const char* text : path) {
        // Cleared at each level, so a missing entry fails the test instead of passing with its
        // parent menu's action.
        found = nullptr;
        for (QAction* action : actions)
            if (action->text() == QString::fromUtf8(text))
                found = action;
        ASSERT_NE(found, nullptr) << text;
        if (found->menu())
            actions = found->menu()->actions();
    }
    ASSERT_TRUE(found->isEnabled());
    found->trigger();
}

QImage QtProgram::grabClient() const
{
    return window->clientArea()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

void typeAndPressOk(QtDialog& dialog, const std::vector<std::pair<int, QString>>& fields)
{
    ASSERT_TRUE(activate(&dialog));
    for (const auto& [id, text] : fields) {
        auto* field = qobject_cast<QLineEdit*>(dialog.control(id));
        ASSERT_NE(field, nullptr) << id;
        field->setFocus();
        // With the old content selected, the typed text replaces it.
        field->selectAll();
        QTest::keyClicks(field, text);
    }
    auto* ok = qobject_cast<QPushButton*>(dialog.control(IdOk));
    ASSERT_NE(ok, nullptr);
    // The click is queued, not made here, so it arrives once an event loop runs, after this
    // function has returned. With ok as the context object, it is dropped if the button is
    // destroyed first.
    QTimer::singleShot(0, ok, [ok] { QTest::mouseClick(ok, Qt::LeftButton); });
}

} // namespace orvane::test
