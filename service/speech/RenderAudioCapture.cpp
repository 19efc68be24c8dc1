#include "service/speech/RenderAudioCapture.h"

#include <optional>

#include "audio/capture/Micwell.h"
#include "common/log/LogFront.h"

RenderAudioCapture::~RenderAudioCapture() { Stop(); }

int RenderAudioCapture::Start(int, const WAVEFORMATEX*, AudioDataCallback callback, void* user, bool, bool quiet,
                              bool) {
    if (_started) return 0;
    _callback = callback;
    _user = user;
    _quiet = quiet;
    AudioCapture_Init(&RenderAudioCapture::OnBlock, this);
    if (AudioCapture_Start(0, 1, 16000) != 0) {
        // Reported, so that the captions do not run on a capture that never
        // delivers.
        Log::Error("system sound capture start failed");
        return -1;
    }
    _started = true;
    return 0;
}

int RenderAudioCapture::Stop() {
    if (_started) AudioCapture_Stop();
    _started = false;
    _meter.Reset();
    return 0;
}

int RenderAudioCapture::SetPaused(bool paused) {
    if (paused) {
        AudioCapture_Pause();
    } else {
        AudioCapture_Resume();
    }
    _paused = paused;
    _meter.Reset();
    return 0;
}

bool RenderAudioCapture::SetEnabled(bool enabled) {
    _enabled = enabled;
    return true;
}

void RenderAudioCapture::OnBlock(const void* bytes, unsigned int byteCount, void* context) {
    auto* self = static_cast<RenderAudioCapture*>(context);
    const bool quiet = self->_quiet;
    const bool paused = self->_paused;
    if (!quiet && !paused) self->_callback(bytes, byteCount, self->_user);
    if (paused) return;
    if (const std::optional<bool> speaking = self->_meter.Measure(bytes, byteCount, !quiet)) {
        LevelNoticeSender::Send(*speaking);
    }
}
