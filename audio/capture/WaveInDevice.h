#pragma once

#include <cstdint>
#include <vector>

#include "audio/capture/CAudioCaptureT.h"
#include "audio/capture/ICaptureEvent.h"

namespace lumo::audio {

// A sound device recorded as the wave-in interface records it: 16-bit mono PCM at
// 16000 Hz (the server converts), handed on in filled buffers of a fixed size (3200
// bytes, 100 ms, unless the owner asks for another). WaveInDeviceT<1> records the
// default source (the microphone), WaveInDeviceT<0> the monitor of the default sink
// (the computer's own sound). It stays on the device it opened until it is closed.
template <int T>
class WaveInDeviceT : private ICaptureEvent {
public:
    using Callback = void (*)(const void* data, int bytes, void* owner);

    static constexpr int kSampleRate = 16000;
    static constexpr int kBufferBytes = 3200;

    explicit WaveInDeviceT(int bufferBytes = kBufferBytes);
    ~WaveInDeviceT() override;
    WaveInDeviceT(const WaveInDeviceT&) = delete;
    WaveInDeviceT& operator=(const WaveInDeviceT&) = delete;

    // 1 when the device records (also when it already did), else 0.
    int open(Callback callback, void* owner);
    // 1 when an open device was closed, else 0.
    int close();
    bool isOpen() const { return open_; }
    int bufferBytes() const { return bufferBytes_; }

private:
    void OnCaptureStart(int) override {}
    void OnCaptureStop() override {}
    void OnCaptureFormat(CaptureFormat* format) override;
    void OnCaptureData(const uint8_t* data, int bytes) override;
    int FetchData(void*, int, int* got) override;
    void OnCaptureActive(bool) override {}
    void OnCaptureError(bool) override {}
    void OnDeviceName(std::wstring) override {}

    const int bufferBytes_;
    CAudioCaptureT<T> capture_;
    bool open_ = false;
    Callback callback_ = nullptr;
    void* owner_ = nullptr;
    // The buffer being filled, touched by the capture thread only.
    std::vector<uint8_t> buffer_;
};

using WaveInDevice = WaveInDeviceT<1>;
using LoopbackDevice = WaveInDeviceT<0>;

extern template class WaveInDeviceT<0>;
extern template class WaveInDeviceT<1>;

}  // namespace lumo::audio
