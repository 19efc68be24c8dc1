#pragma once

#include <cstdint>
#include <functional>

namespace platform {

// Milliseconds since the system started, from the monotonic clock, as a
// 32-bit count that wraps after about 49.7 days (GetTickCount). Differences
// of two counts are taken in unsigned 32-bit arithmetic and stay right
// across the wrap.
class TickCount {
public:
    static std::uint32_t now();

    // Tests give the milliseconds (the full 64-bit count) themselves; an
    // empty source returns to the monotonic clock.
    using Source = std::function<std::uint64_t()>;
    static void setSource(Source source);
};

}  // namespace platform
