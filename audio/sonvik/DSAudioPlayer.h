#pragma once

#include "audio/sonvik/IAudioPlayer.h"

struct pa_simple;

namespace lumo::sonvik {

// The player's device: a playback stream on the default sink whose buffer holds four
// blocks (7680 bytes), so that what is written plays with little delay. It starts
// playing at two blocks, and a block that finds no room is dropped rather than waited
// for, so the delay stays what it was at the start.
class DSAudioPlayer : public IAudioPlayer {
public:
    static constexpr int kBufferBytes = 4 * kBlockBytes;
    static constexpr int kStartBytes = 2 * kBlockBytes;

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
    // The stream holds so much that `length` more bytes would have to wait for room.
    bool full(int length) const;

    pa_simple* stream_ = nullptr;
    int bytesPerSecond_ = 0;
    bool writeFailed_ = false;  // worker's own
};

}  // namespace lumo::sonvik
