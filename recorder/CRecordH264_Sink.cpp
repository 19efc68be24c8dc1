#include "recorder/CRecordH264_Sink.h"

#include "recorder/encoding/CH264WindowRecorder.h"

namespace scrivo {

CRecordH264_Sink::CRecordH264_Sink(void* window) : CRecordSinkBase(std::make_unique<CH264WindowRecorder>(window)) {
    recorder_->setRecordArea(0, nullptr);
}

CRecordH264_Sink::~CRecordH264_Sink() { stopThread(); }

uint32_t CRecordH264_Sink::stop() {
    if (paused_ && pauseStart_ != 0) {
        pausedTotal_ += static_cast<int32_t>(nowMs() - pauseStart_);
    }
    // The length ends with the stop, not with the finishing of the file.
    const uint32_t recorded = recordedTimeMs();
    stopThread();
    return recorded;
}

int CRecordH264_Sink::run() { return recorder_->recordH264(this, nullptr); }

}  // namespace scrivo
