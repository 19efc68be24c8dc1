#include "transfer/trbPathReservations.h"

#include "transfer/trbUtil.h"

namespace trabex {

trbPathReservations& trbPathReservations::instance() {
    static trbPathReservations reservations;
    return reservations;
}

bool trbPathReservations::isTaken(const std::string& path) const {
    return held_.count(path) != 0 || held_.count(path + kTempSuffix) != 0 || trbUtil::pathExists(path);
}

std::string trbPathReservations::reserve(const std::string& path) {
    std::lock_guard<std::mutex> guard(lock_);
    std::string chosen = trbUtil::uniqueLocalPath(path, [this](const std::string& p) { return isTaken(p); });
    held_.insert(chosen);
    held_.insert(chosen + kTempSuffix);
    return chosen;
}

void trbPathReservations::release(const std::string& path) {
    std::lock_guard<std::mutex> guard(lock_);
    held_.erase(path);
    held_.erase(path + kTempSuffix);
}

}  // namespace trabex
