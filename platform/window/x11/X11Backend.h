#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/window/NativeWindow.h"

namespace platform::x11 {

class X11Connection;
class X11Window;

// Windows on the X server that DISPLAY names: one connection for the
// process, opened with the first window shown and opened again for a later
// window once a server went away. While no server answers, windows get no
// native window and live on their state alone.
class X11Backend : public WindowBackend {
public:
    static X11Backend& instance();

    std::unique_ptr<NativeWindow> createWindow(const NativeLook& look, const WindowPlacement& placement,
                                               NativeEventSink sink) override;
    // The CLIPBOARD selection while a server answers; else the process's own.
    void setClipboardText(const std::string& text) override;
    std::optional<std::string> clipboardText() override;

    // Stacks this process's shown windows as their placements say: the
    // topmost band above the others, the window raised last on top of its
    // band; a pop-up menu above them all.
    void restack();
    // Whether `window` is the one the last stacking of ours put on top, or a
    // stacking of ours was sent after the server's answer numbered `seenAt`
    // (then what that answer showed is already being changed by us).
    bool isRequestedTop(const X11Window* window, std::uint16_t seenAt);
    void remove(X11Window* window);

private:
    X11Backend();
    std::shared_ptr<X11Connection> connection();
    std::shared_ptr<X11Connection> liveConnection();

    const pid_t _pid;
    std::mutex _mutex;
    std::shared_ptr<X11Connection> _connection;  // guarded by _mutex
    std::string _unreachable;                    // guarded by _mutex: the display that did not answer
    std::vector<X11Window*> _windows;            // guarded by _mutex
    const X11Window* _requestedTop = nullptr;    // guarded by _mutex: on top as last stacked
    std::uint16_t _restackSequence = 0;          // guarded by _mutex: the last stacking request
};

}  // namespace platform::x11
