#include "audio/sonvik/CAudioRecordT.h"

#include "audio/sonvik/CWaveFileWriter.h"
#include "common/log/LogPrint.h"

namespace lumo::sonvik {

template <int T>
CAudioRecordT<T>::CAudioRecordT() {
    // The device taken at the start stays the capture's own; a later change of the
    // default is not followed while it runs.
    capture_.setFollowDefault(false);
}

template <int T>
CAudioRecordT<T>::~CAudioRecordT() {
    Stop();
}

template <int T>
bool CAudioRecordT<T>::Start(bool keep) {
    if (capture_.isInitialized()) {
        return true;
    }
    keep_ = keep;
    if (!capture_.Initialize(this)) {
        return false;
    }
    if (!capture_.Start()) {
        capture_.Uninitialize();
        return false;
    }
    return true;
}

template <int T>
void CAudioRecordT<T>::Stop() {
    if (capture_.isInitialized()) {
        capture_.Stop();
        capture_.Uninitialize();
    }
}

template <int T>
void CAudioRecordT<T>::ClearChunks() {
    formatCopy_.reset();
    keptChunks_.clear();
    keptBytes_ = 0;
    keepLimitLogged_ = false;
}

template <int T>
void CAudioRecordT<T>::OnCaptureFormat(lumo::audio::CaptureFormat* format) {
    ClearChunks();
    if (CoerceFormat(*format)) {
        info_ = {int32_t(format->samplesPerSec), int8_t(format->channels), int8_t(format->bitsPerSample)};
    }
    formatCopy_ = WaveFormatBytes(*format);
    if (downstream_ != nullptr) {
        downstream_->OnCaptureFormat(format);
    }
}

template <int T>
void CAudioRecordT<T>::OnCaptureData(const uint8_t* data, int bytes) {
    if (keep_ && bytes > 0) {
        if (keptBytes_ + uint64_t(bytes) <= keepLimit_) {
            keptChunks_.emplace_back(data, data + bytes);
            keptBytes_ += uint64_t(bytes);
        } else if (!keepLimitLogged_) {
            keepLimitLogged_ = true;
            log_print(2, "保留的音频已达上限，不再保留，已保留字节数：" + std::to_string(keptBytes_), "");
        }
    }
    if (downstream_ != nullptr) {
        downstream_->OnCaptureData(data, bytes);
    }
}

template <int T>
void CAudioRecordT<T>::OnCaptureStart(int periodMs) {
    if (downstream_ != nullptr) {
        downstream_->OnCaptureStart(periodMs);
    }
}

template <int T>
void CAudioRecordT<T>::OnCaptureStop() {
    if (downstream_ != nullptr) {
        downstream_->OnCaptureStop();
    }
}

// The capture's further reports have no use in the record.
template <int T>
int CAudioRecordT<T>::FetchData(void*, int, int* got) {
    return *got = 0;
}

template <int T>
void CAudioRecordT<T>::OnCaptureActive(bool) {}

template <int T>
void CAudioRecordT<T>::OnCaptureError(bool) {}

template <int T>
void CAudioRecordT<T>::OnDeviceName(std::wstring) {}

template <int T>
bool CAudioRecordT<T>::SaveWave(const std::string& path) const {
    if (!formatCopy_) {
        return false;
    }
    CWaveFileWriter writer(path, *formatCopy_, keptBytes_);
    if (!writer.WriteHeader()) {
        return false;
    }
    for (const std::vector<uint8_t>& chunk : keptChunks_) {
        if (!writer.WriteData(chunk.data(), chunk.size())) {
            break;
        }
    }
    return writer.Close();
}

template class CAudioRecordT<1>;

}  // namespace lumo::sonvik
