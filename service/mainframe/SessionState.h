#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>

#include "common/runtime/UDPEventArgs.h"
#include "service/core/startup/StartupParams.h"

// The service's session: the start parameters, the logged-in teacher, and
// the flags that the UI thread, the dispatcher and the worker threads read
// across threads. Texts are guarded by one mutex and handed out as copies;
// the flags are atomics. Also the dispatcher's branches of log-in and
// log-out.
class SessionState {
public:
    explicit SessionState(StartupParams params);

    // Values of the start-up that do not change.
    int ServicePort() const { return _servicePort; }
    bool WynMode() const { return _wynMode; }

    // The start parameters; the heartbeat clears a handed-over operation.
    StartupParams GetStartParams() const;
    void SetStartParams(const StartupParams& params);

    // Empty while nobody is logged in.
    std::string GetUserId() const;
    bool IsRecording() const { return recordStarting || recordRunning; }

    // "recharge": the web-page client reports the logged-in teacher; the
    // upload tool hears of a new user ("userlogin").
    bool OnUserLogin(const UDPEventArgs& args);
    // "loginOut": back to nobody logged in, once the client has reported a
    // user: `closeChildWindows` runs, then the upload tool hears of it
    // ("userlogout").
    bool OnLoginOut(const std::function<void()>& closeChildWindows);

    std::atomic<bool> announceDataFolder{false};  // timer 1226 acts only when set
    std::atomic<bool> quitRequested{false};       // the service is told to end; no lost-client action
    std::atomic<bool> quitting{false};            // an update takes over; the heartbeat leaves the client alone
    std::atomic<bool> recordStarting{false};
    std::atomic<bool> recordRunning{false};
    // Held while the lost-client action is decided and run, and by the
    // update path while it stops the client and sets `quitting`.
    std::mutex stateMutex;

private:
    const int _servicePort;
    const bool _wynMode;
    mutable std::mutex _textMutex;
    StartupParams _startParams;  // guarded by _textMutex
    std::string _userId;         // guarded by _textMutex
    std::string _uploadUserId;   // guarded by _textMutex: the user the upload tool was told of
    std::atomic<bool> _userInfoReceived{false};
};
