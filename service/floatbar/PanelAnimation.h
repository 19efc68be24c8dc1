#pragma once

#include <json/value.h>

#include <cstdint>
#include <vector>

// Where the panel above the ball stands in its animation: whether it moves,
// the height of its empty part ("processrelate") at the last step, and the
// moments of the moving ticks of the last animation, which the dump shows.
// UI thread only.
class PanelAnimation {
public:
    // Ticks kept for the dump: more than the longest animation takes.
    static constexpr std::size_t kMaxTicks = 256;

    bool Animating() const { return _animating; }
    void SetAnimating(bool animating) { _animating = animating; }

    int Height() const { return _height; }
    void SetHeight(int height) { _height = height; }

    // A new animation: the ticks of the last one are forgotten.
    void Restart() { _ticks.clear(); }
    // One moving tick, at the steady clock's now.
    void NoteTick();
    const std::vector<std::int64_t>& Ticks() const { return _ticks; }

    void Describe(Json::Value& bar) const;

private:
    bool _animating = false;
    int _height = 30;
    // Steady-clock microseconds.
    std::vector<std::int64_t> _ticks;
};
