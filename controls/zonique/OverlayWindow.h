#pragma once

#include <X11/Xlib.h>

#include <future>
#include <string>

#include "common/screen/X11Connection.h"
#include "controls/skindra/Bitmap.h"
#include "controls/skindra/Control.h"
#include "platform/UniqueFd.h"
#include "platform/WorkerThreads.h"
#include "platform/window/Keys.h"
#include "platform/window/Messages.h"

namespace zonique {

using skindra::Rect;

// The message a window gets when part of the overlay was exposed and must be put
// on the screen again.
inline constexpr platform::MessageId kOverlayExposed = platform::WM_USER + 100;

// Virtual-key codes of the keys the picker takes.
using platform::VK_DOWN;
using platform::VK_ESCAPE;
using platform::VK_LEFT;
using platform::VK_RETURN;
using platform::VK_RIGHT;
using platform::VK_UP;

// The overlay on the X server: an override-redirect window over the virtual screen
// that shows the composed picture. Its mouse and keys are read on a thread of its own
// (over a second connection) and posted to a platform window as window messages, so
// that the picker's one loop serves them with everything else.
class OverlayWindow {
public:
    // Creates the window (unmapped) over `area` of the root window.
    OverlayWindow(lumo::screen::X11Connection& connection, const Rect& area, platform::WindowHandle target);
    ~OverlayWindow();
    OverlayWindow(const OverlayWindow&) = delete;
    OverlayWindow& operator=(const OverlayWindow&) = delete;

    ::Window id() const { return _window; }
    void place(const Rect& area);
    void show(bool visible);
    bool visible() const { return _visible; }
    // Keeps the overlay above every other window.
    void raise();
    // Puts `area` of the picture (whose origin is the window's) on the screen.
    void put(skindra::Bitmap& picture, const Rect& area);
    void setCursor(skindra::Cursor cursor);
    // The top-level window under the pointer other than the overlay, in root
    // coordinates; 0 when there is none.
    ::Window windowUnderPointer(Rect& rect) const;
    // The pointer's position on the root window.
    bool pointer(int& x, int& y) const;

private:
    // The picker's own cursor, from its cursor resource (hot spot 2, 4).
    ::Cursor ownCursor();
    void readEvents(std::string displayName, std::promise<void>* listening);

    lumo::screen::X11Connection& _connection;
    Display* _display;
    ::Window _window = 0;
    GC _gc = nullptr;
    bool _visible = false;
    skindra::Cursor _cursor = skindra::Cursor::Arrow;
    bool _cursorSet = false;
    ::Cursor _ownCursor = 0;
    const platform::WindowHandle _target;
    platform::UniqueFd _stop;
    platform::WorkerThreads _reader;
};

}  // namespace zonique
