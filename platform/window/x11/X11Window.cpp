#include "platform/window/x11/X11Window.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>
#include <xcb/shape.h>
#include <xcb/xcbext.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/window/x11/X11Backend.h"
#include "platform/window/x11/X11Connection.h"
#include "platform/window/x11/X11InputMethod.h"
#include "platform/window/x11/X11Trace.h"

namespace platform::x11 {
namespace {

constexpr std::uint32_t kEventMask =
    XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_BUTTON_PRESS |
    XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_ENTER_WINDOW |
    XCB_EVENT_MASK_LEAVE_WINDOW | XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE | XCB_EVENT_MASK_FOCUS_CHANGE;

// Pixels of at least half coverage belong to the shape.
constexpr std::uint32_t kShapeAlpha = 0x80;

bool Unmanaged(WindowRole role) {
    return role == WindowRole::PopupMenu || role == WindowRole::Tooltip || role == WindowRole::Notification;
}

Atom TypeAtom(WindowRole role) {
    switch (role) {
        case WindowRole::Utility:
            return Atom::NetWmWindowTypeUtility;
        case WindowRole::PopupMenu:
            return Atom::NetWmWindowTypePopupMenu;
        case WindowRole::Tooltip:
            return Atom::NetWmWindowTypeTooltip;
        case WindowRole::Notification:
            return Atom::NetWmWindowTypeNotification;
        case WindowRole::Splash:
            return Atom::NetWmWindowTypeSplash;
        case WindowRole::Dialog:
            return Atom::NetWmWindowTypeDialog;
        case WindowRole::Normal:
            break;
    }
    return Atom::NetWmWindowTypeNormal;
}

NativeEvent PointerEvent(NativeEvent::Kind kind, int x, int y, int rootX, int rootY, int button, unsigned state,
                         std::uint32_t time) {
    NativeEvent event;
    event.kind = kind;
    event.x = x;
    event.y = y;
    event.rootX = rootX;
    event.rootY = rootY;
    event.button = button;
    event.buttons = state;
    event.time = time;
    return event;
}

// X takes no empty window.
Rect Drawable(const Rect& r) { return Rect{r.x, r.y, std::max(r.width, 1), std::max(r.height, 1)}; }

}  // namespace

X11Window::X11Window(std::shared_ptr<X11Connection> connection, X11Backend& backend, const NativeLook& look,
                     NativeEventSink sink)
    : _connection(std::move(connection)),
      _xcb(_connection->xcb()),
      _backend(backend),
      _sink(std::move(sink)),
      _look(look) {
    xcb_screen_t* screen = _connection->screen();
    _argb = _connection->argbVisual() != 0 && _connection->compositing();
    _id = xcb_generate_id(_xcb);
    _parent = screen->root;
    const std::uint32_t overrideRedirect = Unmanaged(look.role) ? 1 : 0;
    if (_argb) {
        _depth = 32;
        const xcb_colormap_t colormap = xcb_generate_id(_xcb);
        xcb_create_colormap(_xcb, XCB_COLORMAP_ALLOC_NONE, colormap, screen->root, _connection->argbVisual());
        const std::uint32_t values[] = {0, 0, overrideRedirect, kEventMask, colormap};
        xcb_create_window(
            _xcb, 32, _id, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, _connection->argbVisual(),
            XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK | XCB_CW_COLORMAP,
            values);
        xcb_free_colormap(_xcb, colormap);
    } else {
        _depth = screen->root_depth;
        // No background: what lies under the window stays until it is
        // painted, so nothing flickers.
        const std::uint32_t values[] = {XCB_BACK_PIXMAP_NONE, overrideRedirect, kEventMask};
        xcb_create_window(_xcb, XCB_COPY_FROM_PARENT, _id, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual, XCB_CW_BACK_PIXMAP | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK,
                          values);
    }
    _gc = xcb_generate_id(_xcb);
    const std::uint32_t noExposures = 0;
    xcb_create_gc(_xcb, _gc, _id, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);

    const std::uint32_t pid = static_cast<std::uint32_t>(::getpid());
    xcb_change_property(_xcb, XCB_PROP_MODE_REPLACE, _id, _connection->atom(Atom::NetWmPid), XCB_ATOM_CARDINAL, 32, 1,
                        &pid);
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) == 0) {
        xcb_change_property(_xcb, XCB_PROP_MODE_REPLACE, _id, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, 8,
                            static_cast<std::uint32_t>(std::strlen(host)), host);
    }
    // The layouts draw their own title bars: no decoration.
    const std::uint32_t motif[5] = {2, 0, 0, 0, 0};
    xcb_change_property(_xcb, XCB_PROP_MODE_REPLACE, _id, _connection->atom(Atom::MotifWmHints),
                        _connection->atom(Atom::MotifWmHints), 32, 5, motif);
    {
        std::lock_guard<std::mutex> lock(_mutex);
        writeLookLocked();
        writeStateLocked();
    }
    _connection->add(_id, this);
    xcb_flush(_xcb);
}

X11Window::~X11Window() {
    _connection->remove(_id);
    _backend.remove(this);
    releaseBuffer();
    xcb_free_gc(_xcb, _gc);
    xcb_destroy_window(_xcb, _id);
    xcb_flush(_xcb);
}

bool X11Window::alive() const { return _connection->alive(); }

std::uint64_t X11Window::requestCount() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _requests;
}

void X11Window::setLook(const NativeLook& look) {
    std::lock_guard<std::mutex> lock(_mutex);
    if (look == _look) return;
    const bool stateChanged = look.taskbarButton != _look.taskbarButton;
    _look = look;
    writeLookLocked();
    if (stateChanged) writeStateLocked();
    xcb_flush(_xcb);
}

void X11Window::writeLookLocked() {
    const std::string& name = _look.className;
    const std::string wmClass = name + '\0' + name + '\0';
    xcb_change_property(_xcb, XCB_PROP_MODE_REPLACE, _id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        static_cast<std::uint32_t>(wmClass.size()), wmClass.data());
    const std::string& title = _look.title;
    const bool ascii = std::all_of(title.begin(), title.end(), [](char c) { return (c & 0x80) == 0; });
    const xcb_atom_t utf8 = _connection->atom(Atom::Utf8String);
    xcb_change_property(_xcb, XCB_PROP_MODE_REPLACE, _id, XCB_ATOM_WM_NAME, ascii ? xcb_atom_t{XCB_ATOM_STRING} : utf8,
                        8, static_cast<std::uint32_t>(title.size()), title.data());
    xcb_change_property(_xcb, XCB_PROP_MODE_REPLACE, _id, _connection->atom(Atom::NetWmName), utf8, 8,
                        static_cast<std::uint32_t>(title.size()), title.data());
    const xcb_atom_t type = _connection->atom(TypeAtom(_look.role));
    xcb_change_property(_xcb, XCB_PROP_MODE_REPLACE, _id, _connection->atom(Atom::NetWmWindowType), XCB_ATOM_ATOM, 32,
                        1, &type);
    const std::uint32_t overrideRedirect = Unmanaged(_look.role) ? 1 : 0;
    xcb_change_window_attributes(_xcb, _id, XCB_CW_OVERRIDE_REDIRECT, &overrideRedirect);
    // The compositing managers' convention: 0xFFFFFFFF is opaque.
    const xcb_atom_t opacity = _connection->atom(Atom::NetWmWindowOpacity);
    if (_look.opacity == 255) {
        xcb_delete_property(_xcb, _id, opacity);
    } else {
        const std::uint32_t value = _look.opacity * 0x01010101u;
        xcb_change_property(_xcb, XCB_PROP_MODE_REPLACE, _id, opacity, XCB_ATOM_CARDINAL, 32, 1, &value);
    }
}

void X11Window::writeStateLocked() {
    std::vector<xcb_atom_t> state;
    if (_placement.topmost) state.push_back(_connection->atom(Atom::NetWmStateAbove));
    if (!_look.taskbarButton) state.push_back(_connection->atom(Atom::NetWmStateSkipTaskbar));
    xcb_change_property(_xcb, XCB_PROP_MODE_REPLACE, _id, _connection->atom(Atom::NetWmState), XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(state.size()), state.data());
    if (!_mapped) return;
    // A window manager changes the state of a mapped window on request.
    const auto ask = [this](bool on, Atom which) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = _id;
        message.type = _connection->atom(Atom::NetWmState);
        message.data.data32[0] = on ? 1 : 0;
        message.data.data32[1] = _connection->atom(which);
        message.data.data32[3] = 1;
        xcb_send_event(_xcb, 0, _connection->screen()->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
    };
    ask(_placement.topmost, Atom::NetWmStateAbove);
    ask(!_look.taskbarButton, Atom::NetWmStateSkipTaskbar);
}

// A window shown without activation takes no focus: no input hint, and a
// user time of 0 so that the window manager does not give it the focus.
void X11Window::writeFocusLocked(bool takesFocus, bool userTime) {
    const std::uint32_t hints[9] = {1 | 2, takesFocus ? 1u : 0u, 1, 0, 0, 0, 0, 0, 0};
    xcb_change_property(_xcb, XCB_PROP_MODE_REPLACE, _id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9, hints);
    if (!userTime) return;
    const std::uint32_t never = 0;
    if (takesFocus) {
        xcb_delete_property(_xcb, _id, _connection->atom(Atom::NetWmUserTime));
    } else {
        xcb_change_property(_xcb, XCB_PROP_MODE_REPLACE, _id, _connection->atom(Atom::NetWmUserTime), XCB_ATOM_CARDINAL,
                            32, 1, &never);
    }
}

void X11Window::activateLocked() {
    if (Unmanaged(_look.role)) {
        // No window manager gives it the focus: a box that runs on its own
        // (the confirmation box) takes it itself.
        xcb_set_input_focus(_xcb, XCB_INPUT_FOCUS_PARENT, _id, XCB_CURRENT_TIME);
        return;
    }
    writeFocusLocked(true, false);
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = _id;
    message.type = _connection->atom(Atom::NetActiveWindow);
    message.data.data32[0] = 1;  // from an application
    xcb_send_event(_xcb, 0, _connection->screen()->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_set_input_focus(_xcb, XCB_INPUT_FOCUS_PARENT, _id, XCB_CURRENT_TIME);
}

void X11Window::place(const WindowPlacement& placement, bool activate) {
    bool restack = false;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        const WindowPlacement before = _placement;
        _placement = placement;
        if (!_connection->alive()) return;
        const Rect target = Drawable(placement.rect);
        if (!_placed || target != _known) {
            const std::uint32_t values[] = {static_cast<std::uint32_t>(target.x), static_cast<std::uint32_t>(target.y),
                                            static_cast<std::uint32_t>(target.width),
                                            static_cast<std::uint32_t>(target.height)};
            const auto cookie = xcb_configure_window(
                _xcb, _id,
                XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
            _lastRequest = static_cast<std::uint16_t>(cookie.sequence);
            ++_requests;
            _known = target;
        }
        if (!_placed || before.topmost != placement.topmost) writeStateLocked();
        if (placement.visible && !_mapped) {
            // Window managers place a window where its size hints say.
            std::uint32_t size[18] = {1 | 2 | 4 | 8, static_cast<std::uint32_t>(target.x),
                                      static_cast<std::uint32_t>(target.y), static_cast<std::uint32_t>(target.width),
                                      static_cast<std::uint32_t>(target.height)};
            xcb_change_property(_xcb, XCB_PROP_MODE_REPLACE, _id, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32,
                                18, size);
            writeFocusLocked(activate, true);
            xcb_map_window(_xcb, _id);
            _mapped = true;
            restack = true;
        } else if (!placement.visible && _mapped) {
            xcb_unmap_window(_xcb, _id);
            // ICCCM: a withdrawn window tells the window manager.
            xcb_unmap_notify_event_t withdrawn{};
            withdrawn.response_type = XCB_UNMAP_NOTIFY;
            withdrawn.event = _connection->screen()->root;
            withdrawn.window = _id;
            xcb_send_event(_xcb, 0, _connection->screen()->root,
                           XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                           reinterpret_cast<const char*>(&withdrawn));
            _mapped = false;
        }
        if (_mapped && (before.raisedAt != placement.raisedAt || before.topmost != placement.topmost)) restack = true;
        if (_mapped && activate) activateLocked();
        _placed = true;
    }
    if (restack) _backend.restack();
    xcb_flush(_xcb);
}

bool X11Window::shownPlacement(WindowPlacement& placement) const {
    std::lock_guard<std::mutex> lock(_mutex);
    if (!_mapped) return false;
    placement = _placement;
    return true;
}

bool X11Window::isMenu() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _look.role == WindowRole::PopupMenu;
}

std::uint16_t X11Window::stackBelow(const X11Window* above) {
    if (above == nullptr) {
        const std::uint32_t values[] = {XCB_STACK_MODE_ABOVE};
        return static_cast<std::uint16_t>(
            xcb_configure_window(_xcb, _id, XCB_CONFIG_WINDOW_STACK_MODE, values).sequence);
    }
    const std::uint32_t values[] = {above->_id, XCB_STACK_MODE_BELOW};
    return static_cast<std::uint16_t>(
        xcb_configure_window(_xcb, _id, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values).sequence);
}

void X11Window::setCursor(PointerShape shape) {
    const xcb_cursor_t cursor = _connection->cursor(shape);
    xcb_change_window_attributes(_xcb, _id, XCB_CW_CURSOR, &cursor);
    xcb_flush(_xcb);
}

void X11Window::setTextSpot(const std::optional<TextSpot>& spot) { _connection->inputMethod().setSpot(_id, spot); }

PaintTarget X11Window::backBuffer() {
    int width, height;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        const Rect size = Drawable(_placement.rect);
        width = size.width;
        height = size.height;
    }
    if (width != _width || height != _height || _pixels == nullptr) {
        allocateBuffer(width, height);
    } else {
        chooseBuffer();
    }
    return PaintTarget{_pixels, _width, _height, _width * 4};
}

void X11Window::allocateBuffer(int width, int height) {
    releaseBuffer();
    _width = width;
    _height = height;
    const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    if (_connection->hasShm() && !_shmRefused) {
        if (attachShared(_shared[0], bytes) && attachShared(_shared[1], bytes)) {
            _current = 0;
            _pixels = _shared[0].pixels;
        } else {
            releaseBuffer();
            _shmRefused = true;  // a server on another machine, say
            X11Trace("shared memory refused: pictures go by XPutImage");
        }
    }
    if (_pixels == nullptr) {
        _memory.assign(bytes / 4, 0);
        _pixels = _memory.data();
    }
    _opaque.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 1);
    // The server keeps the shape of the old size: the first paint at this
    // one sets it whatever it holds.
    _shapeSet = false;
}

bool X11Window::attachShared(SharedBuffer& buffer, std::size_t bytes) {
    const int id = ::shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0) return false;
    void* address = ::shmat(id, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {
        ::shmctl(id, IPC_RMID, nullptr);
        return false;
    }
    const xcb_shm_seg_t segment = xcb_generate_id(_xcb);
    xcb_generic_error_t* error =
        xcb_request_check(_xcb, xcb_shm_attach_checked(_xcb, segment, static_cast<std::uint32_t>(id), 0));
    ::shmctl(id, IPC_RMID, nullptr);  // gone once both sides let go
    if (error != nullptr) {
        std::free(error);
        ::shmdt(address);
        return false;
    }
    buffer = SharedBuffer{};
    buffer.pixels = static_cast<std::uint32_t*>(address);
    buffer.segment = segment;
    std::memset(buffer.pixels, 0, bytes);
    return true;
}

void X11Window::releaseBuffer() {
    for (SharedBuffer& buffer : _shared) {
        if (buffer.segment == 0) continue;
        settled(buffer, true);
        xcb_shm_detach(_xcb, buffer.segment);
        ::shmdt(buffer.pixels);
        buffer = SharedBuffer{};
    }
    _memory.clear();
    _memory.shrink_to_fit();
    _pixels = nullptr;
}

// The server reads shared memory when it gets to the request; the answer
// to a request sent after the picture tells that it has.
bool X11Window::settled(SharedBuffer& buffer, bool wait) {
    if (!buffer.syncPending) return true;
    if (wait) {
        std::free(xcb_get_input_focus_reply(_xcb, buffer.sync, nullptr));
    } else {
        void* reply = nullptr;
        xcb_generic_error_t* error = nullptr;
        if (xcb_poll_for_reply(_xcb, buffer.sync.sequence, &reply, &error) == 0) return false;
        std::free(reply);
        std::free(error);
    }
    buffer.syncPending = false;
    return true;
}

void X11Window::chooseBuffer() {
    if (_shared[_current].segment == 0 || settled(_shared[_current], false)) return;
    SharedBuffer& from = _shared[_current];
    SharedBuffer& to = _shared[1 - _current];
    settled(to, true);  // shown before the other: as good as always read by now
    if (to.stale) {
        // What was drawn into the other buffer since this one was left.
        const Rect& r = *to.stale;
        for (int y = r.y; y < r.y + r.height; ++y) {
            const std::size_t offset =
                static_cast<std::size_t>(y) * static_cast<std::size_t>(_width) + static_cast<std::size_t>(r.x);
            std::memcpy(to.pixels + offset, from.pixels + offset, static_cast<std::size_t>(r.width) * 4);
        }
        to.stale.reset();
    }
    _current = 1 - _current;
    _pixels = to.pixels;
}

void X11Window::present(const Rect& area) {
    if (_pixels == nullptr || !_connection->alive()) return;
    SharedBuffer& shown = _shared[_current];
    if (shown.segment != 0) {
        xcb_shm_put_image(_xcb, _id, _gc, static_cast<std::uint16_t>(_width), static_cast<std::uint16_t>(_height),
                          static_cast<std::uint16_t>(area.x), static_cast<std::uint16_t>(area.y),
                          static_cast<std::uint16_t>(area.width), static_cast<std::uint16_t>(area.height),
                          static_cast<std::int16_t>(area.x), static_cast<std::int16_t>(area.y), _depth,
                          XCB_IMAGE_FORMAT_Z_PIXMAP, 0, shown.segment, 0);
        // A later answer stands for an earlier one that is still to come.
        if (!settled(shown, false)) xcb_discard_reply(_xcb, shown.sync.sequence);
        shown.sync = xcb_get_input_focus(_xcb);
        shown.syncPending = true;
        std::optional<Rect>& stale = _shared[1 - _current].stale;
        stale = stale ? Unite(*stale, area) : area;
    } else {
        putImage(area);
    }
    if (!_argb && _connection->hasShape()) updateShape(area);
    xcb_flush(_xcb);
}

void X11Window::putImage(const Rect& area) {
    // Bands of rows that fit in one request.
    const std::size_t maxBytes = static_cast<std::size_t>(xcb_get_maximum_request_length(_xcb)) * 4 - 64;
    const std::size_t rowBytes = static_cast<std::size_t>(area.width) * 4;
    const int rowsPerBand = std::max(1, static_cast<int>(maxBytes / rowBytes));
    std::vector<std::uint32_t> band;
    for (int top = area.y; top < area.y + area.height; top += rowsPerBand) {
        const int rows = std::min(rowsPerBand, area.y + area.height - top);
        band.resize(static_cast<std::size_t>(area.width) * static_cast<std::size_t>(rows));
        for (int row = 0; row < rows; ++row) {
            std::memcpy(band.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(area.width),
                        _pixels + static_cast<std::size_t>(top + row) * static_cast<std::size_t>(_width) +
                            static_cast<std::size_t>(area.x),
                        rowBytes);
        }
        xcb_put_image(_xcb, XCB_IMAGE_FORMAT_Z_PIXMAP, _id, _gc, static_cast<std::uint16_t>(area.width),
                      static_cast<std::uint16_t>(rows), static_cast<std::int16_t>(area.x),
                      static_cast<std::int16_t>(top), 0, _depth, static_cast<std::uint32_t>(rowBytes * rows),
                      reinterpret_cast<const std::uint8_t*>(band.data()));
    }
}

// The shape follows the painted alpha. It is set again only when it
// changed: a shape that grows exposes the window, and the repaint must not
// come back here with work to do.
void X11Window::updateShape(const Rect& area) {
    bool changed = !_shapeSet;
    _shapeSet = true;
    for (int y = area.y; y < area.y + area.height; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(_width);
        for (int x = area.x; x < area.x + area.width; ++x) {
            const std::uint8_t in = (_pixels[row + static_cast<std::size_t>(x)] >> 24) >= kShapeAlpha ? 1 : 0;
            std::uint8_t& was = _opaque[row + static_cast<std::size_t>(x)];
            if (was != in) {
                was = in;
                changed = true;
            }
        }
    }
    if (!changed) return;
    // Runs of each row; a row that repeats the one above extends its rectangles.
    std::vector<xcb_rectangle_t> rects;
    std::size_t rowStart = 0;
    std::size_t previousStart = 0;
    for (int y = 0; y < _height; ++y) {
        const std::uint8_t* line = _opaque.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(_width);
        rowStart = rects.size();
        for (int x = 0; x < _width;) {
            if (line[x] == 0) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < _width && line[x] != 0) ++x;
            rects.push_back(xcb_rectangle_t{static_cast<std::int16_t>(start), static_cast<std::int16_t>(y),
                                            static_cast<std::uint16_t>(x - start), 1});
        }
        const std::size_t count = rects.size() - rowStart;
        const bool repeats = y > 0 && count == rowStart - previousStart &&
                             std::equal(rects.begin() + static_cast<long>(rowStart), rects.end(),
                                        rects.begin() + static_cast<long>(previousStart),
                                        [](const xcb_rectangle_t& a, const xcb_rectangle_t& b) {
                                            return a.x == b.x && a.width == b.width;
                                        });
        if (repeats) {
            for (std::size_t i = 0; i < count; ++i) ++rects[previousStart + i].height;
            rects.resize(rowStart);
        } else {
            previousStart = rowStart;
        }
    }
    xcb_shape_rectangles(_xcb, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_UNSORTED, _id, 0, 0,
                         static_cast<std::uint32_t>(rects.size()), rects.data());
}

void X11Window::onEvent(const xcb_generic_event_t* event) {
    NativeEvent out;
    switch (event->response_type & 0x7F) {
        case XCB_EXPOSE: {
            const auto& e = *reinterpret_cast<const xcb_expose_event_t*>(event);
            out.kind = NativeEvent::Kind::Exposed;
            out.area = Rect{e.x, e.y, e.width, e.height};
            break;
        }
        case XCB_CONFIGURE_NOTIFY:
            configured(*reinterpret_cast<const xcb_configure_notify_event_t*>(event));
            restacked(*reinterpret_cast<const xcb_configure_notify_event_t*>(event));
            return;
        case XCB_REPARENT_NOTIFY: {
            std::lock_guard<std::mutex> lock(_mutex);
            _parent = reinterpret_cast<const xcb_reparent_notify_event_t*>(event)->parent;
            return;
        }
        case XCB_MOTION_NOTIFY: {
            const auto& e = *reinterpret_cast<const xcb_motion_notify_event_t*>(event);
            out = PointerEvent(NativeEvent::Kind::Motion, e.event_x, e.event_y, e.root_x, e.root_y, 0, e.state, e.time);
            break;
        }
        case XCB_ENTER_NOTIFY:
        case XCB_LEAVE_NOTIFY: {
            const auto& e = *reinterpret_cast<const xcb_enter_notify_event_t*>(event);
            if (e.detail == XCB_NOTIFY_DETAIL_INFERIOR) return;
            const bool enter = (event->response_type & 0x7F) == XCB_ENTER_NOTIFY;
            out = PointerEvent(enter ? NativeEvent::Kind::Motion : NativeEvent::Kind::Left, e.event_x, e.event_y,
                               e.root_x, e.root_y, 0, e.state, e.time);
            break;
        }
        case XCB_BUTTON_PRESS:
        case XCB_BUTTON_RELEASE: {
            const auto& e = *reinterpret_cast<const xcb_button_press_event_t*>(event);
            const bool press = (event->response_type & 0x7F) == XCB_BUTTON_PRESS;
            out = PointerEvent(press ? NativeEvent::Kind::Pressed : NativeEvent::Kind::Released, e.event_x, e.event_y,
                               e.root_x, e.root_y, e.detail, e.state, e.time);
            break;
        }
        case XCB_FOCUS_IN:
            out.kind = NativeEvent::Kind::GotFocus;
            break;
        case XCB_FOCUS_OUT:
            out.kind = NativeEvent::Kind::LostFocus;
            break;
        default:
            return;
    }
    _sink(out);
}

// What the server or the window manager gave the window, unless a later
// request of ours is still to be answered.
void X11Window::configured(const xcb_configure_notify_event_t& event) {
    const bool synthetic = (event.response_type & 0x80) != 0;
    xcb_window_t parent;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (static_cast<std::uint16_t>(event.sequence - _lastRequest) >= 0x8000) return;
        parent = _parent;
    }
    Rect granted{event.x, event.y, event.width, event.height};
    if (!synthetic && parent != _connection->screen()->root) {
        // Inside a window manager's frame: the place on the screen.
        auto* reply = xcb_translate_coordinates_reply(
            _xcb, xcb_translate_coordinates(_xcb, _id, _connection->screen()->root, 0, 0), nullptr);
        if (reply == nullptr) return;
        granted.x = reply->dst_x;
        granted.y = reply->dst_y;
        std::free(reply);
    }
    NativeEvent out;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (granted == _known) return;
        _known = granted;
        out.kind = NativeEvent::Kind::Configured;
        out.area = granted;
        out.requests = _requests;
    }
    _sink(out);
}

// The stacking is the model's, as far as this process goes: a window that
// someone else (a window manager, another client) put on top of the screen
// comes on top in the model too. One that our own stacking put there, or
// that a stacking of ours sent meanwhile moves again, is no news.
void X11Window::restacked(const xcb_configure_notify_event_t& event) {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (event.above_sibling == _below) return;
        _below = event.above_sibling;
        if (!_mapped) return;
    }
    std::uint16_t seenAt = 0;
    if (!onTopOfScreen(seenAt) || _backend.isRequestedTop(this, seenAt)) return;
    NativeEvent out;
    out.kind = NativeEvent::Kind::Raised;
    _sink(out);
}

bool X11Window::onTopOfScreen(std::uint16_t& seenAt) {
    xcb_window_t own;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        own = _parent == _connection->screen()->root ? _id : _parent;
    }
    const xcb_query_tree_cookie_t question = xcb_query_tree(_xcb, _connection->screen()->root);
    seenAt = static_cast<std::uint16_t>(question.sequence);
    auto* tree = xcb_query_tree_reply(_xcb, question, nullptr);
    if (tree == nullptr) return false;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    bool top = false;
    // Children come bottom first.
    for (int i = xcb_query_tree_children_length(tree) - 1; i >= 0; --i) {
        if (children[i] == own) {
            top = true;
            break;
        }
        auto* attributes = xcb_get_window_attributes_reply(_xcb, xcb_get_window_attributes(_xcb, children[i]), nullptr);
        const bool viewable = attributes != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        if (viewable) break;
    }
    std::free(tree);
    return top;
}

}  // namespace platform::x11
