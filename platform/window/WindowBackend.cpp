#include <cstdlib>

#include "platform/window/NativeWindow.h"
#include "platform/window/x11/X11Backend.h"

namespace platform {
namespace {

// No display: windows are their state alone.
class HeadlessBackend : public WindowBackend {
public:
    std::unique_ptr<NativeWindow> createWindow(const NativeLook&, const WindowPlacement&, NativeEventSink) override {
        return nullptr;
    }
};

}  // namespace

WindowBackend& WindowBackend::forProcess() {
    const char* display = std::getenv("DISPLAY");
    if (display != nullptr && *display != '\0') return x11::X11Backend::instance();
    static HeadlessBackend headless;
    return headless;
}

}  // namespace platform
