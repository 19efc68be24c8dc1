#include "platform/display/RawInputWatcher.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>
#include <poll.h>

#include <cerrno>
#include <exception>
#include <string>
#include <system_error>

#include "platform/DebugOutput.h"
#include "platform/display/DisplayLoss.h"

namespace platform {
namespace {

void Log(const std::string& text) { platform::DebugOutput::write("input: " + text); }

constexpr int kLeftButton = 1;
constexpr int kRightButton = 3;

// The mouse message of a raw button event, or 0 for none.
int ButtonMessage(int eventType, int button) {
    const bool press = eventType == XI_RawButtonPress;
    if (button == kLeftButton) {
        return press ? RawInputWatcher::kLeftButtonDown : RawInputWatcher::kLeftButtonUp;
    }
    if (button == kRightButton) {
        return press ? RawInputWatcher::kRightButtonDown : RawInputWatcher::kRightButtonUp;
    }
    return 0;
}

// The Windows key code of a page or arrow key, or 0 for any other key.
int KeyCodeOf(unsigned long keysym) {
    switch (keysym) {
        case XK_Prior:
            return 33;
        case XK_Next:
            return 34;
        case XK_Left:
            return 37;
        case XK_Up:
            return 38;
        case XK_Right:
            return 39;
        case XK_Down:
            return 40;
        default:
            return 0;
    }
}

}  // namespace

RawInputWatcher::RawInputWatcher(Forward forward, bool withKeys) : forward_(std::move(forward)) {
    if (!listen(withKeys)) {
        return;
    }
    try {
        stop_.emplace();
    } catch (const std::system_error& e) {
        Log("input not watched: no eventfd (errno " + std::to_string(e.code().value()) + ")");
        XCloseDisplay(display_);
        display_ = nullptr;
        return;
    }
    thread_.Start([this] { run(); });
}

RawInputWatcher::~RawInputWatcher() {
    if (stop_) {
        stop_->signal();
        thread_.Stop();
    }
    // A lost connection stays locked by the thread that met the loss: closing
    // it here would wait for ever. Its memory goes with the process.
    if (display_ != nullptr && !lost_) {
        XCloseDisplay(display_);
    }
}

bool RawInputWatcher::listen(bool withKeys) {
    display_ = XOpenDisplay(nullptr);
    if (display_ == nullptr) {
        Log("input not watched: no X display");
        return false;
    }
    DisplayLoss::watch(display_, &lost_);
    int firstEvent = 0, firstError = 0;
    // 2.1 and later deliver raw events also while another client grabs the pointer,
    // as a program under a press does.
    int major = 2, minor = 2;
    if (!XQueryExtension(display_, "XInputExtension", &xinputOpcode_, &firstEvent, &firstError) ||
        XIQueryVersion(display_, &major, &minor) != Success || major < 2) {
        Log("input not watched: the X server has no XInput2");
        XCloseDisplay(display_);
        display_ = nullptr;
        return false;
    }
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawButtonPress);
    XISetMask(bits, XI_RawButtonRelease);
    if (withKeys) XISetMask(bits, XI_RawKeyPress);
    // The master devices report each click or key once, whichever device made it.
    XIEventMask mask{XIAllMasterDevices, sizeof bits, bits};
    XISelectEvents(display_, DefaultRootWindow(display_), &mask, 1);
    XSync(display_, False);
    return true;
}

void RawInputWatcher::run() {
    try {
        pollfd fds[2] = {{ConnectionNumber(display_), POLLIN, 0}, {stop_->fd(), POLLIN, 0}};
        for (;;) {
            handleEvents();
            if (lost_) {
                Log("input watcher stopped: the X server is gone");
                return;
            }
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                throw std::system_error(errno, std::generic_category(), "poll");
            }
            if (fds[1].revents != 0) {
                return;
            }
        }
    } catch (const std::exception& e) {
        Log(std::string("input watcher stopped: ") + e.what());
    }
}

void RawInputWatcher::handleEvents() {
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        XGenericEventCookie& cookie = event.xcookie;
        if (cookie.type != GenericEvent || cookie.extension != xinputOpcode_ || !XGetEventData(display_, &cookie)) {
            continue;
        }
        const int detail = static_cast<const XIRawEvent*>(cookie.data)->detail;
        const int message = cookie.evtype == XI_RawKeyPress
                                ? KeyCodeOf(XkbKeycodeToKeysym(display_, static_cast<KeyCode>(detail), 0, 0))
                                : ButtonMessage(cookie.evtype, detail);
        XFreeEventData(display_, &cookie);
        if (message != 0) {
            forward_(message);
        }
    }
}

}  // namespace platform
