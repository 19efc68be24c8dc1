#pragma once

#include <X11/Xlib.h>

#include <atomic>
#include <memory>
#include <vector>

#include "common/screen/ScreenRect.h"
#include "platform/display/MonitorWatch.h"

namespace lumo::screen {

// One connection to the X server named by DISPLAY, owned by the thread that uses it.
class X11Connection {
public:
    X11Connection();
    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    bool isOpen() const { return display_ != nullptr; }
    // The X server went away: every call on the connection fails from then on
    // (platform::DisplayLoss), and the process goes on.
    bool lost() const { return lost_; }
    Display* display() const { return display_; }
    Window root() const;
    Size screenSize() const;

    // The monitors in the order the server lists them (platform::ReadMonitors: XRandR 1.5
    // monitors, the whole screen when the extension is missing). The server is asked
    // again only after it told of a change, never once per picture.
    std::vector<Rect> monitors() const;
    // For a reader that takes every event of this connection: hands XRandR's notices of a
    // changed monitor list on; false for any other event.
    bool noteMonitorChange(XEvent& event) const;

private:
    Display* display_ = nullptr;
    std::atomic<bool> lost_{false};
    std::unique_ptr<platform::MonitorWatch> monitors_;
};

// Routes X protocol errors into the log instead of Xlib's default, which ends the process.
void installX11ErrorHandler();
// How many X errors the process has seen; a request followed by XSync failed when it moved.
unsigned long x11ErrorCount();

}  // namespace lumo::screen
