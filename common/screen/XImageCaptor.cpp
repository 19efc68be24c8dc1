#include "common/screen/XImageCaptor.h"

#include <X11/Xutil.h>

namespace lumo::screen {

XImageCaptor::~XImageCaptor() {
    if (image_ != nullptr) {
        XDestroyImage(image_);
    }
}

bool XImageCaptor::grab(const Rect& area, GrabbedImage& image) {
    if (image_ != nullptr) {
        XDestroyImage(image_);
    }
    image_ = XGetImage(connection_.display(), connection_.root(), area.left, area.top, area.width(), area.height(),
                       AllPlanes, ZPixmap);
    if (image_ == nullptr) {
        return false;
    }
    image = {reinterpret_cast<uint8_t*>(image_->data), image_->width, image_->height, image_->bytes_per_line};
    return true;
}

}  // namespace lumo::screen
