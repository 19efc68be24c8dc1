#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <vector>

struct _XDisplay;

namespace platform {

// A monitor's rectangle in screen coordinates: right and bottom are left
// and top plus its size in pixels.
struct MonitorRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool operator==(const MonitorRect&) const = default;
};

// The monitor of `monitors` that holds the point, else the first one; none
// from an empty list.
inline std::optional<MonitorRect> MonitorHolding(const std::vector<MonitorRect>& monitors, int x, int y) {
    for (const MonitorRect& m : monitors) {
        if (x >= m.left && x < m.right && y >= m.top && y < m.bottom) return m;
    }
    if (monitors.empty()) return std::nullopt;
    return monitors.front();
}

// Moves the place of a `width` x `height` area at `x`,`y` onto the monitor
// where it reaches past an edge; one larger than the monitor keeps its left
// or top edge on the monitor.
inline void KeepOnMonitor(const MonitorRect& monitor, int& x, int& y, int width, int height) {
    x = std::max(monitor.left, std::min(x, monitor.right - width));
    y = std::max(monitor.top, std::min(y, monitor.bottom - height));
}

// The most monitors a list holds, as the monitor tables of the programs do.
inline constexpr std::size_t kMaxMonitors = 10;

// The server lists monitors: it has XRandR 1.5.
bool HasMonitorList(_XDisplay* display);

// The active monitors of the X screen in the order XRandR lists them, which
// is the order in which the recorder's screen numbers ("recordScreenNum")
// count them from 1; each by its position and size, at most kMaxMonitors.
// A server without XRandR 1.5 has the whole screen as its one monitor.
// `primary`, when given, gets the index of the monitor that XRandR marks as
// the primary one (0 when none of the listed ones is).
std::vector<MonitorRect> ReadMonitors(_XDisplay* display, std::size_t* primary = nullptr);
// The same over a connection of its own to the display named by DISPLAY;
// empty when there is none.
std::vector<MonitorRect> ReadMonitors(std::size_t* primary = nullptr);

// How many times this process asked an X server for its monitor list.
unsigned long MonitorListRequests();

}  // namespace platform
