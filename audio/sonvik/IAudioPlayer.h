#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "audio/sonvik/CAudioRingBuffer.h"
#include "common/runtime/NotifierObject.h"
#include "platform/WorkerThreads.h"

namespace lumo::sonvik {

// The player without its sound device: captured packets go into a ring (FeedAudio, on
// the capture thread), and a worker woken once per packet moves every whole 1920-byte
// block waiting there to the device. A subclass supplies the device; its WriteBlock may
// wait while the device's buffer is full.
class IAudioPlayer {
public:
    static constexpr int kBlockBytes = 1920;
    static constexpr int kRingBytes = 1000000;
    // What may wait in the ring: a device buffer's worth. Older blocks are dropped, so a
    // stall of the capture or the device is heard as a gap, not as a lasting delay.
    static constexpr int kMaxWaitingBytes = 4 * kBlockBytes;
    enum State { kInitialised = 0, kWorkerRunning = 1, kStopped = 2, kCreated = 3 };

    IAudioPlayer();
    virtual ~IAudioPlayer();
    IAudioPlayer(const IAudioPlayer&) = delete;
    IAudioPlayer& operator=(const IAudioPlayer&) = delete;

    // Sets up the device once: 0, or the device's negative code. `window` is the
    // window the device plays for; without one the set-up fails.
    int Initialize(int sampleRate, int channels, int bitsPerSample, const void* window);
    // Starts the worker; false when its thread cannot be made.
    bool Start();
    // Ends the worker and the device's playback; true.
    bool Stop();
    // 0, or 3 when the packet is empty or does not fit in the ring (it is dropped).
    int FeedAudio(const uint8_t* data, int length);
    // 0 with `length` bytes read, 5 when fewer are waiting, 4 when the read failed.
    int ReadBlock(uint8_t* block, int length);

    int state() const { return state_; }

protected:
    virtual int InitDevice(int sampleRate, int channels, int bitsPerSample, const void* window) = 0;
    virtual int ReleaseDevice() = 0;
    virtual bool StopPlayback() = 0;
    virtual void StartPlayback() = 0;
    virtual void WriteBlock(const uint8_t* data, int length) = 0;

private:
    void worker();
    void moveWaitingBlocks();

    std::array<uint8_t, kBlockBytes> block_{};
    std::atomic<int> state_{kCreated};
    CAudioRingBuffer ring_{kRingBytes};
    SemaphoreNotifier notifier_;
    std::atomic<bool> running_{false};
    bool dropping_ = false;  // worker's own: a drop was logged and no block went out since
    platform::WorkerThreads thread_;
};

}  // namespace lumo::sonvik
