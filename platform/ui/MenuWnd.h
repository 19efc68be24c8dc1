#pragma once

#include <memory>
#include <string>

#include "platform/ui/UIWindow.h"

namespace platform::ui {

// A pop-up menu of the UI library (DuiLib's CMenuWnd): its items come from
// a menu layout ("menu.xml": a "Menu" container of "MenuElement" items) and
// from the program, which renames, inserts and disables items by position.
// A click on an enabled item that is no separator posts the target window
// message 1145 with the item's name (an owned std::string) and closes the
// menu. Created shown, topmost and with the focus; placed at a point by
// alignment flags: left 2 and top 4 put its top-left corner there, right 8
// its right edge, bottom 16 its bottom edge; a menu that would reach past
// the edge of the monitor holding that point is kept on it.
//
// Owned by its maker's UI thread; the object outlives its window, which a
// choice destroys.
class MenuWnd : public UIWindow {
public:
    static constexpr MessageId kMenuClick = 1145;
    enum Alignment { kLeft = 2, kTop = 4, kRight = 8, kBottom = 16 };

    explicit MenuWnd(std::string skinFile);
    ~MenuWnd() override;

    // Builds the menu from its layout and shows it at (x, y). Throws
    // LayoutError when the layout cannot be built.
    void Init(WindowHandle target, int x, int y, int alignment);

    int ItemCount() const;
    // The item at a position, or null.
    Control* ItemAt(int position) const;
    // A new item (or separator: "linetype" true, not clickable) at a
    // position, the height of the layout's items; at the end when the
    // position is past it.
    Control* InsertItem(int position, const std::string& name, const std::string& text);
    Control* InsertSeparator(int position, const std::string& name, const std::string& lineColor);
    // Sizes the window to its shown items and places it by its alignment,
    // on the monitor of its point.
    void ResizeMenu();

protected:
    std::string windowClassName() const override { return "MenuWnd"; }
    std::string skinFile() const override { return _skinFile; }
    std::unique_ptr<Control> createControl(const std::string& type) override;
    void onClick(Notification& notification) override;
    void describe(Json::Value& state) const override;

private:
    Control* Items() const;
    int ItemHeight() const;

    const std::string _skinFile;
    WindowHandle _target = 0;
    int _x = 0;
    int _y = 0;
    int _alignment = kLeft | kTop;
};

}  // namespace platform::ui
