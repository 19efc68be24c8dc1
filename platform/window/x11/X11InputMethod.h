#pragma once

#include <xcb/xcb.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/Waker.h"
#include "platform/window/NativeWindow.h"

typedef struct _XDisplay Display;
typedef struct _XIM* XIM;
typedef struct _XIC* XIC;
typedef struct _XOC* XFontSet;

namespace platform::x11 {

// A key as the windows get it: the window it went to and the event.
struct TypedKey {
    xcb_window_t window = 0;
    NativeEvent event;
};

// Keys turned into text through the desktop's input method: an Xlib
// connection of its own (the XIM protocol is Xlib's), an input context for
// each window that had the focus, and the text that the input method
// server (ibus, fcitx, uim) or Xlib's own compose handling commits. Where
// the server offers it, the text being composed is shown over the spot:
// at the focused field's caret, in the field's font size, following the
// caret as it moves; otherwise in the server's own window (root style).
// Without an input method, keys are looked up plainly. Used on the
// connection's event thread; forget and setSpot may come from any thread.
class X11InputMethod {
public:
    explicit X11InputMethod(const std::string& displayName);
    ~X11InputMethod();
    X11InputMethod(const X11InputMethod&) = delete;
    X11InputMethod& operator=(const X11InputMethod&) = delete;

    // The Xlib connection's socket, to wait on beside XCB's; -1 when none
    // (or no more).
    int fd() const;
    // Signalled when there is work for the event thread (a caret moved):
    // the thread then calls drain.
    int wakeFd() const { return _wake.fd(); }
    // Where the caret of a window's focused field is (nullopt: none takes
    // the keys); passed to the server on the event thread.
    void setSpot(xcb_window_t window, const std::optional<TextSpot>& spot);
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
    // The style to ask for, from what the server offers.
    void chooseStyleLocked();
    XIC createOverTheSpotLocked(xcb_window_t window);
    void placeSpotLocked(XIC context, const TextSpot& spot);
    XFontSet fontSetLocked(int pixelSize);
    void drainLocked(std::vector<TypedKey>& out);
    TypedKey lookupLocked(void* keyEvent, bool press);

    std::mutex _mutex;
    std::atomic<bool> _lost{false};  // the server went away
    Display* _display = nullptr;
    XIM _im = nullptr;
    std::map<xcb_window_t, XIC> _contexts;    // guarded by _mutex
    bool _offersOverTheSpot = false;          // the server offers XIMPreeditPosition
    std::set<xcb_window_t> _overTheSpot;      // guarded by _mutex: contexts of that style
    std::map<xcb_window_t, TextSpot> _spots;  // guarded by _mutex
    std::set<xcb_window_t> _spotsToPlace;     // guarded by _mutex: changed since last told
    std::map<int, XFontSet> _fontSets;        // guarded by _mutex: by pixel size
    Waker _wake;
};

}  // namespace platform::x11
