#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/ui/Control.h"
#include "platform/ui/LayoutBuilder.h"
#include "platform/window/Window.h"

namespace platform::ui {

// What the UI library tells a window about its controls: "windowinit" once
// the layout is built, "click" when a clickable control was clicked,
// "selectchanged" when a click changed an option's selection.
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
// show all of it as JSON. Nothing is drawn yet; positions and sizes come
// from the layout rules of Control.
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
    void ensureLayout();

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
    // The layout's "caption" (left, top, right, bottom insets; the bottom
    // is the caption's height) moves the window, except over a control that
    // takes clicks.
    bool isCaption(int x, int y) const override;
    // The dump adds the layout's Window attributes to "window" and the
    // controls under "root": for each its type, name, text, image, whether
    // visible, enabled and shown, its place, tag, attributes and children.
    void describe(Json::Value& state) const override;

private:
    void build();
    void activateControl(Control* control);
    bool holds(const Control* control) const;

    std::unique_ptr<Control> _root;
    std::map<std::string, std::string> _windowAttributes;
    Control* _pressed = nullptr;
    bool _layoutValid = false;
    int _laidOutWidth = 0;
    int _laidOutHeight = 0;
};

}  // namespace platform::ui
