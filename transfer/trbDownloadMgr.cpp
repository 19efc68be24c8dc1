#include "transfer/trbDownloadMgr.h"

#include "transfer/trbDownloader.h"

namespace trabex {

trbDownloadMgr::~trbDownloadMgr() = default;

int trbDownloadMgr::createTask(uint32_t id, const std::string& url, const std::string& localPath,
                               const std::string& params, bool autoStart) {
    std::lock_guard<std::mutex> guard(lock_);
    if (hasTask(id)) {
        return -1;
    }
    trbPathReservations& reservations = trbPathReservations::instance();
    auto lease = std::make_unique<trbPathReservations::Lease>(reservations, reservations.reserve(localPath));
    return addTask(std::make_unique<trbDownloader>(id, url, std::move(lease), params, this), autoStart);
}

void trbDownloadMgr::retire(trbTaskInterface& task) { task.remove(); }

}  // namespace trabex
