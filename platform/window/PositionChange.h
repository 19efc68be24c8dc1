#pragma once

#include <cstdint>
#include <string>

#include "platform/window/SentMessage.h"
#include "platform/window/Window.h"
#include "platform/window/WindowPlacement.h"

namespace platform {

// SetWindowPos's z-order argument: keep the stacking (SWP_NOZORDER), on top
// of the window's band (HWND_TOP), into the topmost band or out of it.
enum class ZOrderChange : std::uint8_t { Keep = 0, Top = 1, Topmost = 2, NoTopmost = 3 };

// One SetWindowPos: the new place and size (each kept unless asked for) and
// the z-order change. It never activates the window (SWP_NOACTIVATE).
struct PositionChange {
    Rect rect;
    bool move = true;
    bool size = true;
    ZOrderChange zOrder = ZOrderChange::Keep;
};

namespace wire {

// The data of a Position request.
struct Position {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint8_t move = 0;
    std::uint8_t size = 0;
    std::uint8_t zOrder = 0;
    std::uint8_t reserved = 0;
};
static_assert(sizeof(Position) == 20);

inline Position ToWire(const PositionChange& c) {
    return Position{
        c.rect.x, c.rect.y, c.rect.width, c.rect.height, c.move, c.size, static_cast<std::uint8_t>(c.zOrder), 0};
}

// False for a z-order that no sender of ours writes.
inline bool FromWire(const Position& p, PositionChange& change) {
    if (p.zOrder > static_cast<std::uint8_t>(ZOrderChange::NoTopmost)) {
        return false;
    }
    change =
        PositionChange{{p.x, p.y, p.width, p.height}, p.move != 0, p.size != 0, static_cast<ZOrderChange>(p.zOrder)};
    return true;
}

}  // namespace wire

// What the window's thread runs for a position change from elsewhere.
inline SentMessage::Task PositionTask(PositionChange change) {
    return [change](Window& window, std::string&) -> LResult {
        window.setPosition(change);
        return 1;
    };
}

}  // namespace platform
