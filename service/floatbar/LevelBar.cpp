#include "service/floatbar/LevelBar.h"

#include <algorithm>
#include <cmath>

void LevelBar::Open(const std::filesystem::path& programFolder) {
    _memory = std::make_unique<LevelMemory>(programFolder);
}

bool LevelBar::Read() {
    if (!_memory || !_memory->Exists()) return false;
    const int level = _memory->Read().value_or(0);
    _raw = level;
    int target = static_cast<int>(std::trunc(level * 20.0 * _scale * 2.0 / 100.0));
    if (target != 0) target += 20;
    if (target > _max) target = _max;
    // A tenth of the way per tick, rounded away from zero: a truncated step
    // of 0 would leave the bar short of its level for good.
    const double step = (target - _width) / 10.0;
    _step = static_cast<int>(step < 0 ? std::floor(step) : std::ceil(step));
    _target = target;
    return true;
}

std::optional<int> LevelBar::Animate() {
    const int next = _width + _step;
    const int shown = _step >= 0 ? std::min(next, _target) : std::max(next, _target);
    // The rounded step passes the target on its last ticks; a width kept
    // past it would start the next reading from below zero.
    _width = shown;
    if (!_active) return std::nullopt;
    return shown;
}

void LevelBar::Describe(Json::Value& bar) const {
    bar["levelActive"] = _active;
    bar["levelRaw"] = _raw;
    bar["levelWidth"] = _width;
    bar["levelTarget"] = _target;
}
