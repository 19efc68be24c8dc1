#include "recorder/base/ServiceReporter.h"

#include "recorder/base/RecorderLog.h"

namespace scrivo {
namespace {

std::mutex posterMutex;
ServiceReporter::Poster installedPoster;

}  // namespace

void ServiceReporter::setPoster(Poster poster) {
    std::lock_guard lock(posterMutex);
    installedPoster = std::move(poster);
}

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
    Poster poster;
    {
        std::lock_guard lock(posterMutex);
        poster = installedPoster;
    }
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
