#include "common/screen/X11Connection.h"

#include <atomic>
#include <mutex>

#include "common/screen/ScreenLog.h"
#include "platform/display/DisplayLoss.h"

namespace lumo::screen {
namespace {

std::atomic<unsigned long> errorCount{0};

int logX11Error(Display* display, XErrorEvent* event) {
    ++errorCount;
    char text[256] = {};
    XGetErrorText(display, event->error_code, text, sizeof text);
    SCREEN_WARN("X error " << int(event->error_code) << " (" << text << ") on request " << int(event->request_code)
                           << "." << int(event->minor_code));
    return 0;
}

}  // namespace

void installX11ErrorHandler() {
    static std::once_flag once;
    std::call_once(once, [] { XSetErrorHandler(logX11Error); });
}

unsigned long x11ErrorCount() { return errorCount; }

X11Connection::X11Connection() {
    installX11ErrorHandler();
    display_ = XOpenDisplay(nullptr);
    if (display_ == nullptr) {
        SCREEN_ERROR("cannot open the X display " << (XDisplayName(nullptr) ? XDisplayName(nullptr) : ""));
        return;
    }
    platform::DisplayLoss::watch(display_, &lost_);
    if (!platform::HasMonitorList(display_)) {
        SCREEN_WARN("XRandR 1.5 missing: the whole screen is the only monitor");
    }
    monitors_ = std::make_unique<platform::MonitorWatch>(display_);
}

X11Connection::~X11Connection() {
    // A lost connection may stay locked by the thread that met the loss:
    // closing it could wait for ever. Its memory goes with the process.
    if (display_ != nullptr && !lost_) {
        XCloseDisplay(display_);
    }
}

Window X11Connection::root() const { return DefaultRootWindow(display_); }

Size X11Connection::screenSize() const {
    const int screen = DefaultScreen(display_);
    return {DisplayWidth(display_, screen), DisplayHeight(display_, screen)};
}

std::vector<Rect> X11Connection::monitors() const {
    std::vector<Rect> table;
    if (monitors_) {
        for (const auto& m : monitors_->monitors()) {
            table.push_back({m.left, m.top, m.right, m.bottom});
        }
    }
    return table;
}

bool X11Connection::noteMonitorChange(XEvent& event) const { return monitors_ && monitors_->note(event); }

}  // namespace lumo::screen
