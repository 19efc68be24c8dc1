#pragma once

#include <xcb/xcb.h>

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Waker.h"
#include "platform/WorkerThreads.h"
#include "platform/window/NativeWindow.h"

namespace platform::x11 {

class X11Clipboard;
class X11InputMethod;
class X11Window;
struct TypedKey;

// The atoms the windows set and read.
enum class Atom {
    Utf8String,
    WmProtocols,
    WmClientMachine,
    NetWmName,
    NetWmPid,
    NetWmWindowType,
    NetWmWindowTypeNormal,
    NetWmWindowTypeUtility,
    NetWmWindowTypePopupMenu,
    NetWmWindowTypeTooltip,
    NetWmWindowTypeNotification,
    NetWmWindowTypeSplash,
    NetWmWindowTypeDialog,
    NetWmState,
    NetWmStateAbove,
    NetWmStateSkipTaskbar,
    NetWmWindowOpacity,
    NetWmUserTime,
    NetActiveWindow,
    MotifWmHints,
    NetWmCmS0,
    Clipboard,
    Targets,
    Text,
    Incr,
    ClipboardProperty,
    Count
};

// The process's one connection to the X server (XCB, so that a lost server
// is an error of the connection and never ends the process), with a thread
// that reads its events and hands each to the window it belongs to.
class X11Connection {
public:
    // Null when no X server answers at `displayName`.
    static std::shared_ptr<X11Connection> open(const std::string& displayName);
    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    xcb_connection_t* xcb() const { return _xcb; }
    xcb_screen_t* screen() const { return _screen; }
    xcb_atom_t atom(Atom name) const { return _atoms[static_cast<int>(name)]; }
    // False once the server went away or broke the connection.
    bool alive() const;
    bool hasShm() const { return _shm; }
    bool hasShape() const { return _shape; }
    // A compositing manager runs now: windows may be translucent.
    bool compositing() const;
    // A 32-bit TrueColor visual with alpha; 0 when the screen has none.
    xcb_visualid_t argbVisual() const { return _argbVisual; }
    xcb_cursor_t cursor(PointerShape shape);
    X11Clipboard& clipboard() { return *_clipboard; }
    X11InputMethod& inputMethod() { return *_inputMethod; }

    // The window that gets the events of `id`, until removed.
    void add(xcb_window_t id, X11Window* window);
    void remove(xcb_window_t id);

private:
    X11Connection(xcb_connection_t* xcb, int screenNumber, const std::string& displayName);
    void run();
    void dispatch(const xcb_generic_event_t* event);
    void deliver(const std::vector<TypedKey>& keys);

    xcb_connection_t* const _xcb;
    xcb_screen_t* _screen = nullptr;
    std::array<xcb_atom_t, static_cast<int>(Atom::Count)> _atoms{};
    bool _shm = false;
    bool _shape = false;
    xcb_visualid_t _argbVisual = 0;
    std::atomic<bool> _lost{false};
    std::mutex _mutex;
    std::map<xcb_window_t, X11Window*> _windows;    // guarded by _mutex
    std::map<PointerShape, xcb_cursor_t> _cursors;  // guarded by _mutex
    xcb_font_t _cursorFont = 0;                     // guarded by _mutex
    std::unique_ptr<X11InputMethod> _inputMethod;
    std::unique_ptr<X11Clipboard> _clipboard;
    Waker _stop;
    WorkerThreads _reader;
};

}  // namespace platform::x11
