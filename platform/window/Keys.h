#pragma once

#include "platform/window/Messages.h"

namespace platform {

// Virtual-key codes, in wParam of WM_KEYDOWN and WM_KEYUP, with Windows'
// values; letters and digits are their upper-case ASCII codes.
inline constexpr WParam VK_BACK = 0x08;
inline constexpr WParam VK_TAB = 0x09;
inline constexpr WParam VK_RETURN = 0x0D;
inline constexpr WParam VK_SHIFT = 0x10;
inline constexpr WParam VK_CONTROL = 0x11;
inline constexpr WParam VK_MENU = 0x12;  // Alt
inline constexpr WParam VK_ESCAPE = 0x1B;
inline constexpr WParam VK_SPACE = 0x20;
inline constexpr WParam VK_PRIOR = 0x21;
inline constexpr WParam VK_NEXT = 0x22;
inline constexpr WParam VK_END = 0x23;
inline constexpr WParam VK_HOME = 0x24;
inline constexpr WParam VK_LEFT = 0x25;
inline constexpr WParam VK_UP = 0x26;
inline constexpr WParam VK_RIGHT = 0x27;
inline constexpr WParam VK_DOWN = 0x28;
inline constexpr WParam VK_INSERT = 0x2D;
inline constexpr WParam VK_DELETE = 0x2E;
inline constexpr WParam VK_F1 = 0x70;

// GetKeyState for Shift, Control and Alt (VK_SHIFT, VK_CONTROL, VK_MENU):
// held when the key or mouse message being handled on this thread was
// made; false for any other key.
bool KeyHeld(WParam virtualKey);

// For the display: the modifiers (NativeEvent's bits) that go with the
// messages handled from now on on this thread.
void SetHeldModifiers(unsigned modifiers);

}  // namespace platform
