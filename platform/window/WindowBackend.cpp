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

void WindowBackend::setClipboardText(const std::string& text) {
    std::lock_guard<std::mutex> lock(_clipboardMutex);
    _clipboard = text;
}

std::optional<std::string> WindowBackend::clipboardText() {
    std::lock_guard<std::mutex> lock(_clipboardMutex);
    return _clipboard;
}

WindowBackend& WindowBackend::forProcess() {
    const char* display = std::getenv("DISPLAY");
    if (display != nullptr && *display != '\0') return x11::X11Backend::instance();
    static HeadlessBackend headless;
    return headless;
}

}  // namespace platform
