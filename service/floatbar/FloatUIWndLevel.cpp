// The microphone level bar: read ten times a second from the recorder's
// shared memory, drawn in ten steps between two readings.
#include <algorithm>
#include <cmath>

#include "service/floatbar/FloatUIWnd.h"

void FloatUIWnd::ReadLevel() {
    if (!_levelMemory || !_levelMemory->Exists()) return;
    killTimer(kLevelAnimationTimer);
    const int level = _levelMemory->Read().value_or(0);
    _levelRaw = level;
    int target = static_cast<int>(std::trunc(level * 20.0 * _metrics.levelScale * 2.0 / 100.0));
    if (target != 0) target += 20;
    if (target > _metrics.levelMax) target = _metrics.levelMax;
    setTimer(kLevelAnimationTimer, 10);
    // A tenth of the way per tick, rounded away from zero: a truncated step
    // of 0 would leave the bar short of its level for good.
    const double step = (target - _levelWidth) / 10.0;
    _levelStep = static_cast<int>(step < 0 ? std::floor(step) : std::ceil(step));
    _levelTarget = target;
}

void FloatUIWnd::AnimateLevel() {
    const int next = _levelWidth + _levelStep;
    const int shown = _levelStep >= 0 ? std::min(next, _levelTarget) : std::max(next, _levelTarget);
    _levelWidth = next;
    if (!_levelActive) return;
    Control* bar = C("processbottom");
    if (shown != 0) {
        bar->setVisible(true);
        bar->setFixedWidth(shown);
        bar->setBkImage(_metrics.volumeImage);
    } else {
        bar->setFixedWidth(0);
        bar->setBkImage("");
    }
}

void FloatUIWnd::ClearLevelBar() {
    C("processbottom")->setFixedWidth(0);
    C("processbottom")->setBkImage("");
}

void FloatUIWnd::ShowLevelBarImage() { C("processbottom")->setBkImage(_metrics.volumeImage); }
