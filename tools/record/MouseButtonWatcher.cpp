#include "tools/record/MouseButtonWatcher.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <poll.h>

#include <cerrno>
#include <exception>
#include <string>
#include <system_error>

#include "platform/DebugOutput.h"

namespace record {
namespace {

void Log(const std::string& text) { platform::DebugOutput::write("record: " + text); }

constexpr int kLeftButton = 1;
constexpr int kRightButton = 3;

// The mouse message of a raw button event, or 0 for none.
int MessageOf(int eventType, int button) {
    const bool press = eventType == XI_RawButtonPress;
    if (button == kLeftButton) {
        return press ? MouseButtonWatcher::kLeftButtonDown : 0;
    }
    if (button == kRightButton) {
        return press ? MouseButtonWatcher::kRightButtonDown : MouseButtonWatcher::kRightButtonUp;
    }
    return 0;
}

}  // namespace

MouseButtonWatcher::MouseButtonWatcher(Forward forward) : forward_(std::move(forward)) {
    if (!listen()) {
        return;
    }
    try {
        stop_.emplace();
    } catch (const std::system_error& e) {
        Log("mouse buttons not watched: no eventfd (errno " + std::to_string(e.code().value()) + ")");
        XCloseDisplay(display_);
        display_ = nullptr;
        return;
    }
    thread_ = std::thread([this] { run(); });
}

MouseButtonWatcher::~MouseButtonWatcher() {
    if (thread_.joinable()) {
        stop_->signal();
        thread_.join();
    }
    if (display_ != nullptr) {
        XCloseDisplay(display_);
    }
}

bool MouseButtonWatcher::listen() {
    display_ = XOpenDisplay(nullptr);
    if (display_ == nullptr) {
        Log("mouse buttons not watched: no X display");
        return false;
    }
    int firstEvent = 0, firstError = 0;
    // 2.1 and later deliver raw events also while another client grabs the pointer,
    // as a program under a press does.
    int major = 2, minor = 2;
    if (!XQueryExtension(display_, "XInputExtension", &xinputOpcode_, &firstEvent, &firstError) ||
        XIQueryVersion(display_, &major, &minor) != Success || major < 2) {
        Log("mouse buttons not watched: the X server has no XInput2");
        XCloseDisplay(display_);
        display_ = nullptr;
        return false;
    }
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawButtonPress);
    XISetMask(bits, XI_RawButtonRelease);
    // The master pointer reports each click once, whichever device made it.
    XIEventMask mask{XIAllMasterDevices, sizeof bits, bits};
    XISelectEvents(display_, DefaultRootWindow(display_), &mask, 1);
    XSync(display_, False);
    return true;
}

void MouseButtonWatcher::run() {
    try {
        pollfd fds[2] = {{ConnectionNumber(display_), POLLIN, 0}, {stop_->fd(), POLLIN, 0}};
        for (;;) {
            handleEvents();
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
        Log(std::string("mouse button watcher stopped: ") + e.what());
    }
}

void MouseButtonWatcher::handleEvents() {
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        XGenericEventCookie& cookie = event.xcookie;
        if (cookie.type != GenericEvent || cookie.extension != xinputOpcode_ || !XGetEventData(display_, &cookie)) {
            continue;
        }
        const int message = MessageOf(cookie.evtype, static_cast<const XIRawEvent*>(cookie.data)->detail);
        XFreeEventData(display_, &cookie);
        if (message != 0) {
            forward_(message);
        }
    }
}

}  // namespace record
