/*
 * Checks the Qt backend by driving it as a user or a program object would and reading back what
 * reached the other side. A test that needs a window ties a RecordingObject to a QtWindow through
 * open(). Input then enters as Qt key events, menu triggers and close requests, or through the
 * object's WindowHandle. The outcome is read from the object's recorded events, commands and keys,
 * from the Qt widgets themselves, or from pixels painted by the object's painter. Destroying a
 * window is deferred, so its effects show only after processDeferredDeletes() or a run of the
 * message loop.
 */
#include <algorithm>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include "platform/qt/display_font.h"
#include "platform/qt/qt_canvas.h"
#include "platform/qt/qt_platform.h"
#include "platform/qt/qt_window.h"
#include "resources/menus.h"
#include "tests/support/qt_test_support.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using test::RecordingObject;

// A resizable window with menu and scroller, for the tests of menus, keys and scrolling. They rely
// on these exact numbers, so a change to the scroll steps or ranges has to be carried into their
// expected positions and pixels.
WindowAttributes mainAttributes()
{
    WindowAttributes attributes;
    attributes.title = "Orvane 0.021";
    attributes.style.sizingBorder = true;
    attributes.style.maximizeBox = true;
    attributes.style.scrollBars = true;
    attributes.x = 50;
    attributes.y = 50;
    attributes.width = 560;
    attributes.height = 400;
    attributes.menu = &MainMenu;
    // One scroll step is 8 pixels across and 14 down, and the ranges are 80 and 200 steps, so the
    // furthest origin is 80 x 8 = 640 and 200 x 14 = 2800 pixels away.
    attributes.scroller = ScrollerAttributes{8, 14, 80, 200};
    return attributes;
}

// Sets only title and size and leaves the rest at the WindowAttributes defaults, so a test adds
// just the attribute it is about.
WindowAttributes plainAttributes(int width = 200, int height = 150)
{
    WindowAttributes attributes;
    attributes.title = "plain";
    attributes.width = width;
    attributes.height = height;
    return attributes;
}

// Gives each test its own platform and its own set of recording objects, so no window or recorded
// event carries over from one test to the next.
class QtWindowTest : public ::testing::Test
{
protected:
    // Objects live in the fixture so that they outlive the platform's windows.
    RecordingObject& makeObject() { return m_objects.emplace_back(); }

    // Creates the window for object and then finds it again through windowOf(), which maps an
    // object to its window. The reference is good only until that window is destroyed; afterwards
    // windowOf() gives null for the object.
    QtWindow& open(RecordingObject& object, const WindowAttributes& attributes)
    {
        platform.createWindow(object, attributes);
        QtWindow* window = platform.windowOf(object);
        EXPECT_NE(window, nullptr);
        return *window;
    }

    // The client area as painted now.
    static QImage grabClient(QtWindow& window)
    {
        // grab() renders the viewport through its paint event, so every call runs the object's
        // painter again, whether or not anything was invalidated. The fixed RGB32 format makes the
        // pixel checks independent of the format of the grabbed pixmap.
        return window.clientArea()->viewport()->grab().toImage().convertToFormat(
            QImage::Format_RGB32);
    }

    // Must stay declared before platform: members are destroyed in reverse order, so the platform
    // goes first. A deque keeps references valid when emplace_back() adds another object, which
    // the tests with two objects rely on.
    std::deque<RecordingObject> m_objects;
    QtPlatform platform;
};

// One menu entry flattened to a line, so that a whole menu tree can be compared as a plain list.
struct MenuRow
{
    // The texts from the menu bar down, joined by " / ", with the & of each mnemonic kept so that
    // mnemonics are compared too.
    std::string path;
    int command;
    bool enabled;
};

// Walks the actions depth first and appends a row for each leaf and separator. A submenu adds no
// row of its own, only its text to the prefix of its entries: "&Graph / " becomes "&Graph / Q's or
// C's / " one level further down.
void collect(const QList<QAction*>& actions, const std::string& prefix, std::vector<MenuRow>& out)
{
    for (QAction* action : actions) {
        if (action->isSeparator()) {
            // A separator has neither text nor command, so it gets the fixed values 0 and true,
            // which the expected rows repeat.
            out.push_back({prefix + "-", 0, true});
            continue;
        }
        const std::string path = prefix + action->text().toStdString();
        if (QMenu* menu = action->menu())
            collect(menu->actions(), path + " / ", out);
        else
            out.push_back({path, action->data().toInt(), action->isEnabled()});
    }
}

// Compares the built menu bar with a written-out list, then triggers every entry and compares the
// numbers that arrive at the object.
TEST_F(QtWindowTest, MenuBarShowsTheTableAndSendsItsCommandNumbers)
{
    RecordingObject& object = makeObject();
    QtWindow& window = open(object, mainAttributes());

    // clang-format off
    const std::vector<MenuRow> expected = {
        {"&File / &New", 101, true},
        {"&File / &Save", 103, true},
        {"&File / Save &as...", 104, true},
        {"&File / &Export CSV...", 106, true},
        {"&File / -", 0, true},
        {"&File / &Print...", 105, false},
        {"&File / -", 0, true},
        {"&File / E&xit", 105, true},
        {"&Mode / Single Mie Si&ze-Parameter", 110, true},
        {"&Mode / A Ran&ge of Mie Size-Parameters", 130, true},
        {"&Mode / &Single Radius and Wavelength", 120, true},
        {"&Mode / A &Range of Radii at a Single Wavelength", 140, true},
        {"&Options", 200, true},
        {"&Graph / Q's or C's / &Extinction Q or C vs size", 611, true},
        {"&Graph / Q's or C's / &Scattering Q or C vs size", 612, true},
        {"&Graph / Q's or C's / &Absorption Q or C vs size", 613, true},
        {"&Graph / Q's or C's / &Backscatter Q or C vs size", 614, true},
        {"&Graph / Phase Function", 620, true},
        {"R&eset", 701, true},
        {"&Run", 401, true},
        {"&Help / Index", 510, true},
        {"&Help / &Startup info", 501, true},
        {"&Help / He&lp on Help", 506, true},
        {"&Help / &About Orvane", 504, true},
    };
    // clang-format on
    std::vector<MenuRow> shown;
    collect(window.menuBar()->actions(), "", shown);
    // Has to stop the test on a mismatch, since the loop below indexes both lists by the size of
    // expected.
    ASSERT_EQ(shown.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].path);
        EXPECT_EQ(shown[i].path, expected[i].path);
        EXPECT_EQ(shown[i].command, expected[i].command);
        EXPECT_EQ(shown[i].enabled, expected[i].enabled);
    }

    // Choosing each enabled item sends its number; the greyed one cannot be chosen.
    std::vector<int> sent;
    // A std::function, because the lambda calls itself by name for submenus. It visits entries in
    // the same order as collect(), so sent is also the order in which the commands should arrive.
    std::function<void(const QList<QAction*>&)> triggerAll = [&](const QList<QAction*>& actions) {
        for (QAction* action : actions) {
            if (action->menu())
                triggerAll(action->menu()->actions());
            else if (!action->isSeparator()) {
                // Greyed entries are triggered as well: Qt ignores trigger() on a disabled action,
                // and any command that still got through would make object.commands longer than
                // sent.
                action->trigger();
                if (action->isEnabled())
                    sent.push_back(action->data().toInt());
            }
        }
    };
    triggerAll(window.menuBar()->actions());
    EXPECT_EQ(object.commands, sent);
    // Print and Exit both carry 105 in the table, but Print is greyed. Exactly one 105 therefore
    // shows that only Exit sent its number.
    EXPECT_EQ(std::count(object.commands.begin(), object.commands.end(), 105), 1);
}

TEST_F(QtWindowTest, MnemonicsOpenMenusAndChooseItems)
{
    RecordingObject& object = makeObject();
    QtWindow& window = open(object, mainAttributes());
    // Key events for mnemonics need an active window, so the test stops here if activation fails.
    ASSERT_TRUE(test::activate(&window));

    QTest::keyClick(&window, Qt::Key_F, Qt::AltModifier);
    QMenu* file = window.menuBar()->actions().at(0)->menu();
    // The menu has to be open before the next key, as X is a mnemonic only inside the popup. There
    // it matches just "E&xit", whose command is 105.
    ASSERT_TRUE(QTest::qWaitFor([file] { return file->isVisible(); }, 2000));
    QTest::keyClick(file, Qt::Key_X);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !object.commands.empty(); }, 2000));
    EXPECT_EQ(object.commands, std::vector<int>{105});
}

// Opens one window per row and compares Qt's flags, limits and geometry with the style asked for,
// then checks the order of the first events.
TEST_F(QtWindowTest, AttributesGiveTitleFrameAndOuterSize)
{
    struct Row
    {
        const char* name;
        // Filled by position in the rows below, so the values depend on the order in which
        // WindowStyle declares its fields.
        WindowStyle style;
        bool hasMenu;
        bool fixed;
        bool minimize;
        bool maximize;
    };
    const Row rows[] = {
        {"resizable with scroll bars", {false, true, true, true, true}, true, false, true, true},
        {"fixed, minimize box only", {false, false, true, false, false}, true, true, true, false},
        {"no boxes", {false, false, false, false, false}, false, true, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RecordingObject& object = makeObject();
        WindowAttributes attributes = plainAttributes(400, 430);
        attributes.title = row.name;
        attributes.style = row.style;
        attributes.x = 100;
        attributes.y = 30;
        attributes.menu = row.hasMenu ? &GraphMenu : nullptr;
        QtWindow& window = open(object, attributes);

        EXPECT_EQ(window.windowTitle().toStdString(), row.name);
        // A window without a sizing border is held at its size by equal minimum and maximum sizes,
        // so their equality tells fixed from resizable.
        EXPECT_EQ(window.minimumSize() == window.maximumSize(), row.fixed);
        EXPECT_EQ(bool(window.windowFlags() & Qt::WindowMinimizeButtonHint), row.minimize);
        EXPECT_EQ(bool(window.windowFlags() & Qt::WindowMaximizeButtonHint), row.maximize);
        // The frame the window system adds is taken off the outer size.
        EXPECT_EQ(window.frameGeometry(), QRect(100, 30, 400, 430));

        // created() first, then the client size once: inside the frame, below the menu bar.
        const int menuHeight = row.hasMenu ? window.menuBar()->height() : 0;
        const QSize client = window.clientArea()->viewport()->size();
        ASSERT_EQ(object.events.size(), 2u);
        EXPECT_EQ(object.events[0], "created");
        EXPECT_EQ(object.events[1],
                  "size " + std::to_string(client.width()) + "x" + std::to_string(client.height()));
        EXPECT_EQ(object.handle->clientWidth(), client.width());
        EXPECT_EQ(object.handle->clientHeight(), client.height());
        // Scroll bars may take room from the viewport, so the client area is required to fill
        // everything below the menu bar only in rows without them.
        if (!row.style.scrollBars) {
            EXPECT_EQ(client, window.size() - QSize(0, menuHeight));
        }

        // destroy() only schedules the deletion; handling the deferred deletes here removes this
        // window before the next row opens one at the same place.
        object.handle->destroy();
        test::processDeferredDeletes();
    }
}

TEST_F(QtWindowTest, ResizingReportsTheNewClientSizeAndPage)
{
    RecordingObject& object = makeObject();
    WindowAttributes attributes = plainAttributes(300, 200);
    // Needed for the resize below: a fixed window has equal minimum and maximum sizes, which would
    // keep it at its old height.
    attributes.style.sizingBorder = true;
    attributes.scroller = ScrollerAttributes{8, 14, 80, 200};
    QtWindow& window = open(object, attributes);
    // Drops the "created" and first "size" events, so that what follows must come from the resize
    // alone.
    object.events.clear();

    window.resize(300, 100);
    QApplication::processEvents();
    ASSERT_EQ(object.events, std::vector<std::string>{"size 300x100"});
    // Pages count whole steps only: 100 / 14 gives 7 rows and 300 / 8 gives 37 columns, with the
    // partly visible step left out.
    EXPECT_EQ(object.handle->pageHeight(), 100 / 14);
    EXPECT_EQ(object.handle->pageWidth(), 300 / 8);
}

// The rows run in order on one window, and each relative step starts where the row before it
// ended.
TEST_F(QtWindowTest, ScrollerKeepsPositionsWithinTheRange)
{
    RecordingObject& object = makeObject();
    QtWindow& window = open(object, mainAttributes());
    WindowHandle& handle = *object.handle;
    (void)window;

    struct Row
    {
        const char* name;
        std::function<void()> act;
        int x;
        int y;
    };
    // Following the rows: the third stops at 80, 200, so stepping back by 5 and 1 gives 75, 199.
    // Adding INT_MAX to 75 does not fit an int, so that step has to be limited without overflowing
    // and ends at 80, 200 again.
    const Row rows[] = {
        {"to a place inside", [&] { handle.scrollTo(3, 40); }, 3, 40},
        {"below zero", [&] { handle.scrollTo(-5, -1); }, 0, 0},
        {"past the range", [&] { handle.scrollTo(81, 500); }, 80, 200},
        {"by steps back", [&] { handle.scrollBy(-5, -1); }, 75, 199},
        {"by a huge step", [&] { handle.scrollBy(INT_MAX, INT_MAX); }, 80, 200},
        {"by a huge step back", [&] { handle.scrollBy(INT_MIN, INT_MIN); }, 0, 0},
        {"a smaller range clamps",
         [&] {
             // Goes to the far corner first, so that the smaller range really has to pull the
             // position back from 80, 200 to 10, 20.
             handle.scrollTo(80, 200);
             handle.setScrollRange(10, 20);
         },
         10, 20},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.act();
        EXPECT_EQ(handle.scrollX(), row.x);
        EXPECT_EQ(handle.scrollY(), row.y);
    }
}

TEST_F(QtWindowTest, ScrollingShiftsThePaintedOrigin)
{
    RecordingObject& object = makeObject();
    // A mark at logical row 3 x 14 and column 2 x 8.
    object.painter = [](Canvas& canvas) {
        canvas.moveTo(16, 42);
        canvas.lineTo(60, 42);
    };
    QtWindow& window = open(object, mainAttributes());
    // Two steps of 8 and three of 14 move the origin by 16 and 42 pixels. The line from 16 to 60
    // at y 42 then covers x 0 to 43 at y 0, and 44 stays white because the end point is not drawn.
    object.handle->scrollTo(2, 3);
    const QImage image = grabClient(window);
    EXPECT_TRUE(test::isDark(image.pixel(0, 0))) << test::pixelRow(image, 0, 0, 50);
    EXPECT_TRUE(test::isDark(image.pixel(43, 0)));
    EXPECT_TRUE(test::isWhite(image.pixel(44, 0)));
    EXPECT_TRUE(test::isWhite(image.pixel(0, 1)));
}

TEST_F(QtWindowTest, NavigationKeysGoToTheObject)
{
    RecordingObject& object = makeObject();
    QtWindow& window = open(object, mainAttributes());
    // Right comes after Left, and Down after Up. If the keys scrolled the window themselves, the
    // last ones would leave both positions above 0 and the checks at the end would notice.
    const std::vector<std::pair<Qt::Key, Key>> keys = {
        {Qt::Key_PageUp, Key::PageUp}, {Qt::Key_PageDown, Key::PageDown},
        {Qt::Key_End, Key::End},       {Qt::Key_Home, Key::Home},
        {Qt::Key_Left, Key::Left},     {Qt::Key_Right, Key::Right},
        {Qt::Key_Up, Key::Up},         {Qt::Key_Down, Key::Down},
    };
    std::vector<Key> expected;
    for (const auto& [qtKey, key] : keys) {
        QTest::keyClick(window.clientArea(), qtKey);
        expected.push_back(key);
    }
    // A has no counterpart in Key, so it must add nothing to the object's keys.
    QTest::keyClick(window.clientArea(), Qt::Key_A);
    EXPECT_EQ(object.keys, expected);
    // The keys do not scroll by themselves: the object decides.
    EXPECT_EQ(object.handle->scrollX(), 0);
    EXPECT_EQ(object.handle->scrollY(), 0);
}

TEST_F(QtWindowTest, InvalidateRepaintsAndUpdatePaintsAtOnce)
{
    RecordingObject& object = makeObject();
    QtWindow& window = open(object, plainAttributes());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Forces a paint after the window is exposed, so that the count taken next is a settled
    // starting point.
    window.clientArea()->viewport()->repaint();
    const int before = object.paints;
    EXPECT_GT(before, 0);
    object.handle->update(); // nothing marked: no paint
    EXPECT_EQ(object.paints, before);
    // Only marks the area; the paint happens in update(), and exactly one is expected for the
    // pair.
    object.handle->invalidate(true);
    object.handle->update();
    EXPECT_EQ(object.paints, before + 1);
}

TEST_F(QtWindowTest, CanvasDrawsLinesWithoutTheirEndPointAndTextBlackOnWhite)
{
    RecordingObject& object = makeObject();
    object.painter = [](Canvas& canvas) {
        canvas.selectPen(1);
        canvas.moveTo(10, 10);
        canvas.lineTo(50, 10); // horizontal
        canvas.lineTo(50, 40); // on from the last end, vertical
        canvas.moveTo(70, 70);
        canvas.lineTo(70, 70); // a point to itself: nothing
        // A black band, then text over it: its cell is white again around the glyphs.
        for (int y = 100; y < 130; ++y) {
            canvas.moveTo(0, y);
            canvas.lineTo(150, y);
        }
        canvas.setTextAlignLeftTop();
        canvas.textOut(20, 105, "Hi");
    };
    QtWindow& window = open(object, plainAttributes(200, 150));
    const QImage image = grabClient(window);

    // From x 10 to 49, and 50 as the start of the vertical line.
    EXPECT_EQ(test::pixelRow(image, 10, 8, 53), "..#########################################..");
    EXPECT_TRUE(test::isWhite(image.pixel(51, 10)));
    EXPECT_TRUE(test::isDark(image.pixel(50, 39)));
    EXPECT_TRUE(test::isWhite(image.pixel(50, 40))) << "end point of the vertical line";
    EXPECT_TRUE(test::isWhite(image.pixel(70, 70))) << "a line from a point to itself";

    const QFontMetrics metrics(QApplication::font());
    // The cell and the pixels just around it must lie inside the black band, which spans x 0 to
    // 149 and y 100 to 129. Starting at y 105, a cell of up to 24 pixels high still has a black
    // row below it.
    const QRect cell(20, 105, metrics.horizontalAdvance("Hi"), metrics.height());
    int dark = 0;
    int white = 0;
    for (int y = cell.top(); y <= cell.bottom(); ++y) {
        for (int x = cell.left(); x <= cell.right(); ++x) {
            dark += test::isDark(image.pixel(x, y));
            white += test::isWhite(image.pixel(x, y));
        }
    }
    EXPECT_GT(dark, 10) << "glyphs in black";
    // On the black band a transparent text background would leave the cell mostly dark, so a white
    // majority shows that the cell was filled.
    EXPECT_GT(white, cell.width() * cell.height() / 2) << "an opaque white cell";
    EXPECT_TRUE(test::isWhite(image.pixel(cell.left(), cell.top()))) << "top-left at the point";
    EXPECT_TRUE(test::isDark(image.pixel(cell.left() - 1, cell.top())));
    EXPECT_TRUE(test::isDark(image.pixel(cell.left(), cell.top() - 1)));
    EXPECT_TRUE(test::isDark(image.pixel(cell.right() + 1, cell.bottom())));
    EXPECT_TRUE(test::isDark(image.pixel(cell.left(), cell.bottom() + 1)));
}

// Runs lines in all directions, since drawing from the other end could easily leave out the first
// point instead of the last.
TEST_F(QtWindowTest, EveryLineStartsAtItsFirstPointAndStopsBeforeItsLastWhicheverWayItRuns)
{
    struct Row
    {
        const char* name;
        QPoint from;
        QPoint to;
        QPoint inside; // a pixel the line passes
    };
    // Every inside point is the exact midpoint of its line, for example (4, 14) to (16, 8) passes
    // (10, 11). Being whole numbers, the midpoints do not depend on how a sloping line is rounded.
    const Row rows[] = {
        {"right", {4, 10}, {16, 10}, {10, 10}},
        {"left", {16, 10}, {4, 10}, {10, 10}},
        {"down", {10, 4}, {10, 16}, {10, 10}},
        {"up", {10, 16}, {10, 4}, {10, 10}},
        {"up and to the right, flat", {4, 14}, {16, 8}, {10, 11}},
        {"down and to the left, flat", {16, 8}, {4, 14}, {10, 11}},
        {"up and to the left, steep", {12, 18}, {8, 2}, {10, 10}},
        {"down and to the right, steep", {8, 2}, {12, 18}, {10, 10}},
        {"diagonal up and to the left", {16, 16}, {4, 4}, {10, 10}},
        {"diagonal down and to the left", {16, 4}, {4, 16}, {10, 10}},
        {"diagonal up and to the right", {4, 16}, {16, 4}, {10, 10}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new image for each row, so that the count of dark pixels below covers one line only.
        std::unique_ptr<Image> image = platform.createImage(20, 20);
        Canvas& canvas = image->canvas();
        canvas.selectPen(1);
        canvas.moveTo(row.from.x(), row.from.y());
        canvas.lineTo(row.to.x(), row.to.y());
        // Reading pixels needs the backend's own class; the cast relies on QtPlatform creating its
        // images as QtImage.
        const QImage& pixels = static_cast<QtImage&>(*image).pixels();
        EXPECT_TRUE(test::isDark(pixels.pixel(row.from))) << "the first point";
        EXPECT_TRUE(test::isWhite(pixels.pixel(row.to))) << "the last point";
        EXPECT_TRUE(test::isDark(pixels.pixel(row.inside)));
        int dark = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                dark += test::isDark(pixels.pixel(x, y));
        const QPoint span = row.to - row.from;
        // From (12, 18) to (8, 2) the span is -4 and -16, so 16 dark pixels are expected. Counting
        // the whole image finds gaps, doubled steps and stray pixels that the three single checks
        // would miss.
        EXPECT_EQ(dark, std::max(std::abs(span.x()), std::abs(span.y())))
            << "one pixel a step along the longer axis";
    }
}

TEST_F(QtWindowTest, ImagesKeepTheirContentsAndCopyBothWays)
{
    std::unique_ptr<Image> image = platform.createImage(40, 30);
    EXPECT_EQ(image->width(), 40);
    EXPECT_EQ(image->height(), 30);
    Canvas& imageCanvas = image->canvas();
    imageCanvas.moveTo(0, 5);
    imageCanvas.lineTo(40, 5);

    std::unique_ptr<Image> copy = platform.createImage(40, 30);
    RecordingObject& object = makeObject();
    // The paint cycle of a graph: the erased client area into an image, drawing there, the
    // image back onto the client area at an offset.
    object.painter = [&](Canvas& canvas) {
        canvas.moveTo(0, 0);
        canvas.lineTo(5, 0);
        // Takes the client pixels painted so far, so the short line above must be drawn first. It
        // ends up at x 100 to 104, y 50 once the copy is drawn at (100, 50).
        canvas.copyTo(*copy, 40, 30);
        copy->canvas().moveTo(0, 20);
        copy->canvas().lineTo(10, 20);
        canvas.drawImage(100, 50, *copy, 40, 30);
        canvas.drawImage(100, 100, *image, 40, 30);
    };
    QtWindow& window = open(object, plainAttributes(200, 150));
    const QImage client = grabClient(window);

    EXPECT_TRUE(test::isDark(client.pixel(104, 50))) << "the copied client pixels";
    EXPECT_TRUE(test::isWhite(client.pixel(105, 50)));
    EXPECT_TRUE(test::isDark(client.pixel(109, 70))) << "drawn in the image";
    EXPECT_TRUE(test::isWhite(client.pixel(110, 70)));
    EXPECT_TRUE(test::isDark(client.pixel(139, 105))) << "the image's own line, whole";
    EXPECT_TRUE(test::isWhite(client.pixel(140, 105)));
    EXPECT_TRUE(test::isWhite(client.pixel(100, 104)));

    // Painting again keeps what the image holds.
    window.clientArea()->viewport()->repaint();
    // The image's line was drawn once, outside the painter, so it can be here again only if
    // drawing the image left its contents alone.
    EXPECT_TRUE(test::isDark(grabClient(window).pixel(139, 105)));
}

// Whether every printable ASCII character advances by the same width in font.
bool everyAsciiAdvanceEqual(const QFont& font)
{
    const QFontMetrics metrics(font);
    const int advance = metrics.horizontalAdvance(QLatin1Char(' '));
    for (char c = ' '; c <= '~'; ++c) {
        if (metrics.horizontalAdvance(QLatin1Char(c)) != advance)
            return false;
    }
    return advance > 0;
}

// The columns of the tables need equal advances and the line height the window is laid out by;
// the fixed-pitch flag is not asked, as fontconfig records no spacing for some monospaced fonts.
TEST_F(QtWindowTest, DisplayFontHasEqualAdvancesAndGivesTheLineHeight)
{
    const QFont font = displayFont();
    // QFontInfo names the family that was really matched, while the QFont itself would only repeat
    // the one asked for.
    const QString family = QFontInfo(font).family();
    EXPECT_TRUE(everyAsciiAdvanceEqual(font))
        << "no font with equal advances chosen; got " << family.toStdString();
    const QFontMetrics metrics(font);
    // A negative leading counts as 0, so lines are never set closer than the font's height.
    EXPECT_EQ(platform.fixedFontLineHeight(), metrics.height() + std::max(0, metrics.leading()));
    EXPECT_GT(platform.fixedFontLineHeight(), metrics.ascent());
    if (QFontDatabase::families().contains(QStringLiteral("DejaVu Sans Mono"))) {
        // The package's own dependency wins over whatever fontconfig prefers for "monospace".
        EXPECT_EQ(family.toStdString(), "DejaVu Sans Mono");
        // Exact pixel numbers are checked only with this family, because another one would bring
        // its own advance and height.
        EXPECT_EQ(metrics.horizontalAdvance(QLatin1Char('0')), 7);
        EXPECT_EQ(platform.fixedFontLineHeight(), 14);
    }
}

TEST_F(QtWindowTest, EqualAdvancesAreMeasuredNotTakenFromTheFixedPitchFlag)
{
    struct Row
    {
        const char* family;
        bool equal;
    };
    const Row rows[] = {
        {"DejaVu Sans Mono", true},
        {"Noto Sans Mono", true}, // fontconfig gives it no spacing: fixedPitch() is false
        {"DejaVu Sans", false},
        {"DejaVu Serif", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.family);
        const QFont font(QString::fromLatin1(row.family), 9);
        // Qt silently substitutes another font for a missing family, which would then be measured
        // under the wrong name.
        if (QFontInfo(font).family() != QString::fromLatin1(row.family))
            continue; // not installed here; the other rows still hold
        EXPECT_EQ(hasEqualAdvances(font), row.equal);
        // Measures the font independently of hasEqualAdvances(), which confirms that the expected
        // value in the row is itself right.
        EXPECT_EQ(everyAsciiAdvanceEqual(font), row.equal);
    }
}

// Follows a close request that is refused and one that is allowed, on a window that owns a popup.
TEST_F(QtWindowTest, CloseBoxAsksTheObjectAndDestroysOwnedWindowsFirst)
{
    std::vector<std::string> log;
    RecordingObject& owner = makeObject();
    owner.name = "owner";
    owner.sharedLog = &log;
    RecordingObject& popup = makeObject();
    popup.name = "popup";
    popup.sharedLog = &log;
    QtWindow& window = open(owner, plainAttributes());

    WindowAttributes popupAttributes = plainAttributes(400, 430);
    popupAttributes.style.popup = true;
    popupAttributes.x = 100;
    popupAttributes.y = 30;
    owner.handle->createChild(popup, popupAttributes);
    QtWindow* child = platform.windowOf(popup);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->parentWidget(), &window);
    // The popup has the owner as its Qt parent, yet it is a top-level window of its own, so its
    // position is given in screen coordinates and not within the owner.
    EXPECT_TRUE(child->isWindow());
    EXPECT_EQ(child->frameGeometry(), QRect(100, 30, 400, 430));

    // A refusal from the object has to leave the window visible and registered, even after pending
    // deletions have been handled.
    owner.allowClose = false;
    window.close();
    test::processDeferredDeletes();
    EXPECT_EQ(platform.windowOf(owner), &window);
    EXPECT_TRUE(window.isVisible());

    owner.allowClose = true;
    window.close();
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(log.empty()) << "destruction waits for the event loop";
    test::processDeferredDeletes();
    EXPECT_EQ(log, (std::vector<std::string>{"popup destroyed", "owner destroyed"}));
    EXPECT_EQ(owner.events.back(), "destroyed");
    // Read from the back, because the events of opening and the refused attempt come earlier in
    // the list.
    EXPECT_EQ(owner.events.end()[-2], "closing");
    EXPECT_EQ(owner.events.end()[-3], "canClose");
    // The popup goes because its owner does, without being asked whether it may close.
    EXPECT_EQ(std::count(popup.events.begin(), popup.events.end(), "canClose"), 0);
    EXPECT_EQ(platform.windowOf(owner), nullptr);
}

TEST_F(QtWindowTest, MessageLoopEndsWhenTheLastWindowIsGone)
{
    RecordingObject& first = makeObject();
    RecordingObject& second = makeObject();
    open(first, plainAttributes());
    open(second, plainAttributes());
    // Both timers fire only once the loop is running. The first window goes at once and the second
    // about 20 ms later, so the loop has to survive the loss of one window.
    QTimer::singleShot(0, [&] { first.handle->requestClose(); });
    QTimer::singleShot(20, [&] { second.handle->destroy(); });
    bool deadlinePassed = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [&] {
        deadlinePassed = true;
        QApplication::exit(1);
    });
    // Ends a loop that fails to stop by itself after 10 seconds, so the test fails instead of
    // hanging. It is still running during the second call of runMessageLoop() below.
    deadline.start(10000);

    EXPECT_EQ(platform.runMessageLoop(), 0);
    EXPECT_FALSE(deadlinePassed);
    EXPECT_EQ(first.events.back(), "destroyed");
    EXPECT_EQ(second.events.back(), "destroyed");
    EXPECT_EQ(std::count(second.events.begin(), second.events.end(), "canClose"), 0)
        << "destroy() does not ask";
    EXPECT_EQ(platform.runMessageLoop(), 0) << "no window: returns at once";
}

// Takes the control through one long sequence of edits, in which each step starts from the text
// and caret the previous one left.
TEST_F(QtWindowTest, EditControlReplacesSelectionsAndCountsLines)
{
    RecordingObject& object = makeObject();
    WindowAttributes attributes = plainAttributes(560, 400);
    attributes.editControl = EditControlAttributes{351, 0, 28, 559, 328};
    QtWindow& window = open(object, attributes);
    QPlainTextEdit* edit = window.editControl();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->geometry(), QRect(0, 28, 559, 328));
    EXPECT_EQ(QFontInfo(edit->font()).family(), QFontInfo(displayFont()).family());
    EXPECT_TRUE(everyAsciiAdvanceEqual(edit->font()));
    EXPECT_EQ(edit->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_FALSE(edit->isReadOnly());

    WindowHandle& handle = *object.handle;
    // An empty text still counts as one line starting at 0, and a line past the last one gives -1.
    EXPECT_EQ(handle.editLineCount(), 1);
    EXPECT_EQ(handle.editLineStart(0), 0);
    EXPECT_EQ(handle.editLineStart(1), -1);

    handle.editReplaceSelection("one\r\n");
    handle.editReplaceSelection("two\r\n");
    EXPECT_EQ(handle.editText(), "one\ntwo\n");
    EXPECT_EQ(handle.editLineCount(), 3);
    EXPECT_EQ(handle.editLineStart(1), 4);
    EXPECT_EQ(handle.editLineStart(2), 8);
    EXPECT_EQ(handle.editLineStart(3), -1);

    // The first character of line 1 replaced, the caret after the new text.
    handle.editSetSelection(4, 5);
    handle.editReplaceSelection("T");
    // Nothing is selected any more, so this inserts at the caret, between the new T and "wo".
    handle.editReplaceSelection("!");
    EXPECT_EQ(handle.editText(), "one\nT!wo\n");

    handle.editSetSelection(-3, 1000); // clamped to the text
    handle.editReplaceSelection("x");
    EXPECT_EQ(handle.editText(), "x");

    // CR CR LF is one (soft) line end, as in the scripted backend's edit buffer.
    handle.editReplaceSelection("--\r\r\n\r\r\n");
    EXPECT_EQ(handle.editText(), "x--\n\n");
    EXPECT_EQ(handle.editLineCount(), 3);
    handle.editClear();
    handle.editReplaceSelection("x");

    handle.editClear();
    EXPECT_EQ(handle.editText(), "");
    EXPECT_EQ(handle.editLineCount(), 1);

    // 100 lines of 200 characters overflow the control both ways; with less text the scroll bars
    // would stop short of the positions checked below.
    std::string many;
    for (int i = 0; i < 100; ++i)
        many += std::string(200, static_cast<char>('a' + i % 26)) + "\r\n";
    handle.editReplaceSelection(many);
    // Inserting left the caret at the end of the text, so the view is first sent back to the top
    // left, far enough to be stopped at 0 in both directions.
    handle.editScroll(-1000, -1000);
    handle.editScroll(3, 10);
    // The vertical bar of a QPlainTextEdit counts lines, so 10 lines are the value 10. The
    // horizontal one counts pixels, so 3 columns become three times the advance of a space.
    EXPECT_EQ(edit->verticalScrollBar()->value(), 10);
    EXPECT_EQ(edit->horizontalScrollBar()->value(),
              3 * QFontMetrics(edit->font()).horizontalAdvance(u' '));
}

// Calls every edit operation on a window that has no control and expects neutral answers.
TEST_F(QtWindowTest, WindowsWithoutAnEditControlIgnoreItsOperations)
{
    RecordingObject& object = makeObject();
    open(object, plainAttributes());
    WindowHandle& handle = *object.handle;
    handle.editReplaceSelection("text");
    handle.editSetSelection(0, 1);
    handle.editScroll(1, 1);
    handle.editClear();
    // Zero lines tells a window without a control from one with an empty control, which reports
    // one line.
    EXPECT_EQ(handle.editLineCount(), 0);
    EXPECT_EQ(handle.editLineStart(0), -1);
    EXPECT_EQ(handle.editText(), "");
}

} // namespace
} // namespace orvane
