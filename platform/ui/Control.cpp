#include "platform/ui/Control.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <set>

#include "platform/ui/ControlStyle.h"
#include "platform/ui/UIWindow.h"

namespace platform::ui {
namespace {

using Quad = std::array<int, 4>;

// "l,t,r,b" (missing numbers are 0).
Quad ParseQuad(const std::string& text) {
    Quad quad{0, 0, 0, 0};
    const char* p = text.c_str();
    for (int& value : quad) {
        char* end;
        value = static_cast<int>(std::strtol(p, &end, 10));
        if (*end != ',') break;
        p = end + 1;
    }
    return quad;
}

bool Contains(const Rect& r, int x, int y) { return x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height; }

// A child's share along the stacking direction.
struct Slot {
    Control* child;
    Quad padding;
    int fixed;  // 0: stretches
};

}  // namespace

Control::Arrange Control::ArrangeOf(const std::string& type) {
    static const std::map<std::string, Arrange> kTypes = {
        {"Container", Arrange::Stack}, {"ChildLayout", Arrange::Stack},           {"VerticalLayout", Arrange::Vertical},
        {"List", Arrange::Vertical},   {"HorizontalLayout", Arrange::Horizontal}, {"TabLayout", Arrange::Tab},
        {"TileLayout", Arrange::Tile},
    };
    auto it = kTypes.find(type);
    return it == kTypes.end() ? Arrange::None : it->second;
}

Control::Control(std::string type, Arrange arrange) : _type(std::move(type)), _arrange(arrange) {}

Control::~Control() = default;

void Control::setAttribute(const std::string& name, const std::string& value) {
    auto it = _attributes.find(name);
    if (it != _attributes.end() && it->second == value) {
        return;
    }
    _attributes[name] = value;
    changed(name);
}

std::string Control::attribute(const std::string& name) const {
    auto it = _attributes.find(name);
    return it == _attributes.end() ? std::string() : it->second;
}

bool Control::hasAttribute(const std::string& name) const { return _attributes.count(name) > 0; }

void Control::applyAttributeList(const std::string& list) {
    std::size_t i = 0;
    while (i < list.size()) {
        while (i < list.size() && std::isspace(static_cast<unsigned char>(list[i]))) ++i;
        const std::size_t equals = list.find('=', i);
        if (equals == std::string::npos || equals + 1 >= list.size() || list[equals + 1] != '"') {
            return;
        }
        const std::size_t close = list.find('"', equals + 2);
        if (close == std::string::npos) {
            return;
        }
        setAttribute(list.substr(i, equals - i), list.substr(equals + 2, close - equals - 2));
        i = close + 1;
    }
}

bool Control::flag(const std::string& name, bool otherwise) const {
    auto it = _attributes.find(name);
    if (it == _attributes.end()) {
        return otherwise;
    }
    return it->second == "true" || it->second == "1";
}

int Control::number(const std::string& name) const { return std::atoi(attribute(name).c_str()); }

bool Control::isShown() const {
    for (const Control* c = this; c != nullptr; c = c->_parent) {
        if (!c->isVisible() || (c->_parent != nullptr && !c->_parent->showsChild(c))) return false;
    }
    return true;
}

bool Control::showsChild(const Control* child) const {
    return _arrange != Arrange::Tab || indexOf(child) == number("selectedid");
}

bool Control::clickable() const { return _type == "Button" || _type == "Option" || _type == "CheckBox"; }

Rect Control::rect() const {
    if (_window != nullptr) {
        _window->ensureLayout();
    }
    return _rect;
}

Control* Control::add(std::unique_ptr<Control> child, std::size_t index) {
    child->_parent = this;
    child->attach(_window);
    Control* added = child.get();
    _children.insert(
        index >= _children.size() ? _children.end() : _children.begin() + static_cast<std::ptrdiff_t>(index),
        std::move(child));
    changed("children");
    return added;
}

std::unique_ptr<Control> Control::remove(Control* child) {
    auto it = std::find_if(_children.begin(), _children.end(), [child](const auto& c) { return c.get() == child; });
    if (it == _children.end()) {
        return nullptr;
    }
    std::unique_ptr<Control> removed = std::move(*it);
    _children.erase(it);
    removed->_parent = nullptr;
    removed->attach(nullptr);
    changed("children");
    return removed;
}

void Control::removeAll() {
    _children.clear();
    changed("children");
}

int Control::indexOf(const Control* child) const {
    for (std::size_t i = 0; i < _children.size(); ++i) {
        if (_children[i].get() == child) return static_cast<int>(i);
    }
    return -1;
}

void Control::selectItem(int index) {
    for (std::size_t i = 0; i < _children.size(); ++i) {
        _children[i]->setVisible(static_cast<int>(i) == index);
    }
    setAttribute("selectedid", std::to_string(index));
}

Control* Control::find(const std::string& name) {
    if (attribute("name") == name) {
        return this;
    }
    for (auto& child : _children) {
        if (Control* found = child->find(name)) return found;
    }
    return nullptr;
}

Control* Control::controlAt(int x, int y) {
    if (!isVisible() || !Contains(_rect, x, y)) {
        return nullptr;
    }
    // Later children lie over earlier ones.
    for (auto it = _children.rbegin(); it != _children.rend(); ++it) {
        if (!showsChild(it->get())) continue;
        if (Control* hit = (*it)->controlAt(x, y)) return hit;
    }
    return isMouseEnabled() ? this : nullptr;
}

void Control::attach(UIWindow* window) {
    _window = window;
    _style.reset();
    for (auto& child : _children) child->attach(window);
}

bool Control::ChangesLayout(const std::string& attribute) {
    static const std::set<std::string> kGeometry = {
        "pos",     "width",    "height",     "padding",  "visible",  "float",    "inset",     "childpadding",
        "columns", "itemsize", "selectedid", "children", "minwidth", "maxwidth", "minheight", "maxheight",
    };
    return kGeometry.count(attribute) > 0;
}

const ControlStyle& Control::style() const {
    if (!_style) {
        _style = ControlStyle::parse(*this);
    }
    return *_style;
}

void Control::changed(const std::string& attribute) {
    _style.reset();
    if (_window == nullptr) {
        return;
    }
    if (ChangesLayout(attribute)) {
        _window->relayout();
    } else if (_window->layoutIsValid() && isShown()) {
        // While a layout is pending the whole window is painted anyway.
        _window->damage(_rect);
    }
}

void Control::arrangeFloating(Control& child, const Rect& area) {
    const Quad pos = ParseQuad(child.attribute("pos"));
    const int width = pos[2] > pos[0] ? pos[2] - pos[0] : child.fixedWidth();
    const int height = pos[3] > pos[1] ? pos[3] - pos[1] : child.fixedHeight();
    child.arrange(Rect{area.x + pos[0], area.y + pos[1], std::max(width, 0), std::max(height, 0)});
}

void Control::arrange(const Rect& area) {
    _rect = area;
    if (_arrange == Arrange::None) {
        return;
    }
    const Quad inset = ParseQuad(attribute("inset"));
    const Rect inner{area.x + inset[0], area.y + inset[1], std::max(area.width - inset[0] - inset[2], 0),
                     std::max(area.height - inset[1] - inset[3], 0)};
    const int gap = number("childpadding");

    std::vector<Slot> flow;
    for (auto& owned : _children) {
        Control& child = *owned;
        if (!child.isVisible() || !showsChild(&child)) {
            continue;
        }
        if (child.flag("float", false)) {
            arrangeFloating(child, area);
            continue;
        }
        flow.push_back({&child, ParseQuad(child.attribute("padding")), 0});
    }

    const bool vertical = _arrange == Arrange::Vertical;
    if (_arrange == Arrange::Vertical || _arrange == Arrange::Horizontal) {
        // Fixed sizes first; the rest is shared by the stretching children.
        const int space = vertical ? inner.height : inner.width;
        int used = gap * (flow.empty() ? 0 : static_cast<int>(flow.size()) - 1);
        int stretching = 0;
        for (Slot& slot : flow) {
            slot.fixed = vertical ? slot.child->fixedHeight() : slot.child->fixedWidth();
            used += slot.fixed + (vertical ? slot.padding[1] + slot.padding[3] : slot.padding[0] + slot.padding[2]);
            stretching += slot.fixed > 0 ? 0 : 1;
        }
        const int rest = std::max(space - used, 0);
        int shared = 0;
        int at = vertical ? inner.y : inner.x;
        for (Slot& slot : flow) {
            int size = slot.fixed;
            if (size <= 0) {
                ++shared;
                size = shared == stretching ? rest - rest / stretching * (stretching - 1) : rest / stretching;
            }
            const Quad& pad = slot.padding;
            if (vertical) {
                const int across =
                    slot.child->fixedWidth() > 0 ? slot.child->fixedWidth() : inner.width - pad[0] - pad[2];
                at += pad[1];
                slot.child->arrange(Rect{inner.x + pad[0], at, std::max(across, 0), size});
                at += size + pad[3] + gap;
            } else {
                const int across =
                    slot.child->fixedHeight() > 0 ? slot.child->fixedHeight() : inner.height - pad[1] - pad[3];
                at += pad[0];
                slot.child->arrange(Rect{at, inner.y + pad[1], size, std::max(across, 0)});
                at += size + pad[2] + gap;
            }
        }
    } else if (_arrange == Arrange::Tile) {
        const Quad itemSize = ParseQuad(attribute("itemsize"));
        int columns = std::max(number("columns"), 1);
        int cellWidth = inner.width / columns;
        if (itemSize[0] > 0) {
            cellWidth = itemSize[0];
            columns = std::max((inner.width + gap) / (cellWidth + gap), 1);
        }
        int y = inner.y;
        for (std::size_t first = 0; first < flow.size(); first += static_cast<std::size_t>(columns)) {
            int rowHeight = itemSize[1];
            const std::size_t end = std::min(flow.size(), first + static_cast<std::size_t>(columns));
            for (std::size_t i = first; i < end && itemSize[1] <= 0; ++i) {
                rowHeight = std::max(rowHeight, flow[i].child->fixedHeight());
            }
            for (std::size_t i = first; i < end; ++i) {
                const int x = inner.x + static_cast<int>(i - first) * (cellWidth + gap);
                flow[i].child->arrange(Rect{x, y, cellWidth, rowHeight});
            }
            y += rowHeight + gap;
        }
    } else {
        // Stack and Tab: each child over the whole area, a fixed size kept.
        for (Slot& slot : flow) {
            const Quad& pad = slot.padding;
            const int width = slot.child->fixedWidth() > 0 ? slot.child->fixedWidth() : inner.width - pad[0] - pad[2];
            const int height =
                slot.child->fixedHeight() > 0 ? slot.child->fixedHeight() : inner.height - pad[1] - pad[3];
            slot.child->arrange(Rect{inner.x + pad[0], inner.y + pad[1], std::max(width, 0), std::max(height, 0)});
        }
    }
}

}  // namespace platform::ui
