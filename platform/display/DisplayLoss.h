#pragma once

#include <atomic>
#include <functional>

struct _XDisplay;

namespace platform {

// A broken X connection (the X server went away) must not end the program.
// Xlib's default ends the process with exit() from whichever thread met the
// break, and two threads meeting it at once crash in exit's handlers. A
// watched connection is instead marked lost, and every call on it fails
// from then on; the program's loss handler is called once, on the first
// thread that met a loss, to end its work in order.
class DisplayLoss {
public:
    // Watches `display` (libX11 1.7 or later): its break sets `*lost` (when
    // given) and calls the loss handler. `lost` must outlive the connection.
    static void watch(_XDisplay* display, std::atomic<bool>* lost = nullptr);

    // The handler of this module (program or library); it must not block.
    static void setHandler(std::function<void()> handler);
};

}  // namespace platform
