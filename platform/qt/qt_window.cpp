/*
 * Hosts a WindowObject in a QMainWindow: Qt's paint, key, menu, resize and close events become
 * calls on the object, which acts back on the window through Handle. The scroll bars hold
 * positions in units, and m_scroller's unit sizes turn them into the pixel origin of each paint. A
 * window is constructed, then opened, which calls created() before it is shown. It ends through
 * destroyWindow, which sets m_destroying to keep further events from the object and defers the
 * deletion; the destructor then calls destroyed().
 */
#include "qt_window.h"

#include <algorithm>
#include <climits>

#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMoveEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>

#include "display_font.h"
#include "help_viewer.h"
#include "qt_canvas.h"
#include "qt_dialog.h"
#include "qt_icons.h"
#include "qt_message_box.h"
#include "qt_platform.h"
#include "qt_text.h"

namespace orvane {

namespace {

Qt::WindowFlags flagsFor(const WindowStyle& style)
{
    // An owned popup is a dialog-type window: the window system then knows its owner (on X11
    // WM_TRANSIENT_FOR, which Qt sets for no plain window), keeps it above the owner and
    // minimizes it with the owner.
    Qt::WindowFlags flags = (style.popup ? Qt::Dialog : Qt::Window) | Qt::CustomizeWindowHint |
                            Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                            Qt::WindowCloseButtonHint;
    if (style.minimizeBox)
        flags |= Qt::WindowMinimizeButtonHint;
    if (style.maximizeBox)
        flags |= Qt::WindowMaximizeButtonHint;
    return flags;
}

// Products and sums of scroll values are formed in long long and brought back here: position
// 100000 times -30000 is -3000000000, which becomes INT_MIN instead of overflowing.
int clampToInt(long long value)
{
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// Line breaks of the program's texts ("\r\n", "\r" or "\n") as the edit control keeps them.
// "\r\r\n" is one line end too (a soft one), as the scripted backend's edit buffer counts it.
QString editorText(std::string_view text)
{
    QString result = toQString(text);
    // The longest form goes first. Were "\r\n" replaced before it, "\r\r\n" would shrink to "\r\n"
    // and the last step would turn that into two line breaks.
    result.replace(QStringLiteral("\r\r\n"), QStringLiteral("\n"));
    result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    result.replace(u'\r', u'\n');
    return result;
}

} // namespace

ClientArea::ClientArea(QtWindow& window) : QAbstractScrollArea(&window), m_window(window)
{
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    // Qt then does not erase the viewport before a paint, which holds because paintEvent covers
    // all of it with the buffer.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
}

void ClientArea::paintEvent(QPaintEvent*)
{
    const QSize size = viewport()->size();
    if (size.isEmpty())
        return;
    // The buffer is reused until the size changes. A new QImage has undefined pixels, so
    // paintClient must fill it before anything is shown.
    if (m_buffer.size() != size)
        m_buffer = QImage(size, QImage::Format_RGB32);
    m_window.paintClient(m_buffer);
    QPainter painter(viewport());
    painter.drawImage(QPoint(0, 0), m_buffer);
}

void ClientArea::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    m_window.clientResized();
}

void ClientArea::keyPressEvent(QKeyEvent* event)
{
    // Ctrl+Insert copies on every platform, whatever its own key bindings say.
    const bool control = (event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
    // The keypad flag is masked out, so Ctrl with the keypad's Insert copies too, while a further
    // modifier such as Shift leaves control false.
    if (event->matches(QKeySequence::Copy) ||
        (control && (event->key() == Qt::Key_C || event->key() == Qt::Key_Insert))) {
        event->accept();
        if (!m_window.isDestroying())
            m_window.m_object.key(Key::Copy);
        return;
    }
    Key key;
    switch (event->key()) {
    case Qt::Key_PageUp:
        key = Key::PageUp;
        break;
    case Qt::Key_PageDown:
        key = Key::PageDown;
        break;
    case Qt::Key_End:
        key = Key::End;
        break;
    case Qt::Key_Home:
        key = Key::Home;
        break;
    case Qt::Key_Left:
        key = Key::Left;
        break;
    case Qt::Key_Right:
        key = Key::Right;
        break;
    case Qt::Key_Up:
        key = Key::Up;
        break;
    case Qt::Key_Down:
        key = Key::Down;
        break;
    default:
        // An ignored key goes on to the parent widget. The keys handled above do not reach the
        // scroll area's own scrolling; the object decides what they do.
        event->ignore();
        return;
    }
    event->accept();
    if (!m_window.isDestroying())
        m_window.m_object.key(key);
}

// No pixels are shifted: the whole client area is painted again, with paintClient taking the
// origin from the new bar values.
void ClientArea::scrollContentsBy(int, int) { viewport()->update(); }

QtWindow::QtWindow(QtPlatform& platform, QWidget* owner, WindowObject& object,
                   const WindowAttributes& attributes)
    : QMainWindow(owner, flagsFor(attributes.style)), m_platform(platform), m_object(object),
      m_attributes(attributes), m_topLevel(owner == nullptr)
{
    setWindowTitle(toQString(attributes.title));
    if (const QIcon icon = windowIconNamed(attributes.icon); !icon.isNull())
        setWindowIcon(icon);
    // menuBar() makes a bar on its first call, so a window without a menu must not call it.
    if (attributes.menu)
        addMenuEntries(menuBar(), attributes.menu->entries);

    m_client = new ClientArea(*this);
    setCentralWidget(m_client);
    // The bars are either always there or never, so a change of range cannot show or hide one and
    // so resize the client area.
    const Qt::ScrollBarPolicy bars =
        attributes.style.scrollBars ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    m_client->setHorizontalScrollBarPolicy(bars);
    m_client->setVerticalScrollBarPolicy(bars);
    if (attributes.scroller)
        m_scroller = *attributes.scroller;
    else
        m_scroller = ScrollerAttributes{1, 1, 0, 0};
    // A unit of at least 1 is needed because pageWidth and pageHeight divide by it. A range of 0
    // pins its bar at position 0.
    m_scroller.unitX = std::max(1, m_scroller.unitX);
    m_scroller.unitY = std::max(1, m_scroller.unitY);
    m_scroller.rangeX = std::max(0, m_scroller.rangeX);
    m_scroller.rangeY = std::max(0, m_scroller.rangeY);
    updateScrollBars();

    if (const auto& edit = attributes.editControl) {
        // A child of the viewport at a fixed place: scrolling the client area repaints around it
        // and does not move it.
        m_edit = new QPlainTextEdit(m_client->viewport());
        m_edit->setObjectName(QStringLiteral("edit%1").arg(edit->id));
        m_edit->setLineWrapMode(QPlainTextEdit::NoWrap);
        m_edit->setFont(displayFont());
        m_edit->setGeometry(edit->x, edit->y, edit->width, edit->height);
    }

    // The attributes give the outer size and place, frame included. The frame is added by the
    // window system (the offscreen platform draws none but counts 2 pixels on each side) and
    // is taken off the widget's size once it is known (applyOuterGeometry).
    resize(attributes.width, attributes.height);
    move(attributes.x, attributes.y);
    if (!attributes.style.sizingBorder)
        setFixedSize(attributes.width, attributes.height);
}

QtWindow::~QtWindow()
{
    // Set here as well, because a window can be deleted without destroyWindow, as the platform's
    // destructor does.
    m_destroying = true;
    // Owned windows go first, as their owner still exists for them.
    for (QtWindow* child : findChildren<QtWindow*>(Qt::FindDirectChildrenOnly))
        delete child;
    // The client area and the handle still exist during this call, as members and child widgets go
    // after the destructor's body.
    m_object.destroyed();
    if (m_topLevel)
        m_platform.topLevelGone(*this);
}

void QtWindow::open()
{
    // The object may destroy the window in created(). The deletion is deferred, so m_destroying
    // can still be read afterwards, and the window is then never shown.
    m_object.created(m_handle);
    if (m_destroying)
        return;
    show();
    // Without a window manager the frame is known at once; a window manager reports it once it
    // has framed the window, which moves the window (see moveEvent).
    applyOuterGeometry();
    // Tries again once the event loop turns; the timer is dropped if the window goes first.
    QTimer::singleShot(0, this, [this] { applyOuterGeometry(); });
    // Set only after show(), so that resizes on the way here are not reported and the object hears
    // its first size from the call below.
    m_opened = true;
    clientResized();
    m_client->setFocus(Qt::OtherFocusReason);
}

void QtWindow::applyOuterGeometry()
{
    if (m_geometryApplied || m_destroying)
        return;
    // A frame may have no sides (only a title bar): what counts is that it adds anything.
    const QSize frame = frameGeometry().size() - geometry().size();
    // No frame is known yet, so the flag stays unset and a later move or resize event tries again.
    if (frame.width() <= 0 && frame.height() <= 0)
        return;
    // Set before resizing, as the resize and move below can come back here through their events.
    // Later moves and resizes by the user are then left alone.
    m_geometryApplied = true;
    // A window of 640 by 480 with 2 frame pixels on each side gets a widget of 636 by 476.
    const QSize inner(std::max(1, m_attributes.width - frame.width()),
                      std::max(1, m_attributes.height - frame.height()));
    if (m_attributes.style.sizingBorder)
        resize(inner);
    else
        setFixedSize(inner);
    // For a top-level window move() places the frame's corner, so x and y need no correction.
    move(m_attributes.x, m_attributes.y);
}

void QtWindow::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    // The frame may become known with a move or with a resize, so both events try; once the
    // geometry is applied the call returns at once.
    applyOuterGeometry();
}

void QtWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    applyOuterGeometry();
}

void QtWindow::addMenuEntries(QWidget* menu, std::span<const MenuEntry> entries)
{
    // The menu must be a QMenuBar or a QMenu: exactly one of the two pointers is then set, and the
    // code below uses popup wherever bar is null. Under a bar each deeper level is a QMenu.
    auto* bar = qobject_cast<QMenuBar*>(menu);
    auto* popup = qobject_cast<QMenu*>(menu);
    for (const MenuEntry& entry : entries) {
        const QString text = toQString(entry.text);
        switch (entry.kind) {
        case MenuEntry::Kind::Popup:
            addMenuEntries(bar ? bar->addMenu(text) : popup->addMenu(text), entry.children);
            break;
        case MenuEntry::Kind::Item: {
            QAction* action = bar ? bar->addAction(text) : popup->addAction(text);
            // Copied for the lambda, which outlives the entry reference of this loop.
            const int id = entry.command;
            action->setData(id);
            action->setEnabled(!entry.greyed);
            connect(action, &QAction::triggered, this, [this, id] { command(id); });
            break;
        }
        case MenuEntry::Kind::Separator:
            if (bar)
                bar->addSeparator();
            else
                popup->addSeparator();
            break;
        }
    }
}

void QtWindow::command(int id)
{
    if (!m_destroying)
        m_object.command(id);
}

void QtWindow::paintClient(QImage& buffer)
{
    // Every paint starts from a white client area, so nothing of an earlier picture stays.
    buffer.fill(Qt::white);
    // Cleared before the object paints, so that an invalidate() made during the paint stays
    // recorded.
    m_invalid = false;
    if (m_destroying)
        return;
    // Scrolling down moves the picture up: bar position 3 with 16-pixel units gives y = -48, so
    // logical row 48 lands on the top pixel row.
    const QPoint origin(
        clampToInt(-static_cast<long long>(m_client->horizontalScrollBar()->value()) *
                   m_scroller.unitX),
        clampToInt(-static_cast<long long>(m_client->verticalScrollBar()->value()) *
                   m_scroller.unitY));
    m_painting = true;
    {
        // The inner scope ends the canvas, and with it the drawing on the buffer, before the
        // caller copies the buffer to the screen.
        QtCanvas canvas(buffer, origin);
        m_object.paint(canvas);
    }
    m_painting = false;
}

void QtWindow::clientResized()
{
    updateScrollBars();
    if (!m_opened || m_destroying)
        return;
    const QSize size = m_client->viewport()->size();
    // Events that leave the client size as it was are not passed on. The new size is stored before
    // the call, so a resize made from within sizeChanged is compared with it.
    if (size == m_reportedSize)
        return;
    m_reportedSize = size;
    m_object.sizeChanged(size.width(), size.height());
}

void QtWindow::updateScrollBars()
{
    QScrollBar* horizontal = m_client->horizontalScrollBar();
    QScrollBar* vertical = m_client->verticalScrollBar();
    // Qt pulls a bar's value back into the range when the range shrinks.
    horizontal->setRange(0, m_scroller.rangeX);
    vertical->setRange(0, m_scroller.rangeY);
    horizontal->setSingleStep(1);
    vertical->setSingleStep(1);
    // A page is what the client area shows, in units: 480 pixels at 16 give 30. The minimum of 1
    // lets a client area smaller than one unit still page.
    horizontal->setPageStep(std::max(1, m_handle.pageWidth()));
    vertical->setPageStep(std::max(1, m_handle.pageHeight()));
}

void QtWindow::closeEvent(QCloseEvent* event)
{
    // The window goes through destroyWindow, never through Qt's own closing.
    event->ignore();
    closeRequested();
}

// Asks canClose first, and only after consent calls closing() and destroys the window. False means
// the object refused; a window already on its way out gives true.
bool QtWindow::closeRequested()
{
    if (m_destroying)
        return true;
    if (!m_object.canClose())
        return false;
    m_object.closing();
    destroyWindow();
    return true;
}

// Takes the window down without canClose or closing(), and does the same to the windows it owns. A
// second call does nothing.
void QtWindow::destroyWindow()
{
    if (m_destroying)
        return;
    m_destroying = true;
    for (QtWindow* child : findChildren<QtWindow*>(Qt::FindDirectChildrenOnly))
        child->destroyWindow();
    hide();
    // Deferred, because the call may come from one of this window's own handlers, such as a menu
    // command, which must return before the window is deleted.
    deleteLater();
}

MessageAnswer QtWindow::Handle::messageBox(std::string_view text, std::string_view caption,
                                           MessageStyle style)
{
    return showMessageBox(&m_window, text, caption, style);
}

void QtWindow::Handle::invalidate(bool)
{
    // Recorded for update(), which paints at once only after an invalidate. The repaint queued
    // below covers the whole client area whatever the argument, and several requests merge into
    // one.
    m_window.m_invalid = true;
    m_window.m_client->viewport()->update();
}

void QtWindow::Handle::update()
{
    // repaint() runs the paint event immediately, so it is barred during a paint, where it would
    // recurse. A repaint queued by scrolling alone does not set m_invalid and stays queued.
    if (m_window.m_invalid && !m_window.m_painting)
        m_window.m_client->viewport()->repaint();
}

int QtWindow::Handle::clientWidth() const { return m_window.m_client->viewport()->width(); }

int QtWindow::Handle::clientHeight() const { return m_window.m_client->viewport()->height(); }

void QtWindow::Handle::scrollTo(int x, int y)
{
    // The scroll bars keep the positions within 0 to the range.
    m_window.m_client->horizontalScrollBar()->setValue(x);
    m_window.m_client->verticalScrollBar()->setValue(y);
}

void QtWindow::Handle::scrollBy(int dx, int dy)
{
    // A large step is a valid way to reach an end: from 5, a step of INT_MAX clamps to INT_MAX and
    // the bar stops at its range.
    scrollTo(clampToInt(static_cast<long long>(scrollX()) + dx),
             clampToInt(static_cast<long long>(scrollY()) + dy));
}

int QtWindow::Handle::scrollX() const { return m_window.m_client->horizontalScrollBar()->value(); }

int QtWindow::Handle::scrollY() const { return m_window.m_client->verticalScrollBar()->value(); }

void QtWindow::Handle::setScrollUnits(int unitX, int unitY)
{
    // The bars keep their positions in units, so the picture moves: at position 3 a change from 16
    // to 20 pixels takes the origin from -48 to -60.
    m_window.m_scroller.unitX = std::max(1, unitX);
    m_window.m_scroller.unitY = std::max(1, unitY);
    m_window.updateScrollBars();
    m_window.m_client->viewport()->update();
}

void QtWindow::Handle::setScrollRange(int rangeX, int rangeY)
{
    m_window.m_scroller.rangeX = std::max(0, rangeX);
    m_window.m_scroller.rangeY = std::max(0, rangeY);
    m_window.updateScrollBars();
    m_window.m_client->viewport()->update();
}

// Counts whole units only: 487 pixels at 16 give 30, without the partly visible one.
int QtWindow::Handle::pageWidth() const { return clientWidth() / m_window.m_scroller.unitX; }

int QtWindow::Handle::pageHeight() const { return clientHeight() / m_window.m_scroller.unitY; }

int QtWindow::Handle::editLineCount()
{
    QPlainTextEdit* edit = m_window.m_edit;
    // Lines are not wrapped, so a text block is a line. An empty text still has one block, so 0
    // means there is no edit control.
    return edit ? edit->document()->blockCount() : 0;
}

int QtWindow::Handle::editLineStart(int line)
{
    QPlainTextEdit* edit = m_window.m_edit;
    if (!edit || line < 0)
        return -1;
    const QTextBlock block = edit->document()->findBlockByNumber(line);
    return block.isValid() ? block.position() : -1;
}

void QtWindow::Handle::editSetSelection(int start, int end)
{
    QPlainTextEdit* edit = m_window.m_edit;
    if (!edit)
        return;
    // characterCount includes the closing paragraph mark: "abc" counts 4, and the last cursor
    // position is 3.
    const int last = std::max(0, edit->document()->characterCount() - 1);
    QTextCursor cursor = edit->textCursor();
    // The start becomes the anchor and the end the caret, so an end before the start selects
    // backwards.
    cursor.setPosition(std::clamp(start, 0, last));
    cursor.setPosition(std::clamp(end, 0, last), QTextCursor::KeepAnchor);
    edit->setTextCursor(cursor);
}

void QtWindow::Handle::editReplaceSelection(std::string_view text)
{
    QPlainTextEdit* edit = m_window.m_edit;
    if (!edit)
        return;
    // textCursor() returns a copy, so it has to be set again to move the visible caret behind the
    // new text. Without a selection the text is inserted at the caret.
    QTextCursor cursor = edit->textCursor();
    cursor.insertText(editorText(text));
    edit->setTextCursor(cursor);
}

std::string QtWindow::Handle::editText()
{
    QPlainTextEdit* edit = m_window.m_edit;
    // Lines come back separated by "\n", whichever line breaks were put in.
    return edit ? fromQString(edit->toPlainText()) : std::string();
}

void QtWindow::Handle::editClear()
{
    if (QPlainTextEdit* edit = m_window.m_edit)
        edit->clear();
}

void QtWindow::Handle::editScroll(int columns, int lines)
{
    QPlainTextEdit* edit = m_window.m_edit;
    if (!edit)
        return;
    // The vertical bar counts lines; the horizontal one counts pixels.
    const int column = QFontMetrics(edit->font()).horizontalAdvance(u' ');
    QScrollBar* horizontal = edit->horizontalScrollBar();
    QScrollBar* vertical = edit->verticalScrollBar();
    // Three columns to the left in a font with 8-pixel spaces move the bar by -24. Both bars stop
    // at their own limits.
    horizontal->setValue(
        clampToInt(horizontal->value() + static_cast<long long>(columns) * column));
    vertical->setValue(clampToInt(vertical->value() + static_cast<long long>(lines)));
}

int QtWindow::Handle::runDialog(const DialogTemplate& dialogTemplate, DialogProcedure& procedure)
{
    QtDialog dialog(&m_window, dialogTemplate, procedure);
    return dialog.run();
}

std::optional<std::string> QtWindow::Handle::saveFileDialog(std::string_view initialName)
{
    QFileDialog dialog(&m_window, QStringLiteral("Save As"),
                       m_window.m_platform.saveDialogDirectory());
    // The dialog accepts an existing file without asking, so a returned path may name one.
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("All files (*)"));
    if (!initialName.empty())
        dialog.selectFile(pathToQString(initialName));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return std::nullopt;
    // Made absolute, so that it still names the same file if the current directory changes;
    // "/a/b/../c.txt" becomes "/a/c.txt". Only an accepted choice changes the remembered
    // directory.
    const QString path = QDir::cleanPath(QFileInfo(chosen.first()).absoluteFilePath());
    m_window.m_platform.rememberSavedFile(path);
    return pathFromQString(path);
}

void QtWindow::Handle::showHelp(std::string_view helpFile, HelpRequest request)
{
    m_window.m_platform.helpViewer().showHelp(pathToQString(helpFile), request);
}

void QtWindow::Handle::copyToClipboard(std::string_view text)
{
    QGuiApplication::clipboard()->setText(toQString(text));
}

void QtWindow::Handle::createChild(WindowObject& object, const WindowAttributes& attributes)
{
    // The owner is the Qt parent and deletes the child with itself. The child is not in the
    // platform's list, so it does not keep the message loop running.
    auto* child = new QtWindow(m_window.m_platform, &m_window, object, attributes);
    child->open();
}

// Does not ask the object, whereas requestClose goes through canClose and drops the answer.
void QtWindow::Handle::destroy() { m_window.destroyWindow(); }

void QtWindow::Handle::requestClose() { m_window.closeRequested(); }

} // namespace orvane
