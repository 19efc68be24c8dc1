#include "controls/skindra/Control.h"

#include <algorithm>

namespace skindra {

Control::Control() = default;

Control::~Control() {
    if (_parent != nullptr) {
        auto& siblings = _parent->_children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    for (Control* child : _children) {
        child->_parent = nullptr;
    }
}

void Control::attach(Control* parent, ControlHost* host, int id, const Rect& rect) {
    _parent = parent;
    _host = host;
    _id = id;
    _rect = rect;
    if (parent != nullptr) {
        parent->_children.push_back(this);
    }
    PreSubclassWindow();
    OnSize();
}

void Control::Create(Control* parent, int id, const Rect& rect, const std::string& text) {
    _text = text;
    attach(parent, nullptr, id, rect);
}

void Control::CreateTop(ControlHost* host, int id, const Rect& rect) { attach(nullptr, host, id, rect); }

ControlHost* Control::host() const {
    const Control* top = this;
    while (top->_parent != nullptr) top = top->_parent;
    return top->_host;
}

void Control::SetWindowText(const std::string& text) {
    _text = text;
    Invalidate();
}

void Control::ShowWindow(bool visible) {
    if (_visible == visible) return;
    // Hidden, the control leaves its area to what lies behind it.
    Invalidate();
    _visible = visible;
    Invalidate();
}

int Control::EnableWindow(int enable) {
    const bool wasDisabled = !_enabled;
    _enabled = enable != 0;
    Invalidate();
    return wasDisabled ? 1 : 0;
}

void Control::MoveWindow(const Rect& rect, bool repaint) {
    if (rect == _rect) return;
    if (repaint) Invalidate();
    _rect = rect;
    OnSize();
    if (repaint) Invalidate();
}

Rect Control::screenRect() const {
    Rect r = _rect;
    for (const Control* p = _parent; p != nullptr; p = p->_parent) {
        r = r.offset(p->_rect.left, p->_rect.top);
    }
    return r;
}

void Control::Invalidate() {
    if (ControlHost* h = host()) {
        h->invalidate(screenRect());
    }
}

Control* Control::hitTest(int x, int y) {
    if (!_visible || !screenRect().contains(x, y)) return nullptr;
    for (auto it = _children.rbegin(); it != _children.rend(); ++it) {
        if (Control* hit = (*it)->hitTest(x, y)) return hit;
    }
    return this;
}

void Control::paintTree(const DrawContext& dc) {
    if (!_visible) return;
    Paint(dc);
    for (Control* child : _children) {
        child->paintTree({dc.surface, dc.x + child->_rect.left, dc.y + child->_rect.top});
    }
}

void Control::OnLButtonDown(int, int) { setPressed(true); }

void Control::OnLButtonUp(int x, int y) {
    if (!_pressed) return;
    setPressed(false);
    if (GetClientRect().contains(x, y) && _parent != nullptr && _enabled) {
        _parent->OnCommand(_id);
    }
}

void Control::TrackMouseEvent() { _tracking = true; }

void Control::setPressed(bool pressed) {
    if (_pressed == pressed) return;
    _pressed = pressed;
    Invalidate();
}

Control* ControlInput::target(int x, int y) {
    if (_captured != nullptr) return _captured;
    const std::vector<Control*> tops = _tops();
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
        if (Control* hit = (*it)->hitTest(x, y)) return hit;
    }
    return nullptr;
}

bool ControlInput::mouseMove(int x, int y) {
    Control* over = target(x, y);
    if (_hovered != nullptr && _hovered != over) {
        Control* left = _hovered;
        _hovered = nullptr;
        if (left->tracksMouse()) {
            left->stopTracking();
            left->OnMouseLeave();
        }
    }
    _hovered = over;
    if (over == nullptr) return false;
    const Rect r = over->screenRect();
    over->OnMouseMove(x - r.left, y - r.top);
    // Hover time 0: the notice follows the move at once.
    if (over->tracksMouse()) over->OnMouseHover();
    if (!over->OnSetCursor()) {
        if (ControlHost* h = over->host()) h->setCursor(Cursor::Arrow);
    }
    return true;
}

bool ControlInput::leftDown(int x, int y) {
    Control* over = target(x, y);
    if (over == nullptr) return false;
    _captured = over;
    const Rect r = over->screenRect();
    over->OnLButtonDown(x - r.left, y - r.top);
    return true;
}

bool ControlInput::leftUp(int x, int y) {
    Control* over = target(x, y);
    _captured = nullptr;
    if (over == nullptr) return false;
    const Rect r = over->screenRect();
    over->OnLButtonUp(x - r.left, y - r.top);
    return true;
}

void ControlInput::forget(const Control* control) {
    if (_captured == control) _captured = nullptr;
    if (_hovered == control) _hovered = nullptr;
}

}  // namespace skindra
