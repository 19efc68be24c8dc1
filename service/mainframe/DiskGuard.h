#pragma once

#include <cstdint>
#include <functional>

// The heartbeat's guard of a running recording against a full disk: every
// ten minutes of recording (the time paused not counted) the lesson's video
// must still fit, with 300 MB to spare, into the free space of the course
// folder's drive; when it does not, the recording is stopped and the
// teacher reminded ("diskCacheShortage").
class DiskGuard {
public:
    static constexpr std::int64_t kPeriodMs = 600000;
    static constexpr std::int64_t kSpareMegabytes = 300;

    struct Hooks {
        std::function<bool()> isRecording;         // the recorder host records
        std::function<std::int64_t()> startMs;     // when the recording started (monotonic ms)
        std::function<std::int64_t()> pausedMs;    // how long it was paused so far
        std::function<void()> stopRecording;       // the toolbar's stop
        std::function<void()> remindDiskShortage;  // 1263 with 5
    };

    explicit DiskGuard(Hooks hooks) : _hooks(std::move(hooks)) {}

    // One pass of the heartbeat, at `nowMs` (monotonic).
    void Check(std::int64_t nowMs);

private:
    Hooks _hooks;
    std::int64_t _recordingStart = 0;  // the recording the counts belong to
    std::int64_t _since = 0;           // the period counts from here
    std::int64_t _pausedAtSince = 0;
};
