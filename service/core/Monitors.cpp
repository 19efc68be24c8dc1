#include "service/core/Monitors.h"

std::list<MonitorRect> EnumMonitors(std::size_t* primary) {
    const auto monitors = platform::ReadMonitors(primary);
    return {monitors.begin(), monitors.end()};
}
