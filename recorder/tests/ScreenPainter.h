#pragma once

#include <X11/Xlib.h>

#include <cstdint>

namespace scrivo::test {

// A client of the test's X server that draws on the root window and sets its cursor,
// as other programs would.
class ScreenPainter {
public:
    ScreenPainter();
    ~ScreenPainter();
    ScreenPainter(const ScreenPainter&) = delete;
    ScreenPainter& operator=(const ScreenPainter&) = delete;

    void fill(int x, int y, int width, int height, uint32_t rgb);
    // A solid square cursor of the given size and colour, its hot spot at (hotX, hotY).
    void setSquareCursor(int size, uint32_t rgb, int hotX, int hotY);
    void movePointer(int x, int y);

private:
    Display* display_ = nullptr;
    Cursor cursor_ = 0;
};

}  // namespace scrivo::test
