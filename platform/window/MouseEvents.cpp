#include "platform/window/MouseEvents.h"

#include "platform/window/Window.h"

namespace platform {
namespace {

bool Contains(const Rect& rect, int x, int y) {
    return x >= rect.x && x < rect.x + rect.width && y >= rect.y && y < rect.y + rect.height;
}

}  // namespace

WindowHandle WindowFromPoint(int x, int y) {
    for (const WindowHandle window : Window::zOrder()) {
        WindowPlacement p;
        if (Window::placementOf(window, p) == SendStatus::Ok && p.visible && Contains(p.rect, x, y)) {
            return window;
        }
    }
    return 0;
}

bool SendMouseButton(MouseButtonEvent event, int x, int y) {
    const WindowHandle window = WindowFromPoint(x, y);
    WindowPlacement p;
    if (window == 0 || Window::placementOf(window, p) != SendStatus::Ok) {
        return false;
    }
    const MessageId id = event == MouseButtonEvent::LeftDown ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    return Window::postMessage(window, id, 0, MakePointParam(x - p.rect.x, y - p.rect.y));
}

}  // namespace platform
