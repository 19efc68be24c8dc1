#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/display/Monitors.h"

union _XEvent;

namespace platform {

// The monitor list of one X connection, asked of the server again only
// after it told of a change: XRandR announces a monitor set or removed, and
// a new screen size, with a configuration notice on the root window. Asking
// without a change costs no request. Belongs to the thread that uses the
// connection.
class MonitorWatch {
public:
    // Selects the root window's configuration notices on the connection.
    explicit MonitorWatch(_XDisplay* display);

    // The list, read again when a notice came since the last read (notices
    // already sent are taken from the connection without a round trip).
    const std::vector<MonitorRect>& monitors();
    // The index of XRandR's primary monitor in that list (0 when none is).
    std::size_t primary() const { return _primary; }

    // For a reader that takes every event of the connection itself: notes a
    // configuration notice of the root window; false for any other event.
    bool note(_XEvent& event);

private:
    _XDisplay* _display;
    unsigned long _root;
    bool _stale = true;
    std::vector<MonitorRect> _list;
    std::size_t _primary = 0;
};

// The monitors of the display named by DISPLAY over a connection of this
// object's own, opened at the first read and then kept: the list is asked
// of the server once and again only after it told of a change, so a reader
// that asks every half second costs neither a connection nor a request.
// Without a display the list is empty and the next read tries again.
// Belongs to the thread that reads it.
class DisplayMonitors {
public:
    DisplayMonitors();
    ~DisplayMonitors();
    DisplayMonitors(const DisplayMonitors&) = delete;
    DisplayMonitors& operator=(const DisplayMonitors&) = delete;

    // `primary`, when given, gets the index of the primary monitor.
    std::vector<MonitorRect> monitors(std::size_t* primary = nullptr);

private:
    std::unique_ptr<_XDisplay, int (*)(_XDisplay*)> _display;
    std::unique_ptr<MonitorWatch> _watch;
};

}  // namespace platform
