#pragma once

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/window/NativeWindow.h"

namespace platform::x11 {

class X11Backend;
class X11Connection;

// One window on the X server: no decoration, the EWMH hints of its role,
// mapped, placed and stacked as its model says, its pixels put from a back
// buffer (shared memory when the server has MIT-SHM). Without a compositing
// manager the buffer's alpha becomes the window's shape; with one the window
// has a 32-bit visual and shows the alpha itself. Its events go to the sink.
class X11Window : public NativeWindow {
public:
    X11Window(std::shared_ptr<X11Connection> connection, X11Backend& backend, const NativeLook& look,
              NativeEventSink sink);
    ~X11Window() override;

    void setLook(const NativeLook& look) override;
    void place(const WindowPlacement& placement, bool activate) override;
    void setCursor(PointerShape shape) override;
    void setTextSpot(const std::optional<TextSpot>& spot) override;
    PaintTarget backBuffer() override;
    void present(const Rect& area) override;
    bool alive() const override;
    std::uint64_t requestCount() const override;

    // For the backend: the placement while mapped, and stacking right below
    // another window of ours (null: on top of all).
    bool shownPlacement(WindowPlacement& placement) const;
    // A pop-up menu: it lies above every other window of the process while
    // it is shown, the ones kept on top by a timer among them.
    bool isMenu() const;
    // The sequence number of the request.
    std::uint16_t stackBelow(const X11Window* above);

    // On the connection's thread.
    void onEvent(const xcb_generic_event_t* event);
    void deliver(const NativeEvent& event) { _sink(event); }

private:
    void writeLookLocked();
    void writeStateLocked();
    void writeFocusLocked(bool takesFocus, bool userTime);
    void activateLocked();
    void configured(const xcb_configure_notify_event_t& event);
    void restacked(const xcb_configure_notify_event_t& event);
    // No viewable window lies above this one (or the frame around it).
    // `seenAt`: the sequence number of the question the answer is from.
    bool onTopOfScreen(std::uint16_t& seenAt);
    struct SharedBuffer {
        std::uint32_t* pixels = nullptr;
        xcb_shm_seg_t segment = 0;
        bool syncPending = false;  // the server may still read it
        xcb_get_input_focus_cookie_t sync{};
        std::optional<Rect> stale;  // shown from the other buffer since this one was drawn
    };
    void allocateBuffer(int width, int height);
    bool attachShared(SharedBuffer& buffer, std::size_t bytes);
    void releaseBuffer();
    // Whether the server is done with the buffer; `wait`: until it is.
    bool settled(SharedBuffer& buffer, bool wait);
    // The buffer to draw into: the one last drawn unless the server still
    // reads it, else the other one brought up to date.
    void chooseBuffer();
    void putImage(const Rect& area);
    void updateShape(const Rect& area);

    const std::shared_ptr<X11Connection> _connection;
    xcb_connection_t* const _xcb;
    X11Backend& _backend;
    const NativeEventSink _sink;
    xcb_window_t _id = 0;
    xcb_gcontext_t _gc = 0;
    bool _argb = false;
    std::uint8_t _depth = 24;

    mutable std::mutex _mutex;
    NativeLook _look;                // guarded by _mutex
    WindowPlacement _placement;      // guarded by _mutex: as last placed
    bool _placed = false;            // guarded by _mutex
    bool _mapped = false;            // guarded by _mutex
    Rect _known;                     // guarded by _mutex: asked for or granted last
    std::uint64_t _requests = 0;     // guarded by _mutex
    std::uint16_t _lastRequest = 0;  // guarded by _mutex: sequence of the last geometry request
    xcb_window_t _parent = 0;        // guarded by _mutex
    xcb_window_t _below = 0;         // guarded by _mutex: the sibling right below, as last told

    // The back buffer, on the window's thread.
    int _width = 0;
    int _height = 0;
    std::uint32_t* _pixels = nullptr;  // the buffer drawn into
    std::vector<std::uint32_t> _memory;
    // Two in shared memory, so that drawing never waits for the server to
    // read the picture just shown.
    std::array<SharedBuffer, 2> _shared;
    int _current = 0;
    bool _shmRefused = false;
    std::vector<std::uint8_t> _opaque;  // the shape as last set, one byte a pixel
    bool _shapeSet = false;             // whether _opaque is what the server holds at this size
};

}  // namespace platform::x11
