#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "canvas.h"
#include "dialog.h"
#include "menu.h"
#include "message_box.h"

namespace orvane {

struct WindowStyle
{
    bool popup = false; // an owned popup of its parent (else a top-level window)
    bool sizingBorder = false;
    bool minimizeBox = true;
    bool maximizeBox = false;
    bool scrollBars = false; // vertical and horizontal
};

// A scroller: positions in units of unitX x unitY pixels, from 0 to the range. The
// window's canvas is shifted by the position while painting.
struct ScrollerAttributes
{
    int unitX = 8;
    int unitY = 1;
    int rangeX = 0;
    int rangeY = 0;
};

// A multi-line, editable, unlimited edit control as a child of the window (id, place and size
// in client pixels).
struct EditControlAttributes
{
    int id = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct WindowAttributes
{
    std::string title;
    WindowStyle style;
    int x = 0; // screen pixels
    int y = 0;
    int width = 0; // outer size, caption and menu included
    int height = 0;
    const MenuTable* menu = nullptr;
    std::optional<ScrollerAttributes> scroller;
    std::optional<EditControlAttributes> editControl;
    std::string_view icon;
};

enum class Key
{
    PageUp,
    PageDown,
    End,
    Home,
    Left,
    Right,
    Up,
    Down,
    Copy, // the platform's copy keys: Ctrl+C, Ctrl+Insert
};

enum class HelpRequest
{
    Index,      // the help file's index page
    HelpOnHelp, // the viewer's own page about using it
};

class WindowHandle;

// The program's side of a window: the backend calls these on the one user-interface thread.
class WindowObject
{
public:
    virtual ~WindowObject() = default;

    // The window now exists; its handle stays valid until destroyed() has been called.
    virtual void created(WindowHandle& window) = 0;
    // Paint the client area. The backend has erased it; with a scroller, the canvas origin is
    // shifted by the scroll position.
    virtual void paint(Canvas& canvas) = 0;
    // A menu command by number.
    virtual void command(int /*id*/) {}
    virtual void key(Key /*key*/) {}
    // The client area has the new size in pixels (also once after creation).
    virtual void sizeChanged(int /*clientWidth*/, int /*clientHeight*/) {}
    // The user or the program asks to close: return false to keep the window open.
    virtual bool canClose() { return true; }
    // A close request was granted; the window will be destroyed next.
    virtual void closing() {}
    // The window is gone; the handle must not be used any more.
    virtual void destroyed() {}
};

// The backend's side of a window, handed to the object by created().
class WindowHandle : public MessageOwner
{
public:
    // Marks the whole client area for repainting (erasing it first when erase is set).
    virtual void invalidate(bool erase) = 0;
    // Paints now, if anything is marked.
    virtual void update() = 0;
    virtual int clientWidth() const = 0;
    virtual int clientHeight() const = 0;

    // Scroller (windows created with one): positions in units, kept within the range.
    virtual void scrollTo(int x, int y) = 0;
    virtual void scrollBy(int dx, int dy) = 0;
    virtual int scrollX() const = 0;
    virtual int scrollY() const = 0;
    virtual void setScrollUnits(int unitX, int unitY) = 0;
    virtual void setScrollRange(int rangeX, int rangeY) = 0;
    // Whole units that fit into the client area.
    virtual int pageWidth() const = 0;
    virtual int pageHeight() const = 0;

    // Edit control (windows created with one). Lines are numbered from 0; positions count
    // characters from the start of the text, line ends included. A line ends at CR LF, and
    // CR CR LF counts as one line end; the empty text is one line. Text placed into the
    // control ends at its first zero character (the display's line texts carry one).
    virtual int editLineCount() = 0;
    // Position of the first character of line, or -1 when there is no such line.
    virtual int editLineStart(int line) = 0;
    virtual void editSetSelection(int start, int end) = 0;
    // Replaces the selection (an empty one: inserts at the caret) and leaves the caret after.
    virtual void editReplaceSelection(std::string_view text) = 0;
    virtual std::string editText() = 0;
    virtual void editClear() = 0;
    // Scrolls the control's view by characters and lines.
    virtual void editScroll(int columns, int lines) = 0;

    // A modal dialog owned by this window; returns the result given to endDialog.
    virtual int runDialog(const DialogTemplate& dialogTemplate, DialogProcedure& procedure) = 0;
    // The file-save dialog with initialName as its first text. Empty when cancelled, else
    // the full path chosen.
    virtual std::optional<std::string> saveFileDialog(std::string_view initialName) = 0;
    virtual void showHelp(std::string_view helpFile, HelpRequest request) = 0;
    // Puts text on the system clipboard, replacing what it held. Line ends are LF.
    virtual void copyToClipboard(std::string_view text) = 0;

    // Creates a window owned by this one; the object's created() is called before this
    // returns. The object must outlive the window.
    virtual void createChild(WindowObject& object, const WindowAttributes& attributes) = 0;
    // Destroys the window (after the current call into its object returns); destroyed()
    // follows.
    virtual void destroy() = 0;
    // Asks to close as the close box does: canClose(), then closing() and destroy().
    virtual void requestClose() = 0;
};

} // namespace orvane
