#pragma once

namespace scrivo {

// The single sound source of audio mode 0 (a wave-in style microphone recorder or a
// sound file), which delivers 16 kHz mono 16-bit PCM on request.
class IDSoundRecorder {
public:
    virtual ~IDSoundRecorder() = default;
    virtual int sampleRate() = 0;
    virtual bool hasData() = 0;
    virtual bool start() = 0;
    virtual void stop() = 0;
    // Takes exactly `bytes` when more are queued (*got = bytes) and returns the length
    // left; else takes nothing and returns the length queued.
    virtual int fetch(void* out, int bytes, int* got) = 0;
    virtual int queuedBytes() = 0;
    virtual void clearQueue() = 0;
};

}  // namespace scrivo
