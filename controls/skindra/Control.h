#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "controls/skindra/Bitmap.h"
#include "controls/skindra/Brastel.h"
#include "controls/skindra/Export.h"

namespace skindra {

// The cursors a control can ask for.
enum class Cursor { Arrow, Hand, Own, SizeNWSE, SizeNESW, SizeNS, SizeWE, SizeAll };

class Control;

// What a tree of controls needs from the real window that shows it: repainting a
// part, the mouse capture and the cursor. Coordinates are the window's.
class ControlHost {
public:
    virtual ~ControlHost() = default;
    virtual void invalidate(const Rect& area) = 0;
    virtual void setCursor(Cursor cursor) = 0;
};

// A window of our own inside a real window: a rectangle of its parent's client area
// with an id, a text, visibility and children. The controls and the small dialogs
// derive from it; mouse input reaches them through ControlInput.
class SKINDRA_API Control {
public:
    Control();
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    // Creates the window under `parent` (or as a top window of `host`) at `rect` in
    // the parent's client coordinates, then lets the class set itself up.
    void Create(Control* parent, int id, const Rect& rect, const std::string& text = {});
    void CreateTop(ControlHost* host, int id, const Rect& rect);

    int GetDlgCtrlID() const { return _id; }
    Control* GetParent() const { return _parent; }
    ControlHost* host() const;
    const std::string& GetWindowText() const { return _text; }
    void SetWindowText(const std::string& text);
    bool IsWindowVisible() const { return _visible; }
    void ShowWindow(bool visible);
    bool IsWindowEnabled() const { return _enabled; }
    virtual int EnableWindow(int enable);
    // In the parent's client coordinates.
    Rect windowRect() const { return _rect; }
    void MoveWindow(const Rect& rect, bool repaint = true);
    Rect GetClientRect() const { return {0, 0, _rect.width(), _rect.height()}; }
    // In the coordinates of the real window.
    Rect screenRect() const;
    const std::vector<Control*>& children() const { return _children; }
    // Repaints the control (with erasing: the background is read again).
    void Invalidate();

    // The deepest visible control at a point of the real window.
    Control* hitTest(int x, int y);

    // Paints the control and its children with their origins on `dc`.
    virtual void paintTree(const DrawContext& dc);

    // Mouse messages, with points in the control's client coordinates.
    virtual void OnMouseMove(int x, int y) { (void)x, (void)y; }
    virtual void OnLButtonDown(int x, int y);
    virtual void OnLButtonUp(int x, int y);
    virtual void OnMouseHover() {}
    virtual void OnMouseLeave() {}
    // WM_SETCURSOR: true when the control set its cursor.
    virtual bool OnSetCursor() { return false; }
    // A notification from a child (WM_COMMAND with the child's id).
    virtual void OnCommand(int id) { (void)id; }
    // Any other message sent to the window (SendMessage); 0 when not handled.
    virtual std::intptr_t SendMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
        (void)message, (void)wParam, (void)lParam;
        return 0;
    }

    // The pressed state of a push button (the item state's "selected").
    bool isPressed() const { return _pressed; }
    // TrackMouseEvent: asks for the hover and leave notices.
    void TrackMouseEvent();
    bool tracksMouse() const { return _tracking; }
    void stopTracking() { _tracking = false; }

protected:
    // After Create: the class's PreSubclassWindow.
    virtual void PreSubclassWindow() {}
    // Paints the control itself (its children come after).
    virtual void Paint(const DrawContext& dc) { (void)dc; }
    virtual void OnSize() {}
    void setPressed(bool pressed);

private:
    void attach(Control* parent, ControlHost* host, int id, const Rect& rect);

    int _id = 0;
    Control* _parent = nullptr;
    ControlHost* _host = nullptr;
    std::vector<Control*> _children;
    Rect _rect;
    std::string _text;
    bool _visible = true;
    bool _enabled = true;
    bool _pressed = false;
    bool _tracking = false;
};

// Routes the mouse of a real window to its controls as Windows does: moves, presses
// and releases to the control under the pointer (or to the one that captured it by a
// press), the hover notice after a move on a control that asked for it, and the leave
// notice when the pointer leaves it.
class SKINDRA_API ControlInput {
public:
    explicit ControlInput(std::function<std::vector<Control*>()> tops) : _tops(std::move(tops)) {}

    // False when no control is under the pointer (and none holds it): the real
    // window handles the event itself.
    bool mouseMove(int x, int y);
    bool leftDown(int x, int y);
    bool leftUp(int x, int y);
    // The control is going away: forget it.
    void forget(const Control* control);

private:
    Control* target(int x, int y);

    std::function<std::vector<Control*>()> _tops;
    Control* _captured = nullptr;
    Control* _hovered = nullptr;
};

}  // namespace skindra
