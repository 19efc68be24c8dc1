#include "platform/ui/Control.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <set>

#include "platform/ui/ControlStyle.h"
#include "platform/ui/RectMath.h"
#include "platform/ui/UIWindow.h"

namespace platform::ui {
namespace {

using Quad = std::array<int, 4>;

bool Truthy(const std::string& value) { return value == "true" || value == "1"; }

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

// The bar's width at the layout's scale, and the shortest thumb.
constexpr int kScrollBarWidth = 10;
constexpr int kMinThumb = 16;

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

Control::~Control() {
    if (_window != nullptr) _window->forgetControl(this);
}

void Control::setAttribute(const std::string& name, const std::string& value) {
    auto it = _attributes.find(name);
    if (it != _attributes.end() && it->second == value) {
        return;
    }
    _attributes[name] = value;
    static const std::map<std::string, bool Flags::*> kFlags = {{"visible", &Flags::visible},
                                                                {"enabled", &Flags::enabled},
                                                                {"mouse", &Flags::mouse},
                                                                {"selected", &Flags::selected},
                                                                {"vscrollbar", &Flags::vscrollbar}};
    auto flag = kFlags.find(name);
    if (flag != kFlags.end()) _flags.*(flag->second) = Truthy(value);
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
    return it == _attributes.end() ? otherwise : Truthy(it->second);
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
    const bool inView = !hasVerticalScrollBar() || Contains(_view, x, y);
    // Later children lie over earlier ones.
    for (auto it = _children.rbegin(); inView && it != _children.rend(); ++it) {
        if (!showsChild(it->get())) continue;
        if (Control* hit = (*it)->controlAt(x, y)) return hit;
    }
    return isMouseEnabled() ? this : nullptr;
}

void Control::attach(UIWindow* window) {
    if (_window != nullptr && _window != window) _window->forgetControl(this);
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
        _window->damage(shownRect());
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
    if (hasVerticalScrollBar()) {
        arrangeScrolling(area, inner);
    } else {
        arrangeChildren(area, inner);
    }
}

// The children from the top of their content; a bar when they do not fit,
// then the whole moved up by the scroll position.
void Control::arrangeScrolling(const Rect& area, const Rect& inner) {
    _view = inner;
    _track = Rect{};
    arrangeChildren(area, _view);
    int content = contentBottom() - _view.y;
    if (content > _view.height) {
        const double scale = _window != nullptr ? _window->layoutScale() : 1.0;
        const int bar = std::min(static_cast<int>(kScrollBarWidth * scale + 0.5), inner.width);
        _track = Rect{inner.x + inner.width - bar, inner.y, bar, inner.height};
        _view.width = inner.width - bar;
        arrangeChildren(area, _view);
        content = contentBottom() - _view.y;
    }
    _scrollRange = std::max(content - _view.height, 0);
    _scrollPos = std::clamp(_scrollPos, 0, _scrollRange);
    if (_scrollPos != 0) {
        for (auto& child : _children) child->offsetBy(-_scrollPos);
    }
}

int Control::contentBottom() const {
    int bottom = _view.y;
    for (const auto& child : _children) {
        if (child->isVisible() && showsChild(child.get()))
            bottom = std::max(bottom, child->_rect.y + child->_rect.height);
    }
    return bottom;
}

void Control::offsetBy(int dy) {
    _rect.y += dy;
    _view.y += dy;
    _track.y += dy;
    for (auto& child : _children) child->offsetBy(dy);
}

int Control::scrollPos() const {
    if (_window != nullptr) _window->ensureLayout();
    return _scrollPos;
}

int Control::scrollRange() const {
    if (_window != nullptr) _window->ensureLayout();
    return _scrollRange;
}

void Control::setScrollPos(int pos) {
    pos = std::clamp(pos, 0, scrollRange());
    if (pos == _scrollPos) {
        return;
    }
    const int shift = _scrollPos - pos;
    _scrollPos = pos;
    for (auto& child : _children) child->offsetBy(shift);
    if (_window != nullptr && _window->layoutIsValid() && isShown()) {
        _window->damage(shownRect());
    }
}

int Control::scrollLine() const {
    const int gap = number("childpadding");
    if (_arrange == Arrange::Tile) {
        const int height = ParseQuad(attribute("itemsize"))[1];
        if (height > 0) return height + gap;
    }
    for (const auto& child : _children) {
        if (child->isVisible() && child->_rect.height > 0) return child->_rect.height + gap;
    }
    return 8;
}

Rect Control::viewRect() const {
    if (_window != nullptr) _window->ensureLayout();
    return hasVerticalScrollBar() ? _view : _rect;
}

Rect Control::scrollTrack() const {
    if (_window != nullptr) _window->ensureLayout();
    return _scrollRange > 0 ? _track : Rect{};
}

Rect Control::scrollThumb() const {
    const Rect track = scrollTrack();
    if (track.height <= 0) {
        return Rect{};
    }
    const int content = _view.height + _scrollRange;
    const int thumb = std::min(std::max(static_cast<int>(static_cast<long long>(track.height) * _view.height / content),
                                        std::min(kMinThumb, track.height)),
                               track.height);
    // Rounded, as the thumb's drag rounds the other way: a thumb let go
    // stays where the pointer put it.
    const long long travel = static_cast<long long>(track.height - thumb) * _scrollPos;
    const int top = track.y + static_cast<int>((2 * travel + _scrollRange) / (2LL * _scrollRange));
    return Rect{track.x, top, track.width, thumb};
}

Rect Control::shownRect() const {
    Rect shown = rect();
    for (const Control* c = _parent; c != nullptr && shown.width > 0; c = c->_parent) {
        if (c->hasVerticalScrollBar()) shown = Intersection(shown, c->_view);
    }
    return shown;
}

void Control::doEvent(ControlEvent& event) {
    if (event.isMouse() && !isMouseEnabled() && _parent != nullptr) {
        _parent->doEvent(event);
        return;
    }
    if (event.type != ControlEvent::Type::ScrollWheel) {
        return;
    }
    if (!hasVerticalScrollBar() || scrollRange() == 0) {
        if (_parent != nullptr) _parent->doEvent(event);
        return;
    }
    // Up (a positive delta) shows earlier rows.
    _wheelRest += static_cast<std::int16_t>((event.wParam >> 16) & 0xFFFF);
    const int lines = _wheelRest / WHEEL_DELTA;
    _wheelRest -= lines * WHEEL_DELTA;
    setScrollPos(scrollPos() - lines * scrollLine());
}

void Control::arrangeChildren(const Rect& area, const Rect& inner) {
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
            // A single column keeps within the view (beside a scroll bar).
            if (columns == 1) cellWidth = std::min(cellWidth, std::max(inner.width, 0));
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
