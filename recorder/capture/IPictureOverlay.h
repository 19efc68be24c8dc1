#pragma once

#include "recorder/capture/ScreenGrab.h"

namespace scrivo {

// Something drawn into each picture after the screen content and before scaling (the
// cursor and its click or highlight effect, the overlay text).
class IPictureOverlay {
public:
    virtual ~IPictureOverlay() = default;
    // Whether drawing now would differ from the last drawing: while the screen does not
    // change and no overlay would, the last picture is used again.
    virtual bool changed() = 0;
    // originX/originY: the screen position of the image's top left pixel.
    virtual void draw(GrabbedImage& image, int originX, int originY) = 0;
};

}  // namespace scrivo
