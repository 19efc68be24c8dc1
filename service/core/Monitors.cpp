#include "service/core/Monitors.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <memory>

std::list<MonitorRect> EnumMonitors() {
    std::list<MonitorRect> monitors;
    const std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), XCloseDisplay);
    if (!display) {
        return monitors;
    }
    int count = 0;
    const std::unique_ptr<XRRMonitorInfo, void (*)(XRRMonitorInfo*)> infos(
        XRRGetMonitors(display.get(), DefaultRootWindow(display.get()), True, &count), XRRFreeMonitors);
    for (int i = 0; infos && i < count; ++i) {
        const XRRMonitorInfo& info = infos.get()[i];
        monitors.push_back({info.x, info.y, info.x + info.width, info.y + info.height});
    }
    return monitors;
}
