#pragma once

#include <Poco/JSON/Object.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>

#include "common/runtime/UDPEventArgs.h"
#include "platform/Event.h"
#include "service/core/startup/StartupParams.h"

// The service's session: the start parameters, the logged-in teacher, and
// the flags that the UI thread, the dispatcher and the worker threads read
// across threads. Texts are guarded by one mutex and handed out as copies;
// the flags are atomics. Also the dispatcher's branches of log-in and
// log-out, and of the course record id that the classroom side gives
// ("obqCourseId"), which the end of a recording writes into the lesson.
class SessionState {
public:
    explicit SessionState(StartupParams params);

    // Values of the start-up that do not change.
    int ServicePort() const { return _servicePort; }
    bool WynMode() const { return _wynMode; }

    // The start parameters; the heartbeat clears a handed-over operation.
    StartupParams GetStartParams() const;
    void SetStartParams(const StartupParams& params);
    // The start origin ("--from="), which only the first log-in notice
    // carries: it is empty afterwards.
    std::string TakeStartOrigin();
    // Before an update: "userName", "tgt" and "operation" of `install`
    // replace the start parameters', and all five of "startInfo.json"
    // (appId, isShowWnd, operation, tgt, userName) are written for the
    // next start.
    void WriteStartInfo(const Poco::JSON::Object& install);

    // The current course, from the web-page client or the message queue;
    // the captions' course too.
    std::string GetCourseId() const;
    void SetCourseId(const std::string& courseId);

    // Empty while nobody is logged in.
    std::string GetUserId() const;
    // The user the upload tool was last told of ("getuserid").
    std::string GetUploadUserId() const;
    bool IsRecording() const { return recordStarting || recordRunning; }

    // "recharge": the web-page client reports the logged-in teacher; the
    // upload tool hears of a new user ("userlogin"). The actions:
    struct LoginActions {
        std::function<void()> requestPenStatus;  // before "data" is read
        // A user who is not nobody is shown, with the id and the decoded name.
        std::function<void(const std::string& userId, const std::string& userName)> showUser;
        std::function<void()> runPendingStartTasks;  // once a user is logged in
        std::function<void()> checkDiskSpace;        // first, when nobody was logged in
        // The upload list's user, when it is not the one the upload tool knows.
        std::function<void(const std::string& userId)> setUploadListUser;
    };
    bool OnUserLogin(const UDPEventArgs& args, const LoginActions& actions);
    // "loginOut": back to nobody logged in, once the client has reported a
    // user: `clearUser` takes the user off the toolbar, `closeChildWindows`
    // runs, `resetUploadList` empties the upload list and takes its user,
    // then the upload tool hears of it ("userlogout").
    bool OnLoginOut(const std::function<void()>& clearUser, const std::function<void()>& closeChildWindows,
                    const std::function<void()>& resetUploadList = {});
    // "obqCourseId": the classroom side names the lesson's course record
    // and its user; the record id counts for the lesson when nobody is
    // logged in or that user is.
    bool OnObqCourseId(const UDPEventArgs& args);

    // The lesson's "courseId" of its record: the course id, "|", and the
    // course record id when the start parameters name a user who is the
    // one logged in or the classroom side named a record (nothing
    // otherwise).
    std::string CourseIdOfLesson() const;
    // After a recording: the course record id of the start parameters
    // again, and no record of the classroom side.
    void ResetCourseRecordId();

    std::atomic<bool> announceDataFolder{false};  // timer 1226 acts only when set
    std::atomic<bool> quitRequested{false};       // the service is told to end; no lost-client action
    std::atomic<bool> quitting{false};            // an update takes over; the heartbeat leaves the client alone
    std::atomic<bool> recordStarting{false};
    std::atomic<bool> recordRunning{false};
    // Log-in messages of the message queue are passed on only once the
    // web-page client's first keep-alive was answered.
    std::atomic<bool> awaitingFirstKeepAlive{true};
    // The next home-page log-in is reported as "openCaption".
    std::atomic<bool> openCaptionAtLogin{false};
    // A screen or slide picture was taken during this recording; cleared
    // at each start.
    std::atomic<bool> imageTriggered{false};
    // The next recording is a full-screen one (a smart-pen start).
    std::atomic<bool> fullScreenForced{false};
    // The classroom product's listen-and-write runs.
    std::atomic<bool> listenWriteActive{false};
    // Signalled while no recording runs: the toolbar's start waits on it.
    platform::Event recordIdle{platform::Event::Reset::Manual, true};
    // The captions of the lesson: 1 offline, 0 online, 2 online with too
    // much offline audio.
    std::atomic<int> translateType{1};
    std::atomic<int> languageCode{2};  // the caption language
    std::atomic<int> engineType{-1};   // the recognition engine of the lesson, -1 none
    // The network-lost reminder shows once a recording; the end of a
    // recording arms it again.
    std::atomic<bool> netNoticeArmed{true};
    // An offline audio file is open: between "offLine" and "onLine" that
    // carry "from", or the end of the recording.
    std::atomic<bool> offlineRecording{false};
    // The UI configuration's "isCheckHadrware": a recording needs the
    // receiver box unless captions are offline.
    std::atomic<bool> checkHardware{false};
    std::atomic<bool> clockOk{true};  // cleared by a failed clock check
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
    std::string _startUserId;    // the user id of the start parameters
    // Guarded by _textMutex: the lesson's course record id, the start
    // parameters' one, and the ones the classroom side gave.
    std::string _courseRecordId;
    std::string _startCourseRecordId;
    std::string _obqUserId;
    std::string _obqCourseRecordId;
    std::string _courseId;                      // guarded by _textMutex
    std::atomic<bool> _obqDataReceived{false};  // the classroom side named a course record
    std::atomic<bool> _userInfoReceived{false};
};
