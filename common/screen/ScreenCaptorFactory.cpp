#include "common/screen/IScreenCaptor.h"
#include "common/screen/ScreenLog.h"
#include "common/screen/XDamageCaptor.h"
#include "common/screen/XImageCaptor.h"
#include "common/screen/XShmCaptor.h"

namespace lumo::screen {
namespace {

// The scaler reads the pixels as BGRX, which is what a 24/32-bit TrueColor root gives
// on a little-endian machine.
bool hasBgrxPixels(Display* display) {
    const int screen = DefaultScreen(display);
    const Visual* visual = DefaultVisual(display, screen);
    int formats = 0;
    XPixmapFormatValues* list = XListPixmapFormats(display, &formats);
    int bitsPerPixel = 0;
    for (int i = 0; i < formats; ++i) {
        if (list[i].depth == DefaultDepth(display, screen)) {
            bitsPerPixel = list[i].bits_per_pixel;
        }
    }
    if (list != nullptr) {
        XFree(list);
    }
    return bitsPerPixel == 32 && visual->red_mask == 0xFF0000 && visual->green_mask == 0xFF00 &&
           visual->blue_mask == 0xFF && ImageByteOrder(display) == LSBFirst;
}

// The plain way of reading pixels: shared memory when it works, else XGetImage.
std::unique_ptr<IScreenCaptor> createGrabber(const X11Connection& connection) {
    if (XShmCaptor::isAvailable(connection)) {
        auto captor = std::make_unique<XShmCaptor>(connection);
        if (captor->probe()) {
            return captor;
        }
        SCREEN_WARN("screen capture: MIT-SHM present but unusable, falling back to XGetImage");
    } else {
        SCREEN_WARN("screen capture: MIT-SHM missing, falling back to XGetImage");
    }
    return std::make_unique<XImageCaptor>(connection);
}

}  // namespace

std::unique_ptr<IScreenCaptor> createScreenCaptor(const X11Connection& connection) {
    if (!connection.isOpen()) {
        return nullptr;
    }
    if (!hasBgrxPixels(connection.display())) {
        SCREEN_ERROR("screen capture: the root window is not 32-bit BGRX, nothing can be recorded");
        return nullptr;
    }
    std::unique_ptr<IScreenCaptor> grabber = createGrabber(connection);
    if (!XDamageCaptor::isAvailable(connection)) {
        SCREEN_WARN("screen capture: DAMAGE missing, every picture is grabbed");
        SCREEN_INFO("screen capture through " << grabber->name());
        return grabber;
    }
    auto captor = std::make_unique<XDamageCaptor>(connection, std::move(grabber));
    SCREEN_INFO("screen capture through " << captor->name());
    return captor;
}

}  // namespace lumo::screen
