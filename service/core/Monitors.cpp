#include "service/core/Monitors.h"

std::atomic<int> CurrentScreenNumber{0};

std::list<MonitorRect> EnumMonitors() {
    const auto monitors = platform::ReadMonitors();
    return {monitors.begin(), monitors.end()};
}
