#pragma once

#include <atomic>
#include <memory>

#include "platform/window/Messages.h"

class EnvironCheckWnd;
class UDPEventArgs;

// The environment check's commands: the web-page client's "encheck" (show
// the check window, which starts a run when it was hidden) and
// "transtestresult" (the client's own speech test result, kept by the
// window), and the toolbar's command 18. Owns the check window, which the
// UI thread creates hidden at start-up and destroys at shutdown; the
// commands reach it by messages only, so they run on any thread.
class EnvironCheck {
public:
    EnvironCheck();
    ~EnvironCheck();
    EnvironCheck(const EnvironCheck&) = delete;
    EnvironCheck& operator=(const EnvironCheck&) = delete;

    // UI thread. A window that cannot be built is logged and left out.
    void Create(platform::WindowHandle mainWindow, int dpi);
    // UI thread: stops a run and ends the window.
    void Destroy();

    // The window has been created (any thread).
    bool Exists() const { return _handle.load() != 0; }
    bool OnEnCheck(const UDPEventArgs& args);
    bool OnTransTestResult(const UDPEventArgs& args);
    // Shows the window (or brings it to the front).
    void ShowCheck();

private:
    std::unique_ptr<EnvironCheckWnd> _window;
    std::atomic<platform::WindowHandle> _handle{0};
};
