#pragma once

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QImage>
#include <QString>

#include "mainwindow/program.h"
#include "platform/qt/qt_dialog.h"
#include "platform/qt/qt_platform.h"
#include "platform/qt/qt_window.h"
#include "run/build_variant.h"
#include "tests/support/program_place.h"

namespace orvane::test {

// One program on the Qt backend, started as main() starts it: its results file in the current
// directory, its settings from XDG_CONFIG_HOME. Without a place given it runs in a program
// place of its own; programs that must share a settings file are given one place. Its main
// window is destroyed and the program ended before the place is put back.
class QtProgram
{
public:
    explicit QtProgram(Build build);
    QtProgram(Build build, const ProgramPlace& place);
    ~QtProgram();
    QtProgram(const QtProgram&) = delete;
    QtProgram& operator=(const QtProgram&) = delete;

    const ProgramPlace& place() const { return m_ownPlace ? *m_ownPlace : *m_place; }
    std::filesystem::path work() const { return place().work(); }
    MainWindow& mainWindow() { return m_program->window(); }
    ProgramState& state() { return m_program->state(); }
    // The results file's bytes as they are on disk now.
    std::string resultsBytes() const;
    int lineHeight() { return platform.fixedFontLineHeight(); }

    // Chooses the enabled menu item of the main window with these texts, as a click on it
    // does: {"&Mode", "A Ran&ge of Mie Size-Parameters"}.
    void choose(std::initializer_list<const char*> path);
    // The client area as it is painted now.
    QImage grabClient() const;

private:
    std::optional<ProgramPlace> m_ownPlace;
    const ProgramPlace* m_place = nullptr;

public:
    QtPlatform platform;
    QtWindow* window = nullptr;

private:
    std::unique_ptr<Program> m_program;
};

// Types each text into its field of an open dialog, replacing what the field shows, and presses
// OK once the current script step has returned: a timer's slot is not re-entered, so a message
// box that OK opens could not be handled by the next step while this one still ran.
void typeAndPressOk(QtDialog& dialog, const std::vector<std::pair<int, QString>>& fields = {});

} // namespace orvane::test
