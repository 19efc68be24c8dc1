#pragma once

#include <atomic>
#include <cstdint>

#include "platform/TickCount.h"

// The tick count stands still unless the test moves it (a speed peer says
// how long the upload took), so a measured speed is exact.
class FakeTicks {
public:
    FakeTicks() {
        platform::TickCount::setSource([this] { return _now.load(); });
    }
    ~FakeTicks() { platform::TickCount::setSource({}); }
    FakeTicks(const FakeTicks&) = delete;
    FakeTicks& operator=(const FakeTicks&) = delete;

    void advance(std::uint64_t ms) { _now += ms; }

private:
    std::atomic<std::uint64_t> _now{1000};
};
