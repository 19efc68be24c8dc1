#pragma once

#include <string>

// The upload state of a lesson's second video, as its folder's
// "thirdinfo.json" keeps it.
struct UploadStatusInfo {
    std::string videopath;
    std::string videofile;
    std::string weikeid;
    std::string videocontextid;
    int videolength = 0;
    int curchunk = 0;
    int totalchunk = 0;
    int cancel = 0;
    int uploadstatus = 0;
    std::string mainvideoid;
};
