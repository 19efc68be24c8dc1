#include "platform/SystemClock.h"

#include <time.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/DebugOutput.h"
#include "platform/Injectable.h"

namespace platform {
namespace {

Injectable<bool(std::chrono::system_clock::time_point)> g_setter;

}  // namespace

bool SystemClock::set(std::chrono::system_clock::time_point when) {
    if (const auto injected = g_setter.call(when)) {
        return *injected;
    }
    const auto since = when.time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(seconds.count());
    ts.tv_nsec = static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds).count());
    if (::clock_settime(CLOCK_REALTIME, &ts) != 0) {
        const int error = errno;
        DebugOutput::write("system clock not set to " + std::to_string(ts.tv_sec) + ": " + std::strerror(error));
        return false;
    }
    return true;
}

bool SystemClock::setLocalTime(const std::tm& local) {
    std::tm copy = local;
    copy.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&copy);
    if (seconds == static_cast<std::time_t>(-1)) {
        DebugOutput::write("system clock not set: the local time given is not valid");
        return false;
    }
    return set(std::chrono::system_clock::from_time_t(seconds));
}

void SystemClock::setSetter(Setter setter) { g_setter.set(std::move(setter)); }

}  // namespace platform
