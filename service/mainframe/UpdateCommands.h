#pragma once

#include <atomic>
#include <list>
#include <memory>
#include <mutex>

#include "common/runtime/UDPEventArgs.h"
#include "platform/window/Messages.h"

class CompanionLink;
class SessionState;
class ReleaseUpdateEventArgs;
class ReleaseUpdateUIWnd;
class ThreadBase;
class Toolbars;
class UpdateEventArgs;
class UpdateUIWnd;

// Software updates: the start-up check and the silent updater (when
// "modle" is 1), the web-page client's "update" (install now, or show or
// start the check), the check's answer (the update event, raised on the
// check's thread, which also runs the prompt modally) and the hand-over
// to the update client; and the devices' firmware upgrade ("releaseUpdate",
// a download thread per request, its progress window on the UI thread).
class UpdateCommands {
public:
    UpdateCommands(SessionState& session, Toolbars& toolbars, CompanionLink& companions);
    ~UpdateCommands();
    UpdateCommands(const UpdateCommands&) = delete;
    UpdateCommands& operator=(const UpdateCommands&) = delete;

    // Subscribes to the update event and, with "modle" 1, starts the
    // start-up check and the silent updater. `owner` owns the prompt.
    void Start(platform::WindowHandle owner, int dpi);
    // Closes a prompt that is shown and ends and joins the threads.
    void Stop();
    // UI thread: the firmware upgrade window, made hidden; closed again.
    void CreateWindows(platform::WindowHandle owner);
    void CloseWindows();

    bool OnUpdate(const UDPEventArgs& args);  // "update"
    void OnUpdateEvent(const void* sender, UpdateEventArgs& args);
    bool OnReleaseUpdate(const UDPEventArgs& args);  // "releaseUpdate"
    void OnReleaseUpdateEvent(const void* sender, ReleaseUpdateEventArgs& args);
    // The teacher's answer to a check: forced updates go straight to a
    // running update client; otherwise the prompt is shown modally on the
    // calling thread.
    int BeginUpdate(const UpdateEventArgs& args);

private:
    // Runs a new check of that kind; the flag stays set until it ended.
    void StartCheck(int kind);
    // Stops the web-page client, hides the toolbars, ends the guard and the
    // upload tool, tells the update client to install and ends the service.
    void HandOverToUpdater();
    bool ShowExistingPrompt();
    void ShowPrompt(const UpdateEventArgs& args);

    SessionState& _session;
    Toolbars& _toolbars;
    CompanionLink& _companions;
    platform::WindowHandle _owner = 0;
    int _dpi = 96;
    std::atomic<bool> _subscribed{false};
    std::atomic<bool> _stopped{false};
    // 1 from the start of a check until it has ended.
    std::atomic<int> _updateCheckRunning{0};
    std::mutex _threadMutex;  // the two threads' slots
    std::unique_ptr<ThreadBase> _updateThread;
    std::unique_ptr<ThreadBase> _silentThread;
    std::mutex _promptMutex;
    UpdateUIWnd* _prompt = nullptr;  // shown by a check's thread
    std::unique_ptr<ReleaseUpdateUIWnd> _releaseWindow;
    std::atomic<ReleaseUpdateUIWnd*> _release{nullptr};  // while it exists
    // The download of the current upgrade, and those still ending.
    std::unique_ptr<ThreadBase> _releaseThread;
    std::list<std::unique_ptr<ThreadBase>> _endingReleases;
};
