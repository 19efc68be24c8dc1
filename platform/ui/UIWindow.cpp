#include "platform/ui/UIWindow.h"

#include <json/json.h>

#include <cstdio>
#include <utility>

#include "platform/ui/SkinFiles.h"
#include "platform/window/WindowTrace.h"

namespace platform::ui {
namespace {

// The picture a control shows: a button's normal-state image, else its
// background image.
std::string ShownImage(const Control& control) {
    const std::string normal = control.attribute("normalimage");
    return normal.empty() ? control.bkImage() : normal;
}

Json::Value ControlJson(const Control& control) {
    Json::Value json(Json::objectValue);
    json["type"] = control.type();
    json["name"] = control.name();
    json["text"] = control.text();
    json["image"] = ShownImage(control);
    json["visible"] = control.isVisible();
    json["enabled"] = control.isEnabled();
    json["shown"] = control.isShown();
    Json::Value& attributes = json["attributes"] = Json::Value(Json::objectValue);
    for (const auto& [name, value] : control.attributes()) {
        attributes[name] = value;
    }
    const Rect place = control.rect();
    json["x"] = place.x;
    json["y"] = place.y;
    json["width"] = place.width;
    json["height"] = place.height;
    json["tag"] = static_cast<Json::UInt64>(control.tag());
    if (control.isContainer()) {
        Json::Value& children = json["children"] = Json::Value(Json::arrayValue);
        for (const auto& child : control.children()) {
            children.append(ControlJson(*child));
        }
    }
    return json;
}

bool ParsePair(const std::string& text, int& first, int& second) {
    return std::sscanf(text.c_str(), "%d,%d", &first, &second) == 2;
}

}  // namespace

UIWindow::UIWindow() = default;

UIWindow::~UIWindow() = default;

void UIWindow::create(WindowHandle owner, const std::string& title) {
    Window::create(windowClassName(), title, owner);
    try {
        build();
    } catch (const LayoutError& e) {
        WindowTrace("window \"%s\" not made: %s", title.c_str(), e.what());
        destroy();
        throw;
    }
    initWindow();
    Notification init{"windowinit", nullptr, 0, 0};
    notify(init);
}

void UIWindow::build() {
    const auto path = SkinFiles::layoutPath(skinFolder(), skinFile());
    auto layout = LayoutBuilder::build(path, [this](const std::string& type) { return createControl(type); });
    _windowAttributes = std::move(layout.windowAttributes);
    _root = std::move(layout.root);
    _root->attach(this);
    int width, height;
    if (ParsePair(windowAttribute("size"), width, height)) {
        resizeClient(width, height);
    }
    invalidateLayout();
}

std::unique_ptr<Control> UIWindow::buildPart(const std::string& fileName) {
    auto layout = LayoutBuilder::build(SkinFiles::layoutPath(skinFolder(), fileName),
                                       [this](const std::string& type) { return createControl(type); });
    return std::move(layout.root);
}

Control* UIWindow::findControl(const std::string& name) const { return _root ? _root->find(name) : nullptr; }

Control* UIWindow::controlAt(int x, int y) {
    ensureLayout();
    return _root ? _root->controlAt(x, y) : nullptr;
}

std::string UIWindow::windowAttribute(const std::string& name) const {
    auto it = _windowAttributes.find(name);
    return it == _windowAttributes.end() ? std::string() : it->second;
}

void UIWindow::resizeClient(int width, int height) {
    Rect place = rect();
    place.width = width;
    place.height = height;
    setRect(place);
}

void UIWindow::centerIn(const Rect& area) {
    Rect place = rect();
    place.x = area.x + (area.width - place.width) / 2;
    place.y = area.y + (area.height - place.height) / 2;
    setRect(place);
}

void UIWindow::ensureLayout() {
    const Rect place = rect();
    if (!_root || (_layoutValid && _laidOutWidth == place.width && _laidOutHeight == place.height)) {
        return;
    }
    _layoutValid = true;
    _laidOutWidth = place.width;
    _laidOutHeight = place.height;
    _root->arrange(Rect{0, 0, place.width, place.height});
}

bool UIWindow::isCaption(int x, int y) const {
    int left = 0, top = 0, right = 0, bottom = 0;
    if (std::sscanf(windowAttribute("caption").c_str(), "%d,%d,%d,%d", &left, &top, &right, &bottom) != 4) {
        return false;
    }
    const Rect place = rect();
    if (x < left || x >= place.width - right || y < top || y >= bottom) {
        return false;
    }
    const Control* over = const_cast<UIWindow*>(this)->controlAt(x, y);
    return over == nullptr || !over->clickable();
}

bool UIWindow::click(const std::string& name) {
    Control* control = findControl(name);
    if (control == nullptr || !control->isShown()) {
        return false;
    }
    const Rect place = control->rect();
    if (place.width <= 0 || place.height <= 0) {
        return false;
    }
    const LParam point = MakePointParam(place.x + place.width / 2, place.y + place.height / 2);
    send(WM_LBUTTONDOWN, 0, point);
    send(WM_LBUTTONUP, 0, point);
    return true;
}

void UIWindow::describe(Json::Value& state) const {
    const_cast<UIWindow*>(this)->ensureLayout();
    Window::describe(state);
    Json::Value& attributes = state["window"]["attributes"] = Json::Value(Json::objectValue);
    for (const auto& [name, value] : _windowAttributes) {
        attributes[name] = value;
    }
    if (_root) {
        state["root"] = ControlJson(*_root);
    }
}

void UIWindow::notify(Notification& notification) {
    if (notification.type == "click") {
        onClick(notification);
    }
}

bool UIWindow::holds(const Control* control) const {
    for (const Control* c = control; c != nullptr; c = c->parent()) {
        if (c == _root.get()) return true;
    }
    return false;
}

// A click on a clickable control: "click", then an option's selection.
void UIWindow::activateControl(Control* control) {
    if (!control->clickable() || !control->isEnabled()) {
        return;
    }
    Notification click{"click", control, 0, 0};
    notify(click);
    if (!exists() || !holds(control) || (control->type() != "Option" && control->type() != "CheckBox")) {
        return;
    }
    const bool before = control->isSelected();
    const std::string group = control->attribute("group");
    if (group.empty()) {
        control->setSelected(!before);
    } else if (!before) {
        std::vector<Control*> pending{_root.get()};
        while (!pending.empty()) {
            Control* c = pending.back();
            pending.pop_back();
            if (c != control && c->attribute("group") == group) c->setSelected(false);
            for (const auto& child : c->children()) pending.push_back(child.get());
        }
        control->setSelected(true);
    }
    if (control->isSelected() != before) {
        Notification changed{"selectchanged", control, 0, 0};
        notify(changed);
    }
}

LResult UIWindow::handleMessage(MessageId id, WParam wParam, LParam lParam) {
    switch (id) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:  // the second press of a quick pair presses as well
            _pressed = controlAt(PointParamX(lParam), PointParamY(lParam));
            return 0;
        case WM_LBUTTONUP: {
            Control* pressed = std::exchange(_pressed, nullptr);
            Control* hit = controlAt(PointParamX(lParam), PointParamY(lParam));
            if (hit != nullptr && hit == pressed) {
                activateControl(hit);
            }
            return 0;
        }
        default:
            return defaultHandling(id, wParam, lParam);
    }
}

}  // namespace platform::ui
