#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xfixes.h>

#include <memory>
#include <string>

#include "common/screen/IScreenCaptor.h"

namespace lumo::screen {

// Change-driven capture, the way desktop duplication hands out pictures: DAMAGE tells
// which parts of the screen were drawn, so a picture is grabbed (through the captor it
// wraps) only when something changed inside the area; a new screen size, or a new
// area size, sets the capture up again and skips one picture.
class XDamageCaptor : public IScreenCaptor {
public:
    // DAMAGE with XFIXES regions are needed.
    static bool isAvailable(const X11Connection& connection);

    XDamageCaptor(const X11Connection& connection, std::unique_ptr<IScreenCaptor> inner);
    ~XDamageCaptor() override;

    const char* name() const override { return name_.c_str(); }
    // Grabs whatever changed; the damage seen so far is used up.
    bool grab(const Rect& area, GrabbedImage& image) override;
    bool queryFrame(const Rect& area, GrabbedImage& image, int& size) override;

private:
    void readEvents();
    bool damagedWithin(const Rect& area);

    const X11Connection& connection_;
    std::unique_ptr<IScreenCaptor> inner_;
    std::string name_;
    Damage damage_ = 0;
    XserverRegion parts_ = 0;
    int damageEventBase_ = 0;
    int randrEventBase_ = -1;
    bool damagePending_ = true;
    bool screenChanged_ = false;
    bool grabbed_ = false;
    Rect lastArea_;
    GrabbedImage last_;
};

}  // namespace lumo::screen
