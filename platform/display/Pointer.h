#pragma once

#include <optional>

namespace platform {

// Where the mouse pointer is on the screen of the display named by DISPLAY
// (GetCursorPos); nothing when there is no display.
struct PointerPosition {
    int x = 0;
    int y = 0;
};
std::optional<PointerPosition> QueryPointer();

}  // namespace platform
