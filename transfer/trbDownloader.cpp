#include "transfer/trbDownloader.h"

#include "transfer/trabex.h"
#include "transfer/trbDownloadRunnable.h"
#include "transfer/trbUtil.h"

namespace trabex {

trbDownloader::trbDownloader(uint32_t id, std::string url, std::unique_ptr<trbPathReservations::Lease> lease,
                             std::string params, trbMgrInterface* owner)
    : trbTaskInterface(id, TRB_TYPE_DOWNLOAD, std::move(url), lease->path(), std::move(params), owner),
      lease_(std::move(lease)),
      tmpPath_(localPath() + trbPathReservations::kTempSuffix) {}

std::unique_ptr<trbRunnable> trbDownloader::makeRunnable() { return std::make_unique<trbDownloadRunnable>(*this); }

int trbDownloader::remove() {
    detachOwner();
    switch (state()) {
        case TRB_STAT_RUNNING:
            stopRunning();
            trbUtil::deleteFile(localPath());
            return 1;
        case TRB_STAT_STOPPED:
        case TRB_STAT_FAILED:
        case TRB_STAT_WAITING:
            trbUtil::deleteFile(localPath());
            trbUtil::deleteFile(tmpPath_);
            setState(kStatDeleted);
            return 0;
        case TRB_STAT_COMPLETED:
            trbUtil::deleteFile(tmpPath_);
            setState(kStatDeleted);
            return 0;
        default:
            return 0;
    }
}

}  // namespace trabex
