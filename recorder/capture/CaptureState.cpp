#include "recorder/capture/CaptureState.h"

namespace scrivo {

CaptureState& CaptureState::instance() {
    static CaptureState state;
    return state;
}

CaptureState::Values CaptureState::get() const {
    std::lock_guard lock(mutex_);
    return values_;
}

void CaptureState::setCaptureRect(const Rect& rect, bool areaRecording) {
    std::lock_guard lock(mutex_);
    values_.captureRect = rect;
    values_.areaRecording = areaRecording;
}

void CaptureState::setSelectedScreen(int screenNumber) {
    std::lock_guard lock(mutex_);
    values_.selectedScreen = screenNumber;
}

void CaptureState::setFollowPpt(bool follow) {
    std::lock_guard lock(mutex_);
    values_.followPpt = follow;
}

}  // namespace scrivo
