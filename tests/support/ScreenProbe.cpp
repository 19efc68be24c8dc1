#include "tests/support/ScreenProbe.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace lumo::test {

ScreenProbe::ScreenProbe() : _display(XOpenDisplay(nullptr)) {
    if (_display == nullptr) throw std::runtime_error("no X display for the probe");
}

ScreenProbe::~ScreenProbe() {
    for (unsigned char keycode : _bound) {
        KeySym none[2] = {NoSymbol, NoSymbol};
        XChangeKeyboardMapping(_display, keycode, 2, none, 1);
    }
    XCloseDisplay(_display);
}

void ScreenProbe::setRootBackground(std::uint32_t rgb) {
    const ::Window root = DefaultRootWindow(_display);
    XSetWindowBackground(_display, root, rgb);
    XClearWindow(_display, root);
    XSync(_display, False);
}

std::uint32_t ScreenProbe::pixel(int x, int y) const {
    XImage* image = XGetImage(_display, DefaultRootWindow(_display), x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return 0xFFFFFFFF;
    const auto value = static_cast<std::uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFF;
    XDestroyImage(image);
    return value;
}

std::vector<std::uint32_t> ScreenProbe::pixels(int x, int y, int width, int height) const {
    XImage* image = XGetImage(_display, DefaultRootWindow(_display), x, y, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image == nullptr) return {};
    std::vector<std::uint32_t> out;
    out.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            out.push_back(static_cast<std::uint32_t>(XGetPixel(image, column, row)) & 0xFFFFFF);
        }
    }
    XDestroyImage(image);
    return out;
}

::Window ScreenProbe::windowTitled(const std::string& title) const {
    ::Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(_display, DefaultRootWindow(_display), &root, &parent, &children, &count)) return 0;
    ::Window found = 0;
    for (unsigned i = 0; i < count && found == 0; ++i) {
        const auto pid = cardinals(children[i], "_NET_WM_PID");
        if (pid.size() == 1 && pid[0] == ::getpid() && property(children[i], "_NET_WM_NAME") == title) {
            found = children[i];
        }
    }
    XFree(children);
    return found;
}

namespace {

struct Property {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned char* data = nullptr;
    ~Property() {
        if (data) XFree(data);
    }
};

void Read(Display* display, ::Window window, const char* name, Property& p) {
    unsigned long after = 0;
    XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1 << 16, False, AnyPropertyType, &p.type,
                       &p.format, &p.count, &after, &p.data);
}

}  // namespace

std::string ScreenProbe::property(::Window window, const char* name) const {
    Property p;
    Read(_display, window, name, p);
    return p.format == 8 && p.data ? std::string(reinterpret_cast<char*>(p.data), p.count) : std::string();
}

std::vector<std::string> ScreenProbe::atoms(::Window window, const char* name) const {
    Property p;
    Read(_display, window, name, p);
    std::vector<std::string> names;
    if (p.format != 32 || p.type != XA_ATOM) return names;
    const auto* values = reinterpret_cast<const unsigned long*>(p.data);
    for (unsigned long i = 0; i < p.count; ++i) {
        char* text = XGetAtomName(_display, values[i]);
        names.emplace_back(text);
        XFree(text);
    }
    return names;
}

std::vector<long> ScreenProbe::cardinals(::Window window, const char* name) const {
    Property p;
    Read(_display, window, name, p);
    std::vector<long> values;
    if (p.format != 32) return values;
    const auto* longs = reinterpret_cast<const long*>(p.data);
    values.assign(longs, longs + p.count);
    return values;
}

bool ScreenProbe::overrideRedirect(::Window window) const {
    XWindowAttributes attributes{};
    XGetWindowAttributes(_display, window, &attributes);
    return attributes.override_redirect != 0;
}

std::vector<unsigned long> ScreenProbe::cursorImage() const {
    XFixesCursorImage* image = XFixesGetCursorImage(_display);
    if (image == nullptr) return {};
    std::vector<unsigned long> pixels(image->pixels, image->pixels + image->width * image->height);
    XFree(image);
    return pixels;
}

void ScreenProbe::moveTo(int x, int y) {
    XTestFakeMotionEvent(_display, -1, x, y, CurrentTime);
    XSync(_display, False);
}

void ScreenProbe::button(unsigned button, bool press) {
    XTestFakeButtonEvent(_display, button, press ? True : False, CurrentTime);
    XSync(_display, False);
}

void ScreenProbe::click(unsigned which) {
    button(which, true);
    button(which, false);
}

}  // namespace lumo::test

namespace lumo::test {

::Window ScreenProbe::focus() const {
    ::Window window = 0;
    int revert = 0;
    XGetInputFocus(_display, &window, &revert);
    return window;
}

void ScreenProbe::key(unsigned char keycode, bool press) {
    XTestFakeKeyEvent(_display, keycode, press ? True : False, CurrentTime);
    XSync(_display, False);
}

unsigned char ScreenProbe::keycodeOf(unsigned long keysym, bool& shifted) {
    shifted = false;
    const KeyCode found = XKeysymToKeycode(_display, keysym);
    if (found != 0) {
        shifted =
            XkbKeycodeToKeysym(_display, found, 0, 0) != keysym && XkbKeycodeToKeysym(_display, found, 0, 1) == keysym;
        return found;
    }
    int low = 0, high = 0;
    XDisplayKeycodes(_display, &low, &high);
    int perCode = 0;
    KeySym* map = XGetKeyboardMapping(_display, static_cast<KeyCode>(low), high - low + 1, &perCode);
    unsigned char spare = 0;
    for (int code = high; code >= low && spare == 0; --code) {
        bool empty = true;
        for (int i = 0; i < perCode; ++i) empty = empty && map[(code - low) * perCode + i] == NoSymbol;
        const bool taken = std::find(_bound.begin(), _bound.end(), code) != _bound.end();
        if (empty && !taken) spare = static_cast<unsigned char>(code);
    }
    XFree(map);
    if (spare == 0) throw std::runtime_error("no spare key code for a keysym");
    KeySym both[2] = {keysym, keysym};
    XChangeKeyboardMapping(_display, spare, 2, both, 1);
    XSync(_display, False);
    _bound.push_back(spare);
    return spare;
}

void ScreenProbe::tap(unsigned long keysym, const std::vector<unsigned long>& held) {
    std::vector<unsigned char> modifiers;
    for (unsigned long modifier : held) modifiers.push_back(XKeysymToKeycode(_display, modifier));
    bool shifted = false;
    const unsigned char keycode = keycodeOf(keysym, shifted);
    const unsigned char shift = XKeysymToKeycode(_display, XK_Shift_L);
    if (shifted) modifiers.push_back(shift);
    for (unsigned char modifier : modifiers) key(modifier, true);
    key(keycode, true);
    key(keycode, false);
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) key(*it, false);
}

void ScreenProbe::type(const std::string& utf8) {
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        unsigned long c = length == 1 ? lead : lead & (0x3Fu >> (length - 1));
        for (std::size_t k = 1; k < length && i + k < utf8.size(); ++k) {
            c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        i += length;
        tap(c < 0x80 || (c >= 0xA0 && c <= 0xFF) ? c : 0x01000000 + c);
    }
}

}  // namespace lumo::test
