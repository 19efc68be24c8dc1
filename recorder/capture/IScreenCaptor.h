#pragma once

#include <cstdint>
#include <memory>

#include "recorder/capture/Geometry.h"
#include "recorder/capture/X11Connection.h"

namespace scrivo {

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
};

// The cheapest captor the server offers: shared memory when MIT-SHM is there and
// works, else plain XGetImage. Null when the screen's pixel layout is not 32-bit BGRX.
std::unique_ptr<IScreenCaptor> createScreenCaptor(const X11Connection& connection);

}  // namespace scrivo
