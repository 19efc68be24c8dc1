#pragma once

#include <cstdint>

#include "platform/window/WindowPlacement.h"

namespace platform::wire {

// The frames that carry messages between processes over a window's socket.
// Both ends run on the same machine, so fields are in its byte order.
inline constexpr std::uint32_t kMagic = 0x4E49574C;  // "LWIN"
inline constexpr std::uint16_t kVersion = 3;
inline constexpr std::uint32_t kMaxData = 64u << 20;

// Post and Send carry window messages. Dump and Click are run on the
// window's thread like a sent message: Dump answers the window's state as
// JSON, Click (data: a control name) answers 1 when the control took the
// click, Position (data: a wire::Position) moves the window. Placement is
// answered by the window's process at once.
// Arrange (data: one byte, an Arrangement) is run on the window's thread
// like a sent message: the window becomes the foreground one; the answer is
// 1 when the byte named an arrangement.
enum class Kind : std::uint16_t { Post = 1, Send = 2, Dump = 3, Click = 4, Placement = 5, Position = 6, Arrange = 16 };

// A request, followed by dataSize bytes (the WM_COPYDATA block, or the
// control name of a click).
struct Request {
    std::uint32_t magic = kMagic;
    std::uint16_t version = kVersion;
    std::uint16_t kind = 0;
    std::uint32_t seq = 0;
    std::uint32_t message = 0;
    std::uint64_t wParam = 0;
    std::int64_t lParam = 0;
    std::uint64_t copyId = 0;
    std::uint32_t dataSize = 0;
    std::uint32_t reserved = 0;
};
static_assert(sizeof(Request) == 48);

// The answer to every request (for a post, that it was queued), followed by
// dataSize bytes: the JSON of a dump, the Placement of a placement request.
struct Reply {
    std::uint32_t magic = kMagic;
    std::uint32_t seq = 0;
    std::int32_t status = 0;  // a SendStatus
    std::uint32_t dataSize = 0;
    std::int64_t result = 0;
};
static_assert(sizeof(Reply) == 24);

struct Placement {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint8_t visible = 0;
    std::uint8_t topmost = 0;
    std::uint16_t reserved = 0;
    std::uint32_t reserved2 = 0;
    std::uint64_t raisedAt = 0;
    std::uint64_t activatedAt = 0;
};
static_assert(sizeof(Placement) == 40);

inline Placement ToWire(const WindowPlacement& p) {
    return Placement{p.rect.x, p.rect.y, p.rect.width, p.rect.height, p.visible, p.topmost,
                     0,        0,        p.raisedAt,   p.activatedAt};
}

inline WindowPlacement FromWire(const Placement& p) {
    return WindowPlacement{{p.x, p.y, p.width, p.height}, p.visible != 0, p.topmost != 0, p.raisedAt, p.activatedAt};
}

}  // namespace platform::wire
