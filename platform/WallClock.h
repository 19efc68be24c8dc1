#pragma once

#include <chrono>
#include <ctime>
#include <functional>

namespace platform {

// The wall clock the programs read, which tests can set.
class WallClock {
public:
    static std::chrono::system_clock::time_point now();
    // Whole seconds, as time() gives them.
    static std::time_t time();

    // An empty source returns to the system clock.
    using Source = std::function<std::chrono::system_clock::time_point()>;
    static void setSource(Source source);
};

}  // namespace platform
