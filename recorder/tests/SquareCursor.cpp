#include "recorder/tests/SquareCursor.h"

#include <stdexcept>
#include <vector>

namespace scrivo::test {

SquareCursor::SquareCursor(int size, uint32_t rgb, int hotX, int hotY) {
    display_ = XOpenDisplay(nullptr);
    if (display_ == nullptr) {
        throw std::runtime_error("no X display for the cursor");
    }
    const Window root = DefaultRootWindow(display_);
    const std::vector<char> bits(size_t((size + 7) / 8 * size), char(0xFF));
    Pixmap source = XCreateBitmapFromData(display_, root, bits.data(), unsigned(size), unsigned(size));
    Pixmap mask = XCreateBitmapFromData(display_, root, bits.data(), unsigned(size), unsigned(size));
    XColor foreground{};
    foreground.red = uint16_t(((rgb >> 16) & 0xFF) * 257);
    foreground.green = uint16_t(((rgb >> 8) & 0xFF) * 257);
    foreground.blue = uint16_t((rgb & 0xFF) * 257);
    XColor background{};
    cursor_ = XCreatePixmapCursor(display_, source, mask, &foreground, &background, unsigned(hotX), unsigned(hotY));
    XDefineCursor(display_, root, cursor_);
    XFreePixmap(display_, source);
    XFreePixmap(display_, mask);
    XSync(display_, False);
}

SquareCursor::~SquareCursor() {
    XUndefineCursor(display_, DefaultRootWindow(display_));
    XFreeCursor(display_, cursor_);
    XCloseDisplay(display_);
}

}  // namespace scrivo::test
