#pragma once

#include <Poco/JSON/Object.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "common/runtime/UDPEventArgs.h"
#include "service/mainframe/TaskQueue.h"

class CaptionControl;
class ClientCommands;
class CompanionLink;
class MRecordTimerEventArgs;
class RecordStart;
class RecordTimer;
class RecorderHost;
class RecordingPeer;
class SessionState;
class Toolbars;

// One recording from the web-page client's "startrecorder" to the lesson
// folder in the upload tool's pipe: the start with the lesson's record
// ("info.json"), pause and resume, the stop that completes the record and
// hands the folder over, the record timer's reminders, and the recorder's
// own reports (message 5028).
//
// The recording's commands ("startrecorder", "stoprecorder", "pause",
// "resume", "soundDetection") wait for the recorder host, so they run in
// arrival order on the recording's own thread, never on the UDP receive
// thread: keep-alives and the other commands go on meanwhile. Their
// dispatcher branches only queue them, and the recording's thread writes
// each one's end line. The record timer's reminders come on its thread,
// the recorder's reports on the main window's.
class Recording {
public:
    // How long a stop waits for a start preparation that still runs.
    static constexpr int kStartReadyWaitMs = 30000;

    // The outcome of StopRecord: the recorded milliseconds when a recording
    // was stopped and its files finished.
    struct StopOutcome {
        enum State { kNothingRecorded, kFailed, kStopped } state = kNothingRecorded;
        std::int64_t lengthMs = 0;
    };

    Recording(SessionState& session, CompanionLink& companions, RecorderHost& host, RecordStart& recordStart,
              RecordingPeer& peer, ClientCommands& clientCommands, CaptionControl& captions, Toolbars& toolbars);
    ~Recording();
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;

    // Ends the recording's thread after the command it runs.
    void Stop();
    // Asked at a stop whose start wanted the lesson named ("isOpenRename"
    // 2) with the lesson's name; true when the naming dialog took the
    // lesson, which then waits for its name before the upload tool gets it.
    void SetNamingHook(std::function<bool(const std::string& proposedName)> askForName);
    // What the recording tells the slide pictures: whether the presentation
    // is followed (true at the start and the resume, false at the pause
    // and the stop), and that a screen picture is to be taken now (once
    // the recorder records).
    struct SlideHooks {
        std::function<void(bool follow)> followPresentation;
        std::function<void()> capturePicture;
    };
    void SetSlideHooks(SlideHooks hooks);
    // What the recording tells the reminder windows: a recording reminder
    // (the kind of 1263), a sound reminder (the kind of 6034), and that the
    // sound reminder is over (a stop or a resume).
    struct ReminderHooks {
        std::function<void(int kind)> recordRemind;
        std::function<void(int kind)> soundRemind;
        std::function<void()> closeSoundCheck;
    };
    void SetReminderHooks(ReminderHooks hooks);

    bool OnStartRecorder(const UDPEventArgs& args);   // "startrecorder"
    bool OnStopRecorder(const UDPEventArgs& args);    // "stoprecorder"
    bool OnPause(const UDPEventArgs& args);           // "pause"
    bool OnResume(const UDPEventArgs& args);          // "resume"
    bool OnSoundDetection(const UDPEventArgs& args);  // "soundDetection"
    bool OnCheckTime(const UDPEventArgs& args);       // "checktime"

    // A report of the recorder (message 5028): -5 and -12 stop the
    // recording, -101 and -102 (no or too little sound) pause it while the
    // sound warnings are on; the teacher hears of all but -5.
    void OnRecorderReport(int code);
    // The teacher answered the sound reminder (messages 6037 and 6038, UI
    // thread): a paused recording resumes; with `stopWarnings` the sound
    // warnings end for this recording.
    void OnSoundCheckAnswer(bool stopWarnings);
    // The record timer ran out: the web-page client is asked to stop.
    void OnRecordTimer(const void* sender, MRecordTimerEventArgs& args);

    // The flows, on the caller's thread. StartRecord: 0 when the host
    // records, -1 when it does not.
    int StartRecord(int maxTimeMs, int recordScreenNum, bool isFollowPpt, int videoQualityOption);
    StopOutcome StopRecord();
    // 0, or -1 when no recording runs or it is already (not) paused.
    int PauseRecord();
    int ResumeRecord();
    // Recorded milliseconds of the running recording, 0 when none runs.
    std::int64_t GetElapsed() const;

private:
    // A branch of the recording's thread; false when it ended early (no
    // end line then).
    using Branch = bool (Recording::*)(const UDPEventArgs&);
    // Queues the branch for the recording's thread; false, since the end
    // line is that thread's.
    bool Queue(const UDPEventArgs& args, Branch branch);

    bool StartRecorderBranch(const UDPEventArgs& args);
    bool StopRecorderBranch(const UDPEventArgs& args);
    bool PauseBranch(const UDPEventArgs& args);
    bool ResumeBranch(const UDPEventArgs& args);
    bool SoundDetectionBranch(const UDPEventArgs& args);
    // Starts the recording the request asks for and writes the lesson's
    // record; true when the host records. `courseId` takes "weikeId".
    bool StartFromRequest(const Poco::JSON::Object& data, std::string& courseId);
    // A microphone that the sound server denies to the service stops the
    // recording and tells the web-page client why ("strongRemind"
    // "MicPrivacy").
    void CheckMicrophoneAccess();
    // Writes the lesson's record at its start.
    void WriteCourseInfo(const Poco::JSON::Object& data, std::string& courseId);
    // Completes the lesson's record at the stop.
    void CompleteCourseInfo(std::int64_t lengthMs, std::int64_t stopTimeMs, std::int64_t elapsedMs);

    SessionState& _session;
    CompanionLink& _companions;
    RecorderHost& _host;
    RecordStart& _recordStart;
    RecordingPeer& _peer;
    ClientCommands& _clientCommands;
    CaptionControl& _captions;
    Toolbars& _toolbars;

    mutable std::mutex _timerMutex;
    std::unique_ptr<RecordTimer> _timer;  // guarded by _timerMutex; only while a recording runs
    // While set, the recorder's no-sound reports pause the recording; set
    // again at each start.
    std::atomic<bool> _audioWarnings{true};
    std::atomic<int> _isOpenRename{0};                    // 2: the lesson is to be named at the stop
    std::function<bool(const std::string&)> _askForName;  // set before the first command
    SlideHooks _slideHooks;                               // set before the first command
    ReminderHooks _reminders;                             // set before the first command
    TaskQueue _queue;                                     // last: its thread goes first
};
