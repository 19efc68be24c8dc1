#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "platform/display/MonitorWatch.h"
#include "platform/window/WindowPlacement.h"
#include "service/core/Monitors.h"

// The toolbar's table of monitor rectangles: at most ten (the rest of a
// larger set are left out), in the order the system lists them, and the
// index of the primary monitor. A point is on a monitor when left <= x <
// right and top <= y < bottom.
//
// The toolbar refreshes its table on every 500 ms timer: the monitors are
// read over one kept connection, from the server only after it told of a
// change. Belongs to the UI thread.
class MonitorTable {
public:
    static constexpr std::size_t kCapacity = 10;

    // Reads the monitors again.
    void Refresh();
    // For tests: the table as given.
    void Assign(const std::vector<MonitorRect>& monitors, std::size_t primary = 0);

    int Count() const { return static_cast<int>(_monitors.size()); }
    int Primary() const { return static_cast<int>(_primary); }
    // Monitor `index`; an empty rectangle when there is none.
    MonitorRect At(int index) const;
    const std::vector<MonitorRect>& All() const { return _monitors; }

    // The first monitor holding the point; Count() when none does.
    int IndexAt(int x, int y) const;
    // The first monitor whose left edge is at or left of the window's left
    // edge and whose right edge lies right of the window's right edge;
    // Count() when none.
    int IndexHoldingHorizontally(const platform::Rect& window) const;
    // The first monitor holding the whole rectangle; Count() when none.
    int IndexHolding(const platform::Rect& window) const;

private:
    platform::DisplayMonitors _display;
    std::vector<MonitorRect> _monitors;
    std::size_t _primary = 0;
};
