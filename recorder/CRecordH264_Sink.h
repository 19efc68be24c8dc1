#pragma once

#include "recorder/CRecordSinkBase.h"

namespace scrivo {

// The screen alone as an H.264 stream. Nothing gives its recorder an output, so a
// recording with it produces no file; it keeps the interface and the sink's state.
class CRecordH264_Sink : public CRecordSinkBase {
public:
    explicit CRecordH264_Sink(void* window);
    ~CRecordH264_Sink() override;

    void setSourceAudioFile(const char*) override {}
    void setAudioMode(int) override {}
    uint32_t stop() override;

    int onTick() override { return 0; }
    void stopAudioCapture() override {}
    void startAudioCapture() override {}
    void clearAudioQueues() override {}

protected:
    int run() override;
};

}  // namespace scrivo
