#include "recorder/tests/ScreenPainter.h"

#include <stdexcept>
#include <vector>

namespace scrivo::test {

ScreenPainter::ScreenPainter() {
    display_ = XOpenDisplay(nullptr);
    if (display_ == nullptr) {
        throw std::runtime_error("no X display for the painter");
    }
}

ScreenPainter::~ScreenPainter() {
    if (cursor_ != 0) {
        XUndefineCursor(display_, DefaultRootWindow(display_));
        XFreeCursor(display_, cursor_);
    }
    XCloseDisplay(display_);
}

void ScreenPainter::fill(int x, int y, int width, int height, uint32_t rgb) {
    const Window root = DefaultRootWindow(display_);
    GC gc = XCreateGC(display_, root, 0, nullptr);
    XSetSubwindowMode(display_, gc, IncludeInferiors);
    XSetForeground(display_, gc, rgb);
    XFillRectangle(display_, root, gc, x, y, unsigned(width), unsigned(height));
    XFreeGC(display_, gc);
    XSync(display_, False);
}

void ScreenPainter::setSquareCursor(int size, uint32_t rgb, int hotX, int hotY) {
    const Window root = DefaultRootWindow(display_);
    const std::vector<char> bits(size_t((size + 7) / 8 * size), char(0xFF));
    Pixmap source = XCreateBitmapFromData(display_, root, bits.data(), unsigned(size), unsigned(size));
    Pixmap mask = XCreateBitmapFromData(display_, root, bits.data(), unsigned(size), unsigned(size));
    XColor foreground{};
    foreground.red = uint16_t(((rgb >> 16) & 0xFF) * 257);
    foreground.green = uint16_t(((rgb >> 8) & 0xFF) * 257);
    foreground.blue = uint16_t((rgb & 0xFF) * 257);
    XColor background{};
    if (cursor_ != 0) {
        XFreeCursor(display_, cursor_);
    }
    cursor_ = XCreatePixmapCursor(display_, source, mask, &foreground, &background, unsigned(hotX), unsigned(hotY));
    XDefineCursor(display_, root, cursor_);
    XFreePixmap(display_, source);
    XFreePixmap(display_, mask);
    XSync(display_, False);
}

void ScreenPainter::movePointer(int x, int y) {
    XWarpPointer(display_, None, DefaultRootWindow(display_), 0, 0, 0, 0, x, y);
    XSync(display_, False);
}

}  // namespace scrivo::test
