#pragma once

#include "upload/store/UploadTaskInfo.h"

class fileupload;

// What one pass of the upload procedure returns.
enum UploadPassResult : int {
    kLessonUploaded = 0,  // the lesson is finished
    kPackageFailed = 7,   // a small file, the registration, or its answer
    kPrepareFailed = 8,   // opening an upload context
    kChunksFailed = 9,    // video chunks
    kSendFailed = 10,     // the audio file or the offline archive
    kCompleteFailed = 11,
    kPassDone = 12,       // a phase went well (or the list reloads); the job stays waiting
    kNetworkFailed = 13,  // host not found, time-out, send or receive failed
};

// The upload procedure: each pass does the next phase of the lesson that is
// not done yet (package, audio, offline audio, video) and returns one of the
// results above. The engine's task runs it with the engine's current path
// set to the job's folder; the job is the task's own copy, which the pass
// writes back to the job store before it returns. It reports through the
// engine's progress operations (BeginProgress, ReportProgress,
// RefreshWatchdog) and signs its requests with SignParams.
class UploadProcedure {
public:
    virtual ~UploadProcedure() = default;
    virtual int RunPass(fileupload& engine, UploadTaskInfo& job) = 0;
};

// The engine's own procedure: fileupload::do_upload_task.
class TaskProcedure : public UploadProcedure {
public:
    int RunPass(fileupload& engine, UploadTaskInfo& job) override;
};
