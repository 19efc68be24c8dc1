#pragma once

#include <atomic>
#include <memory>

#include "platform/window/Messages.h"

class EnvironCheckWnd;
class SessionState;
class UDPEventArgs;
class UsageCollector;

// The environment check's commands: the web-page client's "encheck" (show
// the check window, which starts a run when it was hidden) and
// "transtestresult" (the client's own speech test result, kept by the
// window), and the toolbar's command 18; each opening is a usage event.
// The classroom devices' state reaches the window through it. Owns the
// check window, which the UI thread creates hidden at start-up and
// destroys at shutdown; the commands reach it by messages only, so they
// run on any thread.
class EnvironCheck {
public:
    EnvironCheck(UsageCollector& usage, SessionState& session);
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
    // The toolbar's or the tray's command: shows the window (or brings it
    // to the front).
    void OnToolbarCommand();
    // UI thread: hides the window when there is one.
    void Hide();

    // What the main window learns of the devices, for the next run: kind 0
    // the microphone's connection (1 or -1), any other kind a receiver of
    // that hard type with its release number; the microphone's power.
    void SetDeviceState(int value, int kind);
    void SetBatteryLevel(int level);

private:
    // Shows the window and queues the usage event of the opening.
    void Open(const char* eventId);

    UsageCollector& _usage;
    SessionState& _session;
    std::unique_ptr<EnvironCheckWnd> _window;
    std::atomic<platform::WindowHandle> _handle{0};
};
