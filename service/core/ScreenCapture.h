#pragma once

#include <string>

// Takes a still picture of the screen and saves it as a JPEG file (whatever
// the path's extension says): the monitor numbered from 1 (0, or a number
// above the monitor count, is the first), or the monitor that shows the
// slide show when `followSlideShow` is set and a slide-show window is
// found, or the rectangle given by the four coordinates when they are not
// all 0 and make a rectangle; at half size when asked. The rectangle is
// clipped to the screen. True when the file was written; a failure leaves
// no file and a log line with its reason. Two captures may run at the same
// time: each opens its own display connection and monitor list.
bool CaptureScreen(const std::string& path, int monitorNumber, bool followSlideShow, bool halfSize, int left = 0,
                   int top = 0, int right = 0, int bottom = 0);

// The class of the presentation's slide-show window.
inline constexpr const char* kSlideShowWindowClass = "screenClass";
