#pragma once

#include "audio/capture/ICaptureEvent.h"
#include "audio/sonvik/AudioConsumerList.h"

namespace lumo::sonvik {

// The record's downstream sink: fans every packet out to the consumer list; the other
// reports have no receiver.
class AudioCaptureCb : public lumo::audio::ICaptureEvent {
public:
    explicit AudioCaptureCb(AudioConsumerList* consumers) : consumers_(consumers) {}

    void OnCaptureData(const uint8_t* data, int bytes) override { consumers_->Deliver(data, bytes); }
    void OnCaptureStart(int) override {}
    void OnCaptureStop() override {}
    void OnCaptureFormat(lumo::audio::CaptureFormat*) override {}
    int FetchData(void*, int, int* got) override { return *got = 0; }
    void OnCaptureActive(bool) override {}
    void OnCaptureError(bool) override {}
    void OnDeviceName(std::wstring) override {}

private:
    AudioConsumerList* consumers_;  // not owned
};

}  // namespace lumo::sonvik
