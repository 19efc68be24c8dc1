#include "platform/ui/UIWindow.h"

#include <json/json.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "platform/gfx/Canvas.h"
#include "platform/gfx/TextMetrics.h"
#include "platform/ui/Painter.h"
#include "platform/ui/RectMath.h"
#include "platform/ui/ScrollDrag.h"
#include "platform/ui/SkinFiles.h"
#include "platform/window/Keys.h"
#include "platform/window/WindowTrace.h"

namespace platform::ui {
namespace {

// The picture a control shows: a button's normal-state image, else its
// background image.
std::string ShownImage(const Control& control) {
    const std::string normal = control.attribute("normalimage");
    return normal.empty() ? control.bkImage() : normal;
}

Json::Value ControlJson(const Control& control, const Control* hot, const Control* pushed) {
    Json::Value json(Json::objectValue);
    json["type"] = control.type();
    json["name"] = control.name();
    json["text"] = control.text();
    json["image"] = ShownImage(control);
    json["visible"] = control.isVisible();
    json["enabled"] = control.isEnabled();
    json["shown"] = control.isShown();
    json["hot"] = &control == hot;
    json["pushed"] = &control == pushed;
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
    if (control.hasVerticalScrollBar()) {
        Json::Value& scroll = json["scroll"];
        scroll["pos"] = control.scrollPos();
        scroll["range"] = control.scrollRange();
    }
    if (control.isContainer()) {
        Json::Value& children = json["children"] = Json::Value(Json::arrayValue);
        for (const auto& child : control.children()) {
            children.append(ControlJson(*child, hot, pushed));
        }
    }
    return json;
}

bool ParsePair(const std::string& text, int& first, int& second) {
    return std::sscanf(text.c_str(), "%d,%d", &first, &second) == 2;
}

// Marks kept apart before they are merged into one box.
constexpr std::size_t kDamageRects = 16;

// The window timers that stand for the controls' timers, apart from the
// ids the windows choose.
constexpr TimerId kControlTimerBase = 0x7C000000;

// The window timer of the tool tip's delay.
constexpr TimerId kToolTipTimer = kControlTimerBase - 1;

// The pointer's moves of the last this many milliseconds give a fling its speed.
constexpr std::uint32_t kSpeedWindowMs = 100;

}  // namespace

UIWindow::UIWindow() : _nextControlTimer(kControlTimerBase) {}

UIWindow::~UIWindow() {
    // The controls leave first, while their timers can still be stopped.
    if (_root) _root->attach(nullptr);
}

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
    _fonts = std::move(layout.fonts);
    _root = std::move(layout.root);
    _root->attach(this);
    int width, height;
    _roundCorner = {0, 0};
    ParsePair(windowAttribute("roundcorner"), _roundCorner[0], _roundCorner[1]);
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

std::filesystem::path UIWindow::skinDirectory() const { return SkinFiles::instanceFolder() / skinFolder(); }

double UIWindow::layoutScale() const { return SkinFiles::layoutScale(skinFile()); }

void UIWindow::relayout() {
    invalidateLayout();
    const Rect place = rect();
    damage(Rect{0, 0, place.width, place.height});
}

void UIWindow::damage(const Rect& area) {
    if (area.width <= 0 || area.height <= 0) {
        return;
    }
    // The display merges what it is told; the record below only sums it up
    // for whoever reads it, and never holds a repaint back.
    invalidate(area);
    for (Rect& marked : _damage) {
        if (Holds(marked, area)) return;
        if (Holds(area, marked)) marked = Rect{};
    }
    std::erase_if(_damage, [](const Rect& r) { return r.width == 0; });
    _damage.push_back(area);
    if (_damage.size() > kDamageRects) {
        Rect all = _damage.front();
        for (const Rect& r : _damage) all = Unite(all, r);
        _damage.assign(1, all);
    }
}

std::vector<Rect> UIWindow::takeDamage() { return std::exchange(_damage, {}); }

void UIWindow::paint(const PaintTarget& target, const Rect& dirty) {
    const Rect area = Intersection(dirty, Rect{0, 0, target.width, target.height});
    if (area.width == 0) {
        return;
    }
    ensureLayout();
    auto kept = std::find_if(_canvases.begin(), _canvases.end(),
                             [&](const auto& canvas) { return canvas && canvas->drawsInto(target); });
    if (kept == _canvases.end()) {
        // The display's buffers take turns; the older canvas makes way.
        std::rotate(_canvases.rbegin(), _canvases.rbegin() + 1, _canvases.rend());
        _canvases.front() = std::make_unique<gfx::Canvas>(target);
        kept = _canvases.begin();
    }
    gfx::Canvas& canvas = **kept;
    // A clip costs Cairo's every drawing a test; the buffer's edge needs none.
    std::optional<gfx::Canvas::Clip> clip;
    if (!Holds(area, Rect{0, 0, target.width, target.height})) clip.emplace(canvas, area);
    if (!_root) {
        canvas.clear(area);
        return;
    }
    Painter(canvas, *this).paintWindow(*_root, area);
    canvas.cutCorners(Rect{0, 0, target.width, target.height}, _roundCorner[0], _roundCorner[1], area);
    // Every move of the caret paints the field: the input method follows.
    updateTextSpot();
}

void UIWindow::updateTextSpot() {
    std::optional<TextSpot> spot;
    Control* edit = _editBox.control();
    if (edit != nullptr && holds(edit) && edit == focusedControl() && edit->isShown()) {
        const Rect inner = Painter::TextArea(*edit, edit->rect());
        const gfx::TextStyle style = Painter::TextStyleOf(*this, *edit);
        const Rect caret = Painter::CaretRect(style, edit->text(), inner, _editBox.caret());
        spot = TextSpot{inner, caret.x, caret.y + (caret.height + style.pixelSize) / 2, style.pixelSize};
    }
    setTextSpot(spot);
}

void UIWindow::damageControl(const Control* control) {
    if (control != nullptr && holds(control) && control->isShown()) {
        damage(control->rect());
    }
}

void UIWindow::setHot(Control* control) {
    if (control == _hot) {
        return;
    }
    damageControl(_hot);
    _hot = control;
    damageControl(_hot);
}

void UIWindow::setPressed(Control* control) {
    if (control == _pressed) {
        return;
    }
    damageControl(_pressed);
    _pressed = control;
    damageControl(_pressed);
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
        state["root"] = ControlJson(*_root, _hot, pushedControl());
    }
}

void UIWindow::notify(Notification& notification) {
    if (notification.type == "click") {
        onClick(notification);
    }
}

bool UIWindow::holds(const Control* control) const {
    if (control == nullptr || !_root) {
        return false;
    }
    std::vector<const Control*> pending{_root.get()};
    while (!pending.empty()) {
        const Control* c = pending.back();
        pending.pop_back();
        if (c == control) return true;
        for (const auto& child : c->children()) pending.push_back(child.get());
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

void UIWindow::setFocus(Control* control) {
    Control* before = focusedControl();
    if (control == before) return;
    if (!holds(_editBox.control())) _editBox.forget();
    _focus = control;
    _editBox.attach(control != nullptr && control->type() == "Edit" && control->isEnabled() ? control : nullptr);
    if (before != nullptr) {
        Notification lost{"killfocus", before, 0, 0};
        notify(lost);
    }
    if (control != nullptr && exists() && holds(control)) {
        Notification gained{"setfocus", control, 0, 0};
        notify(gained);
    }
    if (exists()) updateTextSpot();
}

bool UIWindow::takesFocus(const Control& control) {
    return (control.type() == "Edit" || control.clickable()) && control.isEnabled() && control.isShown() &&
           control.isMouseEnabled();
}

void UIWindow::moveFocus(bool forward) {
    // The controls that take the focus, in the layout's order.
    std::vector<Control*> order;
    std::vector<Control*> pending{_root.get()};
    while (!pending.empty()) {
        Control* c = pending.back();
        pending.pop_back();
        if (c == nullptr) continue;
        if (takesFocus(*c)) order.push_back(c);
        for (auto child = c->children().rbegin(); child != c->children().rend(); ++child) {
            pending.push_back(child->get());
        }
    }
    if (order.empty()) return;
    const auto at = std::find(order.begin(), order.end(), focusedControl());
    std::size_t next = 0;
    if (at == order.end()) {
        next = forward ? 0 : order.size() - 1;
    } else {
        const std::size_t index = static_cast<std::size_t>(at - order.begin());
        next = forward ? (index + 1) % order.size() : (index + order.size() - 1) % order.size();
    }
    Control* before = focusedControl();
    setFocus(order[next]);
    if (before != nullptr && holds(before)) damageControl(before);
    if (holds(order[next])) damageControl(order[next]);
}

void UIWindow::pressEdit(Control* edit, int x, bool extend) {
    const Rect inner = Painter::TextArea(*edit, edit->rect());
    const std::string text = edit->text();
    _editBox.placeCaret(gfx::TextIndexAt(text, inner, Painter::TextStyleOf(*this, *edit), x), extend);
}

bool UIWindow::key(WParam virtualKey) {
    if (_editBox.control() == nullptr || _editBox.control() != focusedControl()) return false;
    return _editBox.keyDown(virtualKey, KeyHeld(VK_SHIFT), KeyHeld(VK_CONTROL));
}

LResult UIWindow::handleMessage(MessageId id, WParam wParam, LParam lParam) {
    switch (id) {
        case WM_KEYDOWN:
            if (key(wParam)) return 0;
            if (wParam == VK_TAB && !KeyHeld(VK_CONTROL) && !KeyHeld(VK_MENU)) {
                moveFocus(!KeyHeld(VK_SHIFT));
                return 0;
            }
            if ((wParam == VK_SPACE || wParam == VK_RETURN) && focusedControl() != nullptr &&
                focusedControl()->clickable()) {
                // The focused button takes the key as a click.
                activateControl(focusedControl());
                return 0;
            }
            return defaultHandling(id, wParam, lParam);
        case WM_CHAR:
            if (_editBox.control() != nullptr && _editBox.control() == focusedControl()) {
                _editBox.character(static_cast<std::uint32_t>(wParam));
            }
            return 0;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            _keyboardFocus = id == WM_SETFOCUS;
            if (Control* edit = _editBox.control(); edit != nullptr && holds(edit)) damageControl(edit);
            return 0;
        case WM_MOUSEMOVE: {
            _cursorX = PointParamX(lParam);
            _cursorY = PointParamY(lParam);
            if (_thumb) {
                moveThumb(_cursorY);
                return 0;
            }
            if (_dragList != nullptr) {
                _dragSamples.push_back({messageTime(), _cursorY});
                while (_dragSamples.back().time - _dragSamples.front().time > kSpeedWindowMs) _dragSamples.pop_front();
            }
            if (_selecting && (wParam & MK_LBUTTON) != 0 && holds(_editBox.control())) {
                pressEdit(_editBox.control(), _cursorX, true);
            }
            Control* hit = controlAt(_cursorX, _cursorY);
            // While a button is held only the pressed control can be hot.
            setHot(_pressed == nullptr || hit == _pressed ? hit : nullptr);
            hoverToolTip(_pressed == nullptr ? hit : nullptr);
            return 0;
        }
        case WM_MOUSELEAVE:
            setHot(nullptr);
            hoverToolTip(nullptr);
            return 0;
        case WM_RBUTTONDOWN:
            dropToolTip();
            return defaultHandling(id, wParam, lParam);
        case WM_DESTROY:
            hoverToolTip(nullptr);
            return defaultHandling(id, wParam, lParam);
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            dropToolTip();
            _cursorX = PointParamX(lParam);
            _cursorY = PointParamY(lParam);
            Control* hit = controlAt(_cursorX, _cursorY);
            if (pressScrollBar(hit, _cursorX, _cursorY)) {
                return 0;
            }
            setHot(hit);
            setPressed(hit);
            setFocus(hit);
            if (hit != nullptr && holds(hit) && hit == _editBox.control()) {
                // A click into a field gives its window the keyboard.
                if (!_keyboardFocus && isVisible()) activate();
                pressEdit(hit, _cursorX, (wParam & MK_SHIFT) != 0);
                _selecting = true;
                return 0;
            }
            captureDrag(hit, _cursorX, _cursorY);
            return 0;
        }
        case WM_LBUTTONUP: {
            _selecting = false;
            _cursorX = PointParamX(lParam);
            _cursorY = PointParamY(lParam);
            if (_thumb) {
                Control* container = _thumb->container;
                _thumb.reset();
                if (holds(container)) damage(container->scrollTrack());
                return 0;
            }
            if (_dragList != nullptr) {
                releaseDrag(_cursorY);
            }
            Control* pressed = _pressed;
            setPressed(nullptr);
            Control* hit = controlAt(_cursorX, _cursorY);
            setHot(hit);
            if (hit != nullptr && hit == pressed) {
                activateControl(hit);
            }
            return 0;
        }
        case WM_MOUSEWHEEL:
            dropToolTip();
            wheel(wParam, lParam);
            return 0;
        case WM_TIMER:
            if (wParam == kToolTipTimer) {
                killTimer(kToolTipTimer);
                showToolTip();
                return 0;
            }
            if (onControlTimer(wParam)) return 0;
            return defaultHandling(id, wParam, lParam);
        default:
            return defaultHandling(id, wParam, lParam);
    }
}

void UIWindow::wheel(WParam wParam, LParam screenPoint) {
    const Rect place = rect();
    const int x = PointParamX(screenPoint) - place.x;
    const int y = PointParamY(screenPoint) - place.y;
    Control* hit = controlAt(x, y);
    if (hit == nullptr) {
        return;
    }
    ControlEvent event{ControlEvent::Type::ScrollWheel, x, y, wParam, 0};
    hit->doEvent(event);
}

bool UIWindow::pressScrollBar(Control* hit, int x, int y) {
    for (Control* c = hit; c != nullptr; c = c->parent()) {
        const Rect track = c->scrollTrack();
        if (!Contains(track, x, y)) continue;
        const Rect thumb = c->scrollThumb();
        if (Contains(thumb, x, y)) {
            _thumb = ThumbHold{c, y, c->scrollPos()};
            damage(track);
        } else {
            // The track beside the thumb pages.
            const int page = c->viewRect().height;
            c->setScrollPos(c->scrollPos() + (y < thumb.y ? -page : page));
        }
        return true;
    }
    return false;
}

void UIWindow::moveThumb(int y) {
    Control* container = _thumb->container;
    if (!holds(container)) {
        _thumb.reset();
        return;
    }
    const int span = container->scrollTrack().height - container->scrollThumb().height;
    if (span <= 0) {
        return;
    }
    const long long moved = static_cast<long long>(y - _thumb->startY) * container->scrollRange();
    container->setScrollPos(_thumb->startPos + static_cast<int>((moved + (moved < 0 ? -span : span) / 2) / span));
}

void UIWindow::captureDrag(Control* hit, int x, int y) {
    if (hit == nullptr || hit->clickable()) {
        return;
    }
    for (Control* c = hit; c != nullptr; c = c->parent()) {
        ScrollDrag* drag = c->scrollDrag();
        // A list that is not mouse-enabled hands the pointer to its parent.
        if (drag == nullptr || !c->isMouseEnabled() || c->scrollRange() == 0) continue;
        drag->buttonState |= ScrollDrag::kCaptured;
        drag->lastX = x;
        drag->lastY = y;
        drag->delta = drag->stepCount = drag->stepsLeft = 0;
        _dragList = c;
        _dragSamples.assign(1, Sample{messageTime(), y});
        setControlTimer(*c, ScrollDrag::kTimerId, kScrollTickMs);
        return;
    }
}

// The list keeps what the pointer did up to the release; the speed of its
// last moves, in pixels a tick, becomes the fling (the content goes on the
// way the pointer went).
void UIWindow::releaseDrag(int y) {
    Control* list = std::exchange(_dragList, nullptr);
    ScrollDrag* drag = holds(list) ? list->scrollDrag() : nullptr;
    if (drag == nullptr) {
        return;
    }
    list->setScrollPos(list->scrollPos() - (y - drag->lastY));
    drag->lastY = y;
    drag->buttonState &= ~ScrollDrag::kCaptured;
    const std::uint32_t now = messageTime();
    const Sample* first = nullptr;
    for (const Sample& sample : _dragSamples) {
        if (now - sample.time <= kSpeedWindowMs) {
            first = &sample;
            break;
        }
    }
    int delta = 0;
    if (first != nullptr && now != first->time) {
        const double speed = static_cast<double>(y - first->y) / static_cast<double>(now - first->time);
        delta = -static_cast<int>(std::lround(speed * kScrollTickMs));
    }
    _dragSamples.clear();
    if (delta == 0) {
        killControlTimer(*list, ScrollDrag::kTimerId);
        return;
    }
    drag->delta = delta;
    drag->stepCount = drag->stepsLeft = kFlingSteps;
}

void UIWindow::setControlTimer(Control& control, int id, unsigned periodMs) {
    for (const ControlTimer& timer : _controlTimers) {
        if (timer.control == &control && timer.id == id) {
            setTimer(timer.windowTimer, periodMs);
            return;
        }
    }
    const TimerId windowTimer = _nextControlTimer++;
    _controlTimers.push_back({&control, id, windowTimer});
    setTimer(windowTimer, periodMs);
}

void UIWindow::killControlTimer(Control& control, int id) {
    for (auto it = _controlTimers.begin(); it != _controlTimers.end(); ++it) {
        if (it->control == &control && it->id == id) {
            killTimer(it->windowTimer);
            _controlTimers.erase(it);
            return;
        }
    }
}

void UIWindow::forgetControl(const Control* control) {
    std::erase_if(_controlTimers, [this, control](const ControlTimer& timer) {
        if (timer.control != control) return false;
        killTimer(timer.windowTimer);
        return true;
    });
    if (_thumb && _thumb->container == control) _thumb.reset();
    if (_dragList == control) _dragList = nullptr;
    if (_tipControl == control) hoverToolTip(nullptr);
}

bool UIWindow::onControlTimer(TimerId id) {
    for (const ControlTimer& timer : _controlTimers) {
        if (timer.windowTimer != id) continue;
        ControlEvent event{ControlEvent::Type::Timer, _cursorX, _cursorY, 0, timer.id};
        timer.control->doEvent(event);
        return true;
    }
    return false;
}

void UIWindow::hoverToolTip(Control* control) {
    if (control != _tipControl) {
        killTimer(kToolTipTimer);
        if (_toolTip) _toolTip->hide();
        _tipControl = control;
        _tipDone = false;
    }
    const bool shown = _toolTip && _toolTip->isVisible();
    if (_tipControl == nullptr || _tipDone || shown || _tipControl->toolTip().empty()) {
        return;
    }
    // Set again on every move: the tip waits for the pointer to rest.
    setTimer(kToolTipTimer, kToolTipDelayMs);
}

void UIWindow::showToolTip() {
    if (_tipControl == nullptr || !holds(_tipControl) || !_tipControl->isShown() || !isVisible()) {
        return;
    }
    const std::string text = _tipControl->toolTip();
    if (text.empty()) {
        return;
    }
    if (!_toolTip) _toolTip = std::make_unique<ToolTipWnd>();
    const Rect place = rect();
    _toolTip->showAt(text, place.x + _cursorX, place.y + _cursorY, layoutScale(), handle());
}

void UIWindow::onRaised() {
    if (MessageQueue::currentThreadId() == threadId() && _toolTip && _toolTip->isVisible()) _toolTip->bringToTop();
}

void UIWindow::dropToolTip() {
    killTimer(kToolTipTimer);
    if (_toolTip) _toolTip->hide();
    _tipDone = true;
}

}  // namespace platform::ui
