#include "upload/engine/StoreIntake.h"

#include "common/log/Log.h"
#include "upload/engine/LessonFiles.h"

namespace {

constexpr int kChunkBytes = 10485760;

void Log(int level, const std::string& text) { LogLine(LogSink::Instance(), level).GetStream() << text << std::endl; }

}  // namespace

void StoreIntake::AddTask(std::string folder) {
    Log(8, "receive upload path:" + folder);
    if (_store->has_path(folder)) {
        Log(8, "upload path:" + folder + " already exsit!");
        return;
    }
    UploadTaskInfo job;
    job.path = folder;
    job.infoJsonPath = folder + "/info.json";
    job.chunksize = kChunkBytes;
    job.VideoUploadPro = -1;
    job.IsDdxc = 1;
    job.nTransState = 1;
    if (!ReadCourseInfo(job.infoJsonPath, job.course)) {
        Log(2, "info.json file not exist! path:" + folder);
    }
    job.isOfflineAudioUpload = !job.course.isContatinOfflineAudio;
    job.course.offlineAudioFlag = job.isOfflineAudioUpload;
    if (_store->add_record(&job)) {
        Log(8, "add record to database succ");
    }
}
