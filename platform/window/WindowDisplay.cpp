#include "platform/window/WindowDisplay.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "platform/window/Keys.h"
#include "platform/window/PositionChange.h"
#include "platform/window/Window.h"

namespace platform {
namespace {

// Windows' defaults: GetDoubleClickTime and SM_CXDOUBLECLK / SM_CYDOUBLECLK.
constexpr std::uint32_t kDoubleClickMs = 500;
constexpr int kDoubleClickDistance = 2;

Rect Clip(const Rect& area, int width, int height) {
    const int left = std::clamp(area.x, 0, width);
    const int top = std::clamp(area.y, 0, height);
    const int right = std::clamp(area.x + area.width, 0, width);
    const int bottom = std::clamp(area.y + area.height, 0, height);
    return Rect{left, top, right - left, bottom - top};
}

bool Empty(const Rect& r) { return r.width <= 0 || r.height <= 0; }

// The MK_ flags of the buttons and keys held.
WParam KeysOf(unsigned held) {
    WParam keys = 0;
    if (held & kNativeButton1) keys |= MK_LBUTTON;
    if (held & kNativeButton2) keys |= MK_MBUTTON;
    if (held & kNativeButton3) keys |= MK_RBUTTON;
    if (held & kNativeShift) keys |= MK_SHIFT;
    if (held & kNativeControl) keys |= MK_CONTROL;
    return keys;
}

unsigned ButtonBit(int button) {
    switch (button) {
        case 1:
            return kNativeButton1;
        case 2:
            return kNativeButton2;
        case 3:
            return kNativeButton3;
        default:
            return 0;
    }
}

constexpr unsigned kAnyButton = kNativeButton1 | kNativeButton2 | kNativeButton3;

}  // namespace

WindowDisplay::WindowDisplay(Window& window) : _window(window) {}

WindowDisplay::~WindowDisplay() = default;

void WindowDisplay::setTitle(const std::string& title) {
    std::lock_guard<std::mutex> lock(_mutex);
    _look.className = _window.className();
    _look.title = title;
    if (_native) _native->setLook(_look);
}

void WindowDisplay::setRole(WindowRole role) {
    std::lock_guard<std::mutex> lock(_mutex);
    _look.role = role;
    if (_native) _native->setLook(_look);
}

void WindowDisplay::setTaskbarButton(bool shown) {
    std::lock_guard<std::mutex> lock(_mutex);
    _look.taskbarButton = shown;
    if (_native) _native->setLook(_look);
}

void WindowDisplay::setOpacity(std::uint8_t alpha) {
    std::lock_guard<std::mutex> lock(_mutex);
    _look.opacity = alpha;
    if (_native) _native->setLook(_look);
}

void WindowDisplay::setCursor(PointerShape shape) {
    std::lock_guard<std::mutex> lock(_mutex);
    if (_cursor == shape) return;
    _cursor = shape;
    if (_native) _native->setCursor(shape);
}

void WindowDisplay::setTextSpot(const std::optional<TextSpot>& spot) {
    std::lock_guard<std::mutex> lock(_mutex);
    if (_textSpot == spot) return;
    _textSpot = spot;
    if (_native) _native->setTextSpot(spot);
}

NativeLook WindowDisplay::look() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _look;
}

void WindowDisplay::placementChanged(bool activating) {
    const WindowPlacement placement = _window.placement();
    const WindowHandle handle = _window.handle();
    bool paint = false;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (!_native) {
            if (!placement.visible || handle == 0) return;
            // Events go to the window's queue by handle: once the window is
            // gone they have nowhere to go, whatever thread posts them.
            _native = WindowBackend::forProcess().createWindow(_look, placement, [handle](const NativeEvent& event) {
                auto copy = std::make_unique<NativeEvent>(event);
                Window::postPayload(handle, kDisplayEventMessage, copy);
            });
            if (!_native) return;
            if (_cursor != PointerShape::Arrow) _native->setCursor(_cursor);
            if (_textSpot) _native->setTextSpot(_textSpot);
        }
        _native->place(placement, activating);
        const bool resized = placement.rect.width != _placedSize.width || placement.rect.height != _placedSize.height;
        _placedSize = placement.rect;
        if (placement.visible && (!_shown || resized)) {
            damageLocked(Rect{0, 0, placement.rect.width, placement.rect.height});
            paint = true;
        }
        _shown = placement.visible;
    }
    if (paint) requestPaint();
}

void WindowDisplay::drop() {
    std::unique_ptr<NativeWindow> native;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        native = std::move(_native);
        _shown = false;
        _damage.reset();
    }
}

void WindowDisplay::invalidate(const Rect& area) {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (!_native || !_shown) return;  // the first show paints everything
        damageLocked(area);
    }
    requestPaint();
}

void WindowDisplay::damageLocked(const Rect& area) {
    if (Empty(area)) return;
    _damage = _damage ? Unite(*_damage, area) : area;
}

void WindowDisplay::requestPaint() {
    const WindowHandle handle = _window.handle();
    if (auto queue = Window::QueueOf(handle)) queue->requestPaint(handle);
}

void WindowDisplay::paintPending() {
    NativeWindow* native = nullptr;
    Rect dirty;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        std::optional<Rect> damage = std::exchange(_damage, std::nullopt);
        if (!_native || !_shown || !damage || !_native->alive()) return;
        native = _native.get();  // only this thread drops it
        dirty = *damage;
    }
    const PaintTarget target = native->backBuffer();
    if (target.pixels == nullptr) return;
    if (target.width != _bufferSize.width || target.height != _bufferSize.height) {
        // A new buffer holds nothing yet.
        _bufferSize = Rect{0, 0, target.width, target.height};
        dirty = _bufferSize;
    }
    dirty = Clip(dirty, target.width, target.height);
    if (Empty(dirty)) return;
    _window.paint(target, dirty);
    native->present(dirty);
}

void WindowDisplay::handle(const NativeEvent& event) {
    switch (event.kind) {
        case NativeEvent::Kind::Exposed:
            exposed(event.area);
            return;
        case NativeEvent::Kind::Configured:
            configured(event);
            return;
        case NativeEvent::Kind::Raised:
            _window.bringToTop();
            return;
        case NativeEvent::Kind::KeyPressed:
        case NativeEvent::Kind::KeyReleased:
            key(event);
            return;
        case NativeEvent::Kind::GotFocus:
            mouse(WM_SETFOCUS, 0, 0, event.time);
            return;
        case NativeEvent::Kind::LostFocus:
            mouse(WM_KILLFOCUS, 0, 0, event.time);
            return;
        default:
            SetHeldModifiers(event.buttons);
            pointer(event);
            return;
    }
}

// What the back buffer holds is shown again; only a buffer not yet painted
// at the window's size waits for its paint.
void WindowDisplay::exposed(const Rect& area) {
    NativeWindow* native = nullptr;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (!_native || !_shown) return;
        if (_placedSize.width != _bufferSize.width || _placedSize.height != _bufferSize.height) {
            damageLocked(area);
            native = nullptr;
        } else {
            native = _native.get();  // only this thread drops it
        }
    }
    if (native == nullptr) {
        requestPaint();
        return;
    }
    const Rect shown = Clip(area, _bufferSize.width, _bufferSize.height);
    if (!Empty(shown)) native->present(shown);
}

void WindowDisplay::configured(const NativeEvent& event) {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // A later request of ours is on its way: this answer is out of date.
        if (!_native || _native->requestCount() != event.requests) return;
    }
    const Rect model = _window.rect();
    if (event.area == model) return;
    _window.setPosition(PositionChange{event.area, true, true, ZOrderChange::Keep});
}

// The client point is taken from the model's place, not the X window's:
// while a move of ours is on its way to the server, events still come
// relative to the old place, and a window dragged by its own handler would
// run ahead of the pointer.
void WindowDisplay::pointer(const NativeEvent& event) {
    const Rect model = _window.rect();
    const LParam point = MakePointParam(event.rootX - model.x, event.rootY - model.y);
    const unsigned bit = ButtonBit(event.button);
    switch (event.kind) {
        case NativeEvent::Kind::Motion:
            _inside = true;
            if (_drag) {
                const Rect place{_drag->windowX + event.rootX - _drag->startX,
                                 _drag->windowY + event.rootY - _drag->startY, 0, 0};
                _window.setPosition(PositionChange{place, true, false, ZOrderChange::Keep});
                return;
            }
            mouse(WM_MOUSEMOVE, KeysOf(event.buttons), point, event.time);
            return;
        case NativeEvent::Kind::Left:
            if (event.buttons & kAnyButton) {
                _leavePending = true;  // the press keeps the pointer
            } else if (_inside) {
                _inside = false;
                mouse(WM_MOUSELEAVE, 0, 0, event.time);
            }
            return;
        case NativeEvent::Kind::Pressed: {
            if (event.button == 4 || event.button == 5) {
                const int delta = event.button == 4 ? WHEEL_DELTA : -WHEEL_DELTA;
                const WParam wParam =
                    (static_cast<WParam>(static_cast<std::uint16_t>(delta)) << 16) | (KeysOf(event.buttons) & 0xFFFF);
                // As on Windows, the wheel gives the point on the screen.
                mouse(WM_MOUSEWHEEL, wParam, MakePointParam(event.rootX, event.rootY), event.time);
                return;
            }
            if (event.button == 1 && !_drag && _window.isCaption(event.x, event.y)) {
                const Rect place = _window.rect();
                _drag = Drag{event.rootX, event.rootY, place.x, place.y};
                _lastClick.reset();
                return;
            }
            if (event.button != 1 && event.button != 3) return;
            const bool twice = _lastClick && _lastClick->button == event.button &&
                               event.time - _lastClick->time <= kDoubleClickMs &&
                               std::abs(event.x - _lastClick->x) <= kDoubleClickDistance &&
                               std::abs(event.y - _lastClick->y) <= kDoubleClickDistance;
            if (twice) {
                _lastClick.reset();
            } else {
                _lastClick = Click{event.button, event.time, event.x, event.y};
            }
            const MessageId id = event.button == 1 ? (twice ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN)
                                                   : (twice ? WM_RBUTTONDBLCLK : WM_RBUTTONDOWN);
            mouse(id, KeysOf(event.buttons | bit), point, event.time);
            return;
        }
        case NativeEvent::Kind::Released: {
            if (event.button == 1 && _drag) {
                _drag.reset();
                return;
            }
            if (event.button != 1 && event.button != 3) return;
            const unsigned held = event.buttons & ~bit;
            mouse(event.button == 1 ? WM_LBUTTONUP : WM_RBUTTONUP, KeysOf(held), point, event.time);
            if (_leavePending && (held & kAnyButton) == 0) {
                _leavePending = false;
                const Rect place = _window.rect();
                if (event.x < 0 || event.y < 0 || event.x >= place.width || event.y >= place.height) {
                    _inside = false;
                    mouse(WM_MOUSELEAVE, 0, 0, event.time);
                }
            }
            return;
        }
        default:
            return;
    }
}

// A key as Windows gives it: WM_KEYDOWN with the virtual key (lParam: the
// repeat count 1, bit 31 set on release), then WM_CHAR for each character
// it typed.
void WindowDisplay::key(const NativeEvent& event) {
    SetHeldModifiers(event.buttons);
    const bool press = event.kind == NativeEvent::Kind::KeyPressed;
    if (event.virtualKey != 0) {
        const LParam flags = press ? 1 : static_cast<LParam>(0xC0000001u);
        mouse(press ? WM_KEYDOWN : WM_KEYUP, event.virtualKey, flags, event.time);
    }
    if (!press) return;
    const auto& text = event.text;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (i + length > text.size()) break;
        std::uint32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
        for (std::size_t k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        mouse(WM_CHAR, c, 1, event.time);
        i += length;
    }
}

void WindowDisplay::mouse(MessageId id, WParam wParam, LParam lParam, std::uint32_t time) {
    const WindowHandle handle = _window.handle();
    if (handle == 0) return;
    const std::optional<std::uint32_t> outer = std::exchange(_window._inputTime, time);
    _window.deliver(Message{handle, id, wParam, lParam, nullptr});
    _window._inputTime = outer;
}

}  // namespace platform
