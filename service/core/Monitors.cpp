#include "service/core/Monitors.h"

std::atomic<int> CurrentScreenNumber{0};

std::list<MonitorRect> EnumMonitors(std::size_t* primary) {
    const auto monitors = platform::ReadMonitors(primary);
    return {monitors.begin(), monitors.end()};
}
