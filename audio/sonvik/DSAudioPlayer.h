#pragma once

#include "audio/sonvik/IAudioPlayer.h"

struct pa_simple;

namespace lumo::sonvik {

// The player's device: a playback stream on the default sink whose buffer holds four
// blocks (7680 bytes), so that what is written plays with little delay.
class DSAudioPlayer : public IAudioPlayer {
public:
    static constexpr int kBufferBytes = 4 * kBlockBytes;

    DSAudioPlayer() = default;
    ~DSAudioPlayer() override;

protected:
    // 0; -1 when the sound server cannot be reached, -2 without a window, -3 when the
    // server refuses the format or the stream.
    int InitDevice(int sampleRate, int channels, int bitsPerSample, const void* window) override;
    int ReleaseDevice() override;
    bool StopPlayback() override;
    void StartPlayback() override;
    void WriteBlock(const uint8_t* data, int length) override;

private:
    pa_simple* stream_ = nullptr;
    bool writeFailed_ = false;  // worker's own
};

}  // namespace lumo::sonvik
