#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include "common/screen/IScreenCaptor.h"

namespace lumo::screen {

// Grabs through a shared-memory image (MIT-SHM): the server writes the pixels straight
// into our segment, no copy through the socket.
class XShmCaptor : public IScreenCaptor {
public:
    explicit XShmCaptor(const X11Connection& connection) : connection_(connection) {}
    ~XShmCaptor() override { release(); }

    // Whether the server offers MIT-SHM; must be asked before any SHM request, since
    // an unanswered one closes the connection.
    static bool isAvailable(const X11Connection& connection);
    // Sets up a first segment to prove that attaching works on this server.
    bool probe();

    const char* name() const override { return "XShm"; }
    bool grab(const Rect& area, GrabbedImage& image) override;

private:
    bool prepare(int width, int height);
    void release();

    const X11Connection& connection_;
    XShmSegmentInfo segment_{};
    XImage* image_ = nullptr;
    bool attached_ = false;
};

}  // namespace lumo::screen
