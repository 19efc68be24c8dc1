#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ControlEvent.h"
#include "platform/window/Window.h"

namespace platform::ui {

class UIWindow;
struct ControlStyle;
struct ScrollDrag;

// One control of an XML-described window: its type (the layout's element
// name: "Button", "Label", "VerticalLayout" ...), its attributes as the
// layout and the program set them ("name", "text", "visible", "enabled",
// "bkimage", "width", "pos", "selected" ...), its children when it is a
// container, and the place the layout gives it. Every attribute is kept as
// text, so the whole state can be shown; the typed accessors read and write
// the ones the windows use. Controls belong to the UI thread of their
// window.
//
// Layout, in the UI library's manner: "VerticalLayout" and
// "HorizontalLayout" stack their visible children ("width"/"height" fix a
// size, 0 stretches; "padding" is a child's outer margin, "childpadding"
// the gap, "inset" the container's inner margin); a child with
// float="true" is placed by "pos" (left,top,right,bottom) relative to its
// parent; "Container" lays every child over its whole area; "TabLayout"
// shows only its "selectedid" child; "TileLayout" fills rows of "columns"
// cells (or cells of "itemsize").
//
// A container with vscrollbar="true" scrolls: its children are laid out
// from the top of their content and shown moved up by the scroll position,
// clipped to its view; when the content is taller than the view, a bar at
// the view's right edge shows the visible share. The pointer reaches only
// the children shown in the view.
//
// A change of an attribute that moves or sizes controls ("pos", "width",
// "visible" ...) lays the window out again and repaints all of it; any
// other change ("text", images, colours, "value" ...) repaints only the
// control's own rectangle, as far as it is shown; a scroll repaints the
// container.
class Control {
public:
    // How a control places its children.
    enum class Arrange { None, Stack, Vertical, Horizontal, Tab, Tile };
    // The arrangement of the library's own types, from the type name.
    static Arrange ArrangeOf(const std::string& type);

    explicit Control(std::string type) : Control(type, ArrangeOf(type)) {}
    Control(std::string type, Arrange arrange);
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    const std::string& type() const { return _type; }
    std::string name() const { return attribute("name"); }

    // Attributes: what the layout file gives and what the program sets.
    void setAttribute(const std::string& name, const std::string& value);
    std::string attribute(const std::string& name) const;
    bool hasAttribute(const std::string& name) const;
    const std::map<std::string, std::string>& attributes() const { return _attributes; }
    // The UI library's attribute list form: name="value" name2="value2".
    void applyAttributeList(const std::string& list);

    std::string text() const { return attribute("text"); }
    void setText(const std::string& text) { setAttribute("text", text); }
    std::string toolTip() const { return attribute("tooltip"); }
    void setToolTip(const std::string& text) { setAttribute("tooltip", text); }
    bool isVisible() const { return _flags.visible; }
    void setVisible(bool visible) { setFlag("visible", visible); }
    bool isEnabled() const { return _flags.enabled; }
    void setEnabled(bool enabled) { setFlag("enabled", enabled); }
    bool isMouseEnabled() const { return _flags.mouse; }
    void setMouseEnabled(bool enabled) { setFlag("mouse", enabled); }
    // Options and check boxes.
    bool isSelected() const { return _flags.selected; }
    void setSelected(bool selected) { setFlag("selected", selected); }
    bool isChecked() const { return isSelected(); }
    void setChecked(bool checked) { setSelected(checked); }
    std::string bkImage() const { return attribute("bkimage"); }
    void setBkImage(const std::string& image) { setAttribute("bkimage", image); }
    std::string userData() const { return attribute("userdata"); }
    void setUserData(const std::string& data) { setAttribute("userdata", data); }
    int fixedWidth() const { return number("width"); }
    void setFixedWidth(int width) { setAttribute("width", std::to_string(width)); }
    int fixedHeight() const { return number("height"); }
    void setFixedHeight(int height) { setAttribute("height", std::to_string(height)); }
    // The program's own number on the control (not an attribute).
    std::uintptr_t tag() const { return _tag; }
    void setTag(std::uintptr_t tag) { _tag = tag; }

    // Visible and so are all its parents (a TabLayout shows only its
    // selected page).
    bool isShown() const;
    // Clicks reach Button, Option and CheckBox controls (and types a window
    // adds through clickable()).
    virtual bool clickable() const;

    // The place that the layout gave it, in client coordinates.
    Rect rect() const;

    // Containers.
    bool isContainer() const { return _arrange != Arrange::None; }
    const std::vector<std::unique_ptr<Control>>& children() const { return _children; }
    Control* parent() const { return _parent; }
    // Adds a child at `index` (at the end when out of range).
    Control* add(std::unique_ptr<Control> child, std::size_t index = SIZE_MAX);
    std::unique_ptr<Control> remove(Control* child);
    void removeAll();
    int indexOf(const Control* child) const;
    // TabLayout: shows child `index` and hides the others.
    void selectItem(int index);
    // The first control of this subtree with the name, itself included.
    Control* find(const std::string& name);
    // The deepest shown, mouse-enabled control of this subtree at the point.
    Control* controlAt(int x, int y);

    UIWindow* window() const { return _window; }
    // False for the pages of a TabLayout other than the selected one.
    bool showsChild(const Control* child) const;

    // Vertical scrolling, for a container with vscrollbar="true".
    bool hasVerticalScrollBar() const { return isContainer() && _flags.vscrollbar; }
    int scrollPos() const;
    int scrollRange() const;
    // Moves the content to `pos` (kept within 0 and the range) and repaints
    // the container.
    void setScrollPos(int pos);
    // What a notch of the wheel scrolls: a row of a tile layout (its
    // "itemsize" height and the gap), else the first child's height.
    int scrollLine() const;
    // Where the children are shown (the inner area beside the bar).
    Rect viewRect() const;
    // The bar's track and thumb; empty while no bar is shown.
    Rect scrollTrack() const;
    Rect scrollThumb() const;
    // The part of the control's rectangle that its scrolling parents show.
    Rect shownRect() const;
    // The drag and inertia state of a list that scrolls by drag (the
    // library captures it on a press in the list); null for the others.
    virtual ScrollDrag* scrollDrag() { return nullptr; }

    // DuiLib's DoEvent: a timer of the control or the pointer over it. The
    // library's own handling: a control that is not mouse-enabled hands
    // mouse events to its parent, and the wheel scrolls the nearest
    // scrolling container by lines.
    virtual void doEvent(ControlEvent& event);

    // What the painter reads of the attributes (colours, images, text
    // placement), parsed on first use after a change.
    const ControlStyle& style() const;
    // Whether a change of the attribute moves or sizes controls.
    static bool ChangesLayout(const std::string& attribute);

private:
    friend class UIWindow;
    friend class Painter;  // reads the places of a layout it has just made sure of

    bool flag(const std::string& name, bool otherwise) const;
    void setFlag(const std::string& name, bool value) { setAttribute(name, value ? "true" : "false"); }
    int number(const std::string& name) const;
    void attach(UIWindow* window);
    void changed(const std::string& attribute);
    // Places this control at `area` and its children inside it.
    void arrange(const Rect& area);
    void arrangeFloating(Control& child, const Rect& area);
    void arrangeChildren(const Rect& area, const Rect& inner);
    void arrangeScrolling(const Rect& area, const Rect& inner);
    int contentBottom() const;
    // Moves the subtree down by dy pixels (up when negative).
    void offsetBy(int dy);

    std::string _type;
    Arrange _arrange;
    std::map<std::string, std::string> _attributes;
    std::vector<std::unique_ptr<Control>> _children;
    Control* _parent = nullptr;
    UIWindow* _window = nullptr;
    std::uintptr_t _tag = 0;
    Rect _rect;
    // Scrolling containers: the view, the bar's track, the position and
    // its range, and what the wheel gave short of a whole line.
    Rect _view;
    Rect _track;
    int _scrollPos = 0;
    int _scrollRange = 0;
    int _wheelRest = 0;
    mutable std::unique_ptr<const ControlStyle> _style;
    // The flags every paint and pointer move asks for, read as they are set.
    struct Flags {
        bool visible = true;
        bool enabled = true;
        bool mouse = true;
        bool selected = false;
        bool vscrollbar = false;
    } _flags;
};

}  // namespace platform::ui
