#include "recorder/base/ServiceReporter.h"

#include "recorder/base/RecorderLog.h"

namespace scrivo {
namespace {

// Reached through a function so that a link installed while the library loads
// cannot run ahead of its construction.
struct PosterLink {
    std::mutex mutex;  // guards poster
    ServiceReporter::Poster poster;
};

PosterLink& posterLink() {
    static PosterLink link;
    return link;
}

}  // namespace

void ServiceReporter::setPoster(Poster poster) {
    PosterLink& link = posterLink();
    std::lock_guard lock(link.mutex);
    link.poster = std::move(poster);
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
        PosterLink& link = posterLink();
        std::lock_guard lock(link.mutex);
        poster = link.poster;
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
