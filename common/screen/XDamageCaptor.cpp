#include "common/screen/XDamageCaptor.h"

#include <X11/extensions/Xrandr.h>

#include "common/screen/ScreenLog.h"

namespace lumo::screen {
namespace {

bool overlaps(const XRectangle& r, const Rect& area) {
    return r.x < area.right && r.x + r.width > area.left && r.y < area.bottom && r.y + r.height > area.top;
}

}  // namespace

bool XDamageCaptor::isAvailable(const X11Connection& connection) {
    int event = 0, error = 0;
    return XDamageQueryExtension(connection.display(), &event, &error) &&
           XFixesQueryExtension(connection.display(), &event, &error);
}

XDamageCaptor::XDamageCaptor(const X11Connection& connection, std::unique_ptr<IScreenCaptor> inner)
    : connection_(connection), inner_(std::move(inner)), name_(std::string("XDamage+") + inner_->name()) {
    Display* display = connection_.display();
    int error = 0;
    XDamageQueryExtension(display, &damageEventBase_, &error);
    int major = 2, minor = 0;
    XFixesQueryVersion(display, &major, &minor);
    damage_ = XDamageCreate(display, connection_.root(), XDamageReportNonEmpty);
    parts_ = XFixesCreateRegion(display, nullptr, 0);
    int randrError = 0;
    if (XRRQueryExtension(display, &randrEventBase_, &randrError)) {
        XRRSelectInput(display, connection_.root(), RRScreenChangeNotifyMask);
    } else {
        randrEventBase_ = -1;
    }
    XSync(display, False);
}

XDamageCaptor::~XDamageCaptor() {
    Display* display = connection_.display();
    XDamageDestroy(display, damage_);
    XFixesDestroyRegion(display, parts_);
    XSync(display, False);
}

void XDamageCaptor::readEvents() {
    Display* display = connection_.display();
    // A round trip first, so that every drawing the server did so far has been told.
    XSync(display, False);
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == damageEventBase_ + XDamageNotify) {
            damagePending_ = true;
        } else if (randrEventBase_ >= 0 && event.type == randrEventBase_ + RRScreenChangeNotify) {
            XRRUpdateConfiguration(&event);
            screenChanged_ = true;
        } else {
            connection_.noteMonitorChange(event);
        }
    }
}

bool XDamageCaptor::damagedWithin(const Rect& area) {
    if (!damagePending_) {
        return false;
    }
    damagePending_ = false;
    Display* display = connection_.display();
    XDamageSubtract(display, damage_, None, parts_);
    int count = 0;
    XRectangle* rects = XFixesFetchRegion(display, parts_, &count);
    bool hit = false;
    for (int i = 0; i < count && !hit; ++i) {
        hit = overlaps(rects[i], area);
    }
    if (rects != nullptr) {
        XFree(rects);
    }
    return hit;
}

bool XDamageCaptor::grab(const Rect& area, GrabbedImage& image) {
    readEvents();
    // What is drawn from here on is damage for the next picture.
    damagedWithin(area);
    if (!inner_->grab(area, image)) {
        grabbed_ = false;
        return false;
    }
    grabbed_ = true;
    lastArea_ = area;
    last_ = image;
    return true;
}

bool XDamageCaptor::queryFrame(const Rect& area, GrabbedImage& image, int& size) {
    readEvents();
    const bool resized = grabbed_ && (area.width() != lastArea_.width() || area.height() != lastArea_.height());
    if (screenChanged_ || resized) {
        SCREEN_INFO("the screen changed: capture set up again for " << area.width() << "x" << area.height());
        screenChanged_ = false;
        grabbed_ = false;
        damagePending_ = true;
        lastArea_ = area;
        size = -1;
        return true;
    }
    if (grabbed_ && area == lastArea_ && !damagedWithin(area)) {
        image = last_;
        size = 0;
        return true;
    }
    if (!grab(area, image)) {
        return false;
    }
    size = image.width * image.height * 4;
    return true;
}

}  // namespace lumo::screen
