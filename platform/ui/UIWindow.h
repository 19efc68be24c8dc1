#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Control.h"
#include "platform/ui/EditBox.h"
#include "platform/ui/LayoutBuilder.h"
#include "platform/ui/ToolTipWnd.h"
#include "platform/window/Window.h"

namespace platform::gfx {
class Canvas;
}

namespace platform::ui {

// What the UI library tells a window about its controls: "windowinit" once
// the layout is built, "click" when a clickable control was clicked,
// "selectchanged" when a click changed an option's selection, "setfocus"
// and "killfocus" when a control gains and loses the focus.
struct Notification {
    std::string type;
    Control* sender = nullptr;
    WParam wParam = 0;
    LParam lParam = 0;
};

// A window of the XML-described window library (the part of DuiLib's
// WindowImplBase that the windows use): created with a class name, it
// builds its layout from the skin file it names, keeps the state of every
// control, turns mouse clicks on its controls into notifications and can
// show all of it as JSON. Positions and sizes come from the layout rules of
// Control; paint draws the tree (see Painter). The pointer's messages keep
// two states of the tree: the hot control under the pointer and the
// pressed one between button down and up, which the painter shows with
// their "hotimage" and "pushedimage".
//
// Scrolling containers take the wheel over them (by lines) and a press on
// their bar: the thumb follows the pointer while held, the track beside it
// pages. A press in a list that scrolls by drag (Control::scrollDrag), off
// its clickable controls, captures the list and starts its timer 10; the
// release hands it the pointer's speed as a fling of kFlingSteps ticks.
// Keys go to the focused Edit (caret, selection, editing, the clipboard;
// see EditBox); Tab and Shift+Tab move the focus between the fields and
// buttons, and a focused button takes Space and Enter as a click; what is
// left goes on to the window's handler.
//
// A concrete window overrides windowClassName, skinFile and, as it needs,
// initWindow, notify / onClick, createControl and handleMessage (ending
// with UIWindow::handleMessage for what it leaves).
class UIWindow : public Window {
public:
    UIWindow();
    ~UIWindow() override;

    // Creates the window, builds its layout (the Window element's "size"
    // becomes the client size), then initWindow and "windowinit". Throws
    // LayoutError when the layout cannot be built; the window is then gone.
    void create(WindowHandle owner, const std::string& title);

    Control* root() const { return _root.get(); }
    // The first control with the name, or null.
    Control* findControl(const std::string& name) const;
    // The deepest shown, mouse-enabled control at a client point, or null.
    Control* controlAt(int x, int y);
    // An attribute of the layout's Window element.
    std::string windowAttribute(const std::string& name) const;

    // Placement of the window on the screen; the client area is the
    // window's size (no frame is drawn).
    void resizeClient(int width, int height);
    void centerIn(const Rect& area);

    // Builds a part layout (a list row) from the skin folder with this
    // window's own control types; the caller adds it where it belongs.
    std::unique_ptr<Control> buildPart(const std::string& fileName);

    // A click by control name, as the mouse gives it: button down and up
    // at the control's centre, through the window's handler. Called on the
    // window's thread, like everything that touches its controls. False
    // when the control is missing or not shown.
    bool click(const std::string& name) override;

    // For Control: the layout is computed again when next asked for.
    void invalidateLayout() { _layoutValid = false; }
    bool layoutIsValid() const { return _layoutValid; }
    void ensureLayout();
    // For Control: a new layout and a paint of the whole window.
    void relayout();
    // For Control: a paint of a client rectangle.
    void damage(const Rect& area);
    // The rectangles marked for painting since the last call, merged where
    // one holds another (what the next paint must cover).
    std::vector<Rect> takeDamage();

    // Where the window's images are.
    std::filesystem::path skinDirectory() const;
    // The layout's Font entries by id.
    const std::map<int, LayoutFont>& fonts() const { return _fonts; }
    // The scale its layout was made for (1 for "x.xml", 2 for "x@2X.xml").
    double layoutScale() const;
    // The control under the pointer, and the one pressed while the pointer
    // is on it; null when none.
    const Control* hotControl() const { return _hot; }
    const Control* pushedControl() const { return _pressed != nullptr && _pressed == _hot ? _pressed : nullptr; }
    // The container whose scroll bar thumb the pointer holds; null when none.
    const Control* draggedThumb() const { return _thumb ? _thumb->container : nullptr; }
    // GetCursorPos in client coordinates: where the last pointer message put it.
    int cursorX() const { return _cursorX; }
    int cursorY() const { return _cursorY; }

    // Timers of a control (DuiLib's SetTimer on a control): its doEvent gets
    // ControlEvent::Type::Timer with the id every period, on the window's
    // thread, until killed or the control leaves the window.
    void setControlTimer(Control& control, int id, unsigned periodMs);
    void killControlTimer(Control& control, int id);
    // For Control: the control leaves the window; its timers stop.
    void forgetControl(const Control* control);

    // How long the pointer rests on a control with a "tooltip" before its
    // tip shows; a press or leaving the control hides it.
    static constexpr unsigned kToolTipDelayMs = 500;
    // The tip shown for a control; null until the first is.
    const ToolTipWnd* toolTip() const { return _toolTip.get(); }

    // Timer 10 of a drag-scrolled list and its fling.
    static constexpr unsigned kScrollTickMs = 16;
    static constexpr int kFlingSteps = 30;
    // The control that a click gave the focus (an Edit takes the keys);
    // null when none has it.
    Control* focusedControl() const { return holds(_focus) ? _focus : nullptr; }
    void setFocus(Control* control);
    // The text entry of the focused Edit.
    const EditBox& editBox() const { return _editBox; }
    // The window has the keyboard's focus on the display.
    bool hasKeyboardFocus() const { return _keyboardFocus; }

protected:
    virtual std::string windowClassName() const = 0;
    virtual std::string skinFolder() const { return "skin"; }
    virtual std::string skinFile() const = 0;
    virtual void initWindow() {}
    // Called for every notification; the default hands "click" to onClick.
    virtual void notify(Notification& notification);
    virtual void onClick(Notification& notification) { (void)notification; }
    // Controls of the window's own types; null leaves the type to the library.
    virtual std::unique_ptr<Control> createControl(const std::string& type) {
        (void)type;
        return nullptr;
    }

    LResult handleMessage(MessageId id, WParam wParam, LParam lParam) override;
    // Lays the window out when it must, then paints its controls clipped to
    // `dirty` and to the layout's "roundcorner"; nothing of the window is
    // left outside the controls' own pixels (transparent).
    void paint(const PaintTarget& target, const Rect& dirty) override;
    // The layout's "caption" (left, top, right, bottom insets; the bottom
    // is the caption's height) moves the window, except over a control that
    // takes clicks.
    bool isCaption(int x, int y) const override;
    // The dump adds the layout's Window attributes to "window" and the
    // controls under "root": for each its type, name, text, image, whether
    // visible, enabled, shown, hot and pushed, its place, tag, attributes and
    // children.
    void describe(Json::Value& state) const override;
    // A shown tip stays above the window it belongs to, as an owned window
    // stays above its owner.
    void onRaised() override;

private:
    void build();
    void activateControl(Control* control);
    // Whether the control is (still) in the tree; a control that a handler
    // removed may be gone, so it is compared, never read.
    bool holds(const Control* control) const;
    void setHot(Control* control);
    void setPressed(Control* control);
    void damageControl(const Control* control);
    bool onControlTimer(TimerId id);
    // The pointer's press on a scroll bar: holds the thumb, or pages.
    bool pressScrollBar(Control* hit, int x, int y);
    void moveThumb(int y);
    // The pointer moved onto or over `control`: the tip's delay starts
    // again while the pointer moves, and the tip of another control goes.
    void hoverToolTip(Control* control);
    void showToolTip();
    // Hides the tip and waits for the pointer to reach another control.
    void dropToolTip();
    void captureDrag(Control* hit, int x, int y);
    void releaseDrag(int y);
    void wheel(WParam wParam, LParam screenPoint);

    struct ControlTimer {
        Control* control;
        int id;
        TimerId windowTimer;
    };
    struct ThumbHold {
        Control* container;
        int startY;
        int startPos;
    };
    struct Sample {
        std::uint32_t time;
        int y;
    };
    // A press of the left button in an Edit: the caret to the point.
    void pressEdit(Control* edit, int x, bool extend);
    bool key(WParam virtualKey);
    // Tab and Shift+Tab: the focus to the next (or previous) control that
    // takes it, in the layout's order, round the window.
    void moveFocus(bool forward);
    // Tells the display where the focused field's caret is.
    void updateTextSpot();
    static bool takesFocus(const Control& control);

    std::unique_ptr<Control> _root;
    std::map<std::string, std::string> _windowAttributes;
    std::map<int, LayoutFont> _fonts;
    std::array<int, 2> _roundCorner{0, 0};  // the layout's "roundcorner"
    Control* _hot = nullptr;
    Control* _pressed = nullptr;
    Control* _focus = nullptr;
    EditBox _editBox;
    bool _selecting = false;  // the left button is held in the focused Edit
    bool _keyboardFocus = false;
    std::vector<Rect> _damage;
    // Kept from paint to paint, one for each buffer the display draws into
    // in turn: setting Cairo up costs more than painting a small window.
    std::array<std::unique_ptr<gfx::Canvas>, 2> _canvases;
    std::vector<ControlTimer> _controlTimers;
    TimerId _nextControlTimer;
    std::optional<ThumbHold> _thumb;
    Control* _dragList = nullptr;  // the list a press captured
    std::unique_ptr<ToolTipWnd> _toolTip;
    Control* _tipControl = nullptr;  // the control whose tip is due or shown
    bool _tipDone = false;           // a press ended the tip of _tipControl
    std::deque<Sample> _dragSamples;
    int _cursorX = 0;
    int _cursorY = 0;
    bool _layoutValid = false;
    int _laidOutWidth = 0;
    int _laidOutHeight = 0;
};

}  // namespace platform::ui
