#pragma once

#include <cstdint>
#include <memory>

#include "common/screen/ScreenRect.h"
#include "common/screen/X11Connection.h"

namespace lumo::screen {

// Pixels of one grab: 32-bit BGRX rows, valid until the captor's next grab.
struct GrabbedImage {
    uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
};

// One way of reading the screen's pixels. Each backend lives in its own file; the
// recording thread owns the captor and its connection.
class IScreenCaptor {
public:
    virtual ~IScreenCaptor() = default;
    virtual const char* name() const = 0;
    // Copies `area` (inside the root window) of the screen; false when it failed.
    virtual bool grab(const Rect& area, GrabbedImage& image) = 0;

    // The change-driven form of grab. size is the byte count of a new picture
    // (width x height x 4); 0 when nothing changed inside `area` since the last picture
    // (image then describes that picture, whose pixels the caller may have drawn over);
    // -1 when the screen itself changed (its size, or the area's) and the captor set
    // itself up again: no picture, and whatever depends on the size must be rebuilt.
    // False when the grab failed. Captors that cannot tell changes always grab.
    virtual bool queryFrame(const Rect& area, GrabbedImage& image, int& size) {
        if (!grab(area, image)) {
            return false;
        }
        size = image.width * image.height * 4;
        return true;
    }
};

// The cheapest captor the server offers: shared memory when MIT-SHM is there and
// works, else plain XGetImage, told of changes by DAMAGE when the server has it. Null
// when the screen's pixel layout is not 32-bit BGRX.
std::unique_ptr<IScreenCaptor> createScreenCaptor(const X11Connection& connection);

}  // namespace lumo::screen
