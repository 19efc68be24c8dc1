#pragma once

#include <string>

// The description of one lesson, as its folder's "info.json" holds it and
// as the job store keeps it. Texts are UTF-8 as they stand in the file,
// except weikeName, which is in the ANSI code page.
struct CourseInfo {
    std::string className;
    std::string createTime;
    std::string subject;
    std::string userId;
    std::string weikeId;
    std::string weikeVideoId;
    std::string zmxs;
    std::string teachId;
    std::string phase;
    std::string videoLength;
    std::string weikeName;
    bool isPptUpload = false;
    bool isTextUpload = false;
    bool isAudioUpload = false;
    bool isVideoUpload = false;
    std::string audioContextId;
    std::string videoContextId;
    // The context id of the offline audio upload; kept in memory only.
    std::string offlineAudioContextId;
    int uploadvad = 0;
    bool isContatinOfflineAudio = false;
    int translateType = 0;
    int hardWareOption = 0;
    std::string courseId;
    // Filled from the store's "isOfflineAudioUpload"; written to info.json,
    // never read from it.
    bool offlineAudioFlag = false;
    std::string endTime;
};
