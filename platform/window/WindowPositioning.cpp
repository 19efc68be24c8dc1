#include <cstring>
#include <string>

#include "platform/window/PositionChange.h"
#include "platform/window/RemoteWindows.h"
#include "platform/window/Window.h"
#include "platform/window/WindowRegistry.h"
#include "platform/window/WindowWire.h"

namespace platform {

void Window::setPosition(const PositionChange& change) {
    const WindowHandle own = handle();
    if (own == 0) {
        return;
    }
    const WindowPlacement before = placement();
    Rect target = before.rect;
    if (change.move) {
        target.x = change.rect.x;
        target.y = change.rect.y;
    }
    if (change.size) {
        target.width = change.rect.width;
        target.height = change.rect.height;
    }
    setRect(target);  // through WM_WINDOWPOSCHANGING, which may change it
    target = rect();
    switch (change.zOrder) {
        case ZOrderChange::Keep:
            break;
        case ZOrderChange::Top:
            bringToTop();
            break;
        case ZOrderChange::Topmost:
            setTopmost(true);
            break;
        case ZOrderChange::NoTopmost:
            setTopmost(false);
            break;
    }
    const bool moved = target.x != before.rect.x || target.y != before.rect.y;
    const bool sized = target.width != before.rect.width || target.height != before.rect.height;
    if (!moved && !sized && change.zOrder == ZOrderChange::Keep) {
        return;
    }
    deliver(Message{own, WM_WINDOWPOSCHANGED, 0, 0, nullptr});
    if (moved && exists()) {
        deliver(Message{own, WM_MOVE, 0, MakePointParam(target.x, target.y), nullptr});
    }
    if (sized && exists()) {
        deliver(Message{own, WM_SIZE, 0, MakePointParam(target.width, target.height), nullptr});
    }
}

SendStatus Window::positionWindow(WindowHandle window, const PositionChange& change, int timeoutMs) {
    if (window == 0) {
        return SendStatus::NoWindow;
    }
    std::string ignored;
    if (WindowRegistry::instance().isLocal(window)) {
        return RunLocal(window, PositionTask(change), ignored, timeoutMs).status;
    }
    const wire::Position position = wire::ToWire(change);
    const std::string bytes(reinterpret_cast<const char*>(&position), sizeof position);
    return RemoteWindows::inspect(window, wire::Kind::Position, bytes, ignored, timeoutMs).status;
}

}  // namespace platform
