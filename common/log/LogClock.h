#pragma once

#include <cstdint>

// The two clocks the logger reads: wall-clock seconds and the 32-bit
// millisecond tick count of the monotonic clock (it wraps, as on Windows).
// Tests replace them to show a clock set back or a rotation in one second.
struct LogClock {
    using WallSeconds = std::int64_t (*)();
    using TickMs = std::uint32_t (*)();

    static std::int64_t now();
    static std::uint32_t tick();

    // Null restores the system clock.
    static void set(WallSeconds wall, TickMs tick);
};
