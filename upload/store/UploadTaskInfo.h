#pragma once

#include <string>
#include <vector>

#include "upload/store/ChunkRecord.h"
#include "upload/store/CourseInfo.h"

// One lesson upload job in memory. Its folder `path` is its identity in the
// job store; texts are in the ANSI code page. Members marked "not stored"
// are rebuilt from the folder whenever the job is fetched.
struct UploadTaskInfo {
    std::string path;
    std::string zipPath;       // not stored
    std::string infoJsonPath;  // not stored
    std::string audioPath;     // not stored
    std::string videoPath;     // not stored
    CourseInfo course;
    std::vector<ChunkRecord> chunks;  // not stored
    int totalchunk = 0;
    int nextChunk = 0;  // not stored
    int chunksize = 0;
    int failchunks = 0;
    std::string failreason;
    int status = 0;
    int videoTatalsize = 0;
    int isTextUploaded = 0;
    int isAudioUploaded = 0;
    int VideoUploadPro = 0;
    int IsDdxc = 0;
    int textlength = 0;
    int audiolength = 0;
    // 1 waiting or uploading, 0 paused, 2 finished or stopped.
    int nTransState = 0;
    bool IsCancel = false;
    bool isOfflineAudioUpload = false;
    bool isOnlineAudioUpload = false;
    std::string offlineZipPath;  // not stored
    int timeuse = 0;
    int totalLength = 0;
    std::string rbVideoPath;  // not stored
};
