#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/window/Messages.h"
#include "platform/window/NativeWindow.h"

namespace platform {

class Window;

// How an event of the display reaches the window's thread: posted with the
// event as payload, handled before the window's handler sees anything.
inline constexpr MessageId kDisplayEventMessage = 0x03FE;

// The side of a window that a display shows: its native window (made on the
// first show, never for a window that stays hidden), the damage waiting to
// be painted, and the pointer turned into mouse messages. Without a display
// it holds the look and drops the damage.
//
// The look, the placement and the cursor may change from any thread;
// invalidate, paintPending and handle run on the window's thread.
class WindowDisplay {
public:
    explicit WindowDisplay(Window& window);
    ~WindowDisplay();
    WindowDisplay(const WindowDisplay&) = delete;
    WindowDisplay& operator=(const WindowDisplay&) = delete;

    void setTitle(const std::string& title);
    void setRole(WindowRole role);
    void setTaskbarButton(bool shown);
    void setOpacity(std::uint8_t alpha);
    void setCursor(PointerShape shape);
    void setTextSpot(const std::optional<TextSpot>& spot);
    NativeLook look() const;

    // After every change of the window's placement.
    void placementChanged(bool activating);
    // The window is gone: so is its native window.
    void drop();

    void invalidate(const Rect& area);
    // WM_PAINT: paints the merged damage and shows it.
    void paintPending();
    // An event of the display, posted to the window's thread.
    void handle(const NativeEvent& event);

private:
    struct Drag {
        int startX;
        int startY;
        int windowX;
        int windowY;
    };
    struct Click {
        int button;
        std::uint32_t time;
        int x;
        int y;
    };

    void damageLocked(const Rect& area);
    void requestPaint();
    void exposed(const Rect& area);
    void configured(const NativeEvent& event);
    void pointer(const NativeEvent& event);
    // Delivers the mouse (or key) message to the window's handler, with the event's
    // time as the message's time.
    void mouse(MessageId id, WParam wParam, LParam lParam, std::uint32_t time);
    void key(const NativeEvent& event);

    Window& _window;
    mutable std::mutex _mutex;
    NativeLook _look;                            // guarded by _mutex
    PointerShape _cursor = PointerShape::Arrow;  // guarded by _mutex
    std::optional<TextSpot> _textSpot;           // guarded by _mutex
    std::unique_ptr<NativeWindow> _native;       // guarded by _mutex
    bool _created = false;                       // guarded by _mutex: a native window was asked for
    bool _shown = false;                         // guarded by _mutex: the native window is mapped
    std::optional<Rect> _damage;                 // guarded by _mutex
    Rect _placedSize;                            // guarded by _mutex
    Rect _bufferSize;                            // window thread: the size the back buffer was painted at
    std::optional<Drag> _drag;                   // window thread
    std::optional<Click> _lastClick;             // window thread
    bool _leavePending = false;                  // window thread
    bool _inside = false;                        // window thread: the pointer is over the window
};

}  // namespace platform
