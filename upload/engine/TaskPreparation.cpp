#include <cstdio>

#include "common/app/LessonFolder.h"
#include "common/log/Log.h"
#include "upload/engine/ChunkList.h"
#include "upload/engine/LessonArchives.h"
#include "upload/engine/LessonFiles.h"
#include "upload/engine/LessonPaths.h"
#include "upload/engine/MakeFastStart.h"
#include "upload/engine/UploadListReport.h"
#include "upload/engine/fileupload.h"

namespace {

// The recording made streamable: "video_.mp4" becomes "video.mp4". The file
// that is to be uploaded: the new one, or the raw recording when it failed.
std::string FastStart(const std::string& folder, const std::string& raw) {
    Log::Info("begin faststart op");
    const std::string streamable = JoinPath(folder, lumo::app::kLessonVideo);
    std::string reason;
    std::string video = raw;
    if (MakeFastStart(raw, streamable, &reason) == 0) {
        video = streamable;
        Log::Info("faststart op success, videofile = ", video);
    } else {
        Log::Error("faststart op failed, ", raw, " kept: ", reason);
    }
    Log::Info("end faststart op");
    return video;
}

}  // namespace

int fileupload::PrepareTask(std::string path) {
    std::lock_guard<std::mutex> lock(_storeMutex);
    const std::string& folder = path;
    if (!_lessons.FirstArrival(folder)) {
        return 1;
    }
    Log::Info("receive upload path:", folder);

    UploadTaskInfo job;
    job.path = folder;
    job.status = 0;
    job.infoJsonPath = JoinPath(folder, lumo::app::kLessonInfo);
    job.audioPath = JoinPath(folder, lumo::app::kLessonAudio);
    job.rbVideoPath = JoinPath(folder, lumo::app::kLessonSecondVideo);
    job.videoPath = JoinPath(folder, lumo::app::kLessonRawVideo);
    std::int64_t ignored = 0;
    if (!QueryFileSize(job.infoJsonPath, &ignored)) {
        Log::Error("info.json file not exist! path:", folder);
    }
    std::int64_t audioBytes = 0;
    if (!QueryFileSize(job.audioPath, &audioBytes)) {
        job.audioPath.clear();
        Log::Warning("audio file not exist! path:", folder);
    }
    job.chunksize = kChunkBytes;

    std::int64_t videoBytes = 0;
    int videoKB = 0;
    if (QueryFileSize(job.videoPath, &videoBytes)) {
        job.videoPath = FastStart(folder, job.videoPath);
        BuildChunkList(job.videoPath, kChunkBytes, &job.chunks, &videoKB);
    } else if (QueryFileSize(JoinPath(folder, lumo::app::kLessonVideo), &videoBytes)) {
        job.videoPath = JoinPath(folder, lumo::app::kLessonVideo);
        BuildChunkList(job.videoPath, kChunkBytes, &job.chunks, &videoKB);
    } else {
        job.videoPath.clear();
        Log::Warning("video file not exist! path:", folder);
    }

    job.IsDdxc = 1;
    job.nextChunk = 0;
    job.totalchunk = static_cast<int>(job.chunks.size());
    job.failchunks = 0;
    job.isTextUploaded = 0;
    job.isAudioUploaded = 0;
    job.VideoUploadPro = -1;
    job.audiolength = static_cast<int>(audioBytes / 1024);
    job.IsCancel = false;
    job.isOnlineAudioUpload = false;
    job.nTransState = 1;
    job.videoTatalsize = videoKB;
    ReadCourseInfo(job.infoJsonPath, job.course);
    job.isOfflineAudioUpload = !job.course.isContatinOfflineAudio;
    job.course.offlineAudioFlag = job.isOfflineAudioUpload;

    std::int64_t rbBytes = 0;
    if (QueryFileSize(job.rbVideoPath, &rbBytes)) {
        int rbKB = 0;
        _rbVideoChunks.clear();
        BuildChunkList(job.rbVideoPath, kChunkBytes, &_rbVideoChunks, &rbKB);
        UploadStatusInfo third;
        third.videopath = folder;
        third.videofile = job.rbVideoPath;
        third.weikeid = job.course.weikeId;
        third.videolength = rbKB;
        third.totalchunk = static_cast<int>(_rbVideoChunks.size());
        WriteUploadStatusFile(JoinPath(folder, lumo::app::kLessonThirdInfo), third);
        job.IsDdxc = 0;
    }

    // The packed text is measured here and packed again when it is sent.
    std::string zipPath;
    PackInfoZip(&zipPath, job.course.uploadvad != 0, folder);
    std::int64_t zipBytes = 0;
    if (QueryFileSize(zipPath, &zipBytes)) {
        std::remove(zipPath.c_str());
    } else {
        Log::Error("文件打开失败,默认zip大小1024");
        zipBytes = 1048576;
    }
    const std::int64_t zipKB = zipBytes / 1024;
    job.textlength = static_cast<int>(zipKB);
    const int totalKB = static_cast<int>((audioBytes + videoBytes) / 1024 + zipKB);
    job.timeuse = 0;
    job.totalLength = static_cast<int>(static_cast<double>(audioBytes + videoBytes + zipBytes) / 1024);

    if (_store->has_path(folder)) {
        if (_store->is_status_ok(folder)) {
            Log::Info("upload path:", folder, " already exsit!");
        } else if (_store->update_record(&job)) {
            Log::Info("reupload path:", folder);
            _control.OpenGates();
            _taskCondition.notify_all();
        }
        return 1;
    }
    if (!_store->add_record(&job)) {
        return 1;
    }
    Log::Info("add record to database succ");
    UploadListItem item = ListItemOf(job, path);
    item.totalSize = totalKB;
    Notify(UdpJsonMessage("inituploadlist", 1103, ListNotice(job.course.userId, {item})));
    Log::Info("send record to client succ 127.0.0.1", _setup.send ? _setup.send->Port() : 0);
    _control.OpenGates();
    _taskCondition.notify_all();
    return 1;
}
