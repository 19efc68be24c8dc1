#include "transfer/trbUploadMgr.h"

#include <sys/stat.h>

#include "transfer/trbUploader.h"

namespace trabex {

trbUploadMgr::~trbUploadMgr() = default;

int trbUploadMgr::createTask(uint32_t id, const std::string& url, const std::string& localPath,
                             const std::string& params, bool autoStart) {
    std::lock_guard<std::mutex> guard(lock_);
    if (hasTask(id)) {
        return -1;
    }
    struct stat info;
    if (stat(localPath.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return -2;
    }
    return addTask(std::make_unique<trbUploader>(id, url, localPath, params, info.st_size, this), autoStart);
}

void trbUploadMgr::retire(trbTaskInterface& task) {
    task.detachOwner();
    task.stop();
}

}  // namespace trabex
