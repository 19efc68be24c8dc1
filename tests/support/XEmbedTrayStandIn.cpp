#include "tests/support/XEmbedTrayStandIn.h"

#include <X11/Xlib.h>

#include <chrono>

#include "tests/support/WaitUntil.h"

namespace lumo::test {

XEmbedTrayStandIn::XEmbedTrayStandIn(int x, int y, int size, std::uint32_t background)
    : _display(XOpenDisplay(nullptr)), _x(x), _y(y), _size(size) {
    const ::Window root = DefaultRootWindow(_display);
    XSetWindowAttributes attributes{};
    attributes.background_pixel = background;
    attributes.override_redirect = True;
    _tray = XCreateWindow(_display, root, x, y, static_cast<unsigned>(size), static_cast<unsigned>(size), 0,
                          CopyFromParent, InputOutput, CopyFromParent, CWBackPixel | CWOverrideRedirect, &attributes);
    XMapWindow(_display, _tray);
    const Atom selection = XInternAtom(_display, "_NET_SYSTEM_TRAY_S0", False);
    XSetSelectionOwner(_display, selection, _tray, CurrentTime);
    XEvent manager{};
    manager.xclient.type = ClientMessage;
    manager.xclient.window = root;
    manager.xclient.message_type = XInternAtom(_display, "MANAGER", False);
    manager.xclient.format = 32;
    manager.xclient.data.l[0] = CurrentTime;
    manager.xclient.data.l[1] = static_cast<long>(selection);
    manager.xclient.data.l[2] = static_cast<long>(_tray);
    XSendEvent(_display, root, False, StructureNotifyMask, &manager);
    XSync(_display, False);
}

XEmbedTrayStandIn::~XEmbedTrayStandIn() { XCloseDisplay(_display); }

unsigned long XEmbedTrayStandIn::dock() {
    const Atom opcode = XInternAtom(_display, "_NET_SYSTEM_TRAY_OPCODE", False);
    ::Window icon = 0;
    WaitUntil(
        [&] {
            while (XPending(_display) > 0) {
                XEvent event;
                XNextEvent(_display, &event);
                if (event.type == ClientMessage && event.xclient.message_type == opcode &&
                    event.xclient.data.l[1] == 0) {
                    icon = static_cast<::Window>(event.xclient.data.l[2]);
                }
            }
            return icon != 0;
        },
        std::chrono::seconds(10));
    if (icon == 0) return 0;
    XAddToSaveSet(_display, icon);
    XReparentWindow(_display, icon, _tray, 0, 0);
    XResizeWindow(_display, icon, static_cast<unsigned>(_size), static_cast<unsigned>(_size));
    XMapWindow(_display, icon);
    XSync(_display, False);
    return icon;
}

std::size_t XEmbedTrayStandIn::children() const {
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* list = nullptr;
    unsigned count = 0;
    XQueryTree(_display, _tray, &root, &parent, &list, &count);
    if (list != nullptr) XFree(list);
    return count;
}

}  // namespace lumo::test
