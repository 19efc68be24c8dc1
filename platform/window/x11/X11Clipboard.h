#pragma once

#include <xcb/xcb.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace platform::x11 {

class X11Connection;

// The CLIPBOARD selection of the X server: the process owns it with a
// hidden window of its own while it holds the text last copied, answers
// other clients' requests for it, and asks the owner for its text on a
// paste. The events come on the connection's thread; set and text may be
// called from any other thread.
class X11Clipboard {
public:
    explicit X11Clipboard(X11Connection& connection);
    ~X11Clipboard();
    X11Clipboard(const X11Clipboard&) = delete;
    X11Clipboard& operator=(const X11Clipboard&) = delete;

    void set(const std::string& text);
    // The selection's text as UTF-8; nullopt when nobody owns it, the owner
    // has no text or does not answer in time.
    std::optional<std::string> text();

    // On the connection's thread: true when the event was the clipboard's.
    bool onEvent(const xcb_generic_event_t* event);

private:
    void answer(const xcb_selection_request_event_t& request);
    std::optional<std::string> ask(xcb_atom_t target);

    X11Connection& _connection;
    xcb_connection_t* const _xcb;
    xcb_window_t _window = 0;
    std::mutex _mutex;
    std::condition_variable _answered;
    std::string _text;               // guarded by _mutex: what the process copied
    bool _owned = false;             // guarded by _mutex
    std::uint64_t _notices = 0;      // guarded by _mutex: SelectionNotify events seen
    xcb_atom_t _noticeProperty = 0;  // guarded by _mutex: the property of the last one
    std::mutex _askMutex;            // one paste at a time
};

}  // namespace platform::x11
