#include "service/speech/WindowCentre.h"

#include <algorithm>
#include <iterator>

#include "service/core/Monitors.h"

void CenterOnPrimaryMonitor(platform::ui::UIWindow& window) {
    std::size_t primary = 0;
    const std::list<MonitorRect> monitors = EnumMonitors(&primary);
    if (monitors.empty()) return;
    const MonitorRect& monitor =
        *std::next(monitors.begin(), static_cast<long>(std::min(primary, monitors.size() - 1)));
    window.centerIn({monitor.left, monitor.top, monitor.width(), monitor.height()});
}
