#include <chrono>
#include <cstdio>
#include <exception>

#include "common/app/LessonFolder.h"
#include "common/log/Log.h"
#include "platform/DebugOutput.h"
#include "upload/engine/ChunkList.h"
#include "upload/engine/LessonPaths.h"
#include "upload/engine/MakeFastStart.h"
#include "upload/engine/fileupload.h"

namespace {

// The job's state in the store: 2, finished or given up.
constexpr int kStateDone = 2;

}  // namespace

fileupload::Fetch fileupload::TakeNextTask(UploadTaskInfo* out) {
    std::unique_lock<std::mutex> lock(_storeMutex);
    *out = UploadTaskInfo{};
    // The count is asked again at every wake-up, for the user of that moment.
    while (!_running.Stopped() && _store->get_counts(CurUser()) == 0) {
        _taskCondition.wait_for(lock, std::chrono::seconds(1));
    }
    if (_running.Stopped()) {
        return Fetch::NoJob;
    }
    Log::Info("begin to get record");
    UploadTaskInfo rec;
    const std::string nextPath = _paths.Next();
    const int found = _store->get_record(&rec, CurUser(), nextPath);
    Log::Info("get record over");
    if (found == 0) {
        if (!nextPath.empty()) {
            RefuseContinue(nextPath);
        }
        return Fetch::NoJob;
    }

    rec.infoJsonPath = JoinPath(rec.path, lumo::app::kLessonInfo);
    rec.videoPath = JoinPath(rec.path, lumo::app::kLessonVideo);
    rec.audioPath = JoinPath(rec.path, lumo::app::kLessonAudio);
    int videoKB = 0;
    std::int64_t ignored = 0;
    const std::string raw = JoinPath(rec.path, lumo::app::kLessonRawVideo);
    if (QueryFileSize(rec.videoPath, &ignored)) {
        BuildChunkList(rec.videoPath, rec.chunksize, &rec.chunks, &videoKB);
    } else if (QueryFileSize(raw, &ignored)) {
        Log::Info("begin faststart op");
        std::string reason;
        const bool made = MakeFastStart(raw, rec.videoPath, &reason) == 0;
        if (made) {
            Log::Info("faststart op success, videofile = ", rec.videoPath);
        }
        Log::Info("end faststart op");
        if (!made) {
            // The raw recording stays; the task gives the lesson up rather
            // than upload it as a lesson without video.
            Log::Error("faststart op failed, ", raw, " kept: ", reason);
            *out = rec;
            return Fetch::FastStartFailed;
        }
        BuildChunkList(rec.videoPath, rec.chunksize, &rec.chunks, &videoKB);
    }

    Log::Info("begin to updaterecord");
    rec.status = 0;
    rec.nTransState = 1;
    rec.totalchunk = static_cast<int>(rec.chunks.size());
    rec.nextChunk = rec.VideoUploadPro + 1;
    rec.videoTatalsize = videoKB;
    Log::Info(rec.chunks.size(), "222", rec.VideoUploadPro);
    // The chunks up to the last one sent are done; their files can go.
    for (int i = 0; i <= rec.VideoUploadPro && i < static_cast<int>(rec.chunks.size()); ++i) {
        rec.chunks[static_cast<std::size_t>(i)].state = 2;
        std::remove(rec.chunks[static_cast<std::size_t>(i)].path.c_str());
    }
    Log::Info("end to updaterecord");
    _store->update_record(&rec);
    *out = rec;
    return Fetch::Job;
}

void fileupload::RefuseContinue(const std::string& path) {
    _paths.SetNext("");
    std::vector<UploadTaskInfo> jobs;
    _store->get_records(jobs, "");
    for (const UploadTaskInfo& job : jobs) {
        if (job.path == path && job.nTransState == 1 && job.course.userId != CurUser()) {
            Log::Error("continued lesson belongs to user ", job.course.userId, ", not ", CurUser(),
                       "; its job is given up: ", path);
            _store->update_record(kStateDone, path);
            return;
        }
    }
    Log::Error("continued lesson has no waiting job: ", path);
}

void fileupload::RunOneTask() {
    try {
        RunFetchedTask();
    } catch (const std::exception& e) {
        Log::Error("upload task failed: ", std::string(e.what()));
    }
    _slots.Give();
    _control.IdleEvent().set();
    _control.OpenGates();
    Log::Info("minus cur_threads:", _slots.Taken());
}

void fileupload::RunFetchedTask() {
    UploadTaskInfo job;
    const Fetch fetch = TakeNextTask(&job);
    if (fetch == Fetch::FastStartFailed) {
        _store->update_record(kStateDone, job.path);
        EndProgress(-1, kChunksFailed, job.timeuse, job.totalLength, job.path);
    } else if (fetch == Fetch::Job && (job.path.empty() || job.course.userId.empty() || job.course.weikeId.empty())) {
        Log::Error("取记录异常", job.path.size(), job.course.userId, job.course.weikeId);
        if (!job.path.empty()) {
            if (!HasInfoJson(job.path)) {
                Log::Error("当前文件被删除或已被移动");
            }
            // A job nobody can upload is given up, so the jobs after it still go.
            Log::Error("job without user or lesson id given up: ", job.path);
            _store->update_record(kStateDone, job.path);
        }
    } else if (fetch == Fetch::Job && !HasInfoJson(job.path)) {
        Log::Error("当前文件被删除或已被移动");
        _store->del_record(&job);
    } else if (fetch == Fetch::Job) {
        _progress.DropOthers(job.path);
        _paths.SetCurrent(job.path);
        _control.IdleEvent().reset();
        _control.SetListReloading(false);
        int result = kPassDone;
        try {
            result = _setup.procedure->RunPass(*this, job);
        } catch (const std::exception& e) {
            Log::Error("upload pass failed: ", std::string(e.what()));
            result = -1;
        }
        FinishPass(job, result);
        _paths.Clear();
    }
}

void fileupload::FinishPass(UploadTaskInfo& job, int result) {
    if (result == kLessonUploaded || result == kPassDone) {
        _pacing.Clear();
    } else {
        _pacing.NoteFailed();
    }
    if (result == kLessonUploaded) {
        platform::DebugOutput::write("success to upload path : ");
        Log::Info("success to upload path:", job.path);
        if (job.IsDdxc == 1) {
            _store->del_record(&job);
        } else {
            // Only the second video is left, which this tool does not send:
            // the lesson is done, or it would be fetched again for ever.
            _store->update_record(kStateDone, job.path);
        }
        EndProgress(1, 0, job.timeuse, job.totalLength, job.path);
    } else if (result == kPassDone) {
        // A phase is done and the lesson waits for its next pass, which
        // goes on with the same tracker: no final notice yet.
        Log::Info("success to upload path:", job.path);
    } else {
        platform::DebugOutput::write("fail to upload path:");
        Log::Warning("fail to upload path:", job.path);
        _store->update_record(&job);
        EndProgress(-1, result, job.timeuse, job.totalLength, job.path);
    }
}
