// One pass of the upload procedure over a lesson job: the next phase that
// is not done (package, audio with the offline audio, video). A phase that
// ends well ends the pass with 12, the video's completion with 0.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "common/log/Log.h"
#include "platform/TickCount.h"
#include "platform/WallClock.h"
#include "upload/engine/LessonArchives.h"
#include "upload/engine/LessonFiles.h"
#include "upload/engine/LessonPaths.h"
#include "upload/engine/fileupload.h"

namespace {

constexpr std::int64_t kOneDayMs = 86400000;
constexpr int kCheckWaitMs = 200;
constexpr int kExternalStorage = 5;
const char* const kMarkerFile = "aly.txt";

// A failing call's result as the pass reports it: 13 for the transfer
// library's unresolved host, time-out, failed send and failed receive.
int PassCode(int result, int code) {
    return result == 6 || result == 28 || result == 55 || result == 56 ? kNetworkFailed : code;
}

int MillisSince(std::uint32_t start) { return static_cast<int>(platform::TickCount::now() - start); }

}  // namespace

int TaskProcedure::RunPass(fileupload& engine, UploadTaskInfo& job) { return engine.do_upload_task(&job); }

int fileupload::do_upload_task(UploadTaskInfo* job) {
    _progress.SetThumbnailStep(false);
    std::int64_t expires = static_cast<std::int64_t>(platform::WallClock::time()) * 1000;
    GetServerTime(&expires);
    SetExpiresMs(expires + kOneDayMs);
    Log::Info("do_upload_task thread id:", ThreadId(), " path:", job->path);
    const int result = RunPhases(job);
    _store->update_record(job);
    return result;
}

int fileupload::PassInterrupted(UploadTaskInfo* job, int code, const std::string& failureLine) {
    if (_control.ListReloading()) {
        job->nTransState = 1;
        job->status = 0;
        return kPassDone;
    }
    if (!_control.StopGate().wait(kCheckWaitMs)) {
        job->nTransState = 2;
        return code;
    }
    if (!_control.PauseGate().wait(kCheckWaitMs)) {
        job->nTransState = 0;
        job->status = 0;
        return code;
    }
    if (!failureLine.empty()) {
        Log::Error(failureLine);
    }
    return code;
}

int fileupload::RunPhases(UploadTaskInfo* job) {
    UploadParams answer;  // filled by the prepare requests of this pass
    if (job->course.isVideoUpload) {
        return kLessonUploaded;  // nothing is left to send (a second video is not sent)
    }
    if (!(job->course.isPptUpload && job->course.isTextUpload)) {
        if (const std::optional<int> end = PackagePhase(job)) {
            return *end;
        }
    }
    _store->update_record(job);
    if (job->isAudioUploaded == 0) {
        return AudioPhases(job, &answer);
    }
    return VideoPhase(job, &answer);
}

int fileupload::AudioPhases(UploadTaskInfo* job, UploadParams* answer) {
    CourseInfo& course = job->course;
    std::int64_t audioBytes = 0;
    const bool offlineDue = course.isContatinOfflineAudio && course.translateType == 0;
    if (QueryFileSize(job->audioPath, &audioBytes) && !course.isAudioUpload) {
        if (job->audiolength == 0) {  // under 1 KiB: not worth sending
            BeginProgress(job, -1, job->audiolength, job->videoTatalsize, job->textlength);
            course.isAudioUpload = true;
            job->isAudioUploaded = 1;
            job->isOnlineAudioUpload = true;
            WriteCourseInfo(job->infoJsonPath, course);
            job->status = 0;
            return kPassDone;
        }
        BeginProgress(job, -1, job->audiolength, job->videoTatalsize, job->textlength);
        Log::Info("begint get online audio context", job->path);
        const int r = PrepareUpload(1, &course.audioContextId, answer, course.weikeId,
                                    course.isContatinOfflineAudio ? "audioOff" : "audio", "");
        if (r != 0) {
            std::cout << "fail to get contextId ret:" << r << std::endl;
            return PassInterrupted(job, PassCode(r, kPrepareFailed), "");
        }
        WriteCourseInfo(job->infoJsonPath, course);
        const std::uint32_t start = platform::TickCount::now();
        Log::Info("begin upload audio :", (course.isContatinOfflineAudio ? "1" : "0"), job->path);
        std::string etag;
        int sent = UploadStream(job, answer, &etag, false, !course.isContatinOfflineAudio, true);
        job->timeuse += MillisSince(start);
        if (sent != 0) {
            if (_control.ListReloading()) {
                job->nTransState = 1;
                job->status = 0;
                return kPassDone;
            }
            std::cout << "fail to upload audio ret:" << sent << std::endl;
            course.isAudioUpload = false;
            job->isAudioUploaded = 0;
            return kSendFailed;
        }
        if (answer->storageType == kExternalStorage) {
            if (etag.empty()) {
                etag = Md5OfFile(job->audioPath).value_or("");
            }
            sent = UpdateFile(static_cast<std::uint64_t>(audioBytes), 2, course.audioContextId, etag);
            if (sent != 0) {
                Log::Error("fail to send upload complete ret:", sent);
                return kCompleteFailed;
            }
        }
        course.isAudioUpload = true;
        WriteCourseInfo(job->infoJsonPath, course);
        job->status = 0;
        job->isAudioUploaded = 1;
        job->isOfflineAudioUpload = true;
        job->isOnlineAudioUpload = true;
        course.offlineAudioFlag = true;
    } else if (!offlineDue) {
        // No audio to send: the video comes next, never skipped.
        course.isAudioUpload = true;
        job->isAudioUploaded = 1;
    }
    if (!offlineDue) {
        return kPassDone;
    }
    return OfflineAudioPhase(job, answer);
}

int fileupload::OfflineAudioPhase(UploadTaskInfo* job, UploadParams* answer) {
    CourseInfo& course = job->course;
    job->isAudioUploaded = 0;
    PackOfflineZip(&job->offlineZipPath, job->path);
    Log::Info("beginupload offinle audio:", job->path);
    const int r = PrepareUpload(1, &course.offlineAudioContextId, answer, course.weikeId, "zip", "");
    if (r != 0) {
        std::cout << "fail to get contextId ret:" << r << std::endl;
        return PassInterrupted(job, PassCode(r, kPrepareFailed), "");
    }
    BeginProgress(job, -1, job->audiolength, job->videoTatalsize, job->textlength);
    const std::uint32_t start = platform::TickCount::now();
    std::string etag;
    const int sent = UploadOfflinePackage(job, answer, &etag);
    job->timeuse = MillisSince(start);
    if (sent != 0) {
        if (_control.ListReloading()) {
            job->nTransState = 1;
            job->status = 0;
            return kPassDone;
        }
        std::cout << "fail to upload offaudio ret:" << sent << std::endl;
        return kSendFailed;
    }
    course.isAudioUpload = true;
    job->isAudioUploaded = 1;
    WriteCourseInfo(job->infoJsonPath, course);
    job->isOfflineAudioUpload = true;
    course.offlineAudioFlag = true;
    job->status = 0;
    return kPassDone;
}

int fileupload::VideoPhase(UploadTaskInfo* job, UploadParams* answer) {
    CourseInfo& course = job->course;
    _store->update_record(job);
    std::int64_t videoBytes = 0;
    if (!QueryFileSize(job->videoPath, &videoBytes)) {
        Log::Error("video file not exist, finish upload!");
        return kLessonUploaded;
    }
    const std::string marker = JoinPath(job->path, kMarkerFile);
    bool preparedNow = false;
    if (job->VideoUploadPro < 0 || course.videoContextId.empty()) {
        BeginProgress(job, 0, job->audiolength, job->videoTatalsize, job->textlength);
        const int r = PrepareUpload(job->totalchunk, &course.videoContextId, answer, course.weikeId, "video", "");
        if (r != 0) {
            std::cout << "fail to get contextId ret:" << r << std::endl;
            return PassInterrupted(job, PassCode(r, kPrepareFailed), "");
        }
        preparedNow = true;
        std::int64_t ignored = 0;
        if (answer->storageType == kExternalStorage && !QueryFileSize(marker, &ignored)) {
            if (!std::ofstream(marker)) {
                Log::Error("cannot create ", marker);
                return kPrepareFailed;
            }
        }
        _store->update_record(job);
        WriteCourseInfo(job->infoJsonPath, course);
    }
    const std::uint32_t start = platform::TickCount::now();
    Log::Info("begin upload video");
    std::string etag;
    const int r = UploadStream(job, answer, &etag, true, true, preparedNow);
    job->timeuse += MillisSince(start);
    if (job->failchunks > 0) {
        Log::Error("fail to upload video! fail chunks:", job->failchunks);
        return PassCode(r, kChunksFailed);
    }
    if (r == kPassDone) {
        return kPassDone;  // the list reloads
    }
    const bool allStored =
        std::all_of(job->chunks.begin(), job->chunks.end(), [](const ChunkRecord& chunk) { return chunk.state == 2; });
    if (r != 0 || !allStored || static_cast<int>(job->chunks.size()) != job->totalchunk) {
        // Stopped, paused or refused before the last chunk: no completion.
        return PassInterrupted(job, kChunksFailed, "video chunks left unsent: " + job->path);
    }

    BeginProgress(job, job->totalchunk - 1, job->audiolength, job->videoTatalsize, job->textlength);
    std::int64_t ignored = 0;
    if (job->totalchunk > 1) {
        Log::Info("begin commplete:", job->path);
        const std::optional<std::string> md5 = Md5OfFile(JoinPath(job->path, "video.mp4"));
        const int done = md5 ? CompleteUpload(course.videoContextId, *md5) : 3;
        if (done != 0) {
            Log::Error("fail to send upload complete ret:", done);
            return kCompleteFailed;
        }
    } else if (QueryFileSize(marker, &ignored) || answer->storageType == kExternalStorage) {
        if (etag.empty()) {
            etag = Md5OfFile(job->videoPath).value_or("");
        }
        const int done =
            etag.empty() ? 3 : UpdateFile(static_cast<std::uint64_t>(videoBytes), 2, course.videoContextId, etag);
        if (done != 0) {
            Log::Error("fail to send upload complete ret:", done);
            return kCompleteFailed;
        }
    }
    course.isVideoUpload = true;
    WriteCourseInfo(job->infoJsonPath, course);
    return kLessonUploaded;
}
