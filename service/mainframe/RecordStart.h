#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>

#include "common/runtime/UDPEventArgs.h"
#include "platform/Event.h"
#include "platform/WorkerThreads.h"
#include "service/core/Monitors.h"

class CaptionControl;
class RecorderHost;
class SessionState;
class Toolbars;

// The preparation of a recording start, before the teacher sees the
// countdown. "startConditionReady" starts PrepareRecordStart on a thread of
// its own: for an area recording it asks the recorder host for the picked
// area (command 8) and lets the web-page client confirm it; it starts the
// captions and the recorder host, and after at least 3 s tells the client
// "waitStart". The client's "startrecorder" then starts the recording.
// Also the set-up notices of the next recording: the audio mix and the
// area ("remixType"), the client's confirmation ("recordContinueResponse")
// and the recorded window ("recordwnd").
//
// The branches run on the UDP receive thread, the copy-data text comes
// from the main window's thread, the preparation runs on its own; they
// meet in the events and atomics below.
class RecordStart {
public:
    // The preparation gives the host this long to answer the area query,
    // and the client this long to confirm the area.
    static constexpr int kAreaAnswerMs = 1000;
    static constexpr int kConfirmMs = 5000;
    // The countdown lasts at least this long from the captions' start.
    static constexpr int kCountdownMs = 3000;

    RecordStart(SessionState& session, RecorderHost& host, CaptionControl& captions, Toolbars& toolbars);
    ~RecordStart() { Stop(); }
    RecordStart(const RecordStart&) = delete;
    RecordStart& operator=(const RecordStart&) = delete;

    // Ends a running preparation (its waits end) and joins it.
    void Stop();

    // The countdown as the preparation drives it: shown centred in the
    // recorded rectangle (screen coordinates) and ended once the client may
    // start. Set before the first start.
    // The countdown is also told when the recorder host has been started
    // and when the ring after its pictures is no longer wanted.
    struct Countdown {
        std::function<void(int x, int y, int width, int height)> show;
        std::function<void()> end;
        std::function<void()> recorderStarted;
        std::function<void()> noRing;
    };
    void SetCountdown(Countdown countdown) { _countdown = std::move(countdown); }
    // The recording runs: no ring after the countdown's pictures.
    void RecordingRuns() const {
        if (_countdown.noRing) _countdown.noRing();
    }

    bool OnStartConditionReady(const UDPEventArgs& args);     // "startConditionReady"
    bool OnRemixType(const UDPEventArgs& args);               // "remixType"
    bool OnRecordContinueResponse(const UDPEventArgs& args);  // "recordContinueResponse"
    bool OnRecordWnd(const UDPEventArgs& args);               // "recordwnd"

    // The text of a WM_COPYDATA that reached the main window (the host's
    // answer to the area query).
    void OnCopyData(std::string text);

    // Waits up to `ms` for the running preparation to end; true when none
    // runs (any more).
    bool WaitStartReady(int ms) { return _startReady.wait(ms); }

    int GetAreaType() const { return _areaType; }
    // An area start being prepared is given up (a device went or its button
    // asked otherwise): the recorder host ends, the web-page client hears
    // "areaComplete" {"recordContinue":"0"}, and the preparation stops waiting.
    void CancelAreaStart();
    int GetRemixType() const { return _remixType; }
    // The audio mix chosen on the toolbar.
    void SetRemixType(int type) { _remixType = type; }
    // The picked area relative to its monitor, each side 1 pixel inwards.
    MonitorRect GetAreaLocalRect() const;

private:
    void PrepareRecordStart(const UDPEventArgs& request);
    // The area of an area recording; false when the start was given up.
    bool PickArea();
    // The captions, the host of a full-screen recording, the countdown.
    void PrepareCaptions(const UDPEventArgs& args, bool area);
    // An area start given up: the host closes, and the client hears of it
    // unless it said no itself.
    void Abandon(bool tellClient);
    // The countdown on the recorded monitor of a full-screen start.
    void ShowCountdownOnMonitor();
    void FinishedRecordOnGateway();

    SessionState& _session;
    RecorderHost& _host;
    CaptionControl& _captions;
    Toolbars& _toolbars;
    Countdown _countdown;

    std::atomic<int> _remixType{0};  // 0 microphone, 1 both, 2 the computer's sound
    std::atomic<int> _areaType{0};   // 0 full screen, 1 a picked area
    std::atomic<int> _recordWnd{1};  // the recorded monitor, from 1
    std::atomic<int> _canContinue{0};

    platform::Event _placementDone{platform::Event::Reset::Manual, false};
    platform::Event _copyDataArrived{platform::Event::Reset::Manual, false};
    platform::Event _startReady{platform::Event::Reset::Manual, true};
    mutable std::mutex _mutex;
    std::string _copyDataText;   // guarded by _mutex
    MonitorRect _areaLocalRect;  // guarded by _mutex

    platform::WorkerThreads _preparations;
};
