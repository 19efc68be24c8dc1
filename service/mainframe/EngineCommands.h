#pragma once

#include <atomic>

#include "common/runtime/UDPEventArgs.h"
#include "platform/WorkerThreads.h"
#include "service/mainframe/ClockCheck.h"

class Recognizer;
class SessionState;

// The web-page client's notices about the speech engine, the network and
// the clock: "checkResult", "LocalEngineCon", "EngineType", "setTime" and
// "netStatusOffLine" (UDP receive thread). The clock check of "setTime"
// runs on a thread of its own, so that a slow course server holds up no
// later datagram; one check at a time, and none after one went through.
class EngineCommands {
public:
    EngineCommands(SessionState& session, Recognizer& recognizer, ClockCheck clock = ClockCheck());
    ~EngineCommands();
    EngineCommands(const EngineCommands&) = delete;
    EngineCommands& operator=(const EngineCommands&) = delete;

    bool OnCheckResult(const UDPEventArgs& args);       // "checkResult"
    bool OnLocalEngineCon(const UDPEventArgs& args);    // "LocalEngineCon"
    bool OnEngineType(const UDPEventArgs& args);        // "EngineType"
    bool OnSetTime(const UDPEventArgs& args);           // "setTime"
    bool OnNetStatusOffLine(const UDPEventArgs& args);  // "netStatusOffLine"

    // "LocalEngineCon" was answered and no "checkResult" came since.
    bool EngineCheckPending() const { return _engineCheckPending; }
    // The clock has not yet been compared with the server's (or the last
    // comparison failed): the next "setTime" runs a check.
    bool TimeAdjustNeeded() const { return _timeAdjustNeeded; }

    // Ends a running clock check's thread (joined); no check starts after.
    void StopThreads() { _clockThread.Stop(); }

private:
    // The clock check and the command's end line, on its own thread.
    void RunTimeAdjust(int command);

    SessionState& _session;
    Recognizer& _recognizer;
    const ClockCheck _clock;
    std::atomic<bool> _engineCheckPending{false};
    std::atomic<bool> _timeAdjustNeeded{true};
    platform::WorkerThreads _clockThread;
};
