#pragma once

#include <cstdint>

#include "platform/window/Messages.h"

namespace platform::ui {

// What the UI library hands a control's doEvent, as DuiLib's TEventUI: a
// timer of the control (`id`), or the pointer at a client point (`x`, `y`);
// the wheel's delta is in the high word of `wParam`, as WM_MOUSEWHEEL has
// it.
struct ControlEvent {
    enum class Type { Timer, ButtonDown, ButtonUp, MouseMove, ScrollWheel };
    Type type = Type::Timer;
    int x = 0;
    int y = 0;
    WParam wParam = 0;
    int id = 0;

    bool isMouse() const { return type != Type::Timer; }
};

}  // namespace platform::ui
