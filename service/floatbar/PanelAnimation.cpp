#include "service/floatbar/PanelAnimation.h"

#include <chrono>

void PanelAnimation::NoteTick() {
    if (_ticks.size() >= kMaxTicks) return;
    _ticks.push_back(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

void PanelAnimation::Describe(Json::Value& bar) const {
    bar["animating"] = _animating;
    Json::Value& ticks = bar["animationTicks"] = Json::Value(Json::arrayValue);
    for (const std::int64_t tick : _ticks) ticks.append(static_cast<Json::Int64>(tick));
}
