#pragma once

namespace scrivo {

// Sound in the recorder is 16-bit signed PCM, mono, 16000 Hz, moved in 100 ms blocks.
constexpr int kAudioSampleRate = 16000;
constexpr int kAudioBlockBytes = 3200;

// One captured sound of the MP4 sink (the microphone, or the computer's own sound):
// a capture thread fills a raw queue, the recording thread converts it chunk by chunk
// into 16 kHz mono PCM and takes it out in blocks. Implementations are thread-safe
// between their capture thread and the recording thread.
class IAudioRecord {
public:
    virtual ~IAudioRecord() = default;

    // Starts the capture thread on the current default device unless it runs. True when
    // it runs; false (with the device-error flag set, so that the sink's watchdog tries
    // again) when there is no device or its stream could not be opened.
    virtual bool StartCapture() = 0;
    // Ends the capture thread and empties both queues.
    virtual void StopCapture() = 0;
    // Ends the capture thread and keeps what is queued.
    virtual void StopCaptureKeepQueues() = 0;
    virtual void ClearRawQueue() = 0;

    // Started and not yet stopped (the capture may have ended on an error).
    virtual bool isCapturing() const = 0;
    // Data has been flowing lately.
    virtual bool isActive() const = 0;
    // The device failed or changed; the sink's watchdog restarts the capture.
    virtual bool hasDeviceError() const = 0;

    // Converts one chunk of the raw queue; the number of 16 kHz samples added, or -1.
    virtual int resampleChunk() = 0;
    // At least one block is ready.
    virtual bool isCanFetch() = 0;
    // Takes exactly `bytes` when that many are ready (*got = bytes) and returns the
    // length left; else takes nothing (*got = 0) and returns the length queued.
    virtual int FetchData(void* out, int bytes, int* got) = 0;
};

}  // namespace scrivo
