#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/Event.h"
#include "platform/window/Messages.h"

class SessionState;

// The video settings of a recording (command 0).
struct RecorderVideoSettings {
    int videoQuality = 0;
    int fps = 0;
    float scale = 0;
    float bitrate = 0;
    int bframe = 0;  // carries the audio source: 0 microphone, 1 both, 2 the computer's sound
    int gop = 0;
    std::string profile;
    std::string tune;
    int control = 0;
};

// The output files and cursor effects of a recording (command 1).
struct RecorderOutputSettings {
    std::string file;
    std::string mp3File;
    int recordScreenNum = 1;
    bool isFollowPpt = false;
    int mouseShow = 0;
    int clickShow = 0;
    int lightShow = 0;
    int mouseSize = 100;
};

// The recorder host program "record" and its commands: JSON texts
// {"command":N,...} by WM_COPYDATA to its window "Scrivo", answered by the
// message's result (command 8 by a copy-data text of the host to the main
// window). Every command has a time-out, so a hung host never holds the
// caller past it; a command that does not reach the host counts as failed.
//
// Any thread may command the host; the host takes one command at a time.
// The bookkeeping around the commands (start, pause and paused ticks) is
// atomic, and command 2 moves the session from starting to recording.
class RecorderHost {
public:
    static constexpr const char* kWindowTitle = "Scrivo";
    // How long the answers may take: the queries, the other commands, and
    // the start and the stop, which open the encoder and the sound devices
    // or finish the lesson's files first (a busy machine stretches both).
    static constexpr int kQueryTimeoutMs = 2000;
    static constexpr int kCommandTimeoutMs = 10000;
    static constexpr int kStartTimeoutMs = 60000;
    static constexpr int kStopTimeoutMs = 60000;
    // The wait for the host's window: 51 rounds of 100 ms, then the program
    // is started once more (without options) for as long again. A host that
    // still runs is waited for longer, up to a minute, before either.
    static constexpr int kWindowWaitRounds = 51;
    static constexpr int kStartingWaitRounds = 600;

    explicit RecorderHost(SessionState& session);
    RecorderHost(const RecorderHost&) = delete;
    RecorderHost& operator=(const RecorderHost&) = delete;

    // The main window, which the commands name as their sender.
    void SetOwnerWindow(platform::WindowHandle window) { _owner = window; }

    // Starts "record --recordType=area|full --src=..." from the service's
    // folder and waits for its window; false when it did not show within
    // the two tries or the wait was cancelled.
    bool StartRecorderHost(bool area);
    // Ends a wait of StartRecorderHost (a cancelled start, the shutdown);
    // the next start preparation allows waiting again.
    void CancelWait() { _cancelWait.set(); }
    void AllowWait() { _cancelWait.reset(); }
    bool WaitCancelled() const { return _cancelWait.isSet(); }

    // Commands 0, 1 and 2; true when the host took them.
    bool SendRecorderVideoSettings(const RecorderVideoSettings& settings);
    bool SendRecorderOutput(const RecorderOutputSettings& settings);
    // True when the host started recording: then the session records.
    // Otherwise the session neither starts nor records any more.
    bool SendRecorderStart();
    // Command 3: the recorded milliseconds, pauses excluded; nothing when
    // the stop failed (the host answered a failure or did not answer).
    std::optional<std::int64_t> SendRecorderStop();
    // Commands 4 and 7; false when there is no host or it does not answer
    // within `timeoutMs`.
    bool IsRecorderRunning(int timeoutMs = kQueryTimeoutMs) const;
    bool IsRecorderPaused() const;
    // Command 5.
    bool SendRecorderPause();
    // Command 6: the milliseconds of the pause that ended (0 when the host
    // did not answer).
    std::int64_t SendRecorderResume();
    // Command 8: the host answers with the picked area by a copy-data text
    // to the main window. False when the command did not reach the host.
    bool SendAreaQuery();
    // WM_CLOSE to the host's window: it finishes and ends.
    void CloseHost() const;
    // At the service's end: the host is asked to close (a recording
    // finishes its file first); a host of the service's folder still there
    // after kEndWaitMs is ended.
    void EndHost() const;
    static constexpr int kEndWaitMs = 10000;

    // Milliseconds of the monotonic clock when command 2 was sent (0 after
    // command 3), and the time paused since.
    std::int64_t GetStartTick() const { return _startTick; }
    std::int64_t GetPausedTicks() const { return _pausedTicks; }

private:
    // The answer of the host, or nothing when the command did not reach it
    // within the time-out (logged).
    std::optional<platform::LResult> Send(const std::string& text, int timeoutMs, bool withTerminator = true) const;

    SessionState& _session;
    std::atomic<platform::WindowHandle> _owner{0};
    platform::Event _cancelWait{platform::Event::Reset::Manual, false};
    std::atomic<std::int64_t> _startTick{0};
    std::atomic<std::int64_t> _pauseTick{0};
    std::atomic<std::int64_t> _pausedTicks{0};
};
