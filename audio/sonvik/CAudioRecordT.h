#pragma once

#include <cstdint>
#include <list>
#include <optional>
#include <string>
#include <vector>

#include "audio/capture/CAudioCaptureT.h"
#include "audio/capture/ICaptureEvent.h"
#include "audio/sonvik/WaveFormat.h"

namespace lumo::sonvik {

// The capture record: owns the capture of the default microphone, coerces its float
// format to 16-bit PCM, keeps copies of the packets while asked to (for a WAV file), and
// hands every event on to its downstream sink. CAudioRecordT<1> records the default
// source.
template <int T>
class CAudioRecordT : public lumo::audio::ICaptureEvent {
public:
    // The kept audio never grows past what one WAV file can hold.
    static constexpr uint64_t kDefaultKeepLimit = 0xFFFFFFFFull - 256;

    CAudioRecordT();
    ~CAudioRecordT() override;
    CAudioRecordT(const CAudioRecordT&) = delete;
    CAudioRecordT& operator=(const CAudioRecordT&) = delete;

    // Starts capturing (keeping copies when `keep` is set): true once the stream runs,
    // false when there is no recording device or the stream could not be opened (the
    // capture is then released, so that a later start tries afresh). True at once while
    // a capture runs.
    bool Start(bool keep);
    // Ends the capture thread and releases the device.
    void Stop();
    AudioInfo GetInfo() const { return info_; }
    // Frees the format copy and the kept packets.
    void ClearChunks();
    void SetDownstream(lumo::audio::ICaptureEvent* downstream) { downstream_ = downstream; }

    // Writes the format copy and the kept packets as a WAV file. Call after Stop.
    // Nothing is written before the first format (false).
    bool SaveWave(const std::string& path) const;

    uint64_t keptBytes() const { return keptBytes_; }
    void setKeepLimit(uint64_t limit) { keepLimit_ = limit; }

    void OnCaptureStart(int periodMs) override;
    void OnCaptureStop() override;
    void OnCaptureFormat(lumo::audio::CaptureFormat* format) override;
    void OnCaptureData(const uint8_t* data, int bytes) override;
    int FetchData(void* out, int bytes, int* got) override;
    void OnCaptureActive(bool active) override;
    void OnCaptureError(bool error) override;
    void OnDeviceName(std::wstring name) override;

private:
    lumo::audio::CAudioCaptureT<T> capture_;
    std::optional<std::vector<uint8_t>> formatCopy_;
    std::list<std::vector<uint8_t>> keptChunks_;
    uint64_t keptBytes_ = 0;
    uint64_t keepLimit_ = kDefaultKeepLimit;
    bool keepLimitLogged_ = false;
    lumo::audio::ICaptureEvent* downstream_ = nullptr;  // not owned
    bool keep_ = false;
    AudioInfo info_;
};

extern template class CAudioRecordT<1>;

}  // namespace lumo::sonvik
