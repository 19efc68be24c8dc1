#include "recorder/base/VolumeMemory.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace scrivo {
namespace {

// Reached through a function so that an opener installed while the library loads
// cannot run ahead of its construction.
struct OpenerLink {
    std::mutex mutex;  // guards opener
    VolumeMemory::Opener opener;
};

OpenerLink& openerLink() {
    static OpenerLink link;
    return link;
}

}  // namespace

int computeAudioLevel(const int16_t* pcm, int samples) {
    if (samples <= 0) {
        return 0;
    }
    int64_t sum = 0;
    for (int i = 0; i < samples; ++i) {
        sum += std::abs(int(pcm[i]));
    }
    const double level = double(sum) * 500.0 / (double(samples) * 32767.0);
    return level >= 100.0 ? 100 : static_cast<int>(level);
}

void VolumeMemory::setOpener(Opener opener) {
    OpenerLink& link = openerLink();
    std::lock_guard lock(link.mutex);
    link.opener = std::move(opener);
}

VolumeMemory::VolumeMemory() {
    Opener opener;
    {
        OpenerLink& link = openerLink();
        std::lock_guard lock(link.mutex);
        opener = link.opener;
    }
    if (opener) {
        region_ = opener(kName);
    }
}

void VolumeMemory::publish(int level) {
    if (!region_) {
        return;
    }
    char text[16];
    const int length = std::snprintf(text, sizeof text, "%d", level);
    region_->write(0, text, static_cast<size_t>(length) + 1);
}

}  // namespace scrivo
