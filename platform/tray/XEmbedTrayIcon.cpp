#include "platform/tray/XEmbedTrayIcon.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/tray/TrayPicture.h"
#include "platform/tray/TrayTrace.h"

namespace platform::tray {
namespace {

constexpr std::uint32_t kRequestDock = 0;   // SYSTEM_TRAY_REQUEST_DOCK
constexpr std::uint32_t kXEmbedMapped = 1;  // XEMBED_MAPPED
constexpr int kFirstSize = 22;              // until the tray gives the icon its size

xcb_atom_t Intern(xcb_connection_t* xcb, const std::string& name) {
    auto* reply = xcb_intern_atom_reply(
        xcb, xcb_intern_atom(xcb, 0, static_cast<std::uint16_t>(name.size()), name.c_str()), nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

xcb_window_t SelectionOwner(xcb_connection_t* xcb, xcb_atom_t selection) {
    auto* reply = xcb_get_selection_owner_reply(xcb, xcb_get_selection_owner(xcb, selection), nullptr);
    const xcb_window_t owner = reply != nullptr ? reply->owner : XCB_NONE;
    std::free(reply);
    return owner;
}

// The visual the tray asks its icons to take, when it is a 32-bit one
// (icons with alpha over the panel); 0 otherwise.
xcb_visualid_t ArgbTrayVisual(xcb_connection_t* xcb, xcb_screen_t* screen, xcb_window_t tray, xcb_atom_t property) {
    auto* reply =
        xcb_get_property_reply(xcb, xcb_get_property(xcb, 0, tray, property, XCB_ATOM_VISUALID, 0, 1), nullptr);
    xcb_visualid_t wanted = 0;
    if (reply != nullptr && reply->format == 32 && xcb_get_property_value_length(reply) >= 4) {
        std::memcpy(&wanted, xcb_get_property_value(reply), sizeof wanted);
    }
    std::free(reply);
    for (auto depths = xcb_screen_allowed_depths_iterator(screen); wanted != 0 && depths.rem > 0;
         xcb_depth_next(&depths)) {
        if (depths.data->depth != 32) continue;
        for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem > 0; xcb_visualtype_next(&visuals)) {
            if (visuals.data->visual_id == wanted) return wanted;
        }
    }
    return 0;
}

MessageId MouseMessage(xcb_button_t button, bool pressed) {
    switch (button) {
        case 1:
            return pressed ? WM_LBUTTONDOWN : WM_LBUTTONUP;
        case 2:
            return pressed ? WM_MBUTTONDOWN : WM_MBUTTONUP;
        case 3:
            return pressed ? WM_RBUTTONDOWN : WM_RBUTTONUP;
        default:
            return 0;  // the wheel: no tray message
    }
}

// `under` (0x00RRGGBB, opaque) with the premultiplied `over` on top.
std::uint32_t Over(std::uint32_t over, std::uint32_t under) {
    const std::uint32_t keep = 255 - (over >> 24);
    std::uint32_t out = 0;
    for (const int shift : {16, 8, 0}) {
        const std::uint32_t channel = ((over >> shift) & 0xFF) + ((under >> shift) & 0xFF) * keep / 255;
        out |= std::min<std::uint32_t>(channel, 255) << shift;
    }
    return out;
}

}  // namespace

struct XEmbedTrayIcon::Atoms {
    xcb_atom_t opcode;
    xcb_atom_t xembedInfo;
    xcb_atom_t trayVisual;
    xcb_atom_t netWmName;
    xcb_atom_t utf8String;
    xcb_atom_t manager;
};

std::unique_ptr<XEmbedTrayIcon> XEmbedTrayIcon::open(int iconId, const std::string& tooltip, TrayClick click) {
    int screenNumber = 0;
    xcb_connection_t* xcb = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(xcb) != 0) {
        xcb_disconnect(xcb);
        TrayTrace("no X server: no system tray");
        return nullptr;
    }
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(xcb));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
    const xcb_atom_t selection = Intern(xcb, "_NET_SYSTEM_TRAY_S" + std::to_string(screenNumber));
    const xcb_window_t tray = SelectionOwner(xcb, selection);
    if (tray == XCB_NONE) {
        xcb_disconnect(xcb);
        TrayTrace("no system tray on the X display");
        return nullptr;
    }
    // A write to a server that went away must end the connection, not the
    // process.
    struct sigaction current {};
    if (::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) std::signal(SIGPIPE, SIG_IGN);
    std::unique_ptr<XEmbedTrayIcon> icon(new XEmbedTrayIcon(xcb, screens.data, selection, iconId, std::move(click)));
    icon->makeWindow(tray, tooltip);
    icon->requestDock(tray);
    icon->_reader.Start([raw = icon.get()] { raw->run(); });
    TrayTrace("docked in the system tray (window 0x%x)", icon->_window);
    return icon;
}

XEmbedTrayIcon::XEmbedTrayIcon(xcb_connection_t* xcb, xcb_screen_t* screen, xcb_atom_t selection, int iconId,
                               TrayClick click)
    : _xcb(xcb), _screen(screen), _selection(selection), _iconId(iconId), _click(std::move(click)) {
    _atoms = std::make_unique<Atoms>(Atoms{Intern(_xcb, "_NET_SYSTEM_TRAY_OPCODE"), Intern(_xcb, "_XEMBED_INFO"),
                                           Intern(_xcb, "_NET_SYSTEM_TRAY_VISUAL"), Intern(_xcb, "_NET_WM_NAME"),
                                           Intern(_xcb, "UTF8_STRING"), Intern(_xcb, "MANAGER")});
}

XEmbedTrayIcon::~XEmbedTrayIcon() {
    _stop.signal();
    _reader.Stop();
    // The tray lets go of a window that is destroyed.
    if (_window != 0) xcb_destroy_window(_xcb, _window);
    xcb_flush(_xcb);
    xcb_disconnect(_xcb);
}

// The visual is the first tray's: a later tray takes the window as it is.
void XEmbedTrayIcon::makeWindow(xcb_window_t tray, const std::string& tooltip) {
    const std::uint32_t events = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY |
                                 XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE;
    _window = xcb_generate_id(_xcb);
    if (const xcb_visualid_t argb = ArgbTrayVisual(_xcb, _screen, tray, _atoms->trayVisual)) {
        _depth = 32;
        _colormap = xcb_generate_id(_xcb);
        xcb_create_colormap(_xcb, XCB_COLORMAP_ALLOC_NONE, _colormap, _screen->root, argb);
        const std::uint32_t values[] = {0, 0, events, _colormap};
        xcb_create_window(_xcb, _depth, _window, _screen->root, 0, 0, kFirstSize, kFirstSize, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, argb,
                          XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_EVENT_MASK | XCB_CW_COLORMAP, values);
    } else {
        // The tray's own background shows through where the icon is clear.
        _depth = _screen->root_depth;
        const std::uint32_t values[] = {XCB_BACK_PIXMAP_PARENT_RELATIVE, events};
        xcb_create_window(_xcb, _depth, _window, _screen->root, 0, 0, kFirstSize, kFirstSize, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, _screen->root_visual, XCB_CW_BACK_PIXMAP | XCB_CW_EVENT_MASK,
                          values);
    }
    _width = _height = kFirstSize;
    _gc = xcb_generate_id(_xcb);
    xcb_create_gc(_xcb, _gc, _window, 0, nullptr);
    const std::uint32_t info[] = {0, kXEmbedMapped};  // protocol version 0, map me
    xcb_change_property(_xcb, XCB_PROP_MODE_REPLACE, _window, _atoms->xembedInfo, _atoms->xembedInfo, 32, 2, info);
    setTooltip(tooltip);
    // A new tray announces itself to the root window's clients.
    const std::uint32_t rootEvents[] = {XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_change_window_attributes(_xcb, _screen->root, XCB_CW_EVENT_MASK, rootEvents);
}

void XEmbedTrayIcon::requestDock(xcb_window_t tray) {
    xcb_client_message_event_t request{};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = tray;
    request.type = _atoms->opcode;
    request.data.data32[0] = XCB_CURRENT_TIME;
    request.data.data32[1] = kRequestDock;
    request.data.data32[2] = _window;
    xcb_send_event(_xcb, 0, tray, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&request));
    xcb_flush(_xcb);
}

void XEmbedTrayIcon::setTooltip(const std::string& tooltip) {
    xcb_change_property(_xcb, XCB_PROP_MODE_REPLACE, _window, _atoms->netWmName, _atoms->utf8String, 8,
                        static_cast<std::uint32_t>(tooltip.size()), tooltip.data());
    xcb_flush(_xcb);
}

void XEmbedTrayIcon::run() {
    pollfd fds[2] = {{xcb_get_file_descriptor(_xcb), POLLIN, 0}, {_stop.fd(), POLLIN, 0}};
    for (;;) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(_xcb)) {
            handle(event);
            std::free(event);
        }
        if (xcb_connection_has_error(_xcb) != 0) {
            TrayTrace("the X server went away: the tray icon is not shown");
            return;
        }
        if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
        if (fds[1].revents != 0) return;
    }
}

void XEmbedTrayIcon::handle(const xcb_generic_event_t* event) {
    switch (event->response_type & 0x7F) {
        case XCB_EXPOSE:
            if (reinterpret_cast<const xcb_expose_event_t*>(event)->count == 0) paint();
            break;
        case XCB_CONFIGURE_NOTIFY: {
            const auto* configure = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
            if (configure->window == _window && (configure->width != _width || configure->height != _height)) {
                _width = configure->width;
                _height = configure->height;
                paint();
            }
            break;
        }
        case XCB_REPARENT_NOTIFY: {
            // The tray went away and gave the window back to the root: hidden
            // until a tray takes it again.
            const auto* reparent = reinterpret_cast<const xcb_reparent_notify_event_t*>(event);
            if (reparent->window == _window && reparent->parent == _screen->root) {
                xcb_unmap_window(_xcb, _window);
                xcb_flush(_xcb);
            }
            break;
        }
        case XCB_CLIENT_MESSAGE: {
            const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
            if (message->type == _atoms->manager && message->data.data32[1] == _selection) {
                TrayTrace("a new system tray: docking again");
                requestDock(message->data.data32[2]);
            }
            break;
        }
        case XCB_BUTTON_PRESS:
        case XCB_BUTTON_RELEASE: {
            const auto* button = reinterpret_cast<const xcb_button_press_event_t*>(event);
            const bool pressed = (event->response_type & 0x7F) == XCB_BUTTON_PRESS;
            if (const MessageId message = MouseMessage(button->detail, pressed)) _click(message);
            break;
        }
        default:
            break;
    }
}

// The icon, as large as the window's shorter side and centred, over the
// tray's background (or over nothing on the tray's visual with alpha).
void XEmbedTrayIcon::paint() {
    if (_width <= 0 || _height <= 0) return;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(_width) * _height, 0);
    if (_depth != 32) {
        xcb_clear_area(_xcb, 0, _window, 0, 0, 0, 0);
        auto* under = xcb_get_image_reply(
            _xcb,
            xcb_get_image(_xcb, XCB_IMAGE_FORMAT_Z_PIXMAP, _window, 0, 0, static_cast<std::uint16_t>(_width),
                          static_cast<std::uint16_t>(_height), ~0u),
            nullptr);
        if (under != nullptr && static_cast<std::size_t>(xcb_get_image_data_length(under)) >= pixels.size() * 4) {
            std::memcpy(pixels.data(), xcb_get_image_data(under), pixels.size() * 4);
        }
        std::free(under);
    }
    const int size = std::min(_width, _height);
    if (auto picture = DrawTrayPicture(_iconId, size)) {
        const PaintTarget icon = picture->target();
        const int left = (_width - size) / 2;
        const int top = (_height - size) / 2;
        for (int y = 0; y < size; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(
                reinterpret_cast<const std::uint8_t*>(icon.pixels) + static_cast<std::size_t>(y) * icon.stride);
            for (int x = 0; x < size; ++x) {
                std::uint32_t& pixel = pixels[static_cast<std::size_t>(top + y) * _width + left + x];
                pixel = _depth == 32 ? row[x] : Over(row[x], pixel);
            }
        }
    }
    xcb_put_image(_xcb, XCB_IMAGE_FORMAT_Z_PIXMAP, _window, _gc, static_cast<std::uint16_t>(_width),
                  static_cast<std::uint16_t>(_height), 0, 0, 0, _depth, static_cast<std::uint32_t>(pixels.size() * 4),
                  reinterpret_cast<const std::uint8_t*>(pixels.data()));
    xcb_flush(_xcb);
}

}  // namespace platform::tray
