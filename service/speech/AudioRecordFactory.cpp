#include "service/speech/AudioRecordFactory.h"

#include <mutex>

#include "service/speech/MscAudioRecord.h"
#include "service/speech/RenderAudioCapture.h"

namespace {

std::mutex g_makerMutex;
AudioRecordFactory::Maker g_roundTripMaker;  // guarded by g_makerMutex

}  // namespace

WAVEFORMATEX CaptionAudioFormat() {
    WAVEFORMATEX format;
    format.formatTag = WAVEFORMATEX::kPcm;
    format.channels = 1;
    format.samplesPerSec = 16000;
    format.avgBytesPerSec = 32000;
    format.blockAlign = 2;
    format.bitsPerSample = 16;
    format.cbSize = 18;
    return format;
}

std::unique_ptr<AudioRecord> AudioRecordFactory::Create(int type) {
    switch (type) {
        case kMicrophone:
            return std::make_unique<MscAudioRecord>();
        case kRoundTrip: {
            std::lock_guard lock(g_makerMutex);
            return g_roundTripMaker ? g_roundTripMaker() : nullptr;
        }
        case kSystemSound:
            return std::make_unique<RenderAudioCapture>();
        default:
            return nullptr;
    }
}

void AudioRecordFactory::SetRoundTripMaker(Maker maker) {
    std::lock_guard lock(g_makerMutex);
    g_roundTripMaker = std::move(maker);
}
