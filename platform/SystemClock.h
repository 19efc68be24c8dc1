#pragma once

#include <chrono>
#include <ctime>
#include <functional>

namespace platform {

// Setting the computer's clock (SetLocalTime). The system clock is set with
// clock_settime where this process may (CAP_SYS_TIME); otherwise nothing
// changes and the debug output says why. Tests put a setter of their own.
class SystemClock {
public:
    // True when the clock was set.
    static bool set(std::chrono::system_clock::time_point when);
    // Local calendar time (year, month, day, hour, minute, second).
    static bool setLocalTime(const std::tm& local);

    // An empty setter returns to the system.
    using Setter = std::function<bool(std::chrono::system_clock::time_point)>;
    static void setSetter(Setter setter);
};

}  // namespace platform
