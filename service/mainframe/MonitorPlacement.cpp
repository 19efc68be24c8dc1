#include "service/mainframe/MonitorPlacement.h"

#include <cmath>
#include <cstdio>

#include "common/log/LogFront.h"

std::vector<MonitorMode> ReadMonitorModes() {
    std::vector<MonitorMode> modes;
    for (const MonitorRect& monitor : EnumMonitors()) {
        modes.push_back({monitor, monitor.left, monitor.top, monitor.width(), monitor.height()});
    }
    return modes;
}

bool ConvertRectOnMonitor(const MonitorMode& monitor, MonitorRect& rect, double& scale) {
    const bool onMonitor = rect.left >= monitor.x && rect.top >= monitor.y && rect.right <= monitor.x + monitor.width &&
                           rect.bottom <= monitor.y + monitor.height;
    if (!onMonitor || monitor.logical.width() <= 0) return true;
    const MonitorRect& m = monitor.logical;
    char line[160];
    std::snprintf(line, sizeof line, "%d,%d,%d,%d----%d,%d,%d,%d-----%d,%d,%d,%d", m.left, m.top, m.right, m.bottom,
                  monitor.x, monitor.y, monitor.width, monitor.height, rect.left, rect.top, rect.right, rect.bottom);
    Log::Info("orignal position", line);
    scale = std::trunc(static_cast<double>(monitor.width) / m.width() * 100.0) / 100.0;
    MonitorRect converted;
    converted.left = static_cast<int>(m.left + (rect.left - m.left) / scale);
    converted.top = static_cast<int>(m.top + (rect.top - m.top) / scale);
    converted.right = static_cast<int>(converted.left + (rect.right - rect.left) / scale);
    converted.bottom = static_cast<int>(converted.top + (rect.bottom - rect.top) / scale);
    rect = converted;
    std::snprintf(line, sizeof line, "%d,%d,%d,%d********%.2f", rect.left, rect.top, rect.right, rect.bottom, scale);
    Log::Info("convert position", line);
    return true;
}

MonitorRect ConvertRectToMonitor(const MonitorRect& area, const std::vector<MonitorMode>& monitors) {
    std::list<MonitorRect> rects;
    for (const MonitorMode& monitor : monitors) {
        rects.push_back({monitor.x, monitor.y, monitor.x + monitor.width, monitor.y + monitor.height});
    }
    SelectMonitorOfRect(area, rects);
    double scale = 1.0;
    MonitorRect converted = area;
    for (const MonitorMode& monitor : monitors) ConvertRectOnMonitor(monitor, converted, scale);
    return converted;
}

void SelectMonitorOfRect(const MonitorRect& area, const std::list<MonitorRect>& monitors) {
    int number = 0;
    for (const MonitorRect& monitor : monitors) {
        ++number;
        if (area.left >= monitor.left && area.top >= monitor.top && area.right <= monitor.right &&
            area.bottom <= monitor.bottom) {
            CurrentScreenNumber = number;
        }
    }
}
