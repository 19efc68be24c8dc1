#pragma once

#include "platform/window/Messages.h"

namespace platform {

// WindowFromPoint: the shown window of the user that lies on top at a
// screen point; 0 when none does.
WindowHandle WindowFromPoint(int x, int y);

// mouse_event for the left button: the press or release at a screen point
// goes to the window on top there, posted as WM_LBUTTONDOWN or
// WM_LBUTTONUP with the point in that window's coordinates. False when no
// window lies there or the post failed.
enum class MouseButtonEvent { LeftDown, LeftUp };
bool SendMouseButton(MouseButtonEvent event, int x, int y);

}  // namespace platform
