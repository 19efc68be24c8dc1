#include "platform/window/x11/X11Keys.h"

#include <X11/keysym.h>

#include "platform/Utf8.h"
#include "platform/window/Keys.h"

namespace platform::x11 {

unsigned VirtualKeyOf(std::uint32_t keysym) {
    if (keysym >= XK_a && keysym <= XK_z) return static_cast<unsigned>('A' + (keysym - XK_a));
    if (keysym >= XK_A && keysym <= XK_Z) return static_cast<unsigned>(keysym);
    if (keysym >= XK_0 && keysym <= XK_9) return static_cast<unsigned>(keysym);
    if (keysym >= XK_KP_0 && keysym <= XK_KP_9) return static_cast<unsigned>('0' + (keysym - XK_KP_0));
    if (keysym >= XK_F1 && keysym <= XK_F24) return static_cast<unsigned>(VK_F1 + (keysym - XK_F1));
    switch (keysym) {
        case XK_BackSpace:
            return VK_BACK;
        case XK_Tab:
        case XK_ISO_Left_Tab:
        case XK_KP_Tab:
            return VK_TAB;
        case XK_Return:
        case XK_KP_Enter:
            return VK_RETURN;
        case XK_Shift_L:
        case XK_Shift_R:
            return VK_SHIFT;
        case XK_Control_L:
        case XK_Control_R:
            return VK_CONTROL;
        case XK_Alt_L:
        case XK_Alt_R:
        case XK_Meta_L:
        case XK_Meta_R:
            return VK_MENU;
        case XK_Escape:
            return VK_ESCAPE;
        case XK_space:
        case XK_KP_Space:
            return VK_SPACE;
        case XK_Prior:
        case XK_KP_Prior:
            return VK_PRIOR;
        case XK_Next:
        case XK_KP_Next:
            return VK_NEXT;
        case XK_End:
        case XK_KP_End:
            return VK_END;
        case XK_Home:
        case XK_KP_Home:
            return VK_HOME;
        case XK_Left:
        case XK_KP_Left:
            return VK_LEFT;
        case XK_Up:
        case XK_KP_Up:
            return VK_UP;
        case XK_Right:
        case XK_KP_Right:
            return VK_RIGHT;
        case XK_Down:
        case XK_KP_Down:
            return VK_DOWN;
        case XK_Insert:
        case XK_KP_Insert:
            return VK_INSERT;
        case XK_Delete:
        case XK_KP_Delete:
            return VK_DELETE;
        default:
            return 0;
    }
}

std::string TextOfKeysym(std::uint32_t keysym) {
    std::string text;
    if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF)) {
        AppendUtf8(text, keysym);
    } else if (keysym >= 0x01000100 && keysym <= 0x0110FFFF) {
        AppendUtf8(text, keysym - 0x01000000);
    }
    return text;
}

}  // namespace platform::x11
