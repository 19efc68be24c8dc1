#include "platform/display/Monitors.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <atomic>
#include <memory>

namespace platform {
namespace {

std::atomic<unsigned long> g_requests{0};

}  // namespace

bool HasMonitorList(Display* display) {
    int event = 0, error = 0, major = 0, minor = 0;
    return XRRQueryExtension(display, &event, &error) && XRRQueryVersion(display, &major, &minor) &&
           (major > 1 || (major == 1 && minor >= 5));
}

std::vector<MonitorRect> ReadMonitors(Display* display, std::size_t* primary) {
    std::vector<MonitorRect> monitors;
    if (primary != nullptr) {
        *primary = 0;
    }
    if (HasMonitorList(display)) {
        ++g_requests;
        int count = 0;
        const std::unique_ptr<XRRMonitorInfo, void (*)(XRRMonitorInfo*)> infos(
            XRRGetMonitors(display, DefaultRootWindow(display), True, &count), XRRFreeMonitors);
        for (int i = 0; infos && i < count && monitors.size() < kMaxMonitors; ++i) {
            const XRRMonitorInfo& info = infos.get()[i];
            if (info.primary && primary != nullptr) {
                *primary = monitors.size();
            }
            monitors.push_back({info.x, info.y, info.x + info.width, info.y + info.height});
        }
        if (infos || count == 0) {
            return monitors;
        }
    }
    const int screen = DefaultScreen(display);
    monitors.push_back({0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)});
    return monitors;
}

std::vector<MonitorRect> ReadMonitors(std::size_t* primary) {
    if (primary != nullptr) {
        *primary = 0;
    }
    const std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), XCloseDisplay);
    return display ? ReadMonitors(display.get(), primary) : std::vector<MonitorRect>();
}

unsigned long MonitorListRequests() { return g_requests.load(); }

}  // namespace platform
