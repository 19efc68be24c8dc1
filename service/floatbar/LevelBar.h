#pragma once

#include <json/value.h>

#include <filesystem>
#include <memory>
#include <optional>

#include "service/floatbar/LevelMemory.h"

// The microphone level bar's numbers: the level read ten times a second
// from the recorder's shared memory, and the bar's width drawn in ten steps
// between two readings. The toolbar draws what Animate gives. UI thread only.
class LevelBar {
public:
    // `scale` and `max` as the toolbar's metrics give them: width =
    // trunc(level × 20 × scale × 2 / 100), plus 20 when not 0, at most `max`.
    LevelBar(double scale, int max) : _scale(scale), _max(max) {}

    // Creates the shared memory beside the program.
    void Open(const std::filesystem::path& programFolder);

    // Reads the level and aims the bar at it; false, with nothing changed,
    // when there is no memory to read.
    bool Read();
    // One animation tick: the width to show, or nothing while the bar is not
    // drawn (the panel moves, or the recording pauses).
    std::optional<int> Animate();
    // A new recording or a pause: the bar starts from nothing.
    void Reset() { _width = _target = _step = _raw = 0; }

    bool Active() const { return _active; }
    void SetActive(bool active) { _active = active; }

    void Describe(Json::Value& bar) const;

private:
    const double _scale;
    const int _max;
    std::unique_ptr<LevelMemory> _memory;
    bool _active = false;
    int _width = 0;
    int _target = 0;
    int _step = 0;
    int _raw = 0;
};
