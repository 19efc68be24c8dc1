#include "service/core/web/CurlRequest.h"

#include <cstdio>
#include <mutex>

namespace {
std::mutex progressMutex;
}

void CurlRequest::ReportProgress(double total, double sent) const {
    std::lock_guard lock(progressMutex);
    if (total == 0) return;
    if (_progress != nullptr && _userData != nullptr) {
        _progress(_userData, sent, total);
    }
    std::printf("%s progress123:%f%%\n", _name.c_str(), sent / total * 100);
}
