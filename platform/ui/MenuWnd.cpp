#include "platform/ui/MenuWnd.h"

#include <json/json.h>

#include <algorithm>

#include "platform/display/Monitors.h"

namespace platform::ui {
namespace {

constexpr int kDefaultItemHeight = 30;

// A menu item: clickable unless it is a separator line.
class MenuElement : public Control {
public:
    MenuElement() : Control("MenuElement", Arrange::None) {}
    bool clickable() const override { return attribute("linetype") != "true"; }
};

}  // namespace

MenuWnd::MenuWnd(std::string skinFile) : _skinFile(std::move(skinFile)) { setRole(WindowRole::PopupMenu); }

MenuWnd::~MenuWnd() {
    if (exists()) destroy();
}

void MenuWnd::Init(WindowHandle target, int x, int y, int alignment) {
    _target = target;
    _x = x;
    _y = y;
    _alignment = alignment;
    create(0, "");
    ResizeMenu();
    setTopmost(true);
    show(true);
    activate();
}

std::unique_ptr<Control> MenuWnd::createControl(const std::string& type) {
    if (type == "Menu") return std::make_unique<Control>(type, Control::Arrange::Vertical);
    if (type == "MenuElement") return std::make_unique<MenuElement>();
    return nullptr;
}

Control* MenuWnd::Items() const {
    std::vector<Control*> pending{root()};
    while (!pending.empty()) {
        Control* control = pending.back();
        pending.pop_back();
        if (control == nullptr) continue;
        if (control->type() == "Menu") return control;
        for (const auto& child : control->children()) pending.push_back(child.get());
    }
    return root();
}

int MenuWnd::ItemCount() const { return static_cast<int>(Items()->children().size()); }

Control* MenuWnd::ItemAt(int position) const {
    const auto& items = Items()->children();
    if (position < 0 || position >= static_cast<int>(items.size())) return nullptr;
    return items[static_cast<std::size_t>(position)].get();
}

int MenuWnd::ItemHeight() const {
    for (const auto& item : Items()->children()) {
        if (item->fixedHeight() > 0) return item->fixedHeight();
    }
    return kDefaultItemHeight;
}

Control* MenuWnd::InsertItem(int position, const std::string& name, const std::string& text) {
    auto item = std::make_unique<MenuElement>();
    item->setAttribute("name", name);
    item->setText(text);
    item->setFixedHeight(ItemHeight());
    return Items()->add(std::move(item), position < 0 ? SIZE_MAX : static_cast<std::size_t>(position));
}

Control* MenuWnd::InsertSeparator(int position, const std::string& name, const std::string& lineColor) {
    Control* line = InsertItem(position, name, "");
    line->setAttribute("linetype", "true");
    line->setAttribute("linecolor", lineColor);
    return line;
}

void MenuWnd::ResizeMenu() {
    int height = 0;
    for (const auto& item : Items()->children()) {
        if (item->isVisible()) height += std::max(item->fixedHeight(), 0);
    }
    const int width = rect().width;
    int x = (_alignment & kRight) != 0 ? _x - width : _x;
    int y = (_alignment & kBottom) != 0 ? _y - height : _y;
    // A menu that would reach past its monitor's edge is pulled back onto
    // it: an item off the screen could be neither read nor chosen.
    if (const auto monitor = MonitorHolding(ReadMonitors(), _x, _y)) KeepOnMonitor(*monitor, x, y, width, height);
    setRect({x, y, width, height});
    invalidateLayout();
}

void MenuWnd::onClick(Notification& notification) {
    auto name = std::make_unique<std::string>(notification.sender->name());
    Window::postPayload(_target, kMenuClick, name);
    close();
}

void MenuWnd::describe(Json::Value& state) const {
    UIWindow::describe(state);
    Json::Value& menu = state["menu"];
    menu["alignment"] = _alignment;
    menu["x"] = _x;
    menu["y"] = _y;
    Json::Value& items = menu["items"] = Json::Value(Json::arrayValue);
    for (const auto& item : Items()->children()) {
        Json::Value entry;
        entry["name"] = item->name();
        entry["text"] = item->text();
        entry["enabled"] = item->isEnabled();
        entry["icon"] = item->attribute("icon");
        items.append(entry);
    }
}

}  // namespace platform::ui
