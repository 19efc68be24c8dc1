#pragma once

#include <atomic>

#include "service/speech/AudioRecord.h"
#include "service/speech/SpeakingLevel.h"

// The computer's own sound as a caption source (AudioRecordFactory type 4),
// through the system-sound capture functions (one capture per process). It
// treats its consumer and the audio-wave display as the microphone does,
// with the speaking threshold 0: any sound counts as speech.
class RenderAudioCapture : public AudioRecord {
public:
    RenderAudioCapture() = default;
    ~RenderAudioCapture() override;

    // 0, or -1 when the capture could not start. device, format,
    // warnNotMaker and noWatcher are not used.
    int Start(int device, const WAVEFORMATEX* format, AudioDataCallback callback, void* user, bool warnNotMaker,
              bool quiet, bool noWatcher) override;
    int Stop() override;
    bool IsStarted() override { return _started; }
    int SetPaused(bool paused) override;
    bool SetEnabled(bool enabled) override;

private:
    static void OnBlock(const void* bytes, unsigned int byteCount, void* context);

    AudioDataCallback _callback = nullptr;
    void* _user = nullptr;
    std::atomic<bool> _quiet{false};
    std::atomic<bool> _paused{false};
    SpeakingLevelMeter _meter{0};
    std::atomic<bool> _enabled{false};  // kept, read by nothing
    std::atomic<bool> _started{false};
};
