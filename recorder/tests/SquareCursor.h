#pragma once

#include <X11/Xlib.h>

#include <cstdint>

namespace scrivo::test {

// A solid square cursor of one colour on the root window of the test's X server, its
// hot spot at (hotX, hotY), for as long as the object lives.
class SquareCursor {
public:
    SquareCursor(int size, uint32_t rgb, int hotX, int hotY);
    ~SquareCursor();
    SquareCursor(const SquareCursor&) = delete;
    SquareCursor& operator=(const SquareCursor&) = delete;

private:
    Display* display_ = nullptr;
    Cursor cursor_ = 0;
};

}  // namespace scrivo::test
