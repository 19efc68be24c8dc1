#pragma once

#include <xcb/xcb.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/window/NativeWindow.h"

typedef struct _XDisplay Display;
typedef struct _XIM* XIM;
typedef struct _XIC* XIC;

namespace platform::x11 {

// A key as the windows get it: the window it went to and the event.
struct TypedKey {
    xcb_window_t window = 0;
    NativeEvent event;
};

// Keys turned into text through the desktop's input method: an Xlib
// connection of its own (the XIM protocol is Xlib's), an input context for
// each window that had the focus, and the text that the input method
// server (ibus, fcitx) or Xlib's own compose handling commits. Without an
// input method, keys are looked up plainly. Used on the connection's
// event thread; forget may come from any thread.
class X11InputMethod {
public:
    explicit X11InputMethod(const std::string& displayName);
    ~X11InputMethod();
    X11InputMethod(const X11InputMethod&) = delete;
    X11InputMethod& operator=(const X11InputMethod&) = delete;

    // The Xlib connection's socket, to wait on beside XCB's; -1 when none
    // (or no more).
    int fd() const;
    // A key press or release that came to a window; what the windows get of
    // it now (nothing when the input method took it: its text comes later
    // through drain).
    std::vector<TypedKey> key(const xcb_key_press_event_t& event, bool press);
    // The keyboard focus came to or left a window.
    void focus(xcb_window_t window, bool in);
    // A window is gone.
    void forget(xcb_window_t window);
    // The X server went away: nothing more is asked of it.
    void serverGone();
    // What the input method sent meanwhile: committed text and keys it
    // handed back.
    std::vector<TypedKey> drain();

private:
    XIC contextLocked(xcb_window_t window);
    void drainLocked(std::vector<TypedKey>& out);
    TypedKey lookupLocked(void* keyEvent, bool press);

    std::mutex _mutex;
    std::atomic<bool> _lost{false};  // the server went away
    Display* _display = nullptr;
    XIM _im = nullptr;
    std::map<xcb_window_t, XIC> _contexts;  // guarded by _mutex
};

}  // namespace platform::x11
