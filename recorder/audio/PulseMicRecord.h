#pragma once

#include <atomic>
#include <mutex>
#include <thread>

#include "recorder/audio/IAudioRecord.h"
#include "recorder/base/CMemoryBuffer.h"

namespace scrivo {

// The default PulseAudio source (the microphone), recorded directly as 16 kHz mono
// 16-bit: the server converts, so the queue already holds the recorder's format.
class PulseMicRecord : public IAudioRecord {
public:
    PulseMicRecord() = default;
    ~PulseMicRecord() override;

    void StartCapture() override;
    void StopCapture() override;
    void StopCaptureKeepQueues() override;
    void ClearRawQueue() override;
    bool isCapturing() const override { return thread_.joinable(); }
    bool isActive() const override { return active_; }
    bool hasDeviceError() const override { return error_; }
    int resampleChunk() override { return -1; }
    bool isCanFetch() override;
    int FetchData(void* out, int bytes, int* got) override;

private:
    void captureMain(void* stream);

    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> active_{false};
    std::atomic<bool> error_{false};
    std::mutex queueMutex_;  // guards queue_
    CMemoryBuffer queue_;
};

}  // namespace scrivo
