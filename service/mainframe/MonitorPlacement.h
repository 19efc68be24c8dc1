#pragma once

#include <list>
#include <vector>

#include "service/core/Monitors.h"

// Placement of windows on a picked area: which monitor holds it, and the
// area in the coordinates of a scaled monitor.

// A monitor as the placement sees it: its rectangle in the desktop's
// (scaled) coordinates and the position and size of its display mode in
// physical pixels. Without scaling the two are the same.
struct MonitorMode {
    MonitorRect logical;
    int x = 0, y = 0, width = 0, height = 0;
};

// The monitors of the display with their modes (no scaling here).
std::vector<MonitorMode> ReadMonitorModes();

// One monitor's step of the conversion: when `rect` (physical pixels) lies
// on the monitor's mode, it is moved into the monitor's scaled coordinates
// around its left and top edge (the scale cut to two decimals, values cut
// towards zero) and `scale` takes the monitor's scale. Otherwise nothing
// changes. Always true: the enumeration goes on.
bool ConvertRectOnMonitor(const MonitorMode& monitor, MonitorRect& rect, double& scale);

// The area in the scaled coordinates of the monitor that holds it, which
// becomes the recorded monitor (SelectMonitorOfRect); an area on no monitor
// comes back unchanged.
MonitorRect ConvertRectToMonitor(const MonitorRect& area, const std::vector<MonitorMode>& monitors);

// Makes the last monitor that wholly holds the area the recorded one
// (CurrentScreenNumber); an area on no monitor leaves it as it is.
void SelectMonitorOfRect(const MonitorRect& area, const std::list<MonitorRect>& monitors);
