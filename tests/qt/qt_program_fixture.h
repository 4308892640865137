#pragma once

#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

#include <QAction>
#include <QDir>
#include <QMenuBar>
#include <QTemporaryDir>

#include "mainwindow/program.h"
#include "platform/qt/qt_platform.h"
#include "platform/qt/qt_window.h"
#include "qt_test_support.h"

#include <gtest/gtest.h>

namespace orvane::testing {

// A fixture (on the GoogleTest base Base) with one of the programs on the Qt backend, started
// by startProgram as main() starts it, in a fresh current directory (for its results file) with
// an empty settings directory; both are put back when the test ends.
template <typename Base = ::testing::Test> class QtProgramTest : public Base
{
protected:
    void startProgram(Build build)
    {
        ASSERT_TRUE(m_root.isValid());
        m_oldDirectory = QDir::currentPath();
        if (const char* config = std::getenv("XDG_CONFIG_HOME"))
            m_oldConfig = config;
        ASSERT_TRUE(QDir(m_root.path()).mkpath("work"));
        ASSERT_TRUE(QDir(m_root.path()).mkpath("settings"));
        ::setenv("XDG_CONFIG_HOME", m_root.filePath("settings").toLocal8Bit().constData(), 1);
        QDir::setCurrent(m_root.filePath("work"));
        m_started = true;
        platform = std::make_unique<QtPlatform>();
        program = std::make_unique<Program>(*platform, build);
        program->start();
        mainWindow = platform->windowOf(program->window());
        ASSERT_NE(mainWindow, nullptr);
    }

    void TearDown() override
    {
        if (program) {
            if (WindowHandle* handle = program->window().handle())
                handle->destroy();
            processDeferredDeletes();
        }
        program.reset();
        platform.reset();
        if (!m_started)
            return;
        QDir::setCurrent(m_oldDirectory);
        if (m_oldConfig)
            ::setenv("XDG_CONFIG_HOME", m_oldConfig->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
    }

    // Chooses the main window's menu item with these texts, as a click on it does.
    void choose(std::initializer_list<const char*> path) { chooseMenuItem(*mainWindow, path); }

    QTemporaryDir m_root;
    std::unique_ptr<QtPlatform> platform;
    std::unique_ptr<Program> program;
    QtWindow* mainWindow = nullptr;

private:
    QString m_oldDirectory;
    std::optional<std::string> m_oldConfig;
    bool m_started = false;
};

} // namespace orvane::testing
