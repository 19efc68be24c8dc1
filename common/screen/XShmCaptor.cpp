#include "common/screen/XShmCaptor.h"

#include <X11/Xutil.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include "common/screen/ScreenLog.h"

namespace lumo::screen {

bool XShmCaptor::isAvailable(const X11Connection& connection) {
    return XShmQueryExtension(connection.display()) == True;
}

bool XShmCaptor::probe() {
    const Size size = connection_.screenSize();
    return prepare(size.width, size.height);
}

bool XShmCaptor::prepare(int width, int height) {
    if (image_ != nullptr && image_->width == width && image_->height == height) {
        return true;
    }
    release();
    Display* display = connection_.display();
    const int screen = DefaultScreen(display);
    image_ = XShmCreateImage(display, DefaultVisual(display, screen), DefaultDepth(display, screen), ZPixmap, nullptr,
                             &segment_, width, height);
    if (image_ == nullptr) {
        SCREEN_ERROR("XShmCreateImage failed for " << width << "x" << height);
        return false;
    }
    segment_.shmid = shmget(IPC_PRIVATE, size_t(image_->bytes_per_line) * image_->height, IPC_CREAT | 0600);
    if (segment_.shmid < 0) {
        SCREEN_ERROR("shmget failed for " << width << "x" << height);
        release();
        return false;
    }
    segment_.shmaddr = image_->data = static_cast<char*>(shmat(segment_.shmid, nullptr, 0));
    // Marked for removal now, so the segment goes with the last detach even after a crash.
    shmctl(segment_.shmid, IPC_RMID, nullptr);
    if (segment_.shmaddr == reinterpret_cast<char*>(-1)) {
        segment_.shmaddr = image_->data = nullptr;
        SCREEN_ERROR("shmat failed");
        release();
        return false;
    }
    segment_.readOnly = False;
    const unsigned long errorsBefore = x11ErrorCount();
    attached_ = XShmAttach(display, &segment_) == True;
    XSync(display, False);
    if (attached_ && x11ErrorCount() != errorsBefore) {
        attached_ = false;  // the server could not attach our segment
    }
    if (!attached_) {
        SCREEN_ERROR("XShmAttach failed");
        release();
        return false;
    }
    return true;
}

bool XShmCaptor::grab(const Rect& area, GrabbedImage& image) {
    if (!prepare(area.width(), area.height())) {
        return false;
    }
    if (!XShmGetImage(connection_.display(), connection_.root(), image_, area.left, area.top, AllPlanes)) {
        return false;
    }
    image = {reinterpret_cast<uint8_t*>(image_->data), image_->width, image_->height, image_->bytes_per_line};
    return true;
}

void XShmCaptor::release() {
    Display* display = connection_.display();
    if (attached_) {
        XShmDetach(display, &segment_);
        XSync(display, False);
        attached_ = false;
    }
    if (segment_.shmaddr != nullptr) {
        shmdt(segment_.shmaddr);
        segment_.shmaddr = nullptr;
    }
    if (image_ != nullptr) {
        image_->data = nullptr;
        XDestroyImage(image_);
        image_ = nullptr;
    }
}

}  // namespace lumo::screen
