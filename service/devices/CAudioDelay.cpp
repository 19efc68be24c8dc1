#include "service/devices/CAudioDelay.h"

#include <memory>
#include <mutex>

#include "audio/sonvik/Sonvik.h"
#include "service/speech/AudioRecordFactory.h"

namespace {

// Set on the caller's thread, read on Sonvik's capture thread.
std::mutex g_callbackMutex;
AudioDataCallback g_callback = nullptr;  // guarded by g_callbackMutex
void* g_user = nullptr;                  // guarded by g_callbackMutex

void CaptureCallback(unsigned char* data, int length) {
    AudioDataCallback callback;
    void* user;
    {
        std::lock_guard lock(g_callbackMutex);
        callback = g_callback;
        user = g_user;
    }
    if (callback != nullptr && user != nullptr && length > 0) {
        callback(data, std::uint32_t(length), user);
    }
}

}  // namespace

bool CAudioDelay::startCaptureAndPlay(bool readFormat) {
    const bool captured = audio_start_capture(&CaptureCallback, false);
    if (readFormat) {
        audio_get_info(&sampleRate_, &channels_, &bytesPerSample_);
    }
    if (!captured) {
        return false;
    }
    if (!audio_start_play(0)) {
        audio_stop_capture();
        return false;
    }
    started_ = true;
    return true;
}

void CAudioDelay::RegisterWithFactory() {
    AudioRecordFactory::SetRoundTripMaker([] { return std::make_unique<CAudioDelay>(); });
}

int CAudioDelay::Start(int, const WAVEFORMATEX*, AudioDataCallback callback, void* user, bool, bool, bool) {
    {
        std::lock_guard lock(g_callbackMutex);
        g_callback = callback;
        g_user = user;
    }
    if (!enabled_) {
        return -1;
    }
    return startCaptureAndPlay(false) ? 0 : -1;
}

int CAudioDelay::Stop() {
    audio_stop_play();
    audio_stop_capture();
    started_ = false;
    return 0;
}

int CAudioDelay::SetPaused(bool paused) {
    if (enabled_) {
        if (paused) {
            audio_stop_play();
            audio_stop_capture();
        } else {
            startCaptureAndPlay(false);
        }
    }
    return 0;
}

bool CAudioDelay::SetEnabled(bool enabled) {
    enabled_ = enabled;
    if (!enabled) {
        return false;
    }
    return startCaptureAndPlay(true);
}
