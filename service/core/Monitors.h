#pragma once

#include <atomic>
#include <list>

#include "platform/display/Monitors.h"

// A monitor's rectangle in desktop coordinates: right and bottom are the
// left and top plus the size in pixels.
using MonitorRect = platform::MonitorRect;

// The active monitors of the X display named by DISPLAY, in the order XRandR
// reports them (platform::ReadMonitors), each by the position and size of
// its current mode; empty when there is no display. Runs on the UI thread.
std::list<MonitorRect> EnumMonitors();

// The number, counted from 1, of the monitor that is recorded: a full-screen
// start names it, an area start takes the monitor that holds the area; the
// slide pictures are taken of it. Kept between recordings.
extern std::atomic<int> CurrentScreenNumber;
