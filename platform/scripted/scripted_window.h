#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/message_box.h"
#include "platform/scripted/edit_buffer.h"
#include "platform/scripted/scripted_records.h"
#include "platform/window.h"

namespace orvane {

class ScriptedPlatform;

// A window hosted by the scripted platform. The platform keeps it (and its records) after it
// is destroyed, for inspection; its object must then not be used.
class ScriptedWindow final : public WindowHandle
{
public:
    int id() const { return m_id; }
    const WindowAttributes& attributes() const { return m_attributes; }
    const std::string& title() const { return m_attributes.title; }
    std::string_view menuName() const;
    ScriptedWindow* parent() const { return m_parent; }
    bool isOpen() const { return m_open; }
    const std::vector<PaintRecord>& paints() const { return m_paints; }
    // The newest paint; ScriptError when there is none.
    const PaintRecord& lastPaint() const;
    // The edit control's text buffer; ScriptError when the window has none.
    EditBuffer& edit();

    // What a user does; each call runs, then pending destroys and paints follow.
    void sendCommand(int id);
    void sendKey(Key key);
    // The client area gets the new size (the page sizes follow, the scroll position stays
    // within range), sizeChanged is called and the window is invalidated with erasing.
    void resizeClient(int width, int height);
    // The close box: canClose(), then closing() and the destroy.
    void userClose();

    void invalidate(bool erase) override;
    void update() override;
    int clientWidth() const override { return m_clientWidth; }
    int clientHeight() const override { return m_clientHeight; }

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
    MessageAnswer messageBox(std::string_view text, std::string_view caption,
                             MessageStyle style) override;

private:
    friend class ScriptedPlatform;
    ScriptedWindow(ScriptedPlatform& platform, int id, WindowObject& object,
                   const WindowAttributes& attributes, ScriptedWindow* parent);
    ScrollerAttributes& scroller(std::string_view use);
    const ScrollerAttributes& scroller(std::string_view use) const;
    void requireOpen(std::string_view use) const;
    void paintNow();

    ScriptedPlatform& m_platform;
    int m_id;
    WindowObject& m_object;
    WindowAttributes m_attributes;
    ScriptedWindow* m_parent;
    bool m_open = false;
    bool m_destroyPending = false;
    bool m_invalid = true;
    bool m_erasePending = true;
    int m_clientWidth = 0;
    int m_clientHeight = 0;
    int m_scrollX = 0;
    int m_scrollY = 0;
    std::optional<EditBuffer> m_edit;
    std::vector<PaintRecord> m_paints;
};

} // namespace orvane
