#pragma once

#include <X11/Xlib.h>

#include "common/screen/IScreenCaptor.h"

namespace lumo::screen {

// Grabs with plain XGetImage: works on any server, at several times the cost of
// shared memory since every picture crosses the socket.
class XImageCaptor : public IScreenCaptor {
public:
    explicit XImageCaptor(const X11Connection& connection) : connection_(connection) {}
    ~XImageCaptor() override;

    const char* name() const override { return "XGetImage"; }
    bool grab(const Rect& area, GrabbedImage& image) override;

private:
    const X11Connection& connection_;
    XImage* image_ = nullptr;
};

}  // namespace lumo::screen
