// The programs' windows under a real X server with a window manager, as users run them: the
// server (Xvfb) and the manager (openbox) are started by this program, each test on a display
// of its own, and stopped by their process ids. Only a window manager frames the windows after
// they are shown and tells the owner of a window to the rest of the desktop, so these tests
// cannot run offscreen. They are skipped, saying why, where the server, the manager or the X
// tools (xprop, xwininfo, xmessage, xdotool) are missing, and fail where these are installed
// but the desktop does not come up.

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <QRect>
#include <QTest>

#include "mainwindow/program.h"
#include "platform/qt/qt_platform.h"
#include "platform/qt/qt_window.h"
#include "tests/support/qt_program.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

// Rectangles in messages as "x,y wxh".
static void PrintTo(const QRect& rect, std::ostream* out)
{
    *out << rect.x() << "," << rect.y() << " " << rect.width() << "x" << rect.height();
}

namespace orvane {
namespace {

// A program found on PATH, or empty.
std::string findProgram(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string directories = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= directories.size()) {
        const std::size_t end = std::min(directories.find(':', start), directories.size());
        const std::string candidate = directories.substr(start, end - start) + "/" + name;
        if (end > start && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

// Starts argv[0] with its output going to output (or /dev/null when it is -1) and every other
// descriptor but keep closed on exec as usual; the child is stopped when this process ends,
// however it ends. 0 when it cannot be started.
pid_t startProgram(const std::vector<std::string>& argv, int output = -1, int keep = -1)
{
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child != 0)
        return child < 0 ? 0 : child;
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent)
        ::_exit(127);
    const int sink = output >= 0 ? output : ::open("/dev/null", O_WRONLY);
    ::dup2(sink, STDOUT_FILENO);
    ::dup2(::open("/dev/null", O_WRONLY), STDERR_FILENO);
    ::dup2(::open("/dev/null", O_RDONLY), STDIN_FILENO);
    if (keep >= 0)
        ::fcntl(keep, F_SETFD, 0);
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
}

void stopProgram(pid_t& pid)
{
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 100 && ::waitpid(pid, nullptr, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (::waitpid(pid, nullptr, WNOHANG) == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    pid = 0;
}

// What a tool writes to its standard output, once it has ended; empty when it fails.
std::string toolOutput(const std::vector<std::string>& argv)
{
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0)
        return {};
    pid_t pid = startProgram(argv, pipe[1]);
    ::close(pipe[1]);
    std::string output;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, static_cast<std::size_t>(n));
    ::close(pipe[0]);
    int status = 0;
    if (pid <= 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return {};
    return output;
}

// The window ids in a property that lists windows ("window id # 0x400006, 0x600006").
std::vector<WId> windowIds(const std::string& property)
{
    std::vector<WId> ids;
    const std::regex id("0x[0-9a-fA-F]+");
    for (auto it = std::sregex_iterator(property.begin(), property.end(), id);
         it != std::sregex_iterator(); ++it)
        ids.push_back(static_cast<WId>(std::stoul(it->str(), nullptr, 16)));
    return ids;
}

// An X server and a window manager of this program's own.
class Desktop
{
public:
    ~Desktop() { stop(); }

    // Empty when both run, else why not.
    std::string start()
    {
        m_toolsMissing = true;
        const std::string server = findProgram("Xvfb");
        const std::string manager = findProgram("openbox");
        m_xprop = findProgram("xprop");
        m_xwininfo = findProgram("xwininfo");
        m_xmessage = findProgram("xmessage");
        m_xdotool = findProgram("xdotool");
        if (server.empty())
            return "Xvfb is not installed (Debian package xvfb)";
        if (manager.empty())
            return "openbox is not installed (Debian package openbox)";
        if (m_xprop.empty() || m_xwininfo.empty() || m_xmessage.empty())
            return "xprop, xwininfo and xmessage are not installed (Debian package x11-utils)";
        if (m_xdotool.empty())
            return "xdotool is not installed (Debian package xdotool)";
        m_toolsMissing = false;

        // The server picks a free display and writes its number once it takes connections.
        int pipe[2];
        if (::pipe2(pipe, O_CLOEXEC) != 0)
            return "no pipe";
        m_server = startProgram({server, "-displayfd", std::to_string(pipe[1]), "-screen", "0",
                                 "1024x768x24", "-nolisten", "tcp"},
                                -1, pipe[1]);
        ::close(pipe[1]);
        std::string number;
        char c;
        while (::read(pipe[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(pipe[0]);
        if (m_server == 0 || number.empty())
            return "Xvfb does not start";
        m_display = ":" + number;
        ::setenv("DISPLAY", m_display.c_str(), 1);

        m_manager = startProgram({manager, "--sm-disable"});
        if (m_manager == 0)
            return "openbox does not start";
        // The manager names its check window on the root early in its start-up: within a
        // second on an idle machine, many on one that runs a sanitizer build on every core.
        bool named = false;
        for (int i = 0; i < 1500 && !named; ++i) {
            named = rootProperty("_NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos;
            if (!named)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (!named)
            return "openbox does not take the screen";
        return framesWindows() ? std::string() : "openbox frames no window";
    }

    // Whether start() failed for want of a program rather than because one did not work.
    bool toolsMissing() const { return m_toolsMissing; }

    void stop()
    {
        stopProgram(m_manager);
        stopProgram(m_server);
    }

    std::string windowProperty(WId window, const char* name) const
    {
        return toolOutput({m_xprop, "-id", std::to_string(window), name});
    }
    std::string rootProperty(const char* name) const
    {
        return toolOutput({m_xprop, "-root", name});
    }
    // Asks the manager to activate the window, as a user's click on it in a task bar does.
    // (xdotool's --sync would wait for good where the manager never does.)
    void activate(WId window) const
    {
        toolOutput({m_xdotool, "windowactivate", std::to_string(window)});
    }

    // The outer rectangle of a framed window: its own place and size from the server, widened
    // by the frame the manager says it drew around it.
    std::optional<QRect> outerRect(WId window) const
    {
        const std::string info = toolOutput({m_xwininfo, "-id", std::to_string(window)});
        const std::string extents = windowProperty(window, "_NET_FRAME_EXTENTS");
        std::smatch x, y, w, h, e;
        if (!std::regex_search(info, x, std::regex("Absolute upper-left X: +(-?\\d+)")) ||
            !std::regex_search(info, y, std::regex("Absolute upper-left Y: +(-?\\d+)")) ||
            !std::regex_search(info, w, std::regex("Width: +(\\d+)")) ||
            !std::regex_search(info, h, std::regex("Height: +(\\d+)")) ||
            !std::regex_search(extents, e, std::regex("= (\\d+), (\\d+), (\\d+), (\\d+)")))
            return std::nullopt;
        const int left = std::stoi(e[1]), right = std::stoi(e[2]), top = std::stoi(e[3]),
                  bottom = std::stoi(e[4]);
        return QRect(std::stoi(x[1]) - left, std::stoi(y[1]) - top, std::stoi(w[1]) + left + right,
                     std::stoi(h[1]) + top + bottom);
    }

private:
    // Openbox names its check window before its event loop runs, and a window mapped in that
    // moment is never framed: it stays unmapped, without a state or frame, for good (about one
    // start in fifteen on a busy machine). The manager frames the windows of the tests once it
    // has framed one, so a probe window is shown, and shown anew while it is not framed, until
    // one is; it is closed, and gone from the manager's list, before the tests begin. True
    // once one was framed.
    bool framesWindows() const
    {
        const std::string name = "orvane-window-manager-probe";
        for (int attempt = 0; attempt < 10; ++attempt) {
            pid_t probe = startProgram({m_xmessage, "-name", name, name});
            if (probe == 0)
                return false;
            bool framed = false;
            for (int i = 0; i < 150 && !framed; ++i) {
                framed = toolOutput({m_xprop, "-name", name, "WM_STATE"}).find("Normal") !=
                         std::string::npos;
                if (!framed)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            stopProgram(probe);
            if (!framed)
                continue;
            for (int i = 0; i < 250; ++i) {
                if (windowIds(rootProperty("_NET_CLIENT_LIST")).empty())
                    return true;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            return false;
        }
        return false;
    }

    pid_t m_server = 0;
    pid_t m_manager = 0;
    std::string m_display;
    std::string m_xprop;
    std::string m_xwininfo;
    std::string m_xmessage;
    std::string m_xdotool;
    bool m_toolsMissing = false;
};

Desktop* desktop = nullptr;
std::string desktopProblem;
bool desktopToolsMissing = false;

// One of the programs on the Qt backend, with a range run of three sizes in its records, ready
// to be graphed.
class WindowManagerTest : public ::testing::TestWithParam<Build>
{
protected:
    void SetUp() override
    {
        if (!desktopProblem.empty() && desktopToolsMissing)
            GTEST_SKIP() << "No desktop with a window manager: " << desktopProblem;
        ASSERT_EQ(desktopProblem, "") << "The desktop with a window manager does not work";
        program = std::make_unique<test::QtProgram>(GetParam());
        mainWindow = program->window;
        ASSERT_NE(mainWindow, nullptr);
        RunParameters& run = program->state().run;
        run.runMode = ModeSizeRange;
        run.sizeCount = 3;
        run.sizesAvailable = true;
        for (int i = 1; i <= 3; ++i)
            run.sizeResults[static_cast<std::size_t>(i)] = {static_cast<float>(i), 2.0f, 1.5f, 0.5f,
                                                            0.25f};
    }
    void TearDown() override { program.reset(); }

    // Graph, Q's or C's, Extinction: the graph window that opens.
    QtWindow* openGraph()
    {
        program->choose({"&Graph", "Q's or C's", "&Extinction Q or C vs size"});
        const auto windows = program->state().graphs.openWindows();
        if (windows.size() != 1) {
            ADD_FAILURE() << windows.size() << " graph windows open";
            return nullptr;
        }
        return program->platform.windowOf(*windows.front());
    }

    // Waits (up to five seconds) until the window's outer rectangle is expected; the one it
    // has then.
    static std::optional<QRect> settledOuterRect(QtWindow& window, const QRect& expected)
    {
        std::optional<QRect> outer;
        (void)QTest::qWaitFor(
            [&] {
                outer = desktop->outerRect(window.winId());
                return outer == expected;
            },
            30000);
        return outer;
    }

    // The window's ICCCM state: "Normal", "Iconic" or empty.
    static std::string windowState(QtWindow& window)
    {
        const std::string state = desktop->windowProperty(window.winId(), "WM_STATE");
        std::smatch match;
        if (std::regex_search(state, match, std::regex("window state: (\\w+)")))
            return match[1];
        return {};
    }

    std::unique_ptr<test::QtProgram> program;
    QtWindow* mainWindow = nullptr;
};

TEST_P(WindowManagerTest, MainAndGraphWindowsHaveTheirOuterSizesWithTheFrameIncluded)
{
    EXPECT_EQ(settledOuterRect(*mainWindow, QRect(50, 50, 560, 400)), QRect(50, 50, 560, 400));
    QtWindow* graph = openGraph();
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(settledOuterRect(*graph, QRect(100, 30, 400, 430)), QRect(100, 30, 400, 430));
    // The frame took nothing from the main window: it keeps the outer size.
    EXPECT_EQ(desktop->outerRect(mainWindow->winId()), QRect(50, 50, 560, 400));
}

TEST_P(WindowManagerTest, TheGraphWindowIsOwnedByTheMainWindow)
{
    QtWindow* graph = openGraph();
    ASSERT_NE(graph, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return windowState(*graph) == "Normal"; }, 30000));
    EXPECT_EQ(windowIds(desktop->windowProperty(graph->winId(), "WM_TRANSIENT_FOR")),
              std::vector<WId>{mainWindow->winId()});
    // Still a window that can be minimized on its own, but neither sized nor maximized.
    const std::string actions = desktop->windowProperty(graph->winId(), "_NET_WM_ALLOWED_ACTIONS");
    EXPECT_NE(actions.find("_NET_WM_ACTION_MINIMIZE"), std::string::npos) << actions;
    EXPECT_EQ(actions.find("_NET_WM_ACTION_RESIZE"), std::string::npos) << actions;
    EXPECT_EQ(actions.find("_NET_WM_ACTION_MAXIMIZE"), std::string::npos) << actions;

    // Activating the owner leaves the graph above it.
    desktop->activate(mainWindow->winId());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return windowIds(desktop->rootProperty("_NET_ACTIVE_WINDOW")) ==
                   std::vector<WId>{mainWindow->winId()};
        },
        30000))
        << desktop->rootProperty("_NET_ACTIVE_WINDOW");
    auto stacking = [] { return windowIds(desktop->rootProperty("_NET_CLIENT_LIST_STACKING")); };
    auto graphAbove = [&] {
        const std::vector<WId> order = stacking(); // bottom to top
        const auto main = std::find(order.begin(), order.end(), mainWindow->winId());
        const auto popup = std::find(order.begin(), order.end(), graph->winId());
        return main != order.end() && popup != order.end() && popup > main;
    };
    QTest::qWait(100);
    EXPECT_TRUE(graphAbove()) << desktop->rootProperty("_NET_CLIENT_LIST_STACKING");

    // Minimized with its owner, and restored with it.
    mainWindow->showMinimized();
    EXPECT_TRUE(QTest::qWaitFor([&] { return windowState(*graph) == "Iconic"; }, 30000))
        << "the graph window is " << windowState(*graph);
    mainWindow->showNormal();
    EXPECT_TRUE(QTest::qWaitFor([&] { return windowState(*graph) == "Normal"; }, 30000))
        << "the graph window is " << windowState(*graph);
}

} // namespace

void PrintTo(Build build, std::ostream* out)
{
    *out << (build == Build::Current8a ? "current build" : "earlier build");
}

namespace {

INSTANTIATE_TEST_SUITE_P(BothBuilds, WindowManagerTest,
                         ::testing::Values(Build::Current8a, Build::Earlier7p),
                         [](const ::testing::TestParamInfo<Build>& paramInfo) {
                             return paramInfo.param == Build::Current8a ? "Current" : "Earlier";
                         });

} // namespace
} // namespace orvane

// The desktop starts before the test environment makes the application, which then connects
// to it; listing the tests needs none.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    orvane::Desktop desktop;
    if (!GTEST_FLAG_GET(list_tests)) {
        orvane::desktopProblem = desktop.start();
        orvane::desktopToolsMissing = desktop.toolsMissing();
        if (orvane::desktopProblem.empty()) {
            orvane::desktop = &desktop;
            ::setenv("QT_QPA_PLATFORM", "xcb", 1);
            // The private desktop has no session bus, and the user's must not be reached.
            ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
        } else {
            desktop.stop();
        }
    }
    const int result = RUN_ALL_TESTS();
    desktop.stop();
    return result;
}
