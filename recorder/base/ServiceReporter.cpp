#include "recorder/base/ServiceReporter.h"

#include "recorder/base/InstalledLink.h"
#include "recorder/base/RecorderLog.h"

namespace scrivo {
namespace {

using PosterLink = InstalledLink<ServiceReporter::Poster>;

}  // namespace

void ServiceReporter::setPoster(Poster poster) { PosterLink::set(std::move(poster)); }

void ServiceReporter::report(long status) {
    {
        std::lock_guard lock(mutex_);
        if (!raised_.insert(status).second) {
            return;
        }
    }
    post(status);
}

void ServiceReporter::clear(long status) {
    std::lock_guard lock(mutex_);
    raised_.erase(status);
}

void ServiceReporter::post(long status) {
    const Poster poster = PosterLink::get();
    SCRIVO_INFO("report " << kMessage << " to " << kWindowClass << ": " << status);
    if (poster && !poster(status)) {
        SCRIVO_INFO("no window " << kWindowClass << ", report " << status << " not delivered");
    }
}

void ServiceReporter::reset() {
    std::lock_guard lock(mutex_);
    raised_.clear();
}

}  // namespace scrivo
