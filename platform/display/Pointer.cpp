#include "platform/display/Pointer.h"

#include <X11/Xlib.h>

#include <memory>

namespace platform {

std::optional<PointerPosition> QueryPointer() {
    const std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), XCloseDisplay);
    if (!display) return std::nullopt;
    ::Window root = 0;
    ::Window child = 0;
    int rootX = 0;
    int rootY = 0;
    int winX = 0;
    int winY = 0;
    unsigned mask = 0;
    if (!XQueryPointer(display.get(), DefaultRootWindow(display.get()), &root, &child, &rootX, &rootY, &winX, &winY,
                       &mask)) {
        return std::nullopt;
    }
    return PointerPosition{rootX, rootY};
}

}  // namespace platform
