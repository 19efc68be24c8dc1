#include "platform/window/Keys.h"

#include "platform/window/NativeWindow.h"

namespace platform {
namespace {

thread_local unsigned HeldModifiers = 0;

}  // namespace

bool KeyHeld(WParam virtualKey) {
    switch (virtualKey) {
        case VK_SHIFT:
            return (HeldModifiers & kNativeShift) != 0;
        case VK_CONTROL:
            return (HeldModifiers & kNativeControl) != 0;
        case VK_MENU:
            return (HeldModifiers & kNativeAlt) != 0;
        default:
            return false;
    }
}

void SetHeldModifiers(unsigned modifiers) { HeldModifiers = modifiers; }

}  // namespace platform
