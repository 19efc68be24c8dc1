#pragma once

#include <cstdint>
#include <mutex>

namespace platform {

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const Rect&) const = default;
};

// The smallest rectangle holding both.
inline Rect Unite(const Rect& a, const Rect& b) {
    const int left = a.x < b.x ? a.x : b.x, top = a.y < b.y ? a.y : b.y;
    const int right = a.x + a.width > b.x + b.width ? a.x + a.width : b.x + b.width;
    const int bottom = a.y + a.height > b.y + b.height ? a.y + a.height : b.y + b.height;
    return Rect{left, top, right - left, bottom - top};
}

// Where a window is, whether it is shown, how it stacks and when it was
// last activated: what any thread or process may read of a window without
// asking its thread, as Windows answers GetWindowRect, IsWindowVisible and
// GetForegroundWindow. Topmost windows lie above the others; within each of
// the two bands the window raised last lies on top. Of the shown windows,
// the one activated last has the focus.
struct WindowPlacement {
    Rect rect;
    bool visible = false;
    bool topmost = false;
    // When the window was last raised: the machine's monotonic clock in
    // nanoseconds, so that windows of different processes compare.
    std::uint64_t raisedAt = 0;
    // When the window was last activated, on the same clock; 0: never.
    std::uint64_t activatedAt = 0;

    bool operator==(const WindowPlacement&) const = default;
    // True when this window lies above `other`.
    bool above(const WindowPlacement& other) const {
        return topmost != other.topmost ? topmost : raisedAt > other.raisedAt;
    }
};

// The placement of one window, shared by the window object and the window
// registry, so that another thread can read it while the window goes.
class PlacementCell {
public:
    WindowPlacement get() const {
        std::lock_guard<std::mutex> lock(_mutex);
        return _value;
    }
    template <class Change>
    void change(Change&& change) {
        std::lock_guard<std::mutex> lock(_mutex);
        change(_value);
    }

private:
    mutable std::mutex _mutex;
    WindowPlacement _value;  // guarded by _mutex
};

}  // namespace platform
