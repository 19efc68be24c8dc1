#include "recorder/base/VolumeMemory.h"

#include <cstdio>
#include <cstdlib>

#include "recorder/base/InstalledLink.h"

namespace scrivo {
namespace {

using OpenerLink = InstalledLink<VolumeMemory::Opener>;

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

void VolumeMemory::setOpener(Opener opener) { OpenerLink::set(std::move(opener)); }

VolumeMemory::VolumeMemory() {
    if (const Opener opener = OpenerLink::get()) {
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
