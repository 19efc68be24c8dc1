#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "common/runtime/UDPEventArgs.h"
#include "platform/Event.h"

class SessionState;

// The recording peer: a local program outside the service that logs in
// with "RBLogin" and its UDP port, records a video of its own into the
// lesson folder ("RBvideo.mp4") and hears from the service when a
// recording starts, stops, pauses and resumes ("Record" notices). Its
// answers ("RecordRes", "RBRecordEnd") release the hand-over of the
// finished lesson, which waits a little for them.
//
// The branches run on the UDP receive thread; the notices go out from the
// recording's thread; the port and status are atomics.
class RecordingPeer {
public:
    // The "Record" commands.
    enum Command { kStop = 0, kStart = 1, kPause = 2, kResume = 3 };

    explicit RecordingPeer(SessionState& session);
    RecordingPeer(const RecordingPeer&) = delete;
    RecordingPeer& operator=(const RecordingPeer&) = delete;

    bool OnRBLogin(const UDPEventArgs& args);      // "RBLogin"
    bool OnRecordRes(const UDPEventArgs& args);    // "RecordRes"
    bool OnRBRecordEnd(const UDPEventArgs& args);  // "RBRecordEnd"

    // "Record" {"command","weikeId","weikePath": folder + "/RBvideo.mp4"}
    // to the peer; nothing while no peer has logged in. A stop first
    // forgets an earlier answer, so that the hand-over waits for this one.
    void SendRecordToSecondRecorder(const std::string& weikeId, Command command, const std::string& courseFolder);
    // Waits up to `ms` for the peer's answer to the last stop.
    bool WaitForAnswer(int ms) { return _answered.wait(ms); }

    int GetPort() const { return _rbPort; }
    std::string GetCourseId() const;

private:
    SessionState& _session;
    std::atomic<int> _rbPort{0};
    std::atomic<int> _rbStatus{0};
    mutable std::mutex _mutex;
    std::string _rbCourseId;  // guarded by _mutex: the course of the peer's last "RBRecordEnd"
    platform::Event _answered{platform::Event::Reset::Manual, true};
};
