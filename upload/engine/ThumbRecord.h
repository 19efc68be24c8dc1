#pragma once

#include <string>

// One slide thumbnail of a lesson, a line of its folder's "vad/temp.json".
struct ThumbRecord {
    std::string imageType;
    std::string thumbname;
    int time = 0;
    std::string url;
    std::string contextId;
};
