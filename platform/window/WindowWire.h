#pragma once

#include <cstdint>

namespace platform::wire {

// The frames that carry messages between processes over a window's socket.
// Both ends run on the same machine, so fields are in its byte order.
inline constexpr std::uint32_t kMagic = 0x4E49574C;  // "LWIN"
inline constexpr std::uint16_t kVersion = 1;
inline constexpr std::uint32_t kMaxData = 64u << 20;

enum class Kind : std::uint16_t { Post = 1, Send = 2 };

// A request, followed by dataSize bytes (the WM_COPYDATA block only).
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

// The answer to every request: for a post, that it was queued.
struct Reply {
    std::uint32_t magic = kMagic;
    std::uint32_t seq = 0;
    std::int32_t status = 0;  // a SendStatus
    std::uint32_t reserved = 0;
    std::int64_t result = 0;
};
static_assert(sizeof(Reply) == 24);

}  // namespace platform::wire
