#include "common/log/LogClock.h"

#include <atomic>
#include <ctime>

namespace {

std::int64_t SystemWall() { return static_cast<std::int64_t>(std::time(nullptr)); }

std::uint32_t SystemTick() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
                                      static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u);
}

std::atomic<LogClock::WallSeconds> g_wall{SystemWall};
std::atomic<LogClock::TickMs> g_tick{SystemTick};

}  // namespace

std::int64_t LogClock::now() { return g_wall.load(std::memory_order_relaxed)(); }

std::uint32_t LogClock::tick() { return g_tick.load(std::memory_order_relaxed)(); }

void LogClock::set(WallSeconds wall, TickMs tick) {
    g_wall = wall != nullptr ? wall : SystemWall;
    g_tick = tick != nullptr ? tick : SystemTick;
}
