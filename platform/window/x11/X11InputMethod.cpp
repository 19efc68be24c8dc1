#include "platform/window/x11/X11InputMethod.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "platform/display/DisplayLoss.h"
#include "platform/window/x11/X11Keys.h"
#include "platform/window/x11/X11Trace.h"

namespace platform::x11 {
namespace {

unsigned Modifiers(unsigned state) {
    unsigned out = state & (kNativeShift | kNativeControl | kNativeButton1 | kNativeButton2 | kNativeButton3);
    if ((state & Mod1Mask) != 0) out |= kNativeAlt;
    return out;
}

// Xlib ends the process on an error of a request unless told otherwise:
// the errors of this connection (a window that went away while its input
// context was made) are passed over; other connections keep the handler
// they had.
std::mutex OursMutex;
std::set<Display*> Ours;  // guarded by OursMutex
XErrorHandler PreviousError = nullptr;

int RequestError(Display* display, XErrorEvent* error) {
    {
        std::lock_guard<std::mutex> lock(OursMutex);
        if (Ours.count(display) != 0) return 0;
    }
    return PreviousError != nullptr ? PreviousError(display, error) : 0;
}

void Guard(Display* display) {
    static std::once_flag installed;
    std::call_once(installed, [] { PreviousError = XSetErrorHandler(RequestError); });
    std::lock_guard<std::mutex> lock(OursMutex);
    Ours.insert(display);
}

void Unguard(Display* display) {
    std::lock_guard<std::mutex> lock(OursMutex);
    Ours.erase(display);
}

// Where the server may show the text being composed: from the caret to the
// field's right edge, on the field's text line.
XRectangle SpotArea(const TextSpot& spot) {
    const int right = spot.area.x + spot.area.width;
    return XRectangle{static_cast<short>(spot.caretX), static_cast<short>(spot.area.y),
                      static_cast<unsigned short>(std::max(1, right - spot.caretX)),
                      static_cast<unsigned short>(std::max(1, spot.area.height))};
}

}  // namespace

X11InputMethod::X11InputMethod(const std::string& displayName) {
    _display = XOpenDisplay(displayName.c_str());
    if (_display == nullptr) {
        X11Trace("no Xlib connection for the input method: keys are looked up plainly");
        return;
    }
    // A server that goes away marks the connection lost, not the process ended.
    DisplayLoss::watch(_display, &_lost);
    Guard(_display);
    // XIM reads XMODIFIERS (@im=ibus, @im=fcitx); a locale Xlib cannot
    // handle leaves the keys to the plain lookup.
    const char* locale = std::setlocale(LC_CTYPE, nullptr);
    if (XSupportsLocale() && XSetLocaleModifiers("") != nullptr) {
        _im = XOpenIM(_display, nullptr, nullptr, nullptr);
    }
    if (_im == nullptr) {
        X11Trace("no input method (locale \"%s\"): keys are looked up plainly", locale != nullptr ? locale : "");
        return;
    }
    chooseStyleLocked();
}

void X11InputMethod::chooseStyleLocked() {
    XIMStyles* styles = nullptr;
    if (XGetIMValues(_im, XNQueryInputStyle, &styles, nullptr) != nullptr || styles == nullptr) return;
    for (unsigned short i = 0; i < styles->count_styles; ++i) {
        const XIMStyle style = styles->supported_styles[i];
        if ((style & XIMPreeditPosition) != 0 && (style & (XIMStatusNothing | XIMStatusNone)) != 0) {
            _offersOverTheSpot = true;
        }
    }
    XFree(styles);
}

X11InputMethod::~X11InputMethod() {
    std::lock_guard<std::mutex> lock(_mutex);
    if (_display == nullptr) return;
    if (_lost) {
        // Xlib hangs closing a connection to a server that is gone: its
        // socket is closed and the rest kept, reachable, for good.
        static std::vector<Display*> abandoned;
        ::close(ConnectionNumber(_display));
        std::lock_guard<std::mutex> ours(OursMutex);
        abandoned.push_back(_display);
        return;
    }
    for (auto& [window, context] : _contexts) {
        if (context != nullptr) XDestroyIC(context);
    }
    for (auto& [size, fontSet] : _fontSets) {
        if (fontSet != nullptr) XFreeFontSet(_display, fontSet);
    }
    if (_im != nullptr) XCloseIM(_im);
    XCloseDisplay(_display);
    Unguard(_display);
}

void X11InputMethod::serverGone() { _lost = true; }

int X11InputMethod::fd() const { return _display == nullptr || _lost ? -1 : ConnectionNumber(_display); }

XIC X11InputMethod::contextLocked(xcb_window_t window) {
    if (_im == nullptr) return nullptr;
    auto it = _contexts.find(window);
    if (it != _contexts.end()) return it->second;
    XIC context = createOverTheSpotLocked(window);
    if (context != nullptr) {
        _overTheSpot.insert(window);
        _contexts[window] = context;
        return context;
    }
    // The input method server shows the text being composed in its own
    // window near the field (root-window style), the style every server
    // offers.
    context = XCreateIC(_im, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow,
                        static_cast<::Window>(window), XNFocusWindow, static_cast<::Window>(window), nullptr);
    if (context == nullptr) {
        context = XCreateIC(_im, XNInputStyle, XIMPreeditNone | XIMStatusNone, XNClientWindow,
                            static_cast<::Window>(window), XNFocusWindow, static_cast<::Window>(window), nullptr);
    }
    if (context == nullptr) X11Trace("no input context for a window: its keys are looked up plainly");
    _contexts[window] = context;
    return context;
}

XIC X11InputMethod::createOverTheSpotLocked(xcb_window_t window) {
    if (!_offersOverTheSpot) return nullptr;
    // Until the window tells where its caret is: the top left corner.
    auto known = _spots.find(window);
    const TextSpot spot = known != _spots.end() ? known->second : TextSpot{};
    XFontSet fontSet = fontSetLocked(spot.pixelSize);
    if (fontSet == nullptr) return nullptr;  // Xlib asks a font of this style
    XPoint location{static_cast<short>(spot.caretX), static_cast<short>(spot.baseline)};
    XRectangle area = SpotArea(spot);
    XVaNestedList preedit =
        XVaCreateNestedList(0, XNSpotLocation, &location, XNArea, &area, XNFontSet, fontSet, nullptr);
    for (const XIMStyle status : {XIMStatusNothing, XIMStatusNone}) {
        XIC context =
            XCreateIC(_im, XNInputStyle, XIMPreeditPosition | status, XNClientWindow, static_cast<::Window>(window),
                      XNFocusWindow, static_cast<::Window>(window), XNPreeditAttributes, preedit, nullptr);
        if (context != nullptr) {
            XFree(preedit);
            _spotsToPlace.erase(window);
            return context;
        }
    }
    XFree(preedit);
    return nullptr;
}

XFontSet X11InputMethod::fontSetLocked(int pixelSize) {
    auto it = _fontSets.find(pixelSize);
    if (it != _fontSets.end()) return it->second;
    // A plain font of the size for the locale's character sets, else any
    // font the server has: the input method draws the composed text with
    // it. (Xlib refuses a list whose later entries are sized patterns.)
    XFontSet fontSet = nullptr;
    for (const std::string& base : {"-*-*-medium-r-normal--" + std::to_string(pixelSize) + "-*-*-*-*-*-*-*,*",
                                    std::string("-*-*-*-*-*-*-*-*-*-*-*-*-*-*")}) {
        char** missing = nullptr;
        int missingCount = 0;
        char* fallback = nullptr;
        fontSet = XCreateFontSet(_display, base.c_str(), &missing, &missingCount, &fallback);
        if (missing != nullptr) XFreeStringList(missing);
        if (fontSet != nullptr) break;
    }
    if (fontSet == nullptr)
        X11Trace("no font set of %d px: the input method shows its text in its own window", pixelSize);
    _fontSets[pixelSize] = fontSet;
    return fontSet;
}

void X11InputMethod::placeSpotLocked(XIC context, const TextSpot& spot) {
    // The font set stays the one the context was made with: a server that
    // cannot load a new one (uim) goes away, and the call waits for it.
    XPoint location{static_cast<short>(spot.caretX), static_cast<short>(spot.baseline)};
    XRectangle area = SpotArea(spot);
    XVaNestedList preedit = XVaCreateNestedList(0, XNSpotLocation, &location, XNArea, &area, nullptr);
    XSetICValues(context, XNPreeditAttributes, preedit, nullptr);
    XFree(preedit);
}

void X11InputMethod::setSpot(xcb_window_t window, const std::optional<TextSpot>& spot) {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (_im == nullptr || _lost) return;
        if (!spot) {
            _spots.erase(window);
            return;
        }
        _spots[window] = *spot;
        _spotsToPlace.insert(window);
    }
    _wake.signal();
}

void X11InputMethod::focus(xcb_window_t window, bool in) {
    std::lock_guard<std::mutex> lock(_mutex);
    if (_lost) return;
    auto known = _contexts.find(window);
    XIC context = in ? contextLocked(window) : known == _contexts.end() ? nullptr : known->second;
    if (context != nullptr) {
        if (in) {
            XSetICFocus(context);
        } else {
            XUnsetICFocus(context);
        }
        XFlush(_display);
    }
}

void X11InputMethod::forget(xcb_window_t window) {
    std::lock_guard<std::mutex> lock(_mutex);
    auto it = _contexts.find(window);
    if (it == _contexts.end() || _lost) return;
    if (it->second != nullptr) XDestroyIC(it->second);
    _contexts.erase(it);
    _overTheSpot.erase(window);
    _spots.erase(window);
    _spotsToPlace.erase(window);
    XFlush(_display);
}

std::vector<TypedKey> X11InputMethod::key(const xcb_key_press_event_t& event, bool press) {
    std::vector<TypedKey> out;
    std::lock_guard<std::mutex> lock(_mutex);
    if (_display == nullptr || _lost) return out;
    // A keyboard mapping changed just before the key (a keysym bound for
    // typing it) must be known first.
    drainLocked(out);
    XEvent x{};
    x.xkey.type = press ? KeyPress : KeyRelease;
    x.xkey.serial = event.sequence;
    x.xkey.send_event = (event.response_type & 0x80) != 0;
    x.xkey.display = _display;
    x.xkey.window = event.event;
    x.xkey.root = event.root;
    x.xkey.subwindow = event.child;
    x.xkey.time = event.time;
    x.xkey.x = event.event_x;
    x.xkey.y = event.event_y;
    x.xkey.x_root = event.root_x;
    x.xkey.y_root = event.root_y;
    x.xkey.state = event.state;
    x.xkey.keycode = event.detail;
    x.xkey.same_screen = event.same_screen;
    contextLocked(event.event);
    if (XLookupKeysym(&x.xkey, 0) == NoSymbol) {
        // A key code bound just now (a Chinese character typed by its
        // keysym): the mapping is read again before the lookup.
        XMappingEvent changed{};
        changed.type = MappingNotify;
        changed.display = _display;
        changed.request = MappingKeyboard;
        changed.first_keycode = x.xkey.keycode;
        changed.count = 1;
        XRefreshKeyboardMapping(&changed);
    }
    if (!XFilterEvent(&x, None)) out.push_back(lookupLocked(&x, press));
    drainLocked(out);
    return out;
}

std::vector<TypedKey> X11InputMethod::drain() {
    std::vector<TypedKey> out;
    std::lock_guard<std::mutex> lock(_mutex);
    if (_display != nullptr && !_lost) drainLocked(out);
    return out;
}

void X11InputMethod::drainLocked(std::vector<TypedKey>& out) {
    _wake.drain();
    // Carets that moved since: told to the server from this thread, whose
    // loop reads what the server answers.
    for (const xcb_window_t window : std::exchange(_spotsToPlace, {})) {
        if (_lost) break;
        auto context = _contexts.find(window);
        auto spot = _spots.find(window);
        if (context != _contexts.end() && spot != _spots.end() && _overTheSpot.count(window) != 0) {
            placeSpotLocked(context->second, spot->second);
        }
    }
    if (!_lost) XFlush(_display);
    while (!_lost && XEventsQueued(_display, QueuedAfterReading) > 0) {
        XEvent x;
        XNextEvent(_display, &x);
        if (XFilterEvent(&x, None)) continue;
        if (x.type == MappingNotify) {
            XRefreshKeyboardMapping(&x.xmapping);
        } else if (x.type == KeyPress) {
            // Text the input method committed (key code 0), or a key it
            // handed back.
            out.push_back(lookupLocked(&x, true));
        }
    }
}

TypedKey X11InputMethod::lookupLocked(void* keyEvent, bool press) {
    auto* event = static_cast<XKeyEvent*>(keyEvent);
    TypedKey typed;
    typed.window = static_cast<xcb_window_t>(event->window);
    typed.event.kind = press ? NativeEvent::Kind::KeyPressed : NativeEvent::Kind::KeyReleased;
    typed.event.buttons = Modifiers(event->state);
    typed.event.time = static_cast<std::uint32_t>(event->time);
    KeySym keysym = NoSymbol;
    std::string text;
    auto found = _contexts.find(static_cast<xcb_window_t>(event->window));
    XIC context = found == _contexts.end() ? nullptr : found->second;
    if (press && context != nullptr) {
        char buffer[256];
        Status status = 0;
        int length = Xutf8LookupString(context, event, buffer, sizeof buffer, &keysym, &status);
        if (status == XBufferOverflow) {
            std::string large(static_cast<std::size_t>(length), '\0');
            length = Xutf8LookupString(context, event, large.data(), length, &keysym, &status);
            text.assign(large.data(), static_cast<std::size_t>(std::max(length, 0)));
        } else if (status == XLookupChars || status == XLookupBoth) {
            text.assign(buffer, static_cast<std::size_t>(length));
        }
        if (status != XLookupKeySym && status != XLookupBoth) keysym = NoSymbol;
    } else {
        char buffer[32];
        XLookupString(event, buffer, sizeof buffer, &keysym, nullptr);
    }
    // The plain lookup gives no UTF-8: the keysym says what is typed.
    if (press && text.empty() && keysym != NoSymbol && (event->state & ControlMask) == 0 && event->keycode != 0) {
        text = TextOfKeysym(static_cast<std::uint32_t>(keysym));
    }
    typed.event.virtualKey = VirtualKeyOf(static_cast<std::uint32_t>(keysym));
    if (press) typed.event.text = std::move(text);
    return typed;
}

}  // namespace platform::x11
