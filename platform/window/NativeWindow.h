#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/window/PaintTarget.h"
#include "platform/window/WindowPlacement.h"

namespace platform {

// What kind of window a window is, as a window manager treats it: a plain
// window, a tool window (the floating toolbar), pop-ups that are never
// managed (menus, tool tips, toasts), a splash picture or a dialog box.
enum class WindowRole { Normal, Utility, PopupMenu, Tooltip, Notification, Splash, Dialog };

// The pointer's shape over a window.
enum class PointerShape { Arrow, Hand, IBeam, Wait, SizeAll, SizeNS, SizeWE, SizeNWSE, SizeNESW };

// What a native window shows of the window besides its placement.
struct NativeLook {
    std::string className;
    std::string title;
    WindowRole role = WindowRole::Normal;
    bool taskbarButton = true;
    // How opaque the whole window is, 0 to 255 (a layered window's alpha);
    // a compositing manager blends it, a plain X server shows it opaque.
    std::uint8_t opacity = 255;

    bool operator==(const NativeLook&) const = default;
};

// Where the focused field's caret is, for the desktop's input method to
// show the text being composed there: the field's text area and the caret
// (its left edge and its line's baseline) in client coordinates, and the
// field's font size in pixels.
struct TextSpot {
    Rect area;
    int caretX = 0;
    int baseline = 0;
    int pixelSize = 12;

    bool operator==(const TextSpot&) const = default;
};

// What the display tells a window, on the display's own thread. Points are
// in client coordinates, `rootX`/`rootY` on the screen; `buttons` holds the
// buttons and modifier keys held before the event (NativeButton and
// NativeModifier bits); `time` is the display's clock in milliseconds.
struct NativeEvent {
    enum class Kind {
        Exposed,     // `area` must be shown again
        Configured,  // the display gave the window `area` (screen coordinates)
        Motion,
        Left,  // the pointer left the window
        Pressed,
        Released,
        Raised,       // something else put the window on top of the screen
        KeyPressed,   // `virtualKey` (0 for text alone) and what it types, `text`
        KeyReleased,  // `virtualKey`
        GotFocus,     // the keyboard's focus came to the window
        LostFocus,    // and left it
    };
    Kind kind = Kind::Exposed;
    Rect area;
    int x = 0;
    int y = 0;
    int rootX = 0;
    int rootY = 0;
    int button = 0;  // 1 left, 2 middle, 3 right, 4 and 5 the wheel up and down
    unsigned buttons = 0;
    std::uint32_t time = 0;
    // For Configured: which of the window's own requests the answer follows
    // (see NativeWindow::requestCount).
    std::uint64_t requests = 0;
    // For the keys: the virtual-key code (Keys.h) and the UTF-8 text typed
    // (an input method's text may come without a key).
    unsigned virtualKey = 0;
    std::string text;
};

inline constexpr unsigned kNativeShift = 1u << 0;
inline constexpr unsigned kNativeControl = 1u << 2;
inline constexpr unsigned kNativeAlt = 1u << 3;
inline constexpr unsigned kNativeButton1 = 1u << 8;
inline constexpr unsigned kNativeButton2 = 1u << 9;
inline constexpr unsigned kNativeButton3 = 1u << 10;

// Called on the display's thread for every event of the window; it must only
// hand the event on (post it), never block.
using NativeEventSink = std::function<void(const NativeEvent&)>;

// A window on a display. Placement, look and cursor may change from any
// thread; the back buffer and present belong to the window's own thread.
class NativeWindow {
public:
    virtual ~NativeWindow() = default;

    virtual void setLook(const NativeLook& look) = 0;
    // Shows, hides, moves, sizes and stacks the native window as the model
    // says. `activate`: the window is to take the focus.
    virtual void place(const WindowPlacement& placement, bool activate) = 0;
    virtual void setCursor(PointerShape shape) = 0;
    // The caret of the field that takes the keys (nullopt: none does).
    virtual void setTextSpot(const std::optional<TextSpot>& spot) { (void)spot; }

    // The back buffer, the size of the client area as last placed (a new
    // size starts cleared). Valid until the next call to backBuffer.
    virtual PaintTarget backBuffer() = 0;
    // Shows `area` of the back buffer on the screen.
    virtual void present(const Rect& area) = 0;
    // False once the display went away: nothing is shown any more.
    virtual bool alive() const = 0;
    // How many placement requests went to the display so far: a Configured
    // event that follows fewer than this is an answer to an older request.
    virtual std::uint64_t requestCount() const = 0;
};

// The display under the windows of the process: the headless one makes no
// native windows; the X11 one makes X windows while an X server is
// reachable.
class WindowBackend {
public:
    virtual ~WindowBackend() = default;

    // The native window for a window being shown the first time; null when
    // there is no display.
    virtual std::unique_ptr<NativeWindow> createWindow(const NativeLook& look, const WindowPlacement& placement,
                                                       NativeEventSink sink) = 0;

    // The backend of this process: X11 when DISPLAY names a server, else
    // headless.
    static WindowBackend& forProcess();

    // The desktop's clipboard (on X the CLIPBOARD selection): what the
    // process copies there, and the text it holds now (nullopt when none
    // is to be had). Without a display it is the process's own.
    virtual void setClipboardText(const std::string& text);
    virtual std::optional<std::string> clipboardText();

private:
    std::mutex _clipboardMutex;
    std::optional<std::string> _clipboard;  // guarded by _clipboardMutex
};

}  // namespace platform
