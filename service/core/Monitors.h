#pragma once

#include <list>

// A monitor's rectangle in desktop coordinates: right and bottom are the
// left and top plus the size in pixels.
struct MonitorRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    bool operator==(const MonitorRect&) const = default;
};

// The active monitors of the X display named by DISPLAY, in the order XRandR
// reports them, each by the position and size of its current mode; empty
// when there is no display. Runs on the UI thread.
std::list<MonitorRect> EnumMonitors();
