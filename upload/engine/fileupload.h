#pragma once

#include <json/value.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/log/LogFront.h"
#include "platform/Event.h"
#include "platform/WorkerThreads.h"
#include "upload/engine/HasRecordFlag.h"
#include "upload/engine/LatestRequest.h"
#include "upload/engine/LessonIntake.h"
#include "upload/engine/LessonQueue.h"
#include "upload/engine/PassPacing.h"
#include "upload/engine/ProgressReports.h"
#include "upload/engine/RequestSigning.h"
#include "upload/engine/RunningGate.h"
#include "upload/engine/ServiceSender.h"
#include "upload/engine/TaskPaths.h"
#include "upload/engine/TaskSlots.h"
#include "upload/engine/TransferControl.h"
#include "upload/engine/UploadProcedure.h"
#include "upload/engine/UploadSigning.h"
#include "upload/engine/UploadUsers.h"
#include "upload/net/HttpClient.h"
#include "upload/net/TransferGate.h"
#include "upload/net/UploadParams.h"
#include "upload/net/UploadServer.h"
#include "upload/store/ChunkRecord.h"
#include "upload/store/UploadTaskInfo.h"
#include "upload/store/upload_sqlite.h"

// The upload engine of Sendrel, one per process: it keeps the job store,
// takes the lesson folders that arrive through the pipe (one a second) and
// prepares each into a stored job, and runs one upload task at a time, the
// logged-in user's jobs first, through the upload procedure. It tells the
// service of every new job, of each lesson's progress and of the user's
// upload list, and publishes in "hasrecord" whether unfinished jobs remain.
//
// Threads, all owned here and joined by Stop: the dispatcher, the
// lesson-queue thread, the list thread, the continue thread and the one
// running task. Locks, in the order they may nest: storeMutex, then the
// parts' own (progress reports, lesson queue); the other parts' locks are
// taken alone.
//
// The engine owns its parts, each with its own state: LessonQueue (lesson
// intake), TaskSlots, PassPacing and RunningGate (the task run),
// ProgressReports (progress notices), TransferControl (gates, quick pause,
// list reload), UploadUsers, TaskPaths, UploadSigning and UploadServer, the
// HTTP side, which asks the engine through RequestSigner and TransferGate
// and never calls it otherwise.
//
//     fileupload::Setup setup{videoAddress, apiBaseUrl, keys, sender, procedure, getAppKey};
//     std::shared_ptr<fileupload> engine = fileupload::GetInstance(setup);
//     if (!engine) { ... the job store cannot be opened ... }
//     engine->AddTask(path);     // from the pipe
//     engine->Stop();            // when the pipe loop ends
class fileupload : public LessonIntake, public TransferGate {
public:
    // What the engine is given.
    struct Setup {
        std::string uploadVideoAddress;  // the upload server's base address
        std::string apiBaseUrl;          // the course web service's base address
        SigningKeys keys;
        std::shared_ptr<ServiceSender> send;  // notices to the service
        // The upload procedure; while there is none, jobs wait and no task starts.
        std::shared_ptr<UploadProcedure> procedure;
        // The course server's clock: "http://" + host + "/lumo/checkoutNet.action".
        std::string clockAddress;
        // A text of UPLOAD_CONFIG (the callback addresses), read at each use.
        std::function<std::string(const std::string& key)> uploadConfig;
        // The sleep before each further attempt at a failed chunk.
        int chunkRetryDelayMs = 5000;
        // The wait before the next pass after a failed one, doubled after
        // each further failure in a row up to the cap: a broken server is
        // not asked again every few seconds.
        int failedPassDelayMs = 2000;
        int failedPassDelayCapMs = 120000;
    };

    // How a fetch of the next job went.
    enum class Fetch {
        Job,              // a job to run
        NoJob,            // nothing usable (stopping, or the job went meanwhile)
        FastStartFailed,  // the raw recording could not be made streamable
    };

    // The one engine of the process, made, with its store opened and its
    // threads started, by the first call; empty when the store cannot be
    // opened. Later calls return the same engine whatever they are given.
    static std::shared_ptr<fileupload> GetInstance(Setup setup);

    explicit fileupload(Setup setup);
    ~fileupload() override;
    fileupload(const fileupload&) = delete;
    fileupload& operator=(const fileupload&) = delete;

    // Opens the job store and starts the threads; false, logged, when the
    // store cannot be opened.
    bool Start();
    // Ends the threads and waits for them, the running task included.
    void Stop();

    // Queues a lesson folder as the pipe gave it (UTF-8) and returns at once.
    void AddTask(std::string path) override;

    // Task preparation: the folder becomes a waiting job (fast-start, chunk
    // list, sizes, "thirdinfo.json" for a second video) and the service gets
    // one "inituploadlist" notice for it. A folder is prepared at most once
    // per run. Always 1.
    int PrepareTask(std::string path);
    // One task: fetch the next job and run one pass of the procedure on it.
    void RunOneTask();
    // Waits until the store holds a waiting job of the current user, then
    // reads it and brings its video and chunk list back into shape.
    Fetch TakeNextTask(UploadTaskInfo* out);

    // A lesson enters a phase (Part of the procedure): its tracker is made,
    // and the start notice sent, or the stage of its tracker changes.
    void BeginProgress(const UploadTaskInfo* job, int stage, double audioKB, double videoKB, double textKB) {
        _progress.Begin(job, stage, audioKB, videoKB, textKB);
    }
    // The lesson's upload ends: the final notice unless it was made quiet.
    void EndProgress(int status, int code, int timeuse, int totalLength, std::string path) {
        _progress.End(status, code, timeuse, totalLength, path);
    }
    void SetProgressQuiet(std::string path, bool quiet) { _progress.SetQuiet(path, quiet); }
    // Bytes of the lesson's running transfer moved (percent, bytes).
    void ReportProgress(std::string path, int curRate, int curchunk) { _progress.Report(path, curRate, curchunk); }
    // An answer came for the lesson: its watchdog counts from now.
    void RefreshWatchdog(std::string path) { _progress.RefreshWatchdog(path); }

    // A user logged in or was named by the service: "preparelist" -1 now,
    // and the user's list from the list thread (a request not yet taken is
    // replaced).
    void LoadUserTasks(std::string userId);

    // Adds "appKey", "expires" and "token" for the request whose parameters
    // name its "method" (and "chunkNo"). Always 0.
    int SignParams(ParamList list, Json::Value* out) { return _signing.SignParams(std::move(list), out); }
    // The storage name of a chunked video (UploadServer::MakeFilePath).
    int MakeFilePath(std::string* text) { return _server.MakeFilePath(text); }

    // Requests to the course and upload servers (UploadServer, whose
    // results they return).
    void GetServerTime(std::int64_t* timeMs) { _server.GetServerTime(timeMs); }
    int PrepareUpload(int chunks, std::string* contextId, UploadParams* params, std::string weikeId, std::string type,
                      std::string mainVideoId) {
        return _server.PrepareUpload(chunks, contextId, params, weikeId, type, mainVideoId);
    }
    int PrepareContext(int chunks, std::string* contextId, UploadParams* params) {
        return _server.PrepareContext(chunks, contextId, params);
    }

    // Sends the job's video chunk by chunk from its next chunk on, or its
    // audio in one piece, to the upload server or to external storage;
    // every stored chunk is written to the job store. 0 stored (or nothing
    // left), 1 no job, 2 the transfer failed, 3 the answer was refused, 12
    // the list reloads, else the failure of a fresh prepare.
    int UploadStream(UploadTaskInfo* job, const UploadParams* params, std::string* outEtag, bool isVideo,
                     bool normalAudio, bool skipMarker);
    // One small file of the lesson to the upload server or external storage
    // (at most three attempts): 0 with the address it is stored under and
    // the server's context id. The outputs change only on success.
    int UploadSingleFile(UploadTaskInfo* job, const UploadParams* params, std::string* outEtag,
                         const std::string* filePath, std::string* outUrl, std::string* outContextId);
    // The lesson's offline-audio package, tried again after a delay a few
    // times; on external storage it is then reported with "updateFile".
    int UploadOfflinePackage(UploadTaskInfo* job, const UploadParams* params, std::string* outEtag);
    // One pass of the upload procedure over the job: the next phase that is
    // not done; 12 when it went well, 0 when the lesson is finished, else
    // the failure (UploadPassResult). The job is written to the store.
    int do_upload_task(UploadTaskInfo* job);
    // The lesson's small files: the thumbnails still to send, their list,
    // the caption text and the cover "vad/Main.png"; 0, 29 when the list or
    // the cover cannot be made, else the failing upload's result.
    int UploadLessonFiles(UploadTaskInfo* job, std::string* vadUrl, std::string* textUrl, std::string* thumbnailUrl);
    // The registration of the lesson with the course server.
    static HttpForm RegistrationForm(const UploadTaskInfo& job, const std::string& vadUrl, const std::string& textUrl,
                                     const std::string& thumbnailUrl);
    // The index of the job's next chunk to send, or -1.
    int NextChunk(UploadTaskInfo* job);
    // Closes a chunked upload ("complete") or reports a file stored in one
    // piece ("updateFile"): 0 accepted, 3 not.
    int CompleteUpload(std::string contextId, std::string md5) { return _server.CompleteUpload(contextId, md5); }
    int UpdateFile(std::uint64_t length, int status, std::string contextId, std::string md5) {
        return _server.UpdateFile(length, status, contextId, md5);
    }
    // A form (POST) with progress reports for the lesson `key`: 0 done, 1
    // nothing to send, 2 failed.
    int PostForm(const HttpForm* form, std::string* outBody, const std::string* key, std::string* outEtag,
                 std::string url, std::string label) {
        return _server.PostForm(form, outBody, key, outEtag, url, label);
    }
    // "uploadControl": pause, continue or stop the lesson (its job's state
    // becomes the type); a lesson the store does not hold gets "taskover".
    enum ControlType { kControlPause = 0, kControlContinue = 1, kControlStop = 2 };
    void ControlTask(int controltype, std::string path);
    // "quickpause": 0 pauses the lesson's transfers where they stand, any
    // other value takes one pause back.
    void QuickPause(std::string path, int pausetype) { _control.QuickPause(std::move(path), pausetype); }
    bool IsQuickPaused(const std::string& path) const { return _control.IsQuickPaused(path); }
    int LastControl() const { return _control.LastControl(); }

    // TransferGate: a transfer's progress: 0 go on, 1 abort (stopped,
    // paused or the list reloads).
    int OnTransferProgress(const std::string& path, double sent, double total) override;
    // Whether a transfer may go on: both gates set within the time.
    bool GatesOpen(int waitMs) override { return _control.GatesOpen(waitMs); }
    bool TrackStarted(const std::string& path) override { return _progress.TrackStarted(path); }

    // The logged-in user, the user whose jobs are taken (empty: anybody's)
    // and the last lesson paused.
    void SetLoginUser(const std::string& userId) { _users.SetLoginUser(userId); }
    void SetCurUser(const std::string& userId) { _users.SetCurUser(userId); }
    std::string LoginUser() const { return _users.LoginUser(); }
    std::string CurUser() const { return _users.CurUser(); }
    void SetPausedPath(const std::string& path) { _users.SetPausedPath(path); }
    std::string PausedPath() const { return _users.PausedPath(); }

    // The expiry of signed requests, in milliseconds since 1970.
    std::int64_t ExpiresMs() const { return _signing.ExpiresMs(); }
    void SetExpiresMs(std::int64_t ms) { _signing.SetExpiresMs(ms); }

    // A running transfer goes on only while both gates are set; idleEvent
    // is clear while a task runs.
    platform::Event& StopGate() { return _control.StopGate(); }
    platform::Event& PauseGate() { return _control.PauseGate(); }
    platform::Event& IdleEvent() { return _control.IdleEvent(); }
    bool ListReloading() const { return _control.ListReloading(); }
    std::string CurrentPath() const { return _paths.Current(); }
    // The lesson the next fetch asks for (a continued one); cleared by the fetch.
    void SetNextPath(const std::string& path) { _paths.SetNext(path); }

    // The chunk list of the last prepared second video ("RBvideo.mp4").
    std::vector<ChunkRecord> RbVideoChunks() const;
    const std::shared_ptr<upload_sqlite>& Store() const { return _store; }

private:
    bool InitStore();
    void DispatchThread();
    void LessonQueueThread();
    void ListReportThread();
    void ContinueThread();
    void ReportUserList(const std::string& userId);
    // Sleeps up to the time; false when the engine stops meanwhile.
    bool WaitRunning(int ms) { return _running.Wait(ms); }
    void Notify(const UdpJsonMessage& message) const;
    // After a failed continue fetch, the continued job if it is another
    // user's waiting job.
    void RefuseContinue(const std::string& path);
    // The task's fetch and pass; RunOneTask frees the slot whatever happens.
    void RunFetchedTask();
    // The end of a pass by its result.
    void FinishPass(UploadTaskInfo& job, int result);
    int RunPhases(UploadTaskInfo* job);
    // The package phase: nothing when the pass goes on to the audio, else
    // the pass's result.
    std::optional<int> PackagePhase(UploadTaskInfo* job);
    int AudioPhases(UploadTaskInfo* job, UploadParams* answer);
    int OfflineAudioPhase(UploadTaskInfo* job, UploadParams* answer);
    int VideoPhase(UploadTaskInfo* job, UploadParams* answer);
    // After a failed step of a pass: 12 while the list reloads, else `code`,
    // the job's state set when the user stopped or paused the lesson, and
    // the failure line logged when nobody did.
    int PassInterrupted(UploadTaskInfo* job, int code, const std::string& failureLine);
    // The calling thread's id as the log lines show it.
    static std::string ThreadId();
    // The upload server's answer to a chunk or file: accepted or not.
    static bool Accepted(const std::string& body);
    // One attempt at sending a file in one piece: its result, and whether it
    // ends the upload (a stop, a pause or a list reload came).
    struct Attempt {
        int result = 0;
        bool ends = false;
    };
    // What one attempt sends and how.
    struct FileSend {
        FileSlice file;
        std::string wireName;    // the name the server sees; empty: the file's own
        std::string label;       // the file as the log names it
        std::size_t target = 0;  // the external-storage target
        ParamList fields;        // signed and sent, after "appKey" and "expires"
        std::string url;         // the upload server's address for it
        bool logFields = false;  // the "upload paras---" line
        bool checkPaused = false;
        bool isVideo = false;  // a video chunk: failures count in failchunks
    };
    Attempt SendOnce(UploadTaskInfo* job, const UploadParams& params, const FileSend& send, std::string* outEtag,
                     std::string* outBody);
    // How often a file in one piece is tried, and what is logged when it was
    // given up.
    struct AttemptPlan {
        int attempts = 1;
        int retryDelayMs = 0;  // before each attempt after the first; 0: none
        Log::Level givenUpLevel = Log::Level::Error;
        std::string givenUpLine;
    };
    // Up to `plan.attempts` attempts at `send`, each behind the stop gate. A
    // sent file is handed to `accepted` with the answer's body: 0 is success,
    // another result counts as a failed attempt. The last result otherwise.
    int SendInAttempts(UploadTaskInfo* job, const UploadParams* params, const FileSend& send, std::string* outEtag,
                       const AttemptPlan& plan,
                       const std::function<int(const UploadParams& params, const std::string& body)>& accepted);
    // The attempt at chunk n of the job's video, or at its audio.
    FileSend StreamSend(const UploadTaskInfo& job, int n, bool isVideo, const std::string& callbackUrl) const;
    // After a failed attempt: the result that ends the stream, or nothing to go on.
    std::optional<int> Interrupted(UploadTaskInfo* job, char variant, bool isVideo, int last);
    int NotifyFileServer(const std::string& method, const ParamList& signedList, const ParamList& sentTail,
                         const char* successLine);

    Setup _setup;
    UploadSigning _signing;
    UploadServer _server;

    // The task run.
    RunningGate _running;
    TaskSlots _slots;
    PassPacing _pacing;

    // Lesson intake.
    LessonQueue _lessons;

    mutable std::mutex _storeMutex;
    std::condition_variable _taskCondition;  // with _storeMutex
    std::shared_ptr<upload_sqlite> _store;
    std::vector<ChunkRecord> _rbVideoChunks;  // with _storeMutex
    std::mutex _chunkLock;                    // a job's next chunk

    ProgressReports _progress;
    TransferControl _control;
    UploadUsers _users;
    TaskPaths _paths;

    LatestRequest _listRequest;      // the user whose list is to be reported
    LatestRequest _continueRequest;  // the lesson to continue
    HasRecordFlag _hasRecord;

    // Last: they end before what they use goes. The dispatch, lesson
    // intake, list and continue threads, joined in that order; then the
    // task the dispatch thread started.
    platform::WorkerThreads _threads;
    platform::WorkerThreads _taskThread;
};
