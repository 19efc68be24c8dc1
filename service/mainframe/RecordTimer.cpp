#include "service/mainframe/RecordTimer.h"

#include <algorithm>

#include "common/log/LogFront.h"
#include "service/events/EventHub.h"
#include "service/mainframe/MainFrameHelpers.h"

RecordTimer::RecordTimer(std::int64_t maxTimeMs, long repeatMs)
    : _start(MonotonicMs()), _maxTime(maxTimeMs), _repeatMs(repeatMs) {
    Arm(maxTimeMs);
}

RecordTimer::~RecordTimer() { _timer.stop(); }

void RecordTimer::Stop() { _timer.stop(); }

void RecordTimer::Resume(std::int64_t pausedMs) {
    _timer.stop();
    _paused += pausedMs;
    Arm(_maxTime + _start + _paused - MonotonicMs());
}

std::int64_t RecordTimer::GetElapsed() const { return MonotonicMs() - _start - _paused; }

void RecordTimer::Arm(std::int64_t delayMs) {
    _timer.setStartInterval(static_cast<long>(std::clamp<std::int64_t>(delayMs, 0, 0x7FFFFFFF)));
    _timer.setPeriodicInterval(_repeatMs);
    _timer.start(Poco::TimerCallback<RecordTimer>(*this, &RecordTimer::OnTimeOut));
}

void RecordTimer::OnTimeOut(Poco::Timer&) {
    Log::Info("record time out");
    MRecordTimerEventArgs args;
    EventHub::Instance()->RecordTimerEvent().notify(this, args);
}
