#include "controls/zonique/OverlayWindow.h"

#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>
#include <poll.h>
#include <sys/eventfd.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "common/log/LogFront.h"
#include "controls/skindra/Resources.h"
#include "platform/window/Window.h"

namespace zonique {
namespace {

platform::WParam VirtualKey(KeySym key) {
    switch (key) {
        case XK_Escape:
            return VK_ESCAPE;
        case XK_Return:
        case XK_KP_Enter:
            return VK_RETURN;
        case XK_Left:
            return VK_LEFT;
        case XK_Up:
            return VK_UP;
        case XK_Right:
            return VK_RIGHT;
        case XK_Down:
            return VK_DOWN;
        default:
            return 0;
    }
}

unsigned FontCursorOf(skindra::Cursor cursor) {
    switch (cursor) {
        case skindra::Cursor::Hand:
            return XC_hand2;
        case skindra::Cursor::Own:
            return XC_crosshair;
        case skindra::Cursor::SizeNWSE:
            return XC_bottom_right_corner;
        case skindra::Cursor::SizeNESW:
            return XC_bottom_left_corner;
        case skindra::Cursor::SizeNS:
            return XC_sb_v_double_arrow;
        case skindra::Cursor::SizeWE:
            return XC_sb_h_double_arrow;
        case skindra::Cursor::SizeAll:
            return XC_fleur;
        case skindra::Cursor::Arrow:
            break;
    }
    return XC_left_ptr;
}

}  // namespace

OverlayWindow::OverlayWindow(lumo::screen::X11Connection& connection, const Rect& area, platform::WindowHandle target)
    : _connection(connection), _display(connection.display()), _target(target), _stop(::eventfd(0, EFD_CLOEXEC)) {
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixmap = None;
    attributes.backing_store = NotUseful;
    _window = XCreateWindow(_display, connection.root(), area.left, area.top, unsigned(area.width()),
                            unsigned(area.height()), 0, CopyFromParent, InputOutput, CopyFromParent,
                            CWOverrideRedirect | CWBackPixmap | CWBackingStore, &attributes);
    XStoreName(_display, _window, "Framix");
    _gc = XCreateGC(_display, _window, 0, nullptr);
    XSync(_display, False);
    // The window is shown only once its input is listened to, so no event is missed.
    std::promise<void> listening;
    std::future<void> ready = listening.get_future();
    _reader.Start(
        [this, name = std::string(DisplayString(_display)), promise = &listening] { readEvents(name, promise); });
    ready.wait();
}

OverlayWindow::~OverlayWindow() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(_stop.get(), &one, sizeof one);
    _reader.Stop();
    if (_ownCursor != 0) XFreeCursor(_display, _ownCursor);
    XFreeGC(_display, _gc);
    XDestroyWindow(_display, _window);
    XSync(_display, False);
}

void OverlayWindow::place(const Rect& area) {
    XMoveResizeWindow(_display, _window, area.left, area.top, unsigned(area.width()), unsigned(area.height()));
    XFlush(_display);
}

void OverlayWindow::show(bool visible) {
    if (visible) {
        XMapRaised(_display, _window);
    } else {
        XUnmapWindow(_display, _window);
    }
    _visible = visible;
    XFlush(_display);
}

void OverlayWindow::raise() {
    if (!_visible) return;
    XRaiseWindow(_display, _window);
    XFlush(_display);
}

void OverlayWindow::put(skindra::Bitmap& picture, const Rect& area) {
    const Rect clip = area.intersect(picture.bounds());
    if (clip.empty() || !_visible) return;
    const int screen = DefaultScreen(_display);
    XImage* image = XCreateImage(_display, DefaultVisual(_display, screen), unsigned(DefaultDepth(_display, screen)),
                                 ZPixmap, 0, reinterpret_cast<char*>(picture.pixels().data()),
                                 unsigned(picture.width()), unsigned(picture.height()), 32, picture.width() * 4);
    if (image == nullptr) {
        Log::Error("Zonique: XCreateImage failed");
        return;
    }
    XPutImage(_display, _window, _gc, image, clip.left, clip.top, clip.left, clip.top, unsigned(clip.width()),
              unsigned(clip.height()));
    image->data = nullptr;  // the pixels stay the picture's
    XDestroyImage(image);
    XFlush(_display);
}

::Cursor OverlayWindow::ownCursor() {
    if (_ownCursor != 0) return _ownCursor;
    const skindra::Bitmap image = skindra::LoadPngResource(1002);
    if (image.empty()) {
        Log::Warning("Zonique: no cursor 1002; a cross stands in");
        _ownCursor = XCreateFontCursor(_display, FontCursorOf(skindra::Cursor::Own));
        return _ownCursor;
    }
    // Two 1-bit pictures: dark pixels drawn black, the rest white, where alpha shows.
    const int w = image.width(), h = image.height(), pitch = (w + 7) / 8;
    std::vector<char> shape(std::size_t(pitch) * h), mask(shape.size());
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const skindra::Pixel p = image.at(x, y);
            const int luminance = (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3;
            const auto bit = static_cast<char>(1 << (x % 8));
            if (luminance < 128) shape[std::size_t(y) * pitch + x / 8] |= bit;
            if ((p >> 24) >= 128) mask[std::size_t(y) * pitch + x / 8] |= bit;
        }
    }
    const Pixmap shapeMap = XCreateBitmapFromData(_display, _window, shape.data(), unsigned(w), unsigned(h));
    const Pixmap maskMap = XCreateBitmapFromData(_display, _window, mask.data(), unsigned(w), unsigned(h));
    XColor black{}, white{};
    white.red = white.green = white.blue = 0xFFFF;
    _ownCursor = XCreatePixmapCursor(_display, shapeMap, maskMap, &black, &white, 2, 4);
    XFreePixmap(_display, shapeMap);
    XFreePixmap(_display, maskMap);
    return _ownCursor;
}

void OverlayWindow::setCursor(skindra::Cursor cursor) {
    if (_cursorSet && cursor == _cursor) return;
    if (cursor == skindra::Cursor::Own) {
        XDefineCursor(_display, _window, ownCursor());
    } else {
        const ::Cursor shape = XCreateFontCursor(_display, FontCursorOf(cursor));
        XDefineCursor(_display, _window, shape);
        XFreeCursor(_display, shape);
    }
    XFlush(_display);
    _cursor = cursor;
    _cursorSet = true;
}

bool OverlayWindow::pointer(int& x, int& y) const {
    ::Window rootReturn = 0, child = 0;
    int wx = 0, wy = 0;
    unsigned mask = 0;
    return XQueryPointer(_display, _connection.root(), &rootReturn, &child, &x, &y, &wx, &wy, &mask) == True;
}

::Window OverlayWindow::windowUnderPointer(Rect& rect) const {
    int x = 0, y = 0;
    if (!pointer(x, y)) return 0;
    ::Window rootReturn = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(_display, _connection.root(), &rootReturn, &parent, &children, &count) == 0) return 0;
    ::Window found = 0;
    // Children come bottom first: the topmost one under the pointer wins.
    for (unsigned i = count; i-- > 0 && found == 0;) {
        if (children[i] == _window) continue;
        XWindowAttributes a{};
        if (XGetWindowAttributes(_display, children[i], &a) == 0 || a.map_state != IsViewable ||
            a.c_class != InputOutput) {
            continue;
        }
        const Rect r{a.x, a.y, a.x + a.width + 2 * a.border_width, a.y + a.height + 2 * a.border_width};
        if (r.contains(x, y)) {
            found = children[i];
            rect = r;
        }
    }
    if (children != nullptr) XFree(children);
    return found;
}

void OverlayWindow::readEvents(std::string displayName, std::promise<void>* listening) {
    Display* display = XOpenDisplay(displayName.c_str());
    if (display == nullptr) {
        Log::Error("Zonique: no connection for the overlay's input");
        listening->set_value();
        return;
    }
    XSelectInput(
        display, _window,
        ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask | ExposureMask | StructureNotifyMask);
    XSync(display, False);
    listening->set_value();
    bool keyboard = false;
    bool mapped = false;
    for (;;) {
        XFlush(display);
        pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {_stop.get(), POLLIN, 0}};
        // While the keyboard is not held yet, look again soon: the grab needs the
        // window shown.
        const int timeout = (mapped && !keyboard) ? 50 : -1;
        if (XPending(display) == 0 && ::poll(fds, 2, timeout) >= 0 && (fds[1].revents & POLLIN) != 0) {
            break;
        }
        if (mapped && !keyboard) {
            keyboard = XGrabKeyboard(display, _window, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
        }
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            switch (event.type) {
                case MapNotify:
                    mapped = true;
                    break;
                case UnmapNotify:
                    mapped = false;
                    if (keyboard) XUngrabKeyboard(display, CurrentTime);
                    keyboard = false;
                    break;
                case MotionNotify: {
                    // Only the latest of back-to-back moves counts; a move queued
                    // after a press or release stays after it.
                    XEvent next;
                    while (XPending(display) > 0 && XPeekEvent(display, &next) == 1 && next.type == MotionNotify &&
                           next.xmotion.window == _window) {
                        XNextEvent(display, &event);
                    }
                    platform::Window::postMessage(_target, platform::WM_MOUSEMOVE, 0,
                                                  platform::MakePointParam(event.xmotion.x, event.xmotion.y));
                    break;
                }
                case ButtonPress:
                case ButtonRelease: {
                    const bool press = event.type == ButtonPress;
                    platform::MessageId id = 0;
                    if (event.xbutton.button == Button1) id = press ? platform::WM_LBUTTONDOWN : platform::WM_LBUTTONUP;
                    if (event.xbutton.button == Button3) id = press ? platform::WM_RBUTTONDOWN : platform::WM_RBUTTONUP;
                    if (id != 0) {
                        platform::Window::postMessage(_target, id, 0,
                                                      platform::MakePointParam(event.xbutton.x, event.xbutton.y));
                    }
                    break;
                }
                case KeyPress: {
                    const platform::WParam key = VirtualKey(XLookupKeysym(&event.xkey, 0));
                    if (key != 0) platform::Window::postMessage(_target, platform::WM_KEYDOWN, key, 0);
                    break;
                }
                case Expose:
                    if (event.xexpose.count == 0) platform::Window::postMessage(_target, kOverlayExposed);
                    break;
                default:
                    break;
            }
        }
    }
    if (keyboard) XUngrabKeyboard(display, CurrentTime);
    XCloseDisplay(display);
}

}  // namespace zonique
