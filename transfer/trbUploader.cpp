#include "transfer/trbUploader.h"

#include "transfer/trabex.h"
#include "transfer/trbUploadRunnable.h"

namespace trabex {

trbUploader::trbUploader(uint32_t id, std::string url, std::string localPath, std::string params, int64_t size,
                         trbMgrInterface* owner)
    : trbTaskInterface(id, TRB_TYPE_UPLOAD, std::move(url), std::move(localPath), std::move(params), owner) {
    setLen(size);
}

std::unique_ptr<trbRunnable> trbUploader::makeRunnable() { return std::make_unique<trbUploadRunnable>(*this); }

int trbUploader::remove() {
    // The local file is the host's: an upload never touches it.
    detachOwner();
    switch (state()) {
        case TRB_STAT_RUNNING:
            stopRunning();
            return 1;
        case TRB_STAT_STOPPING:
        case kStatDeleted:
            return 0;
        default:
            setState(kStatDeleted);
            return 0;
    }
}

}  // namespace trabex
