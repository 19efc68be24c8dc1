#include "platform/display/MonitorWatch.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace platform {
namespace {

Bool IsRootNotice(Display*, XEvent* event, XPointer root) {
    return event->type == ConfigureNotify && event->xconfigure.window == *reinterpret_cast<Window*>(root);
}

}  // namespace

MonitorWatch::MonitorWatch(Display* display) : _display(display), _root(DefaultRootWindow(display)) {
    // Added to what this connection selects on the root already.
    XWindowAttributes attributes{};
    XGetWindowAttributes(_display, _root, &attributes);
    XSelectInput(_display, _root, attributes.your_event_mask | StructureNotifyMask);
}

const std::vector<MonitorRect>& MonitorWatch::monitors() {
    XEvent event;
    Window root = _root;
    while (XCheckIfEvent(_display, &event, IsRootNotice, reinterpret_cast<XPointer>(&root))) {
        note(event);
    }
    if (_stale) {
        _list = ReadMonitors(_display, &_primary);
        _stale = false;
    }
    return _list;
}

bool MonitorWatch::note(XEvent& event) {
    if (event.type != ConfigureNotify || event.xconfigure.window != _root) {
        return false;
    }
    // Keeps Xlib's screen size in step with the server's.
    XRRUpdateConfiguration(&event);
    _stale = true;
    return true;
}

DisplayMonitors::DisplayMonitors() : _display(nullptr, XCloseDisplay) {}

DisplayMonitors::~DisplayMonitors() = default;

std::vector<MonitorRect> DisplayMonitors::monitors(std::size_t* primary) {
    if (primary != nullptr) {
        *primary = 0;
    }
    if (!_display) {
        _display.reset(XOpenDisplay(nullptr));
        if (!_display) {
            return {};
        }
        _watch = std::make_unique<MonitorWatch>(_display.get());
    }
    std::vector<MonitorRect> list = _watch->monitors();
    if (primary != nullptr) {
        *primary = _watch->primary();
    }
    return list;
}

}  // namespace platform
