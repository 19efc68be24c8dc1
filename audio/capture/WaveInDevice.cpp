#include "audio/capture/WaveInDevice.h"

#include <algorithm>

namespace lumo::audio {

template <int T>
WaveInDeviceT<T>::WaveInDeviceT(int bufferBytes) : bufferBytes_(std::max(2, bufferBytes / 2 * 2)) {
    capture_.setFollowDefault(false);
    buffer_.reserve(size_t(bufferBytes_));
}

template <int T>
WaveInDeviceT<T>::~WaveInDeviceT() {
    close();
}

template <int T>
int WaveInDeviceT<T>::open(Callback callback, void* owner) {
    if (open_) {
        return 1;
    }
    callback_ = callback;
    owner_ = owner;
    buffer_.clear();
    if (!capture_.Initialize(this)) {
        return 0;
    }
    if (!capture_.Start()) {
        capture_.Uninitialize();
        return 0;
    }
    open_ = true;
    return 1;
}

template <int T>
int WaveInDeviceT<T>::close() {
    if (!open_) {
        return 0;
    }
    capture_.Stop();
    capture_.Uninitialize();
    open_ = false;
    callback_ = nullptr;
    owner_ = nullptr;
    return 1;
}

template <int T>
void WaveInDeviceT<T>::OnCaptureFormat(CaptureFormat* f) {
    *f = CaptureFormat{};
    f->formatTag = CaptureFormat::kPcm;
    f->channels = 1;
    f->samplesPerSec = kSampleRate;
    f->bitsPerSample = 16;
    f->blockAlign = 2;
    f->avgBytesPerSec = 2 * kSampleRate;
}

template <int T>
void WaveInDeviceT<T>::OnCaptureData(const uint8_t* data, int bytes) {
    while (bytes > 0) {
        const int take = std::min(bytes, bufferBytes_ - int(buffer_.size()));
        buffer_.insert(buffer_.end(), data, data + take);
        data += take;
        bytes -= take;
        if (int(buffer_.size()) == bufferBytes_) {
            callback_(buffer_.data(), bufferBytes_, owner_);
            buffer_.clear();
        }
    }
}

template <int T>
int WaveInDeviceT<T>::FetchData(void*, int, int* got) {
    *got = 0;
    return 0;
}

template class WaveInDeviceT<0>;
template class WaveInDeviceT<1>;

}  // namespace lumo::audio
