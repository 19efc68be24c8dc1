#include "platform/window/x11/X11Connection.h"

#include <poll.h>
#include <xcb/shape.h>
#include <xcb/shm.h>

#include <csignal>
#include <cstdlib>

#include "platform/window/x11/X11Clipboard.h"
#include "platform/window/x11/X11InputMethod.h"
#include "platform/window/x11/X11Trace.h"
#include "platform/window/x11/X11Window.h"

namespace platform::x11 {
namespace {

constexpr const char* kAtomNames[] = {
    "UTF8_STRING",
    "WM_PROTOCOLS",
    "WM_CLIENT_MACHINE",
    "_NET_WM_NAME",
    "_NET_WM_PID",
    "_NET_WM_WINDOW_TYPE",
    "_NET_WM_WINDOW_TYPE_NORMAL",
    "_NET_WM_WINDOW_TYPE_UTILITY",
    "_NET_WM_WINDOW_TYPE_POPUP_MENU",
    "_NET_WM_WINDOW_TYPE_TOOLTIP",
    "_NET_WM_WINDOW_TYPE_NOTIFICATION",
    "_NET_WM_WINDOW_TYPE_SPLASH",
    "_NET_WM_WINDOW_TYPE_DIALOG",
    "_NET_WM_STATE",
    "_NET_WM_STATE_ABOVE",
    "_NET_WM_STATE_SKIP_TASKBAR",
    "_NET_WM_WINDOW_OPACITY",
    "_NET_WM_USER_TIME",
    "_NET_ACTIVE_WINDOW",
    "_MOTIF_WM_HINTS",
    "_NET_WM_CM_S",  // completed with the screen number
    "CLIPBOARD",
    "TARGETS",
    "TEXT",
    "INCR",
    "LUMORA_CLIPBOARD",
};
static_assert(std::size(kAtomNames) == static_cast<int>(Atom::Count));

// Glyphs of the X cursor font.
std::uint16_t CursorGlyph(PointerShape shape) {
    switch (shape) {
        case PointerShape::Hand:
            return 60;  // hand2
        case PointerShape::IBeam:
            return 152;  // xterm
        case PointerShape::Wait:
            return 150;  // watch
        case PointerShape::SizeAll:
            return 52;  // fleur
        case PointerShape::SizeNS:
            return 116;  // sb_v_double_arrow
        case PointerShape::SizeWE:
            return 108;  // sb_h_double_arrow
        case PointerShape::SizeNWSE:
            return 14;  // bottom_right_corner
        case PointerShape::SizeNESW:
            return 12;  // bottom_left_corner
        case PointerShape::Arrow:
            break;
    }
    return 68;  // left_ptr
}

// The window an event is about; 0 for events of no window of ours.
xcb_window_t WindowOf(const xcb_generic_event_t* event) {
    switch (event->response_type & 0x7F) {
        case XCB_EXPOSE:
            return reinterpret_cast<const xcb_expose_event_t*>(event)->window;
        case XCB_CONFIGURE_NOTIFY:
            return reinterpret_cast<const xcb_configure_notify_event_t*>(event)->window;
        case XCB_REPARENT_NOTIFY:
            return reinterpret_cast<const xcb_reparent_notify_event_t*>(event)->window;
        case XCB_MOTION_NOTIFY:
            return reinterpret_cast<const xcb_motion_notify_event_t*>(event)->event;
        case XCB_BUTTON_PRESS:
        case XCB_BUTTON_RELEASE:
            return reinterpret_cast<const xcb_button_press_event_t*>(event)->event;
        case XCB_ENTER_NOTIFY:
        case XCB_LEAVE_NOTIFY:
            return reinterpret_cast<const xcb_enter_notify_event_t*>(event)->event;
        case XCB_FOCUS_IN:
        case XCB_FOCUS_OUT:
            return reinterpret_cast<const xcb_focus_in_event_t*>(event)->event;
        default:
            return 0;
    }
}

}  // namespace

std::shared_ptr<X11Connection> X11Connection::open(const std::string& displayName) {
    int screenNumber = 0;
    xcb_connection_t* xcb = xcb_connect(displayName.c_str(), &screenNumber);
    if (xcb_connection_has_error(xcb) != 0) {
        xcb_disconnect(xcb);
        X11Trace("no X server at \"%s\": windows are not shown", displayName.c_str());
        return nullptr;
    }
    // A write to a server that went away must end the connection, not the
    // process.
    struct sigaction current {};
    if (::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
        std::signal(SIGPIPE, SIG_IGN);
    }
    return std::shared_ptr<X11Connection>(new X11Connection(xcb, screenNumber, displayName));
}

X11Connection::X11Connection(xcb_connection_t* xcb, int screenNumber, const std::string& displayName) : _xcb(xcb) {
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(_xcb));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
    _screen = screens.data;

    xcb_intern_atom_cookie_t cookies[std::size(kAtomNames)];
    for (std::size_t i = 0; i < std::size(kAtomNames); ++i) {
        std::string name = kAtomNames[i];
        if (static_cast<Atom>(i) == Atom::NetWmCmS0) name += std::to_string(screenNumber);
        cookies[i] = xcb_intern_atom(_xcb, 0, static_cast<std::uint16_t>(name.size()), name.c_str());
    }
    for (std::size_t i = 0; i < std::size(kAtomNames); ++i) {
        if (auto* reply = xcb_intern_atom_reply(_xcb, cookies[i], nullptr)) {
            _atoms[i] = reply->atom;
            std::free(reply);
        }
    }

    // An SHM request to a server without the extension closes the
    // connection: ask first.
    const auto* shm = xcb_get_extension_data(_xcb, &xcb_shm_id);
    if (shm != nullptr && shm->present) {
        if (auto* version = xcb_shm_query_version_reply(_xcb, xcb_shm_query_version(_xcb), nullptr)) {
            _shm = true;
            std::free(version);
        }
    }
    if (!_shm) X11Trace("no MIT-SHM: pictures go by XPutImage");
    const auto* shape = xcb_get_extension_data(_xcb, &xcb_shape_id);
    _shape = shape != nullptr && shape->present;

    for (auto depths = xcb_screen_allowed_depths_iterator(_screen); depths.rem > 0 && _argbVisual == 0;
         xcb_depth_next(&depths)) {
        if (depths.data->depth != 32) continue;
        for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem > 0; xcb_visualtype_next(&visuals)) {
            if (visuals.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR) {
                _argbVisual = visuals.data->visual_id;
                break;
            }
        }
    }
    _inputMethod = std::make_unique<X11InputMethod>(displayName);
    _clipboard = std::make_unique<X11Clipboard>(*this);
    xcb_flush(_xcb);
    _reader.Start([this] { run(); });
}

X11Connection::~X11Connection() {
    _stop.signal();
    _reader.Stop();
    _clipboard.reset();
    if (!alive()) _inputMethod->serverGone();
    _inputMethod.reset();
    xcb_disconnect(_xcb);
}

bool X11Connection::alive() const { return !_lost.load() && xcb_connection_has_error(_xcb) == 0; }

bool X11Connection::compositing() const {
    auto* reply = xcb_get_selection_owner_reply(_xcb, xcb_get_selection_owner(_xcb, atom(Atom::NetWmCmS0)), nullptr);
    const bool owned = reply != nullptr && reply->owner != XCB_NONE;
    std::free(reply);
    return owned;
}

xcb_cursor_t X11Connection::cursor(PointerShape shape) {
    if (shape == PointerShape::Arrow) return XCB_NONE;  // the desktop's own arrow
    std::lock_guard<std::mutex> lock(_mutex);
    auto it = _cursors.find(shape);
    if (it != _cursors.end()) return it->second;
    if (_cursorFont == 0) {
        _cursorFont = xcb_generate_id(_xcb);
        xcb_open_font(_xcb, _cursorFont, 6, "cursor");
    }
    const xcb_cursor_t id = xcb_generate_id(_xcb);
    const std::uint16_t glyph = CursorGlyph(shape);
    xcb_create_glyph_cursor(_xcb, id, _cursorFont, _cursorFont, glyph, glyph + 1, 0, 0, 0, 0xFFFF, 0xFFFF, 0xFFFF);
    _cursors[shape] = id;
    return id;
}

void X11Connection::add(xcb_window_t id, X11Window* window) {
    std::lock_guard<std::mutex> lock(_mutex);
    _windows[id] = window;
}

void X11Connection::remove(xcb_window_t id) {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _windows.erase(id);
    }
    _inputMethod->forget(id);
}

void X11Connection::run() {
    pollfd fds[4] = {{xcb_get_file_descriptor(_xcb), POLLIN, 0},
                     {_stop.fd(), POLLIN, 0},
                     {_inputMethod->fd(), POLLIN, 0},
                     {_inputMethod->wakeFd(), POLLIN, 0}};
    for (;;) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(_xcb)) {
            dispatch(event);
            std::free(event);
        }
        deliver(_inputMethod->drain());
        if (xcb_connection_has_error(_xcb) != 0) {
            _lost = true;
            X11Trace("the X server went away: windows live on without a display");
            return;
        }
        fds[2].fd = _inputMethod->fd();  // poll passes over -1
        if (::poll(fds, 4, -1) < 0 && errno != EINTR) return;
        if (fds[1].revents != 0) return;
    }
}

void X11Connection::dispatch(const xcb_generic_event_t* event) {
    if (event->response_type == 0) return;  // an error of a request nobody waits for
    if (_clipboard->onEvent(event)) return;
    const std::uint8_t type = event->response_type & 0x7F;
    if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) {
        const auto& key = *reinterpret_cast<const xcb_key_press_event_t*>(event);
        deliver(_inputMethod->key(key, type == XCB_KEY_PRESS));
        return;
    }
    if (type == XCB_FOCUS_IN || type == XCB_FOCUS_OUT) {
        const auto& focus = *reinterpret_cast<const xcb_focus_in_event_t*>(event);
        // Focus that only passes by the pointer's window, and the window
        // manager's grabs (Alt+Tab), change nothing.
        if (focus.detail >= XCB_NOTIFY_DETAIL_POINTER || focus.mode == XCB_NOTIFY_MODE_GRAB ||
            focus.mode == XCB_NOTIFY_MODE_UNGRAB) {
            return;
        }
        _inputMethod->focus(focus.event, type == XCB_FOCUS_IN);
    }
    const xcb_window_t id = WindowOf(event);
    if (id == 0) return;
    std::lock_guard<std::mutex> lock(_mutex);
    auto it = _windows.find(id);
    if (it != _windows.end()) it->second->onEvent(event);
}

void X11Connection::deliver(const std::vector<TypedKey>& keys) {
    if (keys.empty()) return;
    std::lock_guard<std::mutex> lock(_mutex);
    for (const TypedKey& key : keys) {
        auto it = _windows.find(key.window);
        if (it != _windows.end()) it->second->deliver(key.event);
    }
}

}  // namespace platform::x11
